; A game's reads of both controller ports. After a strobe (1 then 0 to
; 0x4016) it reads 0x4016 and 0x4017 24 times each into $0300 and $0320,
; then writes 1 twice (no strobe) and reads once more into $0340, strobes
; with a single 0 and reads into $0341, and ends on a jam opcode.

.segment "HEADER"
    .byte "NES", $1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"
reset:
    sei
    ldx #$FF
    txs
    lda #$01
    sta $4016
    lda #$00
    sta $4016
    ldx #$00
port0:
    lda $4016
    sta $0300,x
    inx
    cpx #24
    bne port0
    ldx #$00
port1:
    lda $4017
    sta $0320,x
    inx
    cpx #24
    bne port1
    lda #$01
    sta $4016
    sta $4016           ; bit 0 stays 1: no falling edge, reads go on
    lda $4016
    sta $0340
    lda #$00
    sta $4016           ; the falling edge: back to A
    lda $4016
    sta $0341
    .byte $02

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
