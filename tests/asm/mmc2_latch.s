; layout: mmc2.cfg
; The latch picture on the MMC2.
MAPPER = 9
.include "mmc2_latch.inc"
