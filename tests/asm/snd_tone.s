; Plays one tone forever, chosen by the byte at $0000 that the test stores
; before the reset: 0 a square of period $FD, 1 a triangle of period $FD,
; 2 short-mode noise of period index 13. Each at full constant volume with its
; length counter halted.
.include "ppu_common.inc"

.segment "HEADER"
    .byte "NES", $1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"
reset:
    start_cpu
    lda #$40
    sta $4017           ; no frame interrupt
    lda $00
    beq square
    cmp #1
    beq triangle

noise:
    lda #$08
    sta $4015
    lda #$3F            ; halt, constant volume 15
    sta $400C
    lda #$8D            ; short mode, period index 13
    sta $400E
    lda #$08
    sta $400F
    jmp forever

square:
    lda #$01
    sta $4015
    lda #$BF            ; duty 50%, halt, constant volume 15
    sta $4000
    lda #$08            ; sweep off
    sta $4001
    lda #$FD
    sta $4002
    lda #$08
    sta $4003
    jmp forever

triangle:
    lda #$04
    sta $4015
    lda #$FF            ; halt, linear counter 127
    sta $4008
    lda #$FD
    sta $400A
    lda #$08
    sta $400B

forever:
    jmp forever

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
