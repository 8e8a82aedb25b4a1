; Mapper 68's ROM name tables through the renderer: the name-table RAM is
; filled with frame tiles, then CHR pages 8 and 9 replace it in the vertical
; arrangement, writes to them are ignored, and the picture is scrolled 128
; pixels so that the left half shows page 8 (bars of solid and checker
; tiles) and the right half page 9 (bands of tiles 1 to 4 in palette 1).
.include "ppu_common.inc"

.segment "HEADER"
    .byte "NES", $1A, 1, 2, $41, $40
    .res 8, 0

.segment "CODE"
reset:
    start_quiet
    wait_two_vblanks
    load_palette

    ; Both RAM name tables full of tile 6.
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    lda #6
    ldy #8
    ldx #0
@fill:
    sta PPUDATA
    inx
    bne @fill
    dey
    bne @fill

    ; Pattern pages 0-3 at $0000; name tables from CHR pages 8 and 9.
    lda #0
    sta $8000
    lda #1
    sta $9000
    lda #8
    sta $C000
    lda #9
    sta $D000
    lda #$10
    sta $E000

    ; Writes to the ROM name tables change nothing.
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    lda #6
    ldx #64
@poke:
    sta PPUDATA
    dex
    bne @poke

    lda #0
    sta PPUCTRL
    lda #128
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
    lda #$0A
    sta PPUMASK
forever:
    jmp forever

nmi:
irq:
    rti

ppu_palette

.segment "VECTORS"
    .word nmi, reset, irq

ppu_chars
    .res $2000 - 7 * 16, 0
; CHR page 8: vertical bars of solid and checker tiles, 32 pixels wide.
.repeat 30, row
.repeat 32, col
    .byte 1 + ((col >> 2) & 1)
.endrepeat
.endrepeat
    .res 64, $00
; CHR page 9: bands of tiles 1 to 4, 16 pixels high, in palette 1.
.repeat 30, row
.repeat 32, col
    .byte 1 + ((row >> 1) & 3)
.endrepeat
.endrepeat
    .res 64, $55
