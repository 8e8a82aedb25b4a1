; An NSF tune for the square-tone chip. init writes the song's table of
; register and value pairs: song 1 plays tone A at period $0FD, volume 15;
; song 2 silences tone A and plays tone B at period $07F, volume 15. play
; does nothing.
.include "nsf_common.inc"
nsf_header 2, $20, "Square tones"

SELECT = $C000
DATA   = $E000
table  = $00

.segment "CODE"
init:
    write_song_pairs SELECT, DATA, songs, table
play:
    rts

songs:
    .word one, two

one:
    .byte 0, $FD, 1, $00, 8, $0F
    .byte $FF
two:
    .byte 8, $00, 2, $7F, 3, $00, 9, $0F
    .byte $FF
