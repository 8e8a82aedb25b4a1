; Counts down and up in loops of one instruction closed by a branch back to
; it: BNE delay loops, which the normal interpreter charges many rounds at a
; time, and loops closed by BMI and BPL, which leave at a sign change instead
; of at zero and so must run round by round, and a BNE delay loop within
; another. The NMI counts the frames.
.include "ppu_common.inc"

frames = $00
ends   = $10            ; where each loop left its count

.segment "HEADER"
    .byte "NES", $1A, 1, 1, $00, $00
    .res 8, 0

.segment "CODE"
reset:
    start_quiet
    sta frames
    lda #$40            ; no frame interrupt
    sta $4017
    wait_two_vblanks
    lda #$80
    sta PPUCTRL
main:
    ldx #$FE
:   dex
    bmi :-              ; leaves at $7F
    stx ends
    ldy #$01
:   iny
    bpl :-              ; leaves at $80
    sty ends+1
    ldx #$C0
:   dex
    bne :-
    ldy #$20
:   iny
    bne :-
    ldy #$03            ; delay loops within a delay loop, entered again
@outer:                 ; with other registers and flags each time
    ldx #$00
:   dex
    bne :-
    adc #$5B
    dey
    bne @outer
    inc ends+2
    jmp main

nmi:
    inc frames
    rti

irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
