; An NSF tune for the Namco 106. init writes an 8-sample square waveform
; (four samples at 15, four at 0) at sound RAM $00 and sets up the channels
; from the song's table of sound-RAM address and value pairs: song 1 plays
; channel 7 alone at frequency $078E, volume 15; song 2 makes four channels
; active, so that each steps a quarter as often, and plays channel 7 at
; frequency $1E36, volume 15. play does nothing.
.include "nsf_common.inc"
nsf_header 2, $10, "Namco 106 squares"

ADDRESS = $F800
DATA    = $4800
table   = $00

.segment "CODE"
init:
    pha
    lda #$80                    ; the waveform, auto-incrementing
    sta ADDRESS
    lda #$FF
    sta DATA
    sta DATA
    lda #$00
    sta DATA
    sta DATA
    pla
    write_song_pairs ADDRESS, DATA, songs, table
play:
    rts

songs:
    .word one, four

; Channel 7: frequency bits 0-7, 8-15, then length code 6 (8 samples) with
; bits 5-7 set, waveform start 0, active channels less one and volume.
one:
    .byte $78, $8E, $7A, $07, $7C, $F8, $7E, $00, $7F, $0F
    .byte $FF
four:
    .byte $78, $36, $7A, $1E, $7C, $F8, $7E, $00, $7F, $3F
    .byte $FF
