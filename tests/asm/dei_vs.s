; The VS game on mapper 206: it starts from the fixed last bank, reads the
; cabinet's answers at 0x54FF and 0x5678, switches an 8 KB bank in at 0x8000
; and reads its number there, and leaves all in zero page ($10-$12, then $A5
; at $13 when finished).
.include "ppu_common.inc"

.segment "HEADER"
    .byte "NES", $1A, 2, 1, $E0, $C0
    .res 8, 0

.segment "CODE"
reset:
    start_quiet
    lda $54FF
    sta $10
    lda $5678
    sta $11
    lda #6
    sta $8000
    lda #2
    sta $8001
    lda $8000
    sta $12
    lda #$A5
    sta $13
done:
    jmp done

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
