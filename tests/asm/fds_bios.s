; A stand-in for the disk system's BIOS, of our own. It waits for a disk,
; reads it from its first byte through the drive's per-byte IRQ and starts
; the program the disk carries (the disk's layout is in fds_common.inc).
.include "ppu_common.inc"
.include "fds_common.inc"

.segment "ZEROPAGE"
ptr:    .res 2      ; where the next byte goes
left:   .res 2      ; bytes still to come in this section
phase:  .res 1      ; 0 header, 1 program, 2 done
header: .res HEADER_SIZE
load_address = header + 16
load_length  = header + 18
entry        = header + 20

.segment "CODE"
reset:
    start_quiet
    sta DISK_TIMER_CTRL     ; A = 0: the timer stays off
    lda #$40
    sta $4017               ; no frame interrupt
    wait_two_vblanks
    lda #$01
    sta DISK_IO_ENABLE
wait_disk:
    lda DISK_DRIVE          ; bit 0 set: no disk
    and #$01
    bne wait_disk

    lda #<header
    sta ptr
    lda #>header
    sta ptr+1
    lda #HEADER_SIZE
    sta left
    lda #0
    sta left+1
    sta phase
    lda #$2F                ; head to the start of the side
    sta DISK_CTRL
    lda #$ED                ; read transfer with an IRQ per byte
    sta DISK_CTRL
    cli
:   lda phase
    cmp #2
    bne :-
    sei
    jmp (entry)

; One byte from the disk: stored, and at the end of the header the program
; is read to its load address; at the end of the program the transfer stops.
irq:
    pha
    tya
    pha
    lda DISK_STATUS
    and #$02
    beq irq_done
    lda DISK_READ
    ldy #0
    sta (ptr),y
    inc ptr
    bne :+
    inc ptr+1
:   lda left
    bne :+
    dec left+1
:   dec left
    lda left
    ora left+1
    bne irq_done
    lda phase
    bne program_read
    lda load_address
    sta ptr
    lda load_address+1
    sta ptr+1
    lda load_length
    sta left
    lda load_length+1
    sta left+1
    inc phase
    bne irq_done
program_read:
    lda #$2D                ; transfer and its IRQs off
    sta DISK_CTRL
    inc phase
irq_done:
    pla
    tay
    pla
nmi:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
