; layout: mmc2.cfg
; The board self-test on the MMC4.
MAPPER = 10
.include "mmc2_selftest.inc"
