; The waits of status_rows with the sample's and the frame's interrupts
; taken in them.
SAMPLE_IRQ = 1
.include "status_rows.s"
