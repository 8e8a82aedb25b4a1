; layout: mmc2.cfg
; The latch picture on the MMC4.
MAPPER = 10
.include "mmc2_latch.inc"
