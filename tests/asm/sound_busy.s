; Keeps the processor busy while the sound unit works: a loop that adds,
; stores and counts through work RAM reads the channel status at $4015 every
; round and writes the sample channel's level and the frame counter now and
; then, so that its registers are read and written between instructions
; whose cycles only wait. The sample channel plays a short sample at the
; fastest rate with its interrupt on; the interrupt handler restarts it and
; acknowledges the frame counter's interrupt, so both keep coming.
.include "ppu_common.inc"

frames = $00
irqs   = $01
rounds = $02
sum    = $03

.segment "HEADER"
    .byte "NES", $1A, 1, 1, $00, $00
    .res 8, 0

.segment "CODE"
reset:
    start_quiet
    sta frames
    sta irqs
    sta rounds
    sta sum
    lda #$00            ; samples from $C000, 17 bytes long
    sta $4012
    lda #$01
    sta $4013
    lda #$8F            ; interrupt on, no loop, the fastest rate
    sta $4010
    lda #$00            ; four steps, frame interrupt on
    sta $4017
    wait_two_vblanks
    lda #$80
    sta PPUCTRL
    lda #$10
    sta $4015
    cli
busy:
    ldx #0
:   lda $0300,x
    clc
    adc sum
    sta sum
    sta $0400,x
    inc $0500,x
    lda $4015           ; status: the count and flags so far
    eor $0400,x
    sta $0300,x
    inx
    bne :-
    inc rounds
    lda rounds
    sta $4011           ; the sample channel's level
    and #$07
    bne busy
    lda #$00            ; the frame counter restarted, interrupt on
    sta $4017
    jmp busy

nmi:
    inc frames
    rti

irq:
    pha
    lda $4015           ; acknowledges the frame interrupt
    lda #$10            ; acknowledges the sample's and plays it again
    sta $4015
    inc irqs
    pla
    rti

.segment "VECTORS"
    .word nmi, reset, irq
