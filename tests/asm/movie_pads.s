; Reads all four gamepads once per frame in its NMI handler: 16 bits from
; 0x4016 (pad 1, then pad 3 through the Four Score) into $00 and $02, 16 from
; 0x4017 (pads 2 and 4) into $01 and $03, A in bit 0. $10 counts frames since
; the last reset or power-on, $11 counts soft resets since power-on (the
; signature $12/$13 survives a reset but not the power-on fill).
.include "ppu_common.inc"


.segment "HEADER"
    .byte "NES", $1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"
reset:
    start_cpu
    lda #$00
    sta $2000
    sta $00
    sta $01
    sta $02
    sta $03
    sta $10
    lda $12
    cmp #$A5
    bne power
    lda $13
    cmp #$5A
    bne power
    inc $11
    jmp wait
power:
    lda #$A5
    sta $12
    lda #$5A
    sta $13
    lda #$00
    sta $11
wait:
    bit $2002
vbl1:
    bit $2002
    bpl vbl1
vbl2:
    bit $2002
    bpl vbl2
    lda #$80
    sta $2000
idle:
    jmp idle

nmi:
    pha
    txa
    pha
    lda #$01
    sta $4016
    lda #$00
    sta $4016
    ldx #16
read:
    lda $4016
    lsr a
    ror $02
    ror $00
    lda $4017
    lsr a
    ror $03
    ror $01
    dex
    bne read
    inc $10
    pla
    tax
    pla
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
