; A status bar over a scrolled playfield: the first four tile rows are solid,
; sprite 0 sits on the bar's last rows, and once its hit flag rises the
; program sets a horizontal scroll of 100 for the rest of the frame. The NMI
; puts the scroll back to 0 for the next frame's top.
.include "ppu_common.inc"
ppu_header

.segment "CODE"
reset:
    start_quiet
    wait_two_vblanks
    load_palette

    ; Name table 0: four rows of tile 1, then tile (column & 3) | 0.
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldy #0
@row0:
    ldx #0
@col0:
    lda #1
    cpy #4
    bcc @put0
    txa
    and #3
@put0:
    sta PPUDATA
    inx
    cpx #32
    bne @col0
    iny
    cpy #30
    bne @row0
    lda #0
    ldx #64
@attr0:
    sta PPUDATA
    dex
    bne @attr0

    ; Name table 1: the frame tile, attribute palette 1 everywhere.
    lda #6
    ldy #4
@fill1o:
    ldx #240
@fill1:
    sta PPUDATA
    dex
    bne @fill1
    dey
    bne @fill1o
    ldx #64
    lda #$55
@attr1:
    sta PPUDATA
    dex
    bne @attr1

    ; Sprite 0: a solid tile on the bar's last rows.
    lda #28
    sta $0200
    lda #1
    sta $0201
    lda #0
    sta $0202
    lda #200
    sta $0203
    ldx #4
    lda #$FF
@hide:
    sta $0200,x
    inx
    bne @hide
    lda #0
    sta OAMADDR
    lda #$02
    sta OAMDMA

    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$80
    sta PPUCTRL
    lda #$1E
    sta PPUMASK
split:
    bit PPUSTATUS
    bvs split
@hit:
    bit PPUSTATUS
    bvc @hit
    lda #100
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
    jmp split

nmi:
    pha
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$80
    sta PPUCTRL
    pla
irq:
    rti

ppu_palette

.segment "VECTORS"
    .word nmi, reset, irq

ppu_chars
