; Waits in each kind of ring while the sample channel plays, a frame at a
; time: a flag loop (LDA zero page, BEQ), a loop on the status register
; (BIT, BPL) and delay loops (DEX or INY closed by BNE), each with the
; sample looping and its interrupt off, then once with a short sample whose
; interrupt is taken in the loop (I clear; the handler starts it again) and
; once with it held off (I set) until the loop ends; the flag loop once more
; with the sample looping at its fastest rate while frame interrupts are
; taken. The rates differ from one kind to the next, so that the fetches
; fall on different steps. The NMI counts frames and sets the flag.
.include "ppu_common.inc"

frames = $00
irqs   = $01
which  = $02
flag   = $03
seen   = $04            ; frames at the start of a delay loop wait

.segment "HEADER"
    .byte "NES", $1A, 1, 1, $00, $00
    .res 8, 0

; Sets the sample's format (rate, loop, interrupt) and starts it.
.macro play format
    lda #format
    sta $4010
    lda #$10
    sta $4015
.endmacro

; Stops the sample and drops its interrupt.
.macro hush
    lda #$00
    sta $4015
.endmacro

.segment "CODE"
reset:
    start_quiet
    sta frames
    sta irqs
    sta which
    sta flag
    lda #$00            ; samples from $C000, 17 bytes long
    sta $4012
    lda #$01
    sta $4013
    lda #$40            ; no frame interrupt
    sta $4017
    wait_two_vblanks
    lda #$80
    sta PPUCTRL
main:
    lda #0
    sta which
    ; Flag loops: looping, then interrupts taken, then held off.
    play $4F
    jsr wait_flag
    inc which
    play $8E
    cli
    jsr wait_flag
    sei
    inc which
    play $8E
    jsr wait_flag
    cli                 ; the interrupt held off is taken here
    nop
    sei
    ; Looping at the fastest rate with the frame interrupt on and taken.
    inc which
    play $4F
    lda #$00
    sta $4017
    cli
    jsr wait_flag
    sei
    lda #$40
    sta $4017
    hush

    ; Status loops, at a slower rate.
    inc which
    play $4A
    jsr wait_status
    inc which
    play $8C
    cli
    jsr wait_status
    sei
    inc which
    play $8C
    jsr wait_status
    cli
    nop
    sei
    hush

    ; Delay loops, counting down then up.
    inc which
    play $4F
    jsr wait_dex
    inc which
    play $8D
    cli
    jsr wait_iny
    sei
    inc which
    play $8F
    jsr wait_dex
    cli
    nop
    sei
    hush
    jmp main

wait_flag:
    lda #0
    sta flag
:   lda flag
    beq :-
    rts

wait_status:
    bit PPUSTATUS       ; the blank the NMI came in no longer counts
:   bit PPUSTATUS
    bpl :-
    rts

wait_dex:
    lda frames
    sta seen
@again:
    ldx #0
:   dex
    bne :-
    lda frames
    cmp seen
    beq @again
    rts

wait_iny:
    lda frames
    sta seen
@again:
    ldy #1
:   iny
    bne :-
    lda frames
    cmp seen
    beq @again
    rts

nmi:
    inc frames
    pha
    lda #$80
    sta flag
    pla
    rti

irq:
    pha
    inc irqs
    lda $4015           ; acknowledges the frame interrupt
    lda #$10            ; and the sample's, starting it again
    sta $4015
    pla
    rti

.segment "VECTORS"
    .word nmi, reset, irq
