// Nintendo's MMC1 board family: the shared set-up of its boards (declared in
// boards.h).
#pragma once
#include <cstdint>

#include "cartinfo.h"

// prgKB and chrKB are the board's nominal sizes (chrKB 0: 8 KB of CHR RAM);
// wramKB is 0, 8 or 16.
void GenMMC1Init(CartBoardInfo* info, int32_t prgKB, int32_t chrKB, int32_t wramKB, int32_t battery);
