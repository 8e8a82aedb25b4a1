; A Zapper target: a white box of 8 x 6 tiles (pixels 96-159 across, 96-143
; down) on black. Every frame the program polls 0x4016 from the vertical
; blank through the box's rows and stores at $0300 whether the light bit
; (bit 3) ever read 0, at $0301 whether the trigger bit (bit 4) ever read 1,
; and counts the frames at $0302.
.include "ppu_common.inc"
ppu_header

light = $00
trig  = $01
count = $02
seen  = $03

.segment "CODE"
reset:
    start_quiet
    sta $0300
    sta $0301
    sta $0302
    wait_two_vblanks
    load_palette

    ; Name table 0 blank, then the box of tile 1.
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #4
    ldy #0
    lda #0
:   sta PPUDATA
    iny
    bne :-
    dex
    bne :-
    ldy #12
@row:
    tya
    lsr a
    lsr a
    lsr a
    ora #$20
    sta PPUADDR
    tya
    asl a
    asl a
    asl a
    asl a
    asl a
    ora #12
    sta PPUADDR
    ldx #8
    lda #1
:   sta PPUDATA
    dex
    bne :-
    iny
    cpy #18
    bne @row

    lda #0
    sta PPUCTRL
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$0A
    sta PPUMASK

frame:
:   bit PPUSTATUS
    bpl :-
    lda #0
    sta light
    sta trig
    lda #4
    sta count
    ldx #0
poll:
    lda $4016
    sta seen
    and #$08
    bne :+
    lda #1
    sta light
:   lda seen
    and #$10
    beq :+
    lda #1
    sta trig
:   dex
    bne poll
    dec count
    bne poll
    lda light
    sta $0300
    lda trig
    sta $0301
    inc $0302
    jmp frame

nmi:
irq:
    rti

palette_data:
    .byte $0F,$30,$30,$30, $0F,$30,$30,$30, $0F,$30,$30,$30, $0F,$30,$30,$30
    .byte $0F,$30,$30,$30, $0F,$30,$30,$30, $0F,$30,$30,$30, $0F,$30,$30,$30

.segment "VECTORS"
    .word nmi, reset, irq

ppu_chars
