// Register-file boards: every bank register has an address of its own.
// Mapper 32, the boards with registers at 0x7EF0-0x7EFF (80, 82 and 207,
// mapper 80 with one-screen pages picked by bit 7 of the CHR bank being
// fetched), and mappers 151, 193 and 246. All are older boards, rebuilt at
// every power-on after iNESPower's defaults; none has an IRQ.
#include "cart.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "memory.h"
#include "ppu.h"

// The second-to-last and last 8 KB banks of the PRG.
static uint32_t SecondLastBank8(void) { return ROM_size * 2 - 2; }
static uint32_t LastBank8(void) { return ROM_size * 2 - 1; }

// ---------------------------------------------------------------------------
// Mapper 32: MapperBytes1[0] swaps the banks at 0x8000 and 0xC000,
// MapperBytes1[1] keeps the last 0x8000 value.

static void M32SyncPRG(void) {
    const uint32_t chosen = MapperBytes1[1];
    if (MapperBytes1[0]) {
        ROM_BANK8(0x8000, SecondLastBank8());
        ROM_BANK8(0xC000, chosen);
    } else {
        ROM_BANK8(0x8000, chosen);
        ROM_BANK8(0xC000, SecondLastBank8());
    }
}

static void Mapper32_write(uint32_t A, uint8_t V) {
    switch (A >> 12) {
        case 0x8:
            MapperBytes1[1] = V;
            M32SyncPRG();
            break;
        case 0x9:
            MapperBytes1[0] = (V >> 1) & 1;
            M32SyncPRG();
            MIRROR_SET(V & 1);
            break;
        case 0xA: ROM_BANK8(0xA000, V); break;
        case 0xB: VROM_BANK1((A & 7) * 0x400, V); break;
    }
}

void Mapper32_init(void) {
    ROM_BANK16(0x8000, 0);
    ROM_BANK16(0xC000, ROM_size - 1);
    SetWriteHandler(0x8000, 0xFFFF, Mapper32_write);
}

// ---------------------------------------------------------------------------
// Mappers 80 and 207: MapperBytes2[0..5] the CHR registers as written,
// MapperBytes1[0] the register at 0x7EF6 (mapper 80's mirroring).

static int isfu;           // 1 on mapper 207
static uint8_t CCache[8];  // one-screen page of each 1 KB pattern region
static int lastA;          // the region of the last pattern fetch
static int last;           // the page last set, -1 before any

// Mapper 207: the page of the region last fetched from takes effect now.
static void FudouMirror(void) {
    last = CCache[lastA];
    setmirror(MI_0 + last);
}

static void M80Mirroring(void) {
    if (!isfu) {
        MIRROR_SET2(MapperBytes1[0] & 1);
        return;
    }
    for (int i = 0; i < 2; i++) CCache[i] = MapperBytes2[0] >> 7;
    for (int i = 2; i < 4; i++) CCache[i] = MapperBytes2[1] >> 7;
    for (int i = 0; i < 4; i++) CCache[4 + i] = MapperBytes2[2 + i] >> 7;
    FudouMirror();
}

// Mapper 80's mirroring comes back with iNESMirroring; mapper 207's pages
// are rebuilt from the CHR registers.
static void booga(int32_t) {
    if (isfu) M80Mirroring();
}

static void Mapper80_write(uint32_t A, uint8_t V) {
    switch (A) {
        case 0x7EF0:
        case 0x7EF1:
            MapperBytes2[A & 1] = V;
            VROM_BANK2((A & 1) * 0x800, (V >> 1) & 0x3F);
            break;
        case 0x7EF2:
        case 0x7EF3:
        case 0x7EF4:
        case 0x7EF5:
            MapperBytes2[A - 0x7EF0] = V;
            VROM_BANK1(0x1000 + (A - 0x7EF2) * 0x400, V);
            break;
        case 0x7EF6: MapperBytes1[0] = V; break;
        case 0x7EFA:
        case 0x7EFB: ROM_BANK8(0x8000, V); return;
        case 0x7EFC:
        case 0x7EFD: ROM_BANK8(0xA000, V); return;
        case 0x7EFE:
        case 0x7EFF: ROM_BANK8(0xC000, V); return;
        default: return;
    }
    M80Mirroring();
}

// Mapper 207 follows every pattern fetch: a region whose page differs from
// the one shown switches the one-screen page.
static void Fudou_PPU(uint32_t A) {
    if (A >= 0x2000) return;
    lastA = (int)(A >> 10);
    if (CCache[lastA] != last) FudouMirror();
}

static void M80Setup(int fudou) {
    isfu = fudou;
    for (uint8_t& page : CCache) page = 0;
    lastA = 0;
    last = -1;
    SetWriteHandler(0x4020, 0x7FFF, Mapper80_write);
    MapStateRestore = booga;
}

void Mapper80_init(void) { M80Setup(0); }

// The board has no other mirroring than its one-screen pages: page 0 until
// a register or a fetch says otherwise.
void Mapper207_init(void) {
    M80Setup(1);
    FudouMirror();
    PPU_hook = Fudou_PPU;
}

// ---------------------------------------------------------------------------
// Mapper 82: MapperBytes1[0..5] the CHR registers, MapperBytes1[6] the
// control (bit 0 mirroring, bit 1 swaps the pattern halves), MapperBytes2[0..2]
// the PRG values.

static void M82SyncCHR(void) {
    const uint32_t swap = (MapperBytes1[6] & 2) ? 0x1000 : 0;
    VROM_BANK2(0x0000 ^ swap, MapperBytes1[0] >> 1);
    VROM_BANK2(0x0800 ^ swap, MapperBytes1[1] >> 1);
    for (uint32_t i = 0; i < 4; i++) VROM_BANK1((0x1000 + i * 0x400) ^ swap, MapperBytes1[2 + i]);
}

static void Mapper82_write(uint32_t A, uint8_t V) {
    if (A <= 0x7EF5) {
        MapperBytes1[A & 7] = V;
        M82SyncCHR();
    } else if (A == 0x7EF6) {
        MapperBytes1[6] = V & 3;
        MIRROR_SET2(V & 1);
        M82SyncCHR();
    } else if (A >= 0x7EFA) {
        const uint32_t slot = A - 0x7EFA;
        MapperBytes2[slot] = V;
        ROM_BANK8(0x8000 + slot * 0x2000, V >> 2);
    }
}

void Mapper82_init(void) {
    ROM_BANK8(0xE000, LastBank8());
    SetWriteHandler(0x7EF0, 0x7EFC, Mapper82_write);
}

// ---------------------------------------------------------------------------
// Mapper 151, the VS board of two Konami games.

static void Mapper151_write(uint32_t A, uint8_t V) {
    switch (A & 0xF000) {
        case 0x8000: ROM_BANK8(0x8000, V); break;
        case 0xA000: ROM_BANK8(0xA000, V); break;
        case 0xC000: ROM_BANK8(0xC000, V); break;
        case 0xE000: VROM_BANK4(0x0000, V); break;
        case 0xF000: VROM_BANK4(0x1000, V); break;
    }
}

void Mapper151_init(void) { SetWriteHandler(0x8000, 0xFFFF, Mapper151_write); }

// ---------------------------------------------------------------------------
// Mapper 193: registers in place of the work RAM, which reads as open bus.

static void m193w(uint32_t A, uint8_t V) {
    switch (A & 3) {
        case 0: VROM_BANK4(0x0000, V >> 2); break;
        case 1: VROM_BANK2(0x1000, V >> 1); break;
        case 2: VROM_BANK2(0x1800, V >> 1); break;
        case 3: ROM_BANK8(0x8000, V); break;
    }
}

void Mapper193_init(void) {
    ROM_BANK32(~0u);
    SetWriteHandler(0x4018, 0x7FFF, m193w);
    SetReadHandler(0x4018, 0x7FFF, ANull);
}

// ---------------------------------------------------------------------------
// Mapper 246: registers at 0x6000-0x67FF (every eighth address repeats
// them); the work RAM at 0x6800-0x7FFF stays.

static void Mapper246_write(uint32_t A, uint8_t V) {
    switch (A & 0xF007) {
        case 0x6000:
        case 0x6001:
        case 0x6002:
        case 0x6003: ROM_BANK8(0x8000 + (A & 3) * 0x2000, V); break;
        case 0x6004:
        case 0x6005:
        case 0x6006:
        case 0x6007: VROM_BANK2((A & 3) * 0x800, V); break;
    }
}

void Mapper246_init(void) {
    SetWriteHandler(0x4020, 0x67FF, Mapper246_write);
    SetWriteHandler(0x8000, 0xFFFF, Mapper246_write);
}
