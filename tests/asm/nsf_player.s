; A tiny NSF tune. init keeps the song number and PAL flag it is given,
; counts its calls, starts the first square channel and switches bank 2 into
; 0x9000; play counts its calls and keeps the marker byte seen at 0x9FFF.
SONG      = $F0
PALFLAG   = $F1
INITS     = $F2
PLAYS     = $F3   ; 16 bits
MARKER    = $F5

.segment "CODE"
init:
    sta SONG
    stx PALFLAG
    inc INITS
    lda #$01
    sta $4015
    lda #$BF
    sta $4000
    lda #$FD
    sta $4002
    lda #$00
    sta $4003
    lda #$02
    sta $5FF9
    rts

.segment "PLAY"
play:
    inc PLAYS
    bne :+
    inc PLAYS+1
:   lda $9FFF
    sta MARKER
    rts

.segment "MARK0"
    .byte $40
.segment "MARK1"
    .byte $41
.segment "MARK2"
    .byte $42
.segment "MARK3"
    .byte $43
