; A tiny NSF tune for the disk-system chip: init fills the wavetable with a
; square (half at 63, half at 0) and plays it at frequency $3F0 with the
; volume gain at 32; play does nothing.
.segment "CODE"
init:
    lda #$80                ; the wavetable open for writing
    sta $4089
    ldx #0
wave:
    lda #63
    cpx #32
    bcc :+
    lda #0
:   sta $4040,x
    inx
    cpx #64
    bne wave
    lda #$00                ; closed again, master volume full
    sta $4089
    lda #$A0                ; gain 32, set directly
    sta $4080
    lda #$80                ; no modulation
    sta $4087
    lda #$F0
    sta $4082
    lda #$03
    sta $4083
    rts

.segment "PLAY"
play:
    rts
