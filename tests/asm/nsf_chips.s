; Tunes for the extra sound chips, one per song; the test sets the header's
; chip bits and starting song. init silences both chips' channels, then
; (A = song):
;   0 VRC6 pulse 1: volume 15, duty 7, period 253
;   1 VRC6 pulse 2: volume 10, duty 7, period 509
;   2 VRC6 sawtooth: rate 32, period 383
;   3 VRC6 all three channels, their periods changed at every play
;   4 VRC7 channel 0 on the user instrument, a plain sine: F-number 256,
;     block 4, volume 0
;   5 the same at volume 2 (6 dB less)
;   6 VRC7 all six channels on built-in instruments, retuned at every play
SONG    = $F0
TICK    = $F1

VRC7IDX = $9010
VRC7DAT = $9030

.segment "HEADER"
    .byte "NESM", $1A, 1, 7, 1
    .word $8000, init, play
    .res 96, 0              ; title, artist, copyright
    .word 16639             ; NTSC play period in microseconds
    .res 8, 0               ; no banking
    .word 19997             ; PAL play period
    .byte 0, 0              ; NTSC; chip bits set by the test
    .res 4, 0

.segment "CODE"
init:
    sta SONG
    lda #0
    sta TICK
    sta $9002
    sta $A002
    sta $B002
    ldx #$20                ; every VRC7 channel keyed off
:   txa
    sta VRC7IDX
    lda #0
    sta VRC7DAT
    inx
    cpx #$26
    bne :-
    lda SONG
    beq pulse1
    cmp #1
    beq pulse2
    cmp #2
    beq saw
    cmp #3
    beq all6
    cmp #4
    beq sine0
    cmp #5
    beq sine2
    jmp fm6

pulse1:
    lda #$7F
    sta $9000
    lda #253
    sta $9001
    lda #$80
    sta $9002
    rts
pulse2:
    lda #$7A
    sta $A000
    lda #$FD
    sta $A001
    lda #$81
    sta $A002
    rts
saw:
    lda #32
    sta $B000
saw_period:
    lda #$7F
    sta $B001
    lda #$81
    sta $B002
    rts
all6:
    jsr pulse1
    jsr pulse2
    lda #$2A
    sta $B000
    jmp saw_period

sine0:
    lda #$00
    jmp sine
sine2:
    lda #$02
sine:
    pha
    ldx #0
:   txa
    sta VRC7IDX
    lda user_sine,x
    sta VRC7DAT
    inx
    cpx #8
    bne :-
    ldx #$10
    lda #$00
    jsr fm_write
    ldx #$30
    pla
    jsr fm_write
    ldx #$20
    lda #$19                ; key on, block 4, F-number bit 8
    jmp fm_write

fm6:
    ldx #0
:   txa
    clc
    adc #$10
    sta VRC7IDX
    lda fm_fnum,x
    sta VRC7DAT
    txa
    clc
    adc #$30
    sta VRC7IDX
    lda fm_inst,x
    sta VRC7DAT
    txa
    clc
    adc #$20
    sta VRC7IDX
    lda #$17                ; key on, block 3, F-number bit 8
    sta VRC7DAT
    inx
    cpx #6
    bne :-
    rts

; X = register, A = value.
fm_write:
    stx VRC7IDX
    sta VRC7DAT
    rts

play:
    inc TICK
    lda SONG
    cmp #3
    beq @vrc6
    cmp #6
    beq @fm
    rts
@vrc6:
    lda TICK
    sta $9001
    eor #$FF
    sta $A001
    lsr a
    sta $B001
    rts
@fm:
    ldx #0
:   txa
    clc
    adc #$10
    sta VRC7IDX
    txa
    adc TICK
    sta VRC7DAT
    inx
    cpx #6
    bne :-
    rts

; The user instrument: modulator at full attenuation, carrier a plain sine
; at multiple 1 that attacks at once and holds its level.
user_sine:
    .byte $20, $21, $3F, $00, $F0, $F0, $00, $00
fm_fnum:
    .byte $40, $60, $80, $A0, $C0, $E0
fm_inst:
    .byte $10, $30, $50, $70, $90, $B0
