; Zamotron's demo: a ball bounces over a scrolling striped field while the
; first pulse channel plays a four-note arpeggio. The pad's directions push
; the ball. NROM: 16 KB PRG, 8 KB CHR, vertical mirroring.

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
OAMADDR   = $2003
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
PULSE1    = $4000
OAMDMA    = $4014
SNDCHN    = $4015
JOY1      = $4016
FRAMECNT  = $4017

oam       = $0200            ; sprite page copied by DMA every frame

; Zero-page variables.
frame    = $00               ; frames since start, low byte
ballx    = $01
bally    = $02
dx       = $03               ; $01 or $FF
dy       = $04
scroll   = $05               ; horizontal scroll, low 8 bits
scrollhi = $06               ; which name table the scroll starts in
note     = $07               ; arpeggio step 0-3
pad      = $08               ; A B Select Start Up Down Left Right, bit 7 first
nmiflag  = $09
tmp      = $0A

NOTE_FRAMES = 12

.segment "HEADER"
    .byte "NES", $1A
    .byte 1                  ; 16 KB PRG
    .byte 1                  ; 8 KB CHR
    .byte $01                ; vertical mirroring, mapper 0
    .byte $00
    .res 8, 0

.segment "CODE"
reset:
    sei
    cld
    ldx #$40
    stx FRAMECNT             ; no frame-counter IRQ
    ldx #$FF
    txs
    inx
    stx PPUCTRL
    stx PPUMASK
    stx $4010
    bit PPUSTATUS
@vblank1:
    bit PPUSTATUS
    bpl @vblank1

    txa
@clear:
    sta $00,x
    sta $0100,x
    sta $0300,x
    sta $0400,x
    sta $0500,x
    sta $0600,x
    sta $0700,x
    inx
    bne @clear
    lda #$F0                 ; every sprite below the picture
@hide:
    sta oam,x
    inx
    bne @hide

@vblank2:
    bit PPUSTATUS
    bpl @vblank2

    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #0
@palette:
    lda palettes,x
    sta PPUDATA
    inx
    cpx #32
    bne @palette

    lda #$20                 ; both name tables, side by side
    sta PPUADDR
    lda #$00
    sta PPUADDR
    jsr fill_table
    jsr fill_table

    lda #120
    sta ballx
    lda #100
    sta bally
    lda #$01
    sta dx
    sta dy

    lda #$01                 ; the tone: pulse 1, duty 50%, length halted, volume 8
    sta SNDCHN
    lda #$B8
    sta PULSE1
    lda #$08
    sta PULSE1+1
    lda periods
    sta PULSE1+2
    lda #$00
    sta PULSE1+3

    lda #$00
    sta nmiflag
    bit PPUSTATUS
@vblank3:
    bit PPUSTATUS
    bpl @vblank3
    lda #$80                 ; NMI on, all patterns from table 0
    sta PPUCTRL
    lda #$1E                 ; background and sprites, leftmost columns too
    sta PPUMASK

main:
    lda nmiflag
    beq main
    lda #0
    sta nmiflag
    inc frame
    jsr read_pad
    jsr move_ball
    jsr place_ball
    jsr play_note
    inc scroll
    bne main
    lda scrollhi
    eor #$01
    sta scrollhi
    jmp main

; 30 rows of 32 tiles in diagonal stripes of tiles 1 and 2, then 64
; attribute bytes cycling the four background palettes by rows.
fill_table:
    ldy #0
@row:
    ldx #0
@column:
    stx tmp
    tya
    clc
    adc tmp
    and #$02
    lsr a
    clc
    adc #1
    sta PPUDATA
    inx
    cpx #32
    bne @column
    iny
    cpy #30
    bne @row
    ldx #0
@attribute:
    txa
    lsr a
    lsr a
    lsr a
    and #$03
    tay
    lda attributes,y
    sta PPUDATA
    inx
    cpx #64
    bne @attribute
    rts

read_pad:
    lda #$01
    sta JOY1
    lda #$00
    sta JOY1
    ldx #8
@bit:
    lda JOY1
    lsr a
    rol pad
    dex
    bne @bit
    rts

; The pad's directions set the ball's direction; the walls bounce it.
move_ball:
    lda pad
    lsr a                    ; Right
    bcc :+
    ldx #$01
    stx dx
:   lsr a                    ; Left
    bcc :+
    ldx #$FF
    stx dx
:   lsr a                    ; Down
    bcc :+
    ldx #$01
    stx dy
:   lsr a                    ; Up
    bcc :+
    ldx #$FF
    stx dy
:
    lda ballx
    clc
    adc dx
    sta ballx
    cmp #8
    bcs :+
    lda #$01
    sta dx
:   lda ballx
    cmp #232
    bcc :+
    lda #$FF
    sta dx
:   lda bally
    clc
    adc dy
    sta bally
    cmp #16
    bcs :+
    lda #$01
    sta dy
:   lda bally
    cmp #208
    bcc :+
    lda #$FF
    sta dy
:   rts

; Four sprites, tiles 4 to 7, make the 16 x 16 ball.
place_ball:
    ldx #0
@sprite:
    txa
    asl a
    asl a
    tay
    lda bally
    clc
    adc offy,x
    sec
    sbc #1                   ; sprites appear one line below their Y
    sta oam,y
    txa
    clc
    adc #4
    sta oam+1,y
    lda #$00
    sta oam+2,y
    lda ballx
    clc
    adc offx,x
    sta oam+3,y
    inx
    cpx #4
    bne @sprite
    rts

play_note:
    lda frame
@mod:
    cmp #NOTE_FRAMES
    bcc @check
    sbc #NOTE_FRAMES
    jmp @mod
@check:
    cmp #0
    bne @done
    lda note
    clc
    adc #1
    and #$03
    sta note
    tax
    lda periods,x            ; only the low period byte: no phase reset, no click
    sta PULSE1+2
@done:
    rts

nmi:
    pha
    lda #$00
    sta OAMADDR
    lda #>oam
    sta OAMDMA
    bit PPUSTATUS
    lda scroll
    sta PPUSCROLL
    lda #$00
    sta PPUSCROLL
    lda scrollhi
    ora #$80
    sta PPUCTRL
    inc nmiflag
    pla
irq:
    rti

.segment "RODATA"
palettes:
    .byte $0F, $12, $1A, $30,  $0F, $14, $28, $30,  $0F, $16, $2A, $30,  $0F, $11, $27, $30
    .byte $0F, $16, $27, $30,  $0F, $16, $27, $30,  $0F, $16, $27, $30,  $0F, $16, $27, $30
attributes:
    .byte $00, $55, $AA, $FF
periods:                     ; A4, C#5, E5, A5 on NTSC
    .byte $FD, $C9, $A9, $7E
offx:
    .byte 0, 8, 0, 8
offy:
    .byte 0, 0, 8, 8

.segment "VECTORS"
    .word nmi, reset, irq

.segment "CHARS"
    .res 16, $00             ; tile 0: empty
    .byte $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF,  $00, $00, $00, $00, $00, $00, $00, $00  ; tile 1: colour 1
    .byte $00, $00, $00, $00, $00, $00, $00, $00,  $FF, $81, $BD, $A5, $A5, $BD, $81, $FF  ; tile 2: squares in colour 2
    .res 16, $00             ; tile 3: empty
    .byte $00, $00, $07, $1F, $1F, $3F, $3F, $3F, $01, $0F, $18, $24, $6E, $5F, $4E, $C4   ; ball tile 4
    .byte $00, $00, $E0, $F8, $F8, $FC, $FC, $FC, $80, $F0, $18, $04, $06, $02, $02, $03   ; ball tile 5
    .byte $3F, $3F, $3F, $1F, $1F, $07, $00, $00, $C0, $40, $40, $60, $20, $18, $0F, $01   ; ball tile 6
    .byte $FC, $FC, $FC, $F8, $F8, $E0, $00, $00, $03, $02, $02, $06, $04, $18, $F0, $80   ; ball tile 7
