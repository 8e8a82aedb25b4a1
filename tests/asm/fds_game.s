; The program on the test's disk (read in by fds_bios.s). It fills the CHR
; RAM with tiles of its own, shows "BOOT n" with the count n it was loaded
; with, and writes n + 1 back over that byte on the disk: the head is read
; to the byte, the drive is switched to writing, and the third byte written
; lands there (the first two are dropped). The drive's IRQ flag is polled
; with interrupts off.
.include "ppu_common.inc"
.include "fds_common.inc"

.segment "ZEROPAGE"
skip:   .res 2

.segment "CODE"
start:
    lda #0
    sta PPUMASK
    ; Tile n: every row of plane 0 is n, plane 1 empty; the space is blank.
    sta PPUADDR
    sta PPUADDR
    ldx #0
tile:
    txa
    cmp #' '
    bne :+
    lda #0
:   ldy #8
:   sta PPUDATA
    dey
    bne :-
    lda #0
    ldy #8
:   sta PPUDATA
    dey
    bne :-
    inx
    bne tile

    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #0
:   lda colours,x
    sta PPUDATA
    inx
    cpx #4
    bne :-

    ; Name table 0 blank with attributes 0, then the text on row 12 from
    ; column 12.
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    lda #' '
    ldx #0
    ldy #4
:   cpy #1
    bne :+
    cpx #$C0
    bne :+
    lda #0
:   sta PPUDATA
    inx
    bne :--
    dey
    bne :--
    lda #$21
    sta PPUADDR
    lda #$8C
    sta PPUADDR
    ldx #0
:   lda text,x
    sta PPUDATA
    inx
    cpx #5
    bne :-
    lda count
    sta PPUDATA
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    sta PPUCTRL
    lda #$0A                ; background on, left column too
    sta PPUMASK

    ; Read the head up to the count's byte on the disk.
    lda #<(HEADER_SIZE + count - start)
    sta skip
    lda #>(HEADER_SIZE + count - start)
    sta skip+1
    lda #$2F                ; head to the start
    sta DISK_CTRL
    lda #$ED                ; read, an IRQ (flag) per byte
    sta DISK_CTRL
read_on:
    jsr wait_byte
    lda DISK_READ
    lda skip
    bne :+
    dec skip+1
:   dec skip
    lda skip
    ora skip+1
    bne read_on

    lda #$E9                ; the same transfer, writing
    sta DISK_CTRL
    inc count
    ldx #3
write_on:
    jsr wait_byte
    lda count
    sta DISK_WRITE
    lda DISK_READ
    dex
    bne write_on
    lda #$2D                ; transfer off
    sta DISK_CTRL
forever:
    jmp forever

wait_byte:
:   lda DISK_STATUS
    and #$02
    beq :-
    rts

colours:
    .byte $0F, $16, $2A, $30
text:
    .byte "BOOT "
count:
    .byte "1"
