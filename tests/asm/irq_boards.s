; One program for every board with an IRQ counter: the test sets the mapper
; number in the header and fills three tables of writes (address low, high,
; value; a high byte of 0 ends a table): the set-up, written once before
; interrupts are enabled, the writes of every NMI, and those of every IRQ.
; The IRQ handler writes $5000 first thing, which the test watches to note the
; line and the CPU time of each IRQ.
.include "ppu_common.inc"

PROBE = $5000

frame = $00
nptr  = $10
iptr  = $12

.segment "HEADER"
    .byte "NES", $1A, 1, 1, $00, $00
    .res 8, 0

.segment "TABLES"
setup_table: .res 256, 0
nmi_table:   .res 256, 0
irq_table:   .res 256, 0

; Writes each entry of a table through the pointer at ptr; X and Y are used.
.macro run_table table, ptr
    .local next, done
    ldx #0
next:
    lda table+1,x
    beq done
    sta ptr+1
    lda table,x
    sta ptr
    lda table+2,x
    ldy #0
    sta (ptr),y
    inx
    inx
    inx
    bne next
done:
.endmacro

.macro save_registers
    pha
    txa
    pha
    tya
    pha
.endmacro

.macro restore_registers
    pla
    tay
    pla
    tax
    pla
.endmacro

.segment "CODE"
reset:
    start_quiet
    sta frame
    lda #$40
    sta $4017           ; no frame interrupt from the sound unit
    wait_two_vblanks
    run_table setup_table, nptr
    lda #$80
    sta PPUCTRL
    lda #$08
    sta PPUMASK
    cli
idle:
    jmp idle

nmi:
    save_registers
    inc frame
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    run_table nmi_table, nptr
    restore_registers
    rti

irq:
    sta PROBE
    save_registers
    run_table irq_table, iptr
    restore_registers
    rti

.segment "VECTORS"
    .word nmi, reset, irq
