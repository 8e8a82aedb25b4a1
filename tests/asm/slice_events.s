; Writes the scroll, the address and the mask registers at dots that move
; across every row, frame by frame, so that some land just before and some
; just after the row's start, its end and its horizontal copy; and waits
; through whole frames in the loops the normal interpreter runs at once: on
; a flag in memory, on the sprite 0 hit, and counting. The frame interrupt
; is on and drifts across the rows.
.include "ppu_common.inc"
ppu_header

frames = $00
irqs   = $01
which  = $02
flag   = $03
phase  = $04
outer  = $05

.segment "CODE"
reset:
    start_quiet
    wait_two_vblanks
    load_palette

    ; Name table 0: tile (column + row) % 7, so that a change of the
    ; horizontal scroll shows on every row.
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldy #0
@row:
    ldx #0
@col:
    txa
    clc
    adc rowbase,y
    and #7
    cmp #7
    bne @put
    lda #2
@put:
    sta PPUDATA
    inx
    cpx #32
    bne @col
    iny
    cpy #30
    bne @row
    lda #$1B
    ldx #64
@attr:
    sta PPUDATA
    dex
    bne @attr

    ; Sprite 0 on row 120, over a solid tile; the rest hidden.
    lda #119
    sta $0200
    lda #1
    sta $0201
    lda #0
    sta $0202
    lda #96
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
    sta frames
    sta irqs
    sta flag
    sta PPUSCROLL
    sta PPUSCROLL
    sta $4017         ; the frame interrupt on
    lda #$80
    sta PPUCTRL
    lda #$1E
    sta PPUMASK
    cli

main:
    lda flag
    beq main
    lda #0
    sta flag
    lda frames
    and #3
    sta which
    beq writes
    cmp #1
    beq hit
    cmp #2
    beq count
    ; Frame 3 of 4: the writes from a later point.
    lda #9
    sta phase
    jmp writes_at

    ; The sprite 0 hit, in a ring over the status register, then the next
    ; vertical blank through the rest of the frame.
hit:
    bit PPUSTATUS
    bvc hit
    lda #$3E
    sta PPUMASK
@end:
    bit PPUSTATUS
    bpl @end
    jmp main

    ; Counting rings across the rows: 256 rounds of 5 cycles, nine times.
count:
    ldy #9
@rows:
    ldx #0
@inner:
    dex
    bne @inner
    dey
    bne @rows
    jmp main

writes:
    lda #0
    sta phase
writes_at:
    ; A start that moves by 5 cycles a frame.
    lda frames
    lsr a
    lsr a
    and #15
    clc
    adc phase
    tax
@delay:
    dex
    bpl @delay
    ; 34 or 47 cycles a round: the writes drift across the rows' dots.
    lda #1
    sta outer
    ldy #0
@round:
    tya
    sta PPUSCROLL
    sta PPUSCROLL
    and #7
    tax
    lda masks,x
    sta PPUMASK
    tya
    and #3
    bne @next
    lda #$20
    sta PPUADDR
    tya
    sta PPUADDR
@next:
    iny
    bne @round
    dec outer
    bpl @round
    lda #$1E
    sta PPUMASK
    jmp main

nmi:
    pha
    inc frames
    inc flag
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$80
    sta PPUCTRL
    lda #$1E
    sta PPUMASK
    pla
    rti

irq:
    pha
    lda $4015
    inc irqs
    pla
    rti

; Rendering on and off, the sprites on and off, each emphasis.
masks:
    .byte $3E, $1E, $5A, $08, $9E, $00, $FE, $18

rowbase:
    .byte 0, 3, 5, 1, 6, 2, 4, 0, 3, 5, 1, 6, 2, 4, 0
    .byte 3, 5, 1, 6, 2, 4, 0, 3, 5, 1, 6, 2, 4, 0, 3

ppu_palette

.segment "VECTORS"
    .word nmi, reset, irq

ppu_chars
