; A benchmark tune for the VRC7 that keeps all six FM channels sounding for
; as long as it plays: five built-in instruments (feedback, vibrato, tremolo,
; a percussive tone among them) and the user instrument, every channel
; retuned at every play; every 16th play keys one channel off, and two plays
; later on again, so that attack, decay and release run as well.
;   taskset -c 2 build/tools/bench build/asm/nsf_vrc7_busy.bin 6000 [--sound 48000]
; layout: nsf_chips.cfg
.include "nsf_common.inc"
nsf_header 1, $02, "VRC7 six busy channels"

INDEX   = $9010
DATA    = $9030
TICK    = $F0
CHANNEL = $F1                   ; the channel keyed off last

.segment "CODE"
init:
    ldx #0
:   stx INDEX
    lda user,x
    sta DATA
    inx
    cpx #8
    bne :-
    stx TICK                    ; the first key-off comes 8 plays in
    ldx #5
    stx CHANNEL
:   txa
    ora #$10
    sta INDEX
    lda fnum,x
    sta DATA
    txa
    ora #$30
    sta INDEX
    lda instrument,x
    sta DATA
    lda #$17                    ; key on, block 3, F-number bit 8
    jsr key
    dex
    bpl :-
    rts

play:
    inc TICK
    ldx #5
:   txa
    ora #$10
    sta INDEX
    txa
    clc
    adc TICK
    adc fnum,x
    sta DATA
    dex
    bpl :-
    lda TICK
    and #$0F
    beq @off
    cmp #2
    beq @on
    rts
@off:
    ldx CHANNEL
    inx
    cpx #6
    bcc :+
    ldx #0
:   stx CHANNEL
    lda #$07                    ; key off
    jmp key
@on:
    ldx CHANNEL
    lda #$17

; X = channel, A = its block and key register.
key:
    pha
    txa
    ora #$20
    sta INDEX
    pla
    sta DATA
    rts

; Sustained tones on both operators with tremolo, vibrato and the most
; feedback.
user:
    .byte $E2, $E1, $18, $07, $F4, $F3, $24, $24
fnum:
    .byte $40, $68, $90, $B8, $E0, $20
instrument:
    .byte $10, $40, $70, $B0, $C0, $00
