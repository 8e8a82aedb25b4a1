// Nintendo's MMC2 (mapper 9) and MMC4 (mapper 10): each 4 KB pattern half
// has two bank registers and a latch that the picture unit's own fetches of
// tiles 0xFD and 0xFE flip, so a game changes graphics mid-picture without
// writing a register. The two chips differ only in PRG banking.
//
// Mapper bytes: MapperBytes1[0], [1] the 0x0000 half's banks for latch 0xFD
// and 0xFE, [2], [3] the 0x1000 half's; MapperBytes2[0], [1] the two latches.
#include "boards/boards.h"

#include "boards/oldboard.h"
#include "memory.h"
#include "ppu.h"

static uint8_t* const bank = MapperBytes1;
static uint8_t* const latch = MapperBytes2;

static void Mapper9and10_write(uint32_t A, uint8_t V) {
    switch (A & 0xF000) {
        case 0xB000:
            bank[0] = V;
            if (latch[0] == 0xFD) VROM_BANK4(0x0000, V);
            break;
        case 0xC000:
            bank[1] = V;
            if (latch[0] == 0xFE) VROM_BANK4(0x0000, V);
            break;
        case 0xD000:
            bank[2] = V;
            if (latch[1] == 0xFD) VROM_BANK4(0x1000, V);
            break;
        case 0xE000:
            bank[3] = V;
            if (latch[1] == 0xFE) VROM_BANK4(0x1000, V);
            break;
        case 0xF000: MIRROR_SET(V & 1); break;
    }
}

// Any fetch in 0x0FD0-0x0FEF or 0x1FD0-0x1FEF sets its half's latch, from
// either plane of the tile's pattern.
static void latchcheck(uint32_t A) {
    const uint32_t page = A >> 8;
    if (page != 0x0F && page != 0x1F) return;
    const uint32_t half = page >> 4;
    switch ((A >> 4) & 0x0F) {
        case 0x0D:
            VROM_BANK4(half << 12, bank[half * 2]);
            latch[half] = 0xFD;
            break;
        case 0x0E:
            VROM_BANK4(half << 12, bank[half * 2 + 1]);
            latch[half] = 0xFE;
            break;
    }
}

static void Mapper9_write(uint32_t, uint8_t V) { ROM_BANK8(0x8000, V); }
static void Mapper10_write(uint32_t, uint8_t V) { ROM_BANK16(0x8000, V); }

static void InitLatches(void (*prgWrite)(uint32_t, uint8_t)) {
    latch[0] = latch[1] = 0xFE;
    SetWriteHandler(0xA000, 0xAFFF, prgWrite);
    SetWriteHandler(0xB000, 0xFFFF, Mapper9and10_write);
    PPU_hook = latchcheck;
}

void Mapper9_init(void) {
    InitLatches(Mapper9_write);
    ROM_BANK8(0xA000, 0xFD);  // the last three 8 KB banks stay fixed
}

void Mapper10_init(void) { InitLatches(Mapper10_write); }
