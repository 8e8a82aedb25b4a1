; MMC3 line counter under a running picture: the counter latch is 20, and the
; IRQ handler writes $5000 first thing, which the test watches to note the
; line. Frames cycle through three modes, chosen in the NMI by the frame
; count at $00 (mod 3): 0 background on (patterns at $0000), 1 rendering off,
; 2 background and sprites on with both on the $1000 pattern table. Each NMI
; also asks the counter to reload at its next clock.
.include "ppu_common.inc"

PROBE   = $5000
IRQLATCH = $C000
IRQRELOAD = $C001
IRQOFF  = $E000
IRQON   = $E001

frame   = $00
mode    = $01

.segment "HEADER"
    .byte "NES", $1A, 1, 1, $40, $00   ; mapper 4, horizontal
    .res 8, 0

.segment "CODE"
reset:
    start_quiet
    sta frame
    lda #$40
    sta $4017           ; no frame interrupt from the sound unit
    wait_two_vblanks
    lda #20
    sta IRQLATCH
    sta IRQRELOAD
    sta IRQON
    lda #$80
    sta PPUCTRL
    cli
idle:
    jmp idle

nmi:
    inc frame
    lda frame
@mod3:
    cmp #3
    bcc @chosen
    sbc #3
    jmp @mod3
@chosen:
    sta mode
    cmp #1
    beq @off
    cmp #2
    beq @high
    lda #$80
    sta PPUCTRL
    lda #$08
    sta PPUMASK
    jmp @reload
@off:
    lda #0
    sta PPUMASK
    jmp @reload
@high:
    lda #$98
    sta PPUCTRL
    lda #$18
    sta PPUMASK
@reload:
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    sta IRQRELOAD
    rti

irq:
    sta PROBE
    sta IRQOFF
    sta IRQON
    rti

.segment "VECTORS"
    .word nmi, reset, irq
