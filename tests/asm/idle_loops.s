; Waits in loops that jump or branch to themselves while interrupts do the
; work. Each NMI counts the frame and sends the wait on to the next of five
; loops by rewriting the return address and flags it pushed: a JMP with I
; set, a BNE with I set, a BEQ whose next instruction is on the next page
; (four cycles a round) with I set, and for two frames a JMP with I clear,
; where the sound unit's frame interrupt is taken and acknowledged. Going
; into those two frames the NMI waits about 5,000 cycles and restarts the
; frame counter, so that its interrupt falls in the second frame's picture,
; where the frame loop's slices are short. With each loop the NMI also sets
; the sample channel: off, looping slowly, looping at the fastest rate, off;
; so the rounds are bounded in turn by the slice, the frame counter and the
; sample channel.
.include "ppu_common.inc"

frames = $00
irqs   = $01
which  = $02

.segment "HEADER"
    .byte "NES", $1A, 1, 1, $00, $00
    .res 8, 0

.segment "CODE"
reset:
    start_quiet
    sta frames
    sta irqs
    sta which
    lda #$00            ; samples from $C000, 17 bytes long
    sta $4012
    lda #$01
    sta $4013
    lda #$00            ; four steps, frame interrupt on
    sta $4017
    wait_two_vblanks
    lda #$80
    sta PPUCTRL
wait_jmp:
    jmp wait_jmp

wait_bne:
    bne wait_bne

wait_cli:
    jmp wait_cli

nmi:
    pha
    txa
    pha
    tya
    pha
    inc frames
    ldy which
    iny
    cpy #5
    bne :+
    ldy #0
:   sty which
    tsx                 ; $0104,X: P, $0105,X: return low, $0106,X: high
    lda return_lo,y
    sta $0105,x
    lda return_hi,y
    sta $0106,x
    lda $0104,x
    and #%11111001      ; I and Z from the table
    ora return_p,y
    sta $0104,x
    lda sample_format,y
    sta $4010
    lda sample_on,y
    sta $4015
    cpy #3
    bne done
    ldy #4
:   ldx #0
:   dex
    bne :-
    dey
    bne :--
    lda #$00            ; four steps, frame interrupt on, from now
    sta $4017
done:
    pla
    tay
    pla
    tax
    pla
    rti

irq:
    pha
    lda $4015           ; acknowledges the frame interrupt
    inc irqs
    pla
    rti

return_lo: .lobytes wait_jmp, wait_bne, wait_cross, wait_cli, wait_cli
return_hi: .hibytes wait_jmp, wait_bne, wait_cross, wait_cli, wait_cli
return_p:  .byte $04, $04, $06, $00, $00
sample_format: .byte $00, $40, $4F, $00, $00   ; looping; slowest, fastest rate
sample_on:     .byte $00, $10, $10, $00, $00

.segment "CROSS"
wait_cross:
    beq wait_cross

.segment "VECTORS"
    .word nmi, reset, irq
