// Older boards whose IRQ counter runs on CPU cycles, counted in MapIRQHook
// once per instruction: the boards of mappers 6 and 17 (registers at
// 0x42FE-0x4517), Jaleco's 18, Irem's 65, Sunsoft's 67, mapper 73, and the
// boards of 40, 42, 43 and 50 that show a ROM bank at 0x6000. The counter is
// iNESIRQCount and the enable iNESIRQa, saved with the older boards' fields.
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "cart.h"
#include "memory.h"
#include "ppu.h"
#include "x6502.h"

static void IrqUp(void) { X6502_IRQBegin(ZAMO_IQEXT); }
static void IrqDown(void) { X6502_IRQEnd(ZAMO_IQEXT); }

static void SetCountByte(int shift, uint8_t V) {
    iNESIRQCount = (iNESIRQCount & ~(0xFF << shift)) | (V << shift);
}
static void SetNibble(int32_t& value, int nibble, uint8_t V) {
    value = (value & ~(0x0F << (4 * nibble))) | ((V & 0x0F) << (4 * nibble));
}

// 0 vertical, 1 horizontal, 2 and 3 one screen on page 0 or 1.
static void MirrorFourWay(uint8_t V) {
    if (V & 2)
        onemir(V & 1);
    else
        MIRROR_SET(V & 1);
}

// ---------------------------------------------------------------------------
// Mappers 6 and 17: a counter that runs up and fires past 0xFFFF.

static void FFEIRQHook(int32_t cycles) {
    if (!iNESIRQa) return;
    iNESIRQCount += cycles;
    if (iNESIRQCount > 0xFFFF) {
        IrqUp();
        iNESIRQa = 0;
        iNESIRQCount = 0;
    }
}

// The registers both boards share, with mapper 6's quieter acknowledge.
static bool FFEControl(uint32_t A, uint8_t V, bool acknowledges) {
    switch (A) {
        case 0x42FE: onemir((V >> 4) & 1); return true;
        case 0x42FF: MIRROR_SET((V >> 4) & 1); return true;
        case 0x4501:
            iNESIRQa = acknowledges ? (V & 1) : 0;
            IrqDown();
            return true;
        case 0x4502:
            SetCountByte(0, V);
            if (acknowledges) IrqDown();
            return true;
        case 0x4503:
            SetCountByte(8, V);
            iNESIRQa = 1;
            if (acknowledges) IrqDown();
            return true;
        default: return false;
    }
}

// Mapper 6's CHR RAM: page 0 is the scratch CHR RAM, pages 1-3 the 8 KB
// blocks of the mapper RAM from 0x2000; 1 KB page n of the bank list lives in
// the CHR RAM below 8, in the mapper RAM from its start otherwise.
static uint8_t* M6Page(uint32_t page) {
    page &= 31;
    return page < 8 ? MapperCHRRAM + page * 0x400 : MapperRAM + page * 0x400;
}

static void M6ShowPages(void) {
    for (uint32_t slot = 0; slot < 8; slot++) VPageR[slot] = M6Page(iNESCHRBankList[slot]) - slot * 0x400;
    PPUCHRRAM = 0xFF;
}

static void Mapper6_write(uint32_t A, uint8_t V) {
    if (A < 0x8000) {
        FFEControl(A, V, false);
        return;
    }
    ROM_BANK16(0x8000, V >> 2);
    for (uint32_t slot = 0; slot < 8; slot++) iNESCHRBankList[slot] = (uint16_t)((V & 3) * 8 + slot);
    MapperBytes1[0] = 1;  // the CHR RAM pages are in force
    M6ShowPages();
}

// With CHR ROM, the pages are RAM only once the game chose one; the generic
// restore has shown the ROM banks of the list by then.
static void Mapper6_StateRestore(int32_t) {
    if (!VROM_size || MapperBytes1[0]) M6ShowPages();
}

void Mapper6_init(void) {
    SetWriteHandler(0x4020, 0x5FFF, Mapper6_write);
    SetWriteHandler(0x8000, 0xFFFF, Mapper6_write);
    MapIRQHook = FFEIRQHook;
    ROM_BANK16(0xC000, 7);
    MapStateRestore = Mapper6_StateRestore;
}

static void Mapper17_write(uint32_t A, uint8_t V) {
    if (FFEControl(A, V, true)) return;
    if (A >= 0x4504 && A <= 0x4507)
        ROM_BANK8(0x8000 + (A & 3) * 0x2000, V);
    else if (A >= 0x4510 && A <= 0x4517)
        VROM_BANK1((A & 7) * 0x400, V);
}

void Mapper17_init(void) {
    SetWriteHandler(0x4020, 0x5FFF, Mapper17_write);
    MapIRQHook = FFEIRQHook;
}

// ---------------------------------------------------------------------------
// Mapper 18: every register takes a nibble.

static void JalecoIRQHook(int32_t cycles) {
    if (!iNESIRQa || !iNESIRQCount) return;
    iNESIRQCount -= cycles;
    if (iNESIRQCount <= 0) {
        IrqUp();
        iNESIRQa = 0;
        iNESIRQCount = 0;
    }
}

static uint8_t WithNibble(uint8_t bank, uint32_t A, uint8_t V) {
    return (A & 1) ? (uint8_t)((bank & 0x0F) | ((V & 0x0F) << 4)) : (uint8_t)((bank & 0xF0) | (V & 0x0F));
}

static void Mapper18_write(uint32_t A, uint8_t V) {
    const uint32_t reg = A & 0xF003;
    const uint32_t pair = (A >> 1) & 1;
    if (reg <= 0x8003 || reg == 0x9000 || reg == 0x9001) {
        const uint32_t index = reg < 0x9000 ? pair : 2;
        MapperBytes3[index] = WithNibble(MapperBytes3[index], A, V);
        ROM_BANK8(0x8000 + index * 0x2000, MapperBytes3[index]);
    } else if (reg >= 0xA000 && reg <= 0xD003) {
        const uint32_t index = 2 * ((reg >> 12) - 0xA) + pair;
        MapperBytes2[index] = WithNibble(MapperBytes2[index], A, V);
        VROM_BANK1(index * 0x400, MapperBytes2[index]);
    } else if (reg >= 0xE000 && reg <= 0xE003) {
        SetNibble(iNESIRQLatch, reg & 3, V);
    } else if (reg == 0xF000) {
        iNESIRQCount = iNESIRQLatch;
    } else if (reg == 0xF001) {
        iNESIRQa = V & 1;
        IrqDown();
    } else if (reg == 0xF002) {
        MIRROR_SET2(V & 1);
        if (V & 2) onemir(0);
    }
}

void Mapper18_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, Mapper18_write);
    MapIRQHook = JalecoIRQHook;
}

// ---------------------------------------------------------------------------
// Mappers 40 and 50: the counter is tested before it counts, and fires past
// 4095 until the game stops it.

static void Mapper40IRQ(int32_t cycles) {
    if (!iNESIRQa) return;
    if (iNESIRQCount > 4095) {
        IrqUp();
        iNESIRQa = 0;
    } else {
        iNESIRQCount += cycles;
    }
}
static constexpr auto Mapper50IRQ = Mapper40IRQ;  // the same counter

// Reads of 0x6000-0x7FFF come from the ROM bank there; writes still reach the
// work RAM, unless the board takes them.
static void RomAt6000(uint32_t bank) {
    setprg8(0x6000, bank);
    SetReadHandler(0x6000, 0x7FFF, CartBR);
}

static void Mapper40_write(uint32_t A, uint8_t V) {
    switch (A & 0xE000) {
        case 0x8000:
            iNESIRQa = 0;
            iNESIRQCount = 0;
            IrqDown();
            break;
        case 0xA000: iNESIRQa = 1; break;
        case 0xE000: ROM_BANK8(0xC000, V & 7); break;
        default: break;
    }
}

void Mapper40_init(void) {
    const uint32_t banks = ROM_size * 2;
    RomAt6000(banks - 2);
    ROM_BANK8(0x8000, banks - 4);
    ROM_BANK8(0xA000, banks - 3);
    SetWriteHandler(0x8000, 0xFFFF, Mapper40_write);
    MapIRQHook = Mapper40IRQ;
}

static void M50W(uint32_t A, uint8_t V) {
    if ((A & 0xD060) != 0x4020) return;
    if (A & 0x100) {
        iNESIRQa = V & 1;
        if (!iNESIRQa) iNESIRQCount = 0;
        IrqDown();
        return;
    }
    MapperBytes1[0] = (uint8_t)(((V >> 1) & 1) | (((V >> 2) & 1) << 1) | ((V & 1) << 2) | (V & 8));
    ROM_BANK8(0xC000, MapperBytes1[0]);
}

static void M50Restore(int32_t) { setprg8(0xC000, MapperBytes1[0]); }

void Mapper50_init(void) {
    SetWriteHandler(0x4020, 0x5FFF, M50W);
    RomAt6000(15);
    ROM_BANK8(0x8000, 8);
    ROM_BANK8(0xA000, 9);
    ROM_BANK8(0xC000, 0);
    ROM_BANK8(0xE000, 11);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    MapIRQHook = Mapper50IRQ;
    MapStateRestore = M50Restore;
}

// ---------------------------------------------------------------------------
// Mapper 42: the line is held while the free-running count is in its last
// quarter.

static void Mapper42IRQ(int32_t cycles) {
    if (!iNESIRQa) return;
    iNESIRQCount += cycles;
    if (iNESIRQCount > 0x7FFF) iNESIRQCount -= 0x8000;
    if (iNESIRQCount > 0x5FFF)
        IrqUp();
    else
        IrqDown();
}

static void Mapper42_write(uint32_t A, uint8_t V) {
    switch (A & 0xE003) {
        case 0xE000:
            MapperBytes1[0] = V;
            setprg8(0x6000, V & 0x0F);
            break;
        case 0xE001: MIRROR_SET((V >> 3) & 1); break;
        case 0xE002:
            iNESIRQa = V & 2;
            if (!iNESIRQa) iNESIRQCount = 0;
            IrqDown();
            break;
        default: break;
    }
}

static void Mapper42_StateRestore(int32_t) { setprg8(0x6000, MapperBytes1[0] & 0x0F); }

void Mapper42_init(void) {
    RomAt6000(0);
    ROM_BANK32(~0u);
    SetWriteHandler(0x6000, 0xFFFF, Mapper42_write);
    MapIRQHook = Mapper42IRQ;
    MapStateRestore = Mapper42_StateRestore;
}

// ---------------------------------------------------------------------------
// Mapper 43: the counter runs all the time and holds the IRQ up while enabled
// past 0xFFF.

static void M43Ho(int32_t cycles) {
    iNESIRQCount += cycles;
    if (iNESIRQa && iNESIRQCount > 0xFFF) IrqUp();
}

static constexpr uint8_t M43Banks[8] = {4, 3, 4, 4, 4, 7, 5, 6};

// The 0x6000 bank is kept in the mapper bytes, so that a state brings it back.
static void M43Low(uint32_t A, uint8_t V) {
    if ((A & 0xF0FF) != 0x4022) return;
    MapperBytes1[0] = M43Banks[V & 7];
    setprg8(0x6000, MapperBytes1[0]);
}

static void M43Restore(int32_t) { setprg8(0x6000, MapperBytes1[0]); }

static void Mapper43_write(uint32_t A, uint8_t V) {
    if ((A & 0x8122) != 0x8122) return;
    IrqDown();
    if (V & 2) {
        iNESIRQa = 1;
    } else {
        iNESIRQa = 0;
        iNESIRQCount = 0;
    }
}

void Mapper43_init(void) {
    setprg4(0x5000, 16);
    SetReadHandler(0x5000, 0x5FFF, CartBR);  // the board shows that bank too
    MapperBytes1[0] = 2;
    SetWriteHandler(0x4020, 0x7FFF, M43Low);
    SetWriteHandler(0x8000, 0xFFFF, Mapper43_write);
    RomAt6000(MapperBytes1[0]);
    ROM_BANK8(0x8000, 1);
    ROM_BANK8(0xA000, 0);
    ROM_BANK8(0xC000, 4);
    ROM_BANK8(0xE000, 9);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    MapIRQHook = M43Ho;
    MapStateRestore = M43Restore;
}

// ---------------------------------------------------------------------------
// Mapper 65: Irem's counter runs down from its latch and fires below -4.

static void IREMIRQHook(int32_t cycles) {
    if (!iNESIRQa) return;
    iNESIRQCount -= cycles;
    if (iNESIRQCount < -4) {
        IrqUp();
        iNESIRQa = 0;
        iNESIRQCount = 0xFFFF;
    }
}

static void Mapper65_write(uint32_t A, uint8_t V) {
    switch (A) {
        case 0x8000:
        case 0xA000:
        case 0xC000: ROM_BANK8(A, V); break;
        case 0x9001: MIRROR_SET(V >> 7); break;
        case 0x9003:
            iNESIRQa = V & 0x80;
            IrqDown();
            break;
        case 0x9004: iNESIRQCount = iNESIRQLatch; break;
        case 0x9005: iNESIRQLatch = (iNESIRQLatch & 0x00FF) | (V << 8); break;
        case 0x9006: iNESIRQLatch = (iNESIRQLatch & 0xFF00) | V; break;
        default:
            if (A >= 0xB000 && A <= 0xB007) VROM_BANK1((A & 7) * 0x400, V);
            break;
    }
}

void Mapper65_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, Mapper65_write);
    MapIRQHook = IREMIRQHook;
}

// ---------------------------------------------------------------------------
// Mapper 67: Sunsoft's counter, loaded a byte at a time.

static void SunIRQHook(int32_t cycles) {
    if (!iNESIRQa) return;
    iNESIRQCount -= cycles;
    if (iNESIRQCount <= 0) {
        IrqUp();
        iNESIRQa = 0;
        iNESIRQCount = 0xFFFF;
    }
}

static void Mapper67_write(uint32_t A, uint8_t V) {
    uint8_t& toggle = MapperBytes1[0];
    switch (A & 0xF800) {
        case 0x8800:
        case 0x9800:
        case 0xA800:
        case 0xB800: VROM_BANK2(((A >> 12) - 8) * 0x800, V); break;
        case 0xC000:
        case 0xC800:
            SetCountByte(toggle ? 0 : 8, V);
            toggle ^= 1;
            break;
        case 0xD800:
            toggle = 0;
            iNESIRQa = V & 0x10;
            IrqDown();
            break;
        case 0xE800: MirrorFourWay(V & 3); break;
        case 0xF800: ROM_BANK16(0x8000, V); break;
        default: break;
    }
}

void Mapper67_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, Mapper67_write);
    MapIRQHook = SunIRQHook;
}

// ---------------------------------------------------------------------------
// Mapper 73: the game writes the counter itself, a nibble at a time.

static void Mapper73IRQHook(int32_t cycles) {
    if (!iNESIRQa) return;
    iNESIRQCount += cycles;
    if (iNESIRQCount >= 0xFFFF) {
        iNESIRQa = 0;
        iNESIRQCount &= 0xFFFF;
        IrqUp();
    }
}

static void Mapper73_write(uint32_t A, uint8_t V) {
    IrqDown();
    switch (A & 0xF000) {
        case 0x8000:
        case 0x9000:
        case 0xA000:
        case 0xB000: SetNibble(iNESIRQCount, (int)((A >> 12) - 8), V); break;
        case 0xC000: iNESIRQa = V & 2; break;
        case 0xF000: ROM_BANK16(0x8000, V); break;
        default: break;
    }
}

void Mapper73_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, Mapper73_write);
    MapIRQHook = Mapper73IRQHook;
}
