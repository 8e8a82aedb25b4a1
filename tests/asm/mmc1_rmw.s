; MMC1 and read-modify-write instructions. LSR on a ROM byte of $83 writes
; $83 (a reset write) and then $41 on the next cycle; the chip must ignore the
; second write, so that five writes to $E000 afterwards load the PRG register
; with exactly their bits. The bank then seen at $8000 is stored at $6000:
; 3 when the $41 was ignored, 7 when it was shifted in.
.include "ppu_common.inc"

.segment "HEADER"
    .byte "NES", $1A, 8, 0, $10, $00
    .res 8, 0

.segment "CODE"
reset:
    start_cpu
    lda #$00
    sta $6000
    lsr resetByte       ; writes $83, then $41 one cycle later
    lda #$03            ; PRG register = 3, low bit first
    sta $E000
    lsr a
    sta $E000
    lsr a
    sta $E000
    lsr a
    sta $E000
    lsr a
    sta $E000
    lda $8000
    sta $6000
    lda #$A5            ; finished
    sta $6001
done:
    jmp done

nmi:
irq:
    rti

resetByte:
    .byte $83

.segment "VECTORS"
    .word nmi, reset, irq
