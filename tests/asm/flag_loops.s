; Waits in loops of a few instructions that read a flag the NMI changes, each
; for a frame, in turn: CMP zero page with BEQ; LDA absolute with BEQ while
; the sample channel loops at its fastest rate; BIT absolute with BPL with I
; clear, on a flag the sound unit's frame interrupt sets, while NMIs come in;
; LDA, CMP and a BEQ whose next instruction is on the next page; LDY, CPY
; immediate, NOP and BNE while samples play again; then runs delay loops of a
; count and a BNE. The NMI counts frames and sets the flag.
.include "ppu_common.inc"

frames = $00
irqs   = $01
which  = $02
flag   = $0300
irqflag = $0301

.segment "HEADER"
    .byte "NES", $1A, 1, 1, $00, $00
    .res 8, 0

.segment "CODE"
reset:
    start_quiet
    sta frames
    sta irqs
    sta which
    sta flag
    lda #$00            ; samples from $C000, 17 bytes long
    sta $4012
    lda #$01
    sta $4013
    lda #$40            ; four steps, frame interrupt off
    sta $4017
    wait_two_vblanks
    lda #$80
    sta PPUCTRL
main:
    lda #0
    sta which
    lda frames
wait_cmp:
    cmp frames
    beq wait_cmp

    inc which
    lda #$4F            ; looping, fastest rate
    sta $4010
    lda #$10
    sta $4015
    lda #0
    sta flag
wait_lda:
    lda flag
    beq wait_lda
    lda #$00
    sta $4015

    inc which
    lda #$00            ; four steps, frame interrupt on
    sta $4017
    lda #0
    sta irqflag
    cli
wait_bit:
    bit irqflag
    bpl wait_bit
    sei
    lda #$40
    sta $4017

    inc which
    lda frames
    sta $03
    jmp wait_cross

next:
    inc which
    lda #$10            ; samples again, fetched during the NOP too
    sta $4015
    ldy #0
    sty flag
wait_cpy:
    ldy flag
    cpy #$80
    nop
    bne wait_cpy
    lda #$00
    sta $4015

    inc which           ; delay loops: DEX and INY, then DEY whose BNE ends a page
    ldx #0
count_dex:
    dex
    bne count_dex
    ldy #1
count_iny:
    iny
    bne count_iny
    jmp count_cross

nmi:
    inc frames
    pha
    lda #$80
    sta flag
    pla
    rti

irq:
    pha
    lda $4015           ; acknowledges the frame interrupt
    inc irqs
    lda #$80
    sta irqflag
    pla
    rti

.segment "CROSS"
wait_cross:
    lda frames
    cmp $03
    beq wait_cross
    jmp next

.segment "CROSS2"
count_cross:
    ldy #200
count_dey:
    dey
    bne count_dey
    jmp main

.segment "VECTORS"
    .word nmi, reset, irq
