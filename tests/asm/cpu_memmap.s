; What a program sees of the address space. The test maps this image at
; 0x8000 and a read handler on 0x0010 that answers 0x99; the results go to
; 0x0300 and up, and the program ends on a jam opcode.

.segment "CODE"
reset:
    ldx #$FF
    txs
    lda $5000           ; nobody answers: the bus still holds the operand's $50
    sta $0300
    lda #$A5
    sta $0801           ; the work RAM repeats every 2 KB
    lda $0001
    sta $0301
    lda $1001
    sta $0302
    lda $1801
    sta $0303
    lda #$11
    sta $10             ; zero page: straight into the work RAM
    lda $10
    sta $0304           ; $11: zero page skips the handler
    lda a:$0010
    sta $0305           ; $99: an absolute load goes through it
    ldx #$01
    lda $0F,x
    sta $0306           ; $11: zero page,X skips it too
    lda a:$000F,x
    sta $0307           ; $99: absolute,X does not
    lda #$00
    sta $20
    lda #$60
    sta $21
    ldy #$00
    lda ($20),y         ; $6000 is unmapped: the pointer's high byte $60 remains
    sta $0308
    ldx #$20
    lda $50F0,x         ; the page crossing's read of $5010 leaves $50 for $5110
    sta $0309
    ldy #$01
    lda $5100,y         ; $51 without a crossing
    sta $030A
    ldx $5200           ; $52 into X
    stx $030B
    .byte $02           ; jam: the test stops here

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
