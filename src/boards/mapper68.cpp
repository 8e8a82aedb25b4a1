// Mapper 68: four 2 KB CHR banks, a 16 KB PRG bank, and two name-table
// registers that can put 1 KB pages of CHR ROM in place of the console's
// name-table RAM. An older board, rebuilt at every power-on.
//
// MapperBytes1[0] and [1] are the name-table registers NT0 and NT1,
// MapperBytes2[0] the control: bits 0-1 the arrangement, bit 4 ROM name
// tables on.
#include "cart.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "memory.h"
#include "ppu.h"

static constexpr uint8_t M68_ROM_NAME_TABLES = 0x10;

// A register value names 1 KB page v | 0x80 of the CHR ROM: the name tables
// come from the upper half of a 256 KB chip, wrapped on a smaller one.
static uint8_t* M68Page(uint8_t v) {
    const uint32_t pages = VROM_size * 8;
    return VROM + ((v | 0x80u) & (pages - 1)) * 0x400;
}

// The slots point straight at the CHR ROM and are read-only; the line is
// not caught up first.
static void M68RebuildSlots(void) {
    const uint8_t control = MapperBytes2[0];
    if (!VROM_size || !(control & M68_ROM_NAME_TABLES)) return;
    ZAMOPPU_CatchUpStatusReads();
    uint8_t* const p0 = M68Page(MapperBytes1[0]);
    uint8_t* const p1 = M68Page(MapperBytes1[1]);
    switch (control & 3) {
        case 0: vnapage[0] = p0; vnapage[1] = p1; vnapage[2] = p0; vnapage[3] = p1; break;
        case 1: vnapage[0] = p0; vnapage[1] = p0; vnapage[2] = p1; vnapage[3] = p1; break;
        case 2: vnapage[0] = vnapage[1] = vnapage[2] = vnapage[3] = p0; break;
        case 3: vnapage[0] = vnapage[1] = vnapage[2] = vnapage[3] = p1; break;
    }
    PPUNTARAM = 0;
}

// Name-table RAM in the arrangement's layout; the code is kept in
// iNESMirroring, so a state load shows the same layout.
static void M68Mirroring(uint8_t arrangement) {
    switch (arrangement & 3) {
        case 0: MIRROR_SET2(1); break;
        case 1: MIRROR_SET2(0); break;
        default: onemir(arrangement & 1); break;
    }
}

static void Mapper68_write(uint32_t A, uint8_t V) {
    switch (A & 0xF000) {
        case 0x8000:
        case 0x9000:
        case 0xA000:
        case 0xB000: VROM_BANK2(((A >> 12) & 3) * 0x800, V); break;
        case 0xC000:
            MapperBytes1[0] = V;
            M68RebuildSlots();
            break;
        case 0xD000:
            MapperBytes1[1] = V;
            M68RebuildSlots();
            break;
        case 0xE000:
            MapperBytes2[0] = V;
            if (V & M68_ROM_NAME_TABLES)
                M68RebuildSlots();
            else
                M68Mirroring(V);
            break;
        case 0xF000: ROM_BANK16(0x8000, V); break;
    }
}

// The generic restore showed the saved mirroring code's RAM layout.
static void Mapper68_StateRestore(int32_t) { M68RebuildSlots(); }

void Mapper68_init(void) {
    // A power cycle turns ROM name tables off: back to the RAM.
    ApplyMirroringCode(iNESMirroring);
    SetWriteHandler(0x8000, 0xFFFF, Mapper68_write);
    MapStateRestore = Mapper68_StateRestore;
}
