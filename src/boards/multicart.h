// What the two multicart board files share.
#pragma once
#include <cstdint>

#include "boards/oldboard.h"

// The same 16 KB bank in both halves of the PRG window, recorded.
inline void ROM_BANK16Both(uint32_t V) {
    ROM_BANK16(0x8000, V);
    ROM_BANK16(0xC000, V);
}
