// Nintendo's MMC1: a serial port at 0x8000-0xFFFF that fills four 5-bit
// registers one bit per write, selecting PRG and CHR banking, mirroring and
// whether the work RAM answers. Mapper 105 adds a game timer.
#include "boards/mmc1.h"

#include <cstring>

#include "cart.h"
#include "cheat.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "memory.h"
#include "state.h"
#include "x6502.h"
#include "zamo.h"

// Gathers serial writes into four registers and derives the mapping from them. Five accepted
// writes in MMC1_write complete one register, and the mirroring, CHR and PRG functions then
// recompute what depends on it. They read only the registers, option flags and hooks, so power-on
// and state restore can simply run them again. GenMMC1Init must come first in a board's setup,
// because it resets the flags and hooks that special boards then override.
enum : int32_t { OPT_WRAM = 1, OPT_BATTERY = 2, OPT_WRAM16 = 4 };

static uint8_t DRegs[4];  // control, CHR 0, CHR 1, PRG
// The partly received value, lowest bit first, and the number of bits it holds, 0 to 4 between
// writes.
static uint8_t Buffer, BufferShift;
static uint64_t lreset;  // running cycle count of the last reset write
static int32_t mmc1opts;
static int32_t is155;
static uint8_t* WRAM;
static uint32_t WRAMSize;
static uint8_t* CHRRAM;
// When set, these replace the direct bank mapping; null selects the ordinary MMC1 behaviour.
static void (*MMC1CHRHook4)(uint32_t A, uint8_t V);
static void (*MMC1PRGHook16)(uint32_t A, uint8_t V);

// The last value given to NWCCHRHook: bits 1-2 pick a 32 KB bank, bit 3 hands PRG to the MMC1
// registers, and bit 4 holds the timer at zero.
static uint8_t NWCRec;
static int32_t NWCIRQCount;

static void MMC1MIRROR(void) {
    static const int32_t kinds[4] = {MI_0, MI_1, MI_V, MI_H};
    setmirror(kinds[DRegs[0] & 3]);
}

static void MMC1CHR(void) {
    const bool fourKB = DRegs[0] & 0x10;
    // On 16 KB boards the work RAM bank is a bit of CHR register 0: bit 4 in 4 KB mode, bit 3 in 8
    // KB mode. It is mapped before the hook's early return.
    if (mmc1opts & OPT_WRAM16) setprg8r(16, 0x6000, (DRegs[1] >> (fourKB ? 4 : 3)) & 1);
    if (MMC1CHRHook4) {
        if (fourKB) {
            MMC1CHRHook4(0x0000, DRegs[1]);
            MMC1CHRHook4(0x1000, DRegs[2]);
        } else {
            // In 8 KB mode the hook still gets two 4 KB banks, an even and odd pair: register
            // value 5 gives 4 and 5, the same memory as 8 KB bank 2 below.
            MMC1CHRHook4(0x0000, DRegs[1] & 0xFE);
            MMC1CHRHook4(0x1000, DRegs[1] | 1);
        }
        return;
    }
    if (fourKB) {
        setchr4(0x0000, DRegs[1]);
        setchr4(0x1000, DRegs[2]);
    } else {
        setchr8(DRegs[1] >> 1);
    }
}

static void MapPRG16(uint32_t A, uint32_t V) {
    if (MMC1PRGHook16)
        MMC1PRGHook16(A, (uint8_t)V);
    else
        setprg16(A, V);
}

// Bit 4 of CHR register 0 picks the 256 KB half of a 512 KB ROM, fixed bank
// included.
static void MMC1PRG(void) {
    const uint32_t base = DRegs[1] & 0x10;
    const uint32_t bank = DRegs[3] & 0x0F;
    switch (DRegs[0] & 0x0C) {
        case 0x00:
        case 0x04:
            MapPRG16(0x8000, base + (bank & 0x0E));
            MapPRG16(0xC000, base + (bank & 0x0E) + 1);
            break;
        case 0x08:
            MapPRG16(0xC000, base + bank);
            MapPRG16(0x8000, base);
            break;
        case 0x0C:
            MapPRG16(0x8000, base + bank);
            MapPRG16(0xC000, base + 15);
            break;
    }
}

static bool WRAMDisabled(void) { return (DRegs[3] & 0x10) && !is155; }

static uint8_t MAWRAM(uint32_t A) { return WRAMDisabled() ? X.dataBus : CartBR(A); }

static void MBWRAM(uint32_t A, uint8_t V) {
    if (!WRAMDisabled()) CartBW(A, V);
}

// The chip ignores a write that follows a reset write too closely, so the
// second write of a read-modify-write instruction does not count.
static void MMC1_write(uint32_t A, uint8_t V) {
    const uint64_t now = timestampbase + (uint32_t)timestamp;
    // A reset at cycle 100 blocks cycle 101 and accepts 102. The test precedes the check of bit 7,
    // so a second reset write is dropped too.
    if (now < lreset + 2) return;
    if (V & 0x80) {
        Buffer = 0;
        BufferShift = 0;
        // Returns to the mode with the last bank fixed at 0xC000. The mirroring and CHR bits keep
        // their values, so PRG alone is remapped.
        DRegs[0] |= 0x0C;
        MMC1PRG();
        lreset = now;
        return;
    }
    Buffer |= (V & 1) << BufferShift;
    if (++BufferShift < 5) return;
    // Only the fifth write's address matters: 0x8000, 0xA000, 0xC000 and 0xE000 give registers 0
    // to 3.
    const uint32_t n = ((A >> 13) - 4) & 3;
    DRegs[n] = Buffer;
    Buffer = 0;
    BufferShift = 0;
    switch (n) {
        case 0:
            MMC1MIRROR();
            MMC1CHR();
            MMC1PRG();
            break;
        case 1:
            MMC1CHR();
            // CHR register 0 also holds the 256 KB PRG half, so PRG has to follow it.
            MMC1PRG();
            break;
        case 2: MMC1CHR(); break;
        case 3: MMC1PRG(); break;
    }
}

static void GenMMC1Power(void) {
    lreset = 0;
    if (mmc1opts & OPT_WRAM) {
        ZAMO_CheatAddRAM(8, 0x6000, WRAM);
        // With 16 KB only the second half is battery-backed.
        if ((mmc1opts & OPT_WRAM16) || !(mmc1opts & OPT_BATTERY)) memset(WRAM, 0, 8192);
    }
    SetWriteHandler(0x8000, 0xFFFF, MMC1_write);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    if (mmc1opts & OPT_WRAM) {
        SetReadHandler(0x6000, 0x7FFF, MAWRAM);
        SetWriteHandler(0x6000, 0x7FFF, MBWRAM);
        setprg8r(16, 0x6000, 0);
    }
    DRegs[3] = DRegs[1] = DRegs[2] = 0;
    Buffer = BufferShift = 0;
    // Starts with 4 KB CHR banks and bank 15 fixed at 0xC000. The registers must be set before the
    // three calls that read them.
    DRegs[0] = 0x1F;
    MMC1MIRROR();
    MMC1CHR();
    MMC1PRG();
}

static void MMC1_Restore(int32_t) {
    MMC1MIRROR();
    MMC1CHR();
    MMC1PRG();
    // A reset time later than the restored clock would make MMC1_write ignore writes until the
    // clock caught up.
    lreset = 0;
}

// GenMMC1Init calls this too, before allocating, so the pointers are nulled to keep freed memory
// from being released twice.
static void GenMMC1Close(void) {
    ZAMO_gfree(CHRRAM);
    ZAMO_gfree(WRAM);
    CHRRAM = nullptr;
    WRAM = nullptr;
    WRAMSize = 0;
}

// The PRG size is not used, and the CHR size matters only as zero or not: zero allocates 8 KB of
// CHR RAM. More than 8 KB of work RAM turns on its bank switching.
void GenMMC1Init(CartBoardInfo* info, int32_t, int32_t chrKB, int32_t wramKB, int32_t battery) {
    info->Close = GenMMC1Close;
    mmc1opts = 0;
    is155 = 0;
    MMC1CHRHook4 = nullptr;
    MMC1PRGHook16 = nullptr;
    GenMMC1Close();

    if (wramKB) {
        WRAMSize = (uint32_t)wramKB * 1024;
        WRAM = (uint8_t*)ZAMO_gmalloc(WRAMSize);
        memset(WRAM, 0, WRAMSize);
        mmc1opts |= OPT_WRAM;
        if (wramKB > 8) mmc1opts |= OPT_WRAM16;
        SetupCartPRGMapping(16, WRAM, WRAMSize, 1);
        AddExState(WRAM, WRAMSize, 0, "WRAM");
        if (battery) {
            mmc1opts |= OPT_BATTERY;
            // Saves the second 8 KB of a 16 KB board, the half that GenMMC1Power does not clear.
            info->SaveGame[0] = WRAM + ((mmc1opts & OPT_WRAM16) ? 8192 : 0);
            info->SaveGameLen[0] = 8192;
        }
    }
    if (!chrKB) {
        CHRRAM = (uint8_t*)ZAMO_gmalloc(8192);
        memset(CHRRAM, 0, 8192);
        SetupCartCHRMapping(0, CHRRAM, 8192, 1);
        AddExState(CHRRAM, 8192, 0, "CHRR");
    }
    AddExState(DRegs, 4, 0, "DREG");
    AddExState(&lreset, 8, 1, "LRST");
    info->Power = GenMMC1Power;
    GameStateRestore = MMC1_Restore;
}

void Mapper1_Init(CartBoardInfo* info) {
    int32_t wramKB = 8;
    // The listed checksums get 16 KB, which also moves the battery-saved region to the second
    // half.
    switch (info->CRC32) {
        case 0x2225C20F:
        case 0x29449BA9:
        case 0x2B11E0B0:
        case 0x4642DDA6:
        case 0xC6182024:
            wramKB = 16;
            ZAMO_printf(" >8KB external WRAM present.  Use UNIF if you hack the ROM image.\n");
            break;
    }
    GenMMC1Init(info, 512, 256, wramKB, info->battery);
}

// An MMC1 whose work RAM cannot be disabled.
void Mapper155_Init(CartBoardInfo* info) {
    GenMMC1Init(info, 512, 256, 8, info->battery);
    // Has to follow GenMMC1Init, which clears the flag.
    is155 = 1;
}

// Mapper 105: the CHR registers drive the PRG layout and a game timer; the
// pattern memory stays on the first 8 KB.
static void NWCIRQHook(int32_t cycles) {
    if (NWCRec & 0x10) return;
    NWCIRQCount += cycles;
    // The OR forces bits 26 to 28 on, so counting up from zero the test first passes with bits 29
    // and 25 both set, at 0x22000000 cycles: 0x3E000000 exceeds the limit, while 0x20000000 gives
    // only 0x3C000000.
    if (((uint32_t)NWCIRQCount | 0x1C000000u) > 0x3DFFFFFFu) {
        NWCIRQCount = 0;
        X6502_IRQBegin(ZAMO_IQEXT);
    }
}

static void NWCCHRHook(uint32_t, uint8_t V) {
    if (V & 0x10) {
        NWCIRQCount = 0;
        X6502_IRQEnd(ZAMO_IQEXT);
    }
    // Stored before the remap, because MMC1PRG comes back through NWCPRGHook, which reads it.
    NWCRec = V;
    if (V & 0x08)
        MMC1PRG();
    else
        setprg32(0x8000, (V >> 1) & 3);
}

static void NWCPRGHook(uint32_t A, uint8_t V) {
    if (NWCRec & 0x08)
        setprg16(A, (V & 7) | 8);
    else
        setprg32(0x8000, (NWCRec >> 1) & 3);
}

static void NWCPower(void) {
    // Cleared before GenMMC1Power, whose mapping calls already run through the hooks. With bit 4
    // clear the timer counts from power-on.
    NWCRec = 0;
    NWCIRQCount = 0;
    GenMMC1Power();
    // With a CHR hook set, MMC1CHR returns without mapping pattern memory, so it is done once
    // here.
    setchr8r(0, 0);
}

void Mapper105_Init(CartBoardInfo* info) {
    GenMMC1Init(info, 256, 256, 8, 0);
    MMC1PRGHook16 = NWCPRGHook;
    MMC1CHRHook4 = NWCCHRHook;
    MapIRQHook = NWCIRQHook;
    info->Power = NWCPower;
}

// The numbers are PRG, CHR and work RAM sizes in KB, followed by the battery flag.
void SAROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 128, 64, 8, info->battery); }
void SBROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 128, 64, 0, 0); }
void SCROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 128, 128, 0, 0); }
void SEROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 32, 64, 0, 0); }
void SGROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 256, 0, 0, 0); }
void SKROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 256, 64, 8, info->battery); }
void SLROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 256, 128, 0, 0); }
void SL1ROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 128, 128, 0, 0); }
void SNROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 256, 0, 8, info->battery); }
void SOROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 256, 0, 16, info->battery); }
void SHROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 256, 256, 0, 0); }
void SFROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 256, 256, 0, 0); }
void SL2ROM_Init(CartBoardInfo* info) { GenMMC1Init(info, 256, 256, 0, 0); }
