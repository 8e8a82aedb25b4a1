; layout: mmc2.cfg
; The board self-test on the MMC2.
MAPPER = 9
.include "mmc2_selftest.inc"
