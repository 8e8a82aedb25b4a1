; A still scene: diagonal bands of four tiles over the first name table, an
; attribute table that gives each 16x16 area a palette, and eight sprites:
; plain, flipped each way, and two overlapping where the lower-numbered one
; is behind the background.
.include "ppu_common.inc"
ppu_header

.segment "CODE"
reset:
    start_quiet
    wait_two_vblanks
    load_palette

    ; Name table 0: tile (column + row) & 3.
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldy #0
@row:
    ldx #0
@col:
    stx $00
    tya
    clc
    adc $00
    and #3
    sta PPUDATA
    inx
    cpx #32
    bne @col
    iny
    cpy #30
    bne @row
    ; Attribute bytes 0-63 hold their own index.
    ldx #0
@attr:
    stx PPUDATA
    inx
    cpx #64
    bne @attr

    ; Sprites from page 2 by DMA.
    ldx #0
@oam:
    lda sprites,x
    sta $0200,x
    inx
    bne @oam
    lda #0
    sta OAMADDR
    lda #$02
    sta OAMDMA

    lda #0
    sta PPUCTRL
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$1E
    sta PPUMASK
forever:
    jmp forever

nmi:
irq:
    rti

ppu_palette

sprites:
    .byte 40, 4, $00, 40
    .byte 40, 4, $41, 60
    .byte 60, 5, $00, 40
    .byte 60, 5, $40, 60
    .byte 60, 5, $80, 80
    .byte 60, 5, $C0, 100
    .byte 100, 4, $22, 120
    .byte 100, 4, $03, 124
    .res 256 - 32, $FF

.segment "VECTORS"
    .word nmi, reset, irq

ppu_chars
