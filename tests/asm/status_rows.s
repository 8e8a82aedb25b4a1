; Waits on the status register across whole rows where no sprite 0 hit can
; come (sprite 0 stays below the picture): for the last frame's sprite
; overflow flag to go, for it to come back on a row in mid-frame (nine
; sprites share a row), after which the scroll and the emphasis change in
; the middle of that row, and for the vertical blank. Samples play in every
; other pair of frames. With SPRITE0_ROW defined, sprite 0 sits there over
; the background, and each frame waits for its hit before the overflow and
; turns on an emphasis at it. With SAMPLE_IRQ defined, the samples end
; with their interrupt, taken in the waits (I clear), where the handler
; starts them again, and the frame interrupt is taken too.
.include "ppu_common.inc"

frames = $00
seen   = $01            ; frames that saw the overflow
which  = $02            ; the wait the program is in
playing = $03           ; what the frame last wrote to $4015
irqs   = $04
oam    = $0200

ppu_header
ppu_chars

.segment "CODE"
reset:
    start_quiet
    sta frames
    sta seen
    sta which
    wait_two_vblanks
    load_palette
    lda #$20            ; name table 0 and its attributes: the tiles in
    sta PPUADDR         ; turn, so that a fetch of the wrong tile shows
    lda #$00
    sta PPUADDR
    ldx #0
    ldy #4
@fill:
    txa
    and #7
    sta PPUDATA
    dex
    bne @fill
    dey
    bne @fill
    lda #$F0            ; every sprite below the picture...
@hide:
    sta oam,x
    inx
    bne @hide
    ldx #4              ; ...but sprites 1 to 9 on rows 121-128
@row:
    lda #120
    sta oam,x
    lda #4
    sta oam+1,x
    lda #0
    sta oam+2,x
    txa
    asl
    asl
    sta oam+3,x
    inx
    inx
    inx
    inx
    cpx #40
    bne @row
.ifdef SPRITE0_ROW
    lda #SPRITE0_ROW - 1
    sta oam
    lda #4
    sta oam+1
    lda #100
    sta oam+3
.endif
    lda #>oam
    sta OAMDMA
    lda #$00            ; samples from $C000, 17 bytes long
    sta $4012
    lda #$01
    sta $4013
.ifdef SAMPLE_IRQ
    lda #$8F            ; with the interrupt, fastest rate
.else
    lda #$4F            ; looping, fastest rate
.endif
    sta $4010
    bit PPUSTATUS
    lda #$00
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$80            ; NMI on, both tables at $0000
    sta PPUCTRL
    lda #$1E
    sta PPUMASK
.ifdef SAMPLE_IRQ
    lda #0
    sta playing
    sta irqs
    cli
.endif
main:
    lda #0
    sta which
wait_clear:
    lda PPUSTATUS
    and #$20
    bne wait_clear
.ifdef SPRITE0_ROW
    lda #3
    sta which
wait_hit:
    lda PPUSTATUS
    and #$40
    beq wait_hit
    lda #$9E
    sta PPUMASK
.endif
    lda #1
    sta which
wait_overflow:
    lda PPUSTATUS
    and #$20
    beq wait_overflow
    inc seen
    lda frames          ; from here on in the row
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
    lda #$3E
    sta PPUMASK
    lda #2
    sta which
wait_vblank:
    lda PPUSTATUS
    bpl wait_vblank
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$1E
    sta PPUMASK
    lda #>oam
    sta OAMDMA
    lda frames          ; samples in every other pair of frames
    and #2
    asl
    asl
    asl
    sta $4015
.ifdef SAMPLE_IRQ
    sta playing
.endif
    jmp main

nmi:
    inc frames
    rti

irq:
.ifdef SAMPLE_IRQ
    pha
    inc irqs
    lda $4015           ; acknowledges the frame interrupt
    lda playing         ; and the sample's, starting it again if it plays
    sta $4015
    pla
.endif
    rti

ppu_palette

.segment "VECTORS"
    .word nmi, reset, irq
