; Churns the work RAM and 8 KB of cartridge RAM at 0x6000 with a running
; pseudo-random sequence, through zero page, the stack, indirect and indexed
; stores and subroutine calls, so that any state not saved or restored shows
; as a different memory image a few frames later.
.include "ppu_common.inc"

seed = $00
ptr  = $02
mix  = $05

.segment "HEADER"
    .byte "NES", $1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"
reset:
    start_cpu
    lda #$5A
    sta seed
    lda #$00
    sta ptr
    lda #$02
    sta ptr+1
loop:
    lda seed            ; seed = seed * 5 + 17
    asl a
    asl a
    clc
    adc seed
    adc #17
    sta seed
    eor ptr
    ldy #0
    sta (ptr),y
    tax
    inc $0300,x
    sta $6000,x
    eor $6100,y
    sta $7F00,x
    pha
    jsr stir
    pla
    adc mix
    sta $61FF,x
    inc ptr             ; walk ptr over 0x0200-0x07FF
    bne loop
    inc ptr+1
    lda ptr+1
    cmp #$08
    bne loop
    lda #$02
    sta ptr+1
    jmp loop

stir:
    php
    lda seed
    ror a
    eor mix
    sta mix
    plp
    rts

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
