; Waits on the picture unit's status register while the screen is drawn:
; for the sprite 0 hit to clear (BIT, BVS), for it to come (BIT $2002, BVC,
; or on some frames NOP, LDA $2002, AND, BEQ),
; then, after a mid-frame scroll write that shows where the hit was seen, for
; the vertical blank through a mirror (LDA $3FFA, BPL). Sprite 0 sits on a
; solid band of the background; the horizontal scroll moves by 3 each frame,
; and every other frame samples play in a loop, so that their fetches fall
; inside the waits. The NMI counts frames; rendering stays on.
.include "ppu_common.inc"

frames = $00
hits   = $01
scroll = $02

ppu_header
ppu_chars

.segment "CODE"
reset:
    start_quiet
    sta frames
    sta hits
    sta scroll
    wait_two_vblanks
    load_palette
    lda #$20            ; name table 0: tile 2 everywhere, rows 12-14 solid
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldy #0
@rows:
    ldx #32
    lda #2
    cpy #12
    bcc @fill
    cpy #15
    bcs @fill
    lda #1
@fill:
    sta PPUDATA
    dex
    bne @fill
    iny
    cpy #30
    bne @rows
    ldx #64             ; attributes
    lda #$E4
@attr:
    sta PPUDATA
    dex
    bne @attr
    lda #$00
    sta OAMADDR
    ldx #0
@sprites:
    lda sprite_data,x
    sta $2004
    inx
    cpx #8
    bne @sprites
    lda #$00            ; samples from $C000, 17 bytes long
    sta $4012
    lda #$01
    sta $4013
    lda #$4F            ; looping, fastest rate
    sta $4010
    bit PPUSTATUS
    lda #$00
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$80            ; NMI on, both tables at $0000
    sta PPUCTRL
    lda #$1E
    sta PPUMASK
main:
wait_clear:
    bit PPUSTATUS
    bvs wait_clear
    lda frames          ; every other pair of frames the read is not the
    and #2              ; ring's first step
    bne wait_hit_late
wait_hit:
    bit PPUSTATUS
    bvc wait_hit
    jmp hit
wait_hit_late:
    nop
    lda PPUSTATUS
    and #$40
    beq wait_hit_late
hit:
    inc hits
    lda scroll          ; from the next row on
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
wait_vblank:
    lda $3FFA
    bpl wait_vblank
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda scroll
    clc
    adc #3
    sta scroll
    lda frames          ; samples on odd frames
    and #1
    asl
    asl
    asl
    asl
    sta $4015
    jmp main

nmi:
    inc frames
    rti

irq:
    rti

sprite_data:
    .byte 99, 1, $00, 120   ; sprite 0 on the solid band, rows 100-107
    .byte 40, 4, $01, 30

ppu_palette

.segment "VECTORS"
    .word nmi, reset, irq
