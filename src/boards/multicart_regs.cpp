// Multicart boards with value latches or two registers, some with a reset
// that returns to the menu, a lock, CHR-RAM write protection, or a second
// MiB of PRG. All are older boards, rebuilt at every power-on after
// iNESPower's defaults; their registers live in the mapper bytes.
#include "cart.h"
#include "boards/boards.h"
#include "boards/multicart.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "memory.h"
#include "ppu.h"
#include "zamo.h"

// The two registers most of these boards keep.
static uint8_t& R0 = MapperBytes1[0];
static uint8_t& R1 = MapperBytes1[1];

// CHR RAM write protection, set on the picture unit's page bits directly.
// Only CHR RAM can be protected: CHR ROM is never writable.
static void ProtectCHRRAM(bool on) {
    if (!VROM_size) PPUCHRRAM = on ? 0x00 : 0xFF;
}

// ---------------------------------------------------------------------------

static void Mapper203_write(uint32_t, uint8_t V) {
    ROM_BANK16Both((V >> 2) & 3);
    VROM_BANK8(V & 3);
}

void Mapper203_init(void) {
    ROM_BANK16Both(0);
    VROM_BANK8(0);
    SetWriteHandler(0x8000, 0xFFFF, Mapper203_write);
}

static void Mapper57_write(uint32_t A, uint8_t V) {
    if ((A & 0x8800) == 0x8800) {
        R0 = V;
        if (V & 0x80)
            ROM_BANK32((V >> 6) | 2);
        else
            ROM_BANK16Both((V >> 5) & 3);
        MIRROR_SET((V >> 3) & 1);
    } else {
        R1 = V;
    }
    VROM_BANK8((R0 & 7) | (R1 & 3) | ((R0 >> 1) & 8));
}

void Mapper57_init(void) { SetWriteHandler(0x8000, 0xFFFF, Mapper57_write); }

// Mapper 46: the outer register at 0x6000-0x7FFF, the inner one over the ROM.
static void M46Sync(void) {
    ROM_BANK32(((R0 & 0x0F) << 1) | (R1 & 1));
    VROM_BANK8((((R0 >> 4) & 0x0F) << 3) | ((R1 >> 4) & 7));
}

static void M46WriteOuter(uint32_t, uint8_t V) {
    R0 = V;
    M46Sync();
}

static void M46WriteInner(uint32_t, uint8_t V) {
    R1 = V;
    M46Sync();
}

void Mapper46_init(void) {
    MIRROR_SET(0);
    ROM_BANK32(0);
    SetWriteHandler(0x6000, 0x7FFF, M46WriteOuter);
    SetWriteHandler(0x8000, 0xFFFF, M46WriteInner);
}

// Mapper 41: the address written to 0x6000-0x67FF is the latch; the CHR low
// bits follow writes to the ROM only while bit 2 of that latch is set.
static void M41WriteLatch(uint32_t A, uint8_t) {
    ROM_BANK32(A & 7);
    MIRROR_SET((A >> 5) & 1);
    R0 = (uint8_t)A;
    R1 = (uint8_t)((R1 & 3) | ((A >> 1) & 0x0C));
    VROM_BANK8(R1);
}

static void M41WriteCHR(uint32_t, uint8_t V) {
    if (!(R0 & 4)) return;
    R1 = (uint8_t)((R1 & 0x0C) | (V & 3));
    VROM_BANK8(R1);
}

static void M41Reset(void) {
    R0 = 0;
    R1 = 0;
}

void Mapper41_init(void) {
    ROM_BANK32(0);
    MapperReset = M41Reset;
    SetWriteHandler(0x6000, 0x67FF, M41WriteLatch);
    SetWriteHandler(0x8000, 0xFFFF, M41WriteCHR);
}

// Mapper 232, the Quattro carts: an outer 64 KB block and a 16 KB bank in it;
// the last bank of the block stays at 0xC000.
static void QuattroSync(void) {
    const uint32_t block = (R0 >> 1) & 0x0C;
    ROM_BANK16(0x8000, block | (R1 & 3));
    ROM_BANK16(0xC000, block | 3);
}

static void QuattroReset(void) {
    R0 = 24;
    QuattroSync();
}

static void M232Write(uint32_t A, uint8_t V) {
    if (A < 0xA000)
        R0 = V;
    else
        R1 = V;
    QuattroSync();
}

void Mapper232_init(void) {
    QuattroReset();
    MapperReset = QuattroReset;
    SetWriteHandler(0x6000, 0xFFFF, M232Write);
}

// ---------------------------------------------------------------------------
// Mapper 226: address bit 0 selects the register; R1 bit 1 write-protects the
// CHR RAM. It restores itself from the two registers.

static void M26Sync(void) {
    const uint32_t bank = ((R0 >> 3) & 0x10) | ((R0 >> 1) & 0x0F) | ((R1 << 5) & 0x20);
    if (R0 & 0x20)
        ROM_BANK16Both((bank << 1) | (R0 & 1));
    else
        ROM_BANK32(bank);
}

static void M26Write(uint32_t A, uint8_t V) {
    if (A & 1) {
        R1 = V;
        ProtectCHRRAM(V & 2);
    } else {
        R0 = V;
        MIRROR_SET2((V >> 6) & 1);
    }
    M26Sync();
}

static void M26Reset(void) {
    R0 = 0;
    R1 = 0;
    ROM_BANK32(0);
    ProtectCHRRAM(false);
    MIRROR_SET2(0);
}

static void M26Restore(int32_t) {
    M26Sync();
    ProtectCHRRAM(R1 & 2);
    MIRROR_SET2((R0 >> 6) & 1);
}

void Mapper226_init(void) {
    M26Reset();
    MapperReset = M26Reset;
    GameStateRestore = M26Restore;
    SetWriteHandler(0x8000, 0xFFFF, M26Write);
}

// ---------------------------------------------------------------------------
// Mapper 227: the address written is the latch, kept as low byte in R0 and
// high byte in R1. It restores itself from them.

static void DoSync(void) {
    const uint32_t F = R0 | ((uint32_t)R1 << 8);
    MIRROR_SET((F >> 1) & 1);
    const uint32_t a = ((F >> 4) & 0x10) | ((F >> 3) & 0x0F);
    if (F & 1)
        ROM_BANK32(a);
    else
        ROM_BANK16Both((a << 1) | ((F >> 2) & 1));
    if (F & 0x80) {
        ProtectCHRRAM(true);
    } else {
        ProtectCHRRAM(false);
        ROM_BANK16(0xC000, (F & 0x200) ? (a << 1) | 7 : (a << 1) & 0x38);
    }
}

static void M227Write(uint32_t A, uint8_t) {
    R0 = (uint8_t)A;
    R1 = (uint8_t)(A >> 8);
    DoSync();
}

static void M227Reset(void) {
    R0 = 0;
    R1 = 0;
    DoSync();
}

static void M227Restore(int32_t) { DoSync(); }

void Mapper227_init(void) {
    DoSync();
    MapperReset = M227Reset;
    GameStateRestore = M227Restore;
    SetWriteHandler(0x8000, 0xFFFF, M227Write);
}

// ---------------------------------------------------------------------------
// Mapper 230: a single 128 KB game and a multicart on one board; every soft
// reset switches between the two. R0 is the mode, 1 for the single game.

static void Mapper230_write(uint32_t, uint8_t V) {
    if (R0) {
        ROM_BANK16(0x8000, V & 7);
        return;
    }
    if (V & 0x20)
        ROM_BANK16Both((V & 0x1F) + 8);
    else
        ROM_BANK32(((V >> 1) & 0x0F) + 4);
    MIRROR_SET2((V >> 6) & 1);
}

static void Mapper230_Reset(void) {
    R0 ^= 1;
    if (R0) {
        ROM_BANK16(0x8000, 0);
        ROM_BANK16(0xC000, 7);
    } else {
        ROM_BANK16(0x8000, 8);
        ROM_BANK16(0xC000, 39);
    }
    MIRROR_SET(0);
}

void Mapper230_init(void) {
    R0 = 1;
    ROM_BANK16(0x8000, 0);
    ROM_BANK16(0xC000, 7);
    MapperReset = Mapper230_Reset;
    SetWriteHandler(0x8000, 0xFFFF, Mapper230_write);
}

// ---------------------------------------------------------------------------
// Mapper 234: two registers at the top of the ROM, set by writes and by the
// ROM bytes read there. R0 locks once it holds a value; R1 never does. The
// work RAM is gone.

static void M234Sync(void) {
    if (R0 & 0x40) {
        ROM_BANK32((R1 & 1) | (R0 & 0x0E));
        VROM_BANK8(((R1 >> 4) & 7) | ((R0 << 2) & 0x38));
    } else {
        ROM_BANK32(R0 & 0x0F);
        VROM_BANK8(((R1 >> 4) & 3) | ((R0 << 2) & 0x3C));
    }
}

static void M234Latch(uint32_t A, uint8_t V) {
    if (A <= 0xFF9F) {
        if (R0) return;
        R0 = V;
        MIRROR_SET((V >> 7) & 1);
    } else {
        R1 = V;
    }
    M234Sync();
}

static uint8_t M234Read(uint32_t A) {
    const uint8_t V = CartBR(A);
    if (!zamoindbg) M234Latch(A, V);
    return V;
}

// Mapper 234's reset and restore.
static void M15Reset(void) {
    R0 = 0;
    R1 = 0;
    ROM_BANK32(0);
    VROM_BANK8(0);
    MIRROR_SET(0);
}

static void M15Restore(int32_t) {
    M234Sync();
    MIRROR_SET((R0 >> 7) & 1);
}

void Mapper234_init(void) {
    M15Reset();
    MapperReset = M15Reset;
    GameStateRestore = M15Restore;
    SetReadHandler(0x6000, 0x7FFF, ANull);
    SetWriteHandler(0x6000, 0x7FFF, BNull);
    SetReadHandler(0xFF80, 0xFF9F, M234Read);
    SetWriteHandler(0xFF80, 0xFF9F, M234Latch);
    SetReadHandler(0xFFE8, 0xFFF7, M234Read);
    SetWriteHandler(0xFFE8, 0xFFF7, M234Latch);
}

// ---------------------------------------------------------------------------
// Mapper 235: up to 2 MiB of PRG as two chips of 1 MiB, slots 16 and 18;
// slots 17 and 19 are empty and read as open bus. The latch (the address
// written, R0 low byte and R1 high byte) is kept, so a state load maps the
// same slot and banks again; the mirroring comes back with iNESMirroring.

static constexpr uint32_t M235_CHIP_BYTES = 1u << 20;

static void M235Sync(int32_t) {
    const uint32_t A = R0 | ((uint32_t)R1 << 8);
    const int32_t chip = 16 + (int32_t)((A >> 8) & 3);
    if (A & 0x800) {
        const uint32_t bank = ((A & 0x1F) << 1) | ((A >> 12) & 1);
        setprg16r(chip, 0x8000, bank);
        setprg16r(chip, 0xC000, bank);
    } else {
        setprg32r(chip, 0x8000, A & 0x1F);
    }
}

static void M235Write(uint32_t A, uint8_t) {
    R0 = (uint8_t)A;
    R1 = (uint8_t)(A >> 8);
    M235Sync(0);
    if (A & 0x400)
        onemir(0);
    else
        MIRROR_SET((A >> 13) & 1);
}

void Mapper235_init(void) {
    const uint32_t prgBytes = ROM_size * 16384;
    const uint32_t first = prgBytes < M235_CHIP_BYTES ? prgBytes : M235_CHIP_BYTES;
    SetupCartPRGMapping(16, ROM, first, 0);
    SetupCartPRGMapping(17, nullptr, 0, 0);
    if (prgBytes > M235_CHIP_BYTES) {
        const uint32_t rest = prgBytes - M235_CHIP_BYTES;
        SetupCartPRGMapping(18, ROM + M235_CHIP_BYTES, rest < M235_CHIP_BYTES ? rest : M235_CHIP_BYTES, 0);
    } else {
        SetupCartPRGMapping(18, nullptr, 0, 0);
    }
    SetupCartPRGMapping(19, nullptr, 0, 0);
    setprg32r(16, 0x8000, 0);
    SetReadHandler(0x8000, 0xFFFF, CartBROB);
    SetWriteHandler(0x8000, 0xFFFF, M235Write);
    MapStateRestore = M235Sync;
}

// ---------------------------------------------------------------------------
// Mapper 15: R0 the mode (the address's low two bits), R1 the bank byte.
// Four 8 KB banks from the bank byte's 16 KB bank number B and its bit 7 H.
// It restores itself from the two.

static void Mapper15_Sync(void) {
    const uint32_t B = (R1 & 0x7Fu) << 1;
    const uint32_t H = R1 >> 7;
    uint32_t banks[4];
    switch (R0 & 3) {
        case 0: banks[0] = B | H; banks[1] = (B + 1) ^ H; banks[2] = (B + 2) | H; banks[3] = (B + 3) ^ H; break;
        case 1: banks[0] = B | H; banks[1] = (B ^ H) + 1; banks[2] = 0xFE | H; banks[3] = (0xFE ^ H) + 1; break;
        case 2: banks[0] = banks[1] = banks[2] = banks[3] = B + H; break;
        default: banks[0] = banks[2] = B | H; banks[1] = banks[3] = (B ^ H) + 1; break;
    }
    for (uint32_t i = 0; i < 4; i++) ROM_BANK8(0x8000 + i * 0x2000, banks[i]);
    MIRROR_SET((R1 >> 6) & 1);
}

static void Mapper15_write(uint32_t A, uint8_t V) {
    R0 = A & 3;
    R1 = V;
    Mapper15_Sync();
}

static void Mapper15_StateRestore(int32_t) { Mapper15_Sync(); }

void Mapper15_init(void) {
    Mapper15_Sync();
    GameStateRestore = Mapper15_StateRestore;
    SetWriteHandler(0x8000, 0xFFFF, Mapper15_write);
}

// ---------------------------------------------------------------------------
// Mapper 51: mode M (R0, two bits) and bank K (R1, four bits); 0x6000-0x7FFF
// shows a ROM bank too, which the state restore maps again with the rest.
// The header's mirroring holds until the first write.

static void M51Sync(int32_t) {
    const uint32_t M = R0 & 3;
    const uint32_t K = (R1 & 0x0Fu) << 2;
    setprg8(0x6000, (M & 1) ? K | 0x23 : K | 0x2F);
    ROM_BANK8(0x8000, M == 2 ? K | 2 : K);
    ROM_BANK8(0xA000, M == 2 ? K | 3 : K | 1);
    ROM_BANK8(0xC000, (M & 1) ? K | 2 : K | 0x0E);
    ROM_BANK8(0xE000, (M & 1) ? K | 3 : K | 0x0F);
}

static void Mapper51_write(uint32_t A, uint8_t V) {
    if (A >= 0x8000) R1 = V & 0x0F;
    if (A < 0x8000) R0 = (uint8_t)((R0 & 2) | ((V >> 1) & 1));
    if (A < 0x8000 || A >= 0xC000) R0 = (uint8_t)((R0 & 1) | (((V >> 4) & 1) << 1));
    MIRROR_SET((R0 & 3) == 3 ? 1 : 0);
    M51Sync(0);
}

void Mapper51_init(void) {
    R0 = 1;
    R1 = 0;
    M51Sync(0);
    MapStateRestore = M51Sync;
    SetReadHandler(0x6000, 0xFFFF, CartBR);
    SetWriteHandler(0x6000, 0xFFFF, Mapper51_write);
}
