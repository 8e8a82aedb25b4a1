; The Konami IRQ counter under the running CPU (mapper 25): latch 236, so an
; IRQ every 20 counts; the handler writes $5000 first thing, which the test
; times, then acknowledges, which keeps the counter enabled.
.include "ppu_common.inc"

PROBE     = $5000
LATCHLOW  = $F000
LATCHHIGH = $F002
CONTROL   = $F001
ACK       = $F003

.segment "HEADER"
    .byte "NES", $1A, 1, 1, $90, $10   ; mapper 25, horizontal
    .res 8, 0

.segment "CODE"
reset:
    start_quiet
    lda #$40
    sta $4017           ; no frame interrupt from the sound unit
    lda #$0C
    sta LATCHLOW
    lda #$0E
    sta LATCHHIGH
    lda #$03            ; count, and count on after each acknowledge
    sta CONTROL
    cli
idle:
    jmp idle

irq:
    sta PROBE
    sta ACK
    rti

nmi:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
