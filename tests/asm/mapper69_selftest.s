; Mapper 69 board self-test. Each PRG page (and its mirror 16 pages on) at
; each window, 0x6000 included; the work RAM, the empty window and a ROM page
; at 0x6000; each CHR page (and its mirror) at each 1 KB slot, read through
; the picture unit; the four mirroring modes; the IRQ counter's timing, its
; stop at 0xFFFF and its enable. A failed check counts in fails and the first
; is kept (test, index, value read, value wanted); done becomes $A5 at the end.
.include "ppu_common.inc"

CMD  = $8000
DATA = $A000

done         = $00
test         = $01
fails        = $10
first_test   = $11
first_index  = $12
first_got    = $13
first_expect = $14
expect       = $20
expect_hi    = $21
index        = $22
window       = $23
bank         = $24
ptr          = $25      ; 2 bytes
irqs         = $27
got          = $28
count        = $29      ; 2 bytes

.segment "HEADER"
    .byte "NES", $1A, 8, 4, $50, $40   ; 128 KB PRG, 32 KB CHR, mapper 69
    .res 8, 0

.segment "TAG"
    .byte $0F

.macro command c, v
    lda #c
    sta CMD
    lda #v
    sta DATA
.endmacro

.segment "CODE"
reset:
    start_quiet
    sta done
    sta fails
    sta irqs
    lda #$40
    sta $4017           ; no frame interrupt from the sound unit
    wait_two_vblanks

; $10-$13: PRG pages 0-31 at 0x6000 (command 8, bit 6 clear), 0x8000,
; 0xA000 and 0xC000 (commands 9-11); the first byte of a page is its number.
    lda #0
    sta window
@window:
    ldx window
    lda window_lo,x
    sta ptr
    lda window_hi,x
    sta ptr+1
    lda #0
    sta bank
@bank:
    lda window
    clc
    adc #8
    sta CMD
    lda bank
    sta DATA
    and #$0F
    sta expect
    lda window
    ora #$10
    sta test
    lda bank
    sta index
    ldy #0
    lda (ptr),y
    jsr check
    inc bank
    lda bank
    cmp #32
    bne @bank
    inc window
    lda window
    cmp #4
    bne @window

; 2: 0x6000 with $C0 is the work RAM; with $40 it reads open bus (the high
; byte of the address just read) and takes no writes; $85 shows ROM page 5,
; which takes no writes either.
    lda #2
    sta test
    command 8, $C0
    lda #$5A
    sta $6000
    lda #$A5
    sta $6ABC
    lda #$3C
    sta $7FFF
    ldx #0
    stx index
    lda #$5A
    sta expect
    lda $6000
    jsr check
    inc index
    lda #$A5
    sta expect
    lda $6ABC
    jsr check
    inc index
    lda #$3C
    sta expect
    lda $7FFF
    jsr check
    inc index
    command 8, $40
    lda #$11
    sta $6000
    lda #$60
    sta expect
    lda $6000
    jsr check
    inc index
    lda #$7F
    sta expect
    lda $7FFF
    jsr check
    inc index
    command 8, $85
    lda #$22
    sta $6000
    lda #5
    sta expect
    lda $6000
    jsr check
    inc index
    command 8, $C0
    lda #$5A
    sta expect
    lda $6000
    jsr check

; $30-$37: CHR pages 0-63 (wrapping at 32) at each slot 0-7 (commands 0-7),
; read at the slot's first byte through 0x2007.
    lda #0
    sta window
@slot:
    lda #0
    sta bank
@page:
    lda window
    sta CMD
    lda bank
    sta DATA
    and #$1F
    sta expect
    lda window
    ora #$30
    sta test
    lda bank
    sta index
    bit PPUSTATUS
    lda window
    asl a
    asl a
    sta PPUADDR
    lda #0
    sta PPUADDR
    lda PPUDATA
    lda PPUDATA
    jsr check
    inc bank
    lda bank
    cmp #64
    bne @page
    inc window
    lda window
    cmp #8
    bne @slot

; 4: mirroring. With vertical mirroring the first name table gets $11 and
; the second $22; then each mode shows them in its own arrangement.
    lda #4
    sta test
    command 12, 0
    lda #$20
    ldx #$11
    jsr nt_write
    lda #$24
    ldx #$22
    jsr nt_write
    ldy #0
@mode:
    lda #12
    sta CMD
    lda modes,y
    sta DATA
    ldx #0
@nt:
    stx index
    tya
    asl a
    asl a
    ora index
    sta index
    tax
    lda layouts,x
    sta expect
    txa
    and #3
    tax
    lda nt_hi,x
    jsr nt_read
    jsr check
    lda index
    and #3
    tax
    inx
    cpx #4
    bne @nt
    iny
    cpy #5
    bne @mode

; 5: the IRQ counter. 0x0200 cycles: the IRQ comes after about 51 rounds of
; a 10-cycle loop, and then no more; enabled again without a reload it
; counts from 0xFFFF: about 4096 rounds of a 16-cycle loop; disabled, it
; raises nothing.
    lda #5
    sta test
    lda #0
    sta index
    command 14, $00
    command 15, $02
    command 13, $81
    ldx #0
    cli
@first:
    inx
    beq @late
    lda irqs
    beq @first
@late:
    txa
    ldx #46
    stx expect
    ldx #54
    stx expect_hi
    jsr check_range
    inc index
    jsr delay
    lda #1
    sta expect
    lda irqs
    jsr check
    inc index

    lda #0
    sta count
    sta count+1
    command 13, $01
@second:
    inc count
    bne @counted
    inc count+1
    lda count+1
    cmp #$40
    beq @timeout
@counted:
    lda irqs
    cmp #2
    bne @second
@timeout:
    lda #$0F
    sta expect
    lda #$10
    sta expect_hi
    lda count+1
    jsr check_range
    inc index

    command 14, $10
    command 15, $00
    command 13, $00
    jsr delay
    lda #2
    sta expect
    lda irqs
    jsr check
    sei

    lda #$A5
    sta done
forever:
    jmp forever

; A = the value read, expect = the value wanted.
check:
    cmp expect
    bne fail
    rts

; A within expect to expect_hi.
check_range:
    cmp expect
    bcc fail
    cmp expect_hi
    beq @in
    bcs fail
@in:
    rts

fail:
    sta got
    lda fails
    bne @counted
    lda test
    sta first_test
    lda index
    sta first_index
    lda got
    sta first_got
    lda expect
    sta first_expect
@counted:
    inc fails
    rts

; Writes X to the first byte of the name table whose address high byte is A.
nt_write:
    bit PPUSTATUS
    sta PPUADDR
    lda #0
    sta PPUADDR
    stx PPUDATA
    rts

; Reads the first byte of the name table whose address high byte is A.
nt_read:
    bit PPUSTATUS
    sta PPUADDR
    lda #0
    sta PPUADDR
    lda PPUDATA
    lda PPUDATA
    rts

; About 3600 cycles.
delay:
    ldy #0
@loop:
    lda done
    lda done
    lda done
    dey
    bne @loop
    rts

nmi:
    rti

irq:
    pha
    inc irqs
    lda #13
    sta CMD
    lda #0
    sta DATA
    pla
    rti

window_lo: .byte $00, $00, $00, $00
window_hi: .byte $60, $80, $A0, $C0
nt_hi:     .byte $20, $24, $28, $2C
; Command 12 values: vertical, horizontal, one screen on each page, and
; horizontal again from a value with other bits set.
modes:     .byte $00, $01, $02, $03, $FD
layouts:
    .byte $11, $22, $11, $22
    .byte $11, $11, $22, $22
    .byte $11, $11, $11, $11
    .byte $22, $22, $22, $22
    .byte $11, $11, $22, $22

.segment "VECTORS"
    .word nmi, reset, irq
