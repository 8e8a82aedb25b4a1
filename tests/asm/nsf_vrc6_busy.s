; A benchmark tune for the VRC6 that keeps both pulses and the sawtooth
; sounding for as long as it plays, their periods changed at every play and
; the pulses' duty and volume at every 8th.
;   taskset -c 2 build/tools/bench build/asm/nsf_vrc6_busy.bin 6000 [--sound 48000]
; layout: nsf_chips.cfg
.include "nsf_common.inc"
nsf_header 1, $01, "VRC6 three busy channels"

TICK    = $F0

.segment "CODE"
init:
    lda #0
    sta TICK
    lda #$7F                    ; pulse 1: duty 7, volume 15
    sta $9000
    lda #$5A                    ; pulse 2: duty 5, volume 10
    sta $A000
    lda #$2A                    ; sawtooth rate 42
    sta $B000
    lda #$81                    ; each enabled, period bit 8 set
    sta $9002
    sta $A002
    sta $B002
    rts

play:
    inc TICK
    lda TICK                    ; the pulses rise and fall, the sawtooth
    sta $9001                   ; sweeps twice as fast
    eor #$FF
    sta $A001
    asl a
    sta $B001
    lda TICK
    and #$07
    bne :+
    lda TICK
    lsr a
    lsr a
    lsr a
    ora #$08
    sta $9000
    eor #$70
    sta $A000
:   rts
