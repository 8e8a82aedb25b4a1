; MMC5 extended attributes and the vertical split under a running picture.
; Name table 0 is all tile 1 (solid colour 1) with attribute 0; ExRAM holds,
; for tile row r and column c, ((r & 3) << 6) | (c & 1): as extended
; attributes palette r & 3 and CHR page c & 1; as the split's name table
; tiles $00/$01/$40/$41/... of page 1, with attributes $E4 (palettes 0-3 by
; quadrant). The NMI picks the scene from the frame count at $00 (mod 4),
; noted at $01: 0 extended attributes, 1 split left of column 12 scrolled
; two rows, 2 split from column 20 rightwards, 3 extended attributes with
; the split on, where every column is split. In every scene an 8x16 sprite
; (tile $40, palette 1) stands at X 40, lines 100-115: its patterns come
; from the sprite set (A3 = 1: page 1 at $0000, where $41 is solid), the
; background's from set B (B3 = 0), which is written last.
.include "ppu_common.inc"

frame   = $00
scene   = $01
ptr     = $02

.segment "HEADER"
    .byte "NES", $1A, 1, 1, $50, $00   ; mapper 5
    .res 8, 0

.segment "CODE"
reset:
    start_quiet
    sta frame
    lda #$40
    sta $4017
    wait_two_vblanks
    lda #1
    sta $5101           ; CHR: 4 KB banks
    sta $5123           ; sprites: page 1 at $0000
    lda #0
    sta $5127
    sta $512B           ; background: page 0 at both tables, written last
    sta OAMADDR
    ldx #0
    lda #$FF            ; every other sprite below the screen
@hide:
    sta $2004
    inx
    bne @hide
    stx OAMADDR
@oam:
    lda sprite,x
    sta $2004
    inx
    cpx #4
    bne @oam
    lda #$44
    sta $5105           ; slots: first, second, first, second name table
    load_palette

    ; Name table 0: tile 1 everywhere, attributes 0.
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #0
    ldy #0
    lda #1
@tiles:
    sta PPUDATA
    inx
    bne @tiles
    iny
    cpy #3
    bne @tiles
@tail:                  ; 192 more tiles, then 64 attribute bytes
    sta PPUDATA
    inx
    cpx #192
    bne @tail
    lda #0
    ldx #64
@attrs:
    sta PPUDATA
    dex
    bne @attrs

    ; ExRAM, written in mode 2 (plain RAM).
    lda #2
    sta $5104
    lda #$00
    sta ptr
    lda #$5C
    sta ptr+1
@ex:
    lda ptr
    and #1
    sta $04
    lda ptr             ; tile row & 3: bits 5-6 of the offset
    lsr a
    lsr a
    lsr a
    lsr a
    lsr a
    and #3
    tax
    lda row_bits,x
    ora $04
    ldy #0
    sta (ptr),y
    inc ptr
    bne :+
    inc ptr+1
:   lda ptr+1
    cmp #$5F
    bne @ex
    lda ptr
    cmp #$C0
    bne @ex
    lda #$E4
    ldy #0
@exattr:
    sta (ptr),y
    iny
    cpy #64
    bne @exattr

    lda #$80
    sta PPUCTRL
idle:
    jmp idle

nmi:
    inc frame
    lda frame
    and #3
    sta scene
    tax
    lda scene_exmode,x
    sta $5104
    lda scene_split,x
    sta $5200
    lda scene_scroll,x
    sta $5201
    lda #1
    sta $5202
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$A0            ; NMI on, 8x16 sprites
    sta PPUCTRL
    lda #$1E
    sta PPUMASK
    rti

irq:
    rti

.segment "RODATA"
ppu_palette
row_bits:     .byte $00, $40, $80, $C0
sprite:       .byte 99, $40, $01, 40
scene_exmode: .byte 1, 0, 0, 1
scene_split:  .byte $00, $80 | 12, $C0 | 20, $80 | 12
scene_scroll: .byte 0, 16, 0, 0

.segment "VECTORS"
    .word nmi, reset, irq

; Page 0: the shared tiles. Page 1: tile 1 solid colour 2, $41 solid colour
; 3, $81 checker, $C1 diagonal; the rest blank.
ppu_chars
.segment "CHARS1"
    .res 16, 0
    .byte $00,$00,$00,$00,$00,$00,$00,$00, $FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF
    .res 16 * ($41 - 2), 0
    .byte $FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF, $FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF
    .res 16 * ($81 - $42), 0
    .byte $AA,$55,$AA,$55,$AA,$55,$AA,$55, $55,$AA,$55,$AA,$55,$AA,$55,$AA
    .res 16 * ($C1 - $82), 0
    .byte $80,$40,$20,$10,$08,$04,$02,$01, $80,$40,$20,$10,$08,$04,$02,$01
