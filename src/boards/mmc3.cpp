// Nintendo's MMC3: eight bank registers behind a bank-select register, a
// mirroring register, work RAM at 0x6000 (1 KB at 0x7000 in the MMC6 form) and
// a counter of rendered lines that raises the cartridge IRQ.
#include "boards/boards.h"
#include "boards/mmc3.h"

#include <cstring>

#include "cart.h"
#include "cheat.h"
#include "memory.h"
#include "ppu.h"
#include "x6502.h"
#include "zamo.h"

uint8_t DRegBuf[8];
uint8_t MMC3_cmd;
uint8_t A000B;
uint8_t A001B;
uint8_t IRQLatch, IRQCount, IRQReload, IRQa;
uint8_t resetmode;
uint8_t EXPREGS[8];

void (*pwrap)(uint32_t A, uint8_t V);
void (*cwrap)(uint32_t A, uint8_t V);
void (*mwrap)(uint8_t V);

uint8_t* WRAM;
int32_t wrams;
int32_t mmc3opts;
uint8_t* CHRRAM;
int32_t CHRRAMSize;

enum : int32_t { OPT_WRAM = 1, OPT_BATTERY = 2 };
constexpr int32_t WRAM_CHIP = 16;  // PRG chip of an 8 KB work RAM

StateField MMC3_StateRegs[] = {
    {DRegBuf, 8, "REGS"},   {&resetmode, 1, "RMOD"}, {&MMC3_cmd, 1, "CMD"},
    {&A000B, 1, "A000"},    {&A001B, 1, "A001"},     {&IRQReload, 1, "IRQR"},
    {&IRQCount, 1, "IRQC"}, {&IRQLatch, 1, "IRQL"},  {&IRQa, 1, "IRQA"},
    {nullptr, 0, nullptr},
};

// ---------------------------------------------------------------------------
// Default wrappers.

// PRG page numbers are 6 bits wide.
void GENPWRAP(uint32_t A, uint8_t V) { setprg8(A, V & 0x3F); }
void GENCWRAP(uint32_t A, uint8_t V) { setchr1(A, V); }

// Bit 0 clear is vertical mirroring, set horizontal.
void GENMWRAP(uint8_t V) {
    A000B = V;
    setmirror((V & 1) ^ 1);
}

void GENNOMWRAP(uint8_t V) { A000B = V; }

// ---------------------------------------------------------------------------
// Banking.

void FixMMC3PRG(int32_t cmd) {
    if (cmd & 0x40) {
        pwrap(0xC000, DRegBuf[6]);
        pwrap(0x8000, 0xFE);
    } else {
        pwrap(0x8000, DRegBuf[6]);
        pwrap(0xC000, 0xFE);
    }
    pwrap(0xA000, DRegBuf[7]);
    pwrap(0xE000, 0xFF);
}

void FixMMC3CHR(int32_t cmd) {
    const uint32_t base = (cmd & 0x80) ? 0x1000 : 0;
    cwrap(base, DRegBuf[0] & 0xFE);
    cwrap(base | 0x400, DRegBuf[0] | 1);
    cwrap(base | 0x800, DRegBuf[1] & 0xFE);
    cwrap(base | 0xC00, DRegBuf[1] | 1);
    cwrap(base ^ 0x1000, DRegBuf[2]);
    cwrap(base ^ 0x1400, DRegBuf[3]);
    cwrap(base ^ 0x1800, DRegBuf[4]);
    cwrap(base ^ 0x1C00, DRegBuf[5]);
}

// A bank-data write re-maps only the pages of the register it fills.
static void MapRegister(uint32_t index, uint8_t V) {
    const uint32_t base = (MMC3_cmd & 0x80) ? 0x1000 : 0;
    switch (index) {
        case 0:
            cwrap(base, V & 0xFE);
            cwrap(base | 0x400, V | 1);
            break;
        case 1:
            cwrap(base | 0x800, V & 0xFE);
            cwrap(base | 0xC00, V | 1);
            break;
        case 2: cwrap(base ^ 0x1000, V); break;
        case 3: cwrap(base ^ 0x1400, V); break;
        case 4: cwrap(base ^ 0x1800, V); break;
        case 5: cwrap(base ^ 0x1C00, V); break;
        case 6: pwrap((MMC3_cmd & 0x40) ? 0xC000 : 0x8000, V); break;
        case 7: pwrap(0xA000, V); break;
    }
}

void Mapper4_write(uint32_t A, uint8_t V) {
    switch (A & 0xE001) {
        case 0x8000:
            // The re-mapping sees the new modes before they are stored.
            if ((V ^ MMC3_cmd) & 0x40) FixMMC3PRG(V);
            if ((V ^ MMC3_cmd) & 0x80) FixMMC3CHR(V);
            MMC3_cmd = V;
            break;
        case 0x8001:
            DRegBuf[MMC3_cmd & 7] = V;
            MapRegister(MMC3_cmd & 7, V);
            break;
        case 0xA000:
            if (mwrap) mwrap(V & 1);
            break;
        case 0xA001:
            // Stored only: the work RAM is never disabled or write-protected.
            A001B = V;
            break;
    }
}

// ---------------------------------------------------------------------------
// The line counter.

void MMC3_IRQWrite(uint32_t A, uint8_t V) {
    switch (A & 0xE001) {
        case 0xC000: IRQLatch = V; break;
        case 0xC001: IRQReload = 1; break;  // takes effect at the next clock
        case 0xE000:
            X6502_IRQEnd(ZAMO_IQEXT);
            IRQa = 0;
            break;
        case 0xE001: IRQa = 1; break;
    }
}

// A counter at zero reloads on the next clock without raising the IRQ, even
// with a latch of zero; a pending reload takes the latch in place of the step.
static void ClockMMC3Counter(void) {
    if (!IRQCount) {
        IRQCount = IRQLatch;
        IRQReload = 0;
        return;
    }
    if (IRQReload) {
        IRQCount = IRQLatch;
        IRQReload = 0;
    } else {
        IRQCount--;
    }
    if (!IRQCount && IRQa) X6502_IRQBegin(ZAMO_IQEXT);
}

void MMC3_hb(void) { ClockMMC3Counter(); }

// Two games whose timing needs a second clock on one line.
void MMC3_hb_KickMasterHack(void) {
    if (scanline == 238) ClockMMC3Counter();
    ClockMMC3Counter();
}

void MMC3_hb_PALStarWarsHack(void) {
    if (scanline == 240) ClockMMC3Counter();
    ClockMMC3Counter();
}

// ---------------------------------------------------------------------------
// Work RAM.

uint8_t MAWRAM(uint32_t A) { return WRAM[A - 0x6000]; }
void MBWRAM(uint32_t A, uint8_t V) { WRAM[A - 0x6000] = V; }
uint8_t MAWRAMMMC6(uint32_t A) { return WRAM[A & 0x3FF]; }
void MBWRAMMMC6(uint32_t A, uint8_t V) { WRAM[A & 0x3FF] = V; }

// ---------------------------------------------------------------------------
// Life cycle.

static void SetDefaultRegisters(void) {
    static const uint8_t defaults[8] = {0, 2, 4, 5, 6, 7, 0, 1};
    memcpy(DRegBuf, defaults, sizeof DRegBuf);
    MMC3_cmd = 0;
    IRQa = 0;
    IRQLatch = 0;
    IRQCount = 0;
}

void MMC3RegReset(void) {
    SetDefaultRegisters();
    FixMMC3PRG(0);
    FixMMC3CHR(0);
}

void GenMMC3Power(void) {
    SetWriteHandler(0x8000, 0xBFFF, Mapper4_write);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0xC000, 0xFFFF, MMC3_IRQWrite);
    A001B = 0;
    A000B = 0;
    setmirror(MI_V);
    if (mmc3opts & OPT_WRAM) {
        if (wrams == 1024) {
            // The MMC6's 1 KB answers at 0x7000-0x7FFF, mirrored every 1 KB.
            ZAMO_CheatAddRAM(1, 0x7000, WRAM);
            SetReadHandler(0x7000, 0x7FFF, MAWRAMMMC6);
            SetWriteHandler(0x7000, 0x7FFF, MBWRAMMMC6);
        } else {
            // Also mapped as a page, so that what writes straight into the
            // mapped memory (the loader's trainer) lands in it.
            setprg8r(WRAM_CHIP, 0x6000, 0);
            ZAMO_CheatAddRAM(wrams / 1024, 0x6000, WRAM);
            SetReadHandler(0x6000, 0x6000 + wrams - 1, MAWRAM);
            SetWriteHandler(0x6000, 0x6000 + wrams - 1, MBWRAM);
        }
        if (!(mmc3opts & OPT_BATTERY)) memset(WRAM, 0, wrams);
    }
    MMC3RegReset();
    if (CHRRAM) memset(CHRRAM, 0, CHRRAMSize);
}

void GenMMC3Close(void) {
    ZAMO_gfree(CHRRAM);
    ZAMO_gfree(WRAM);
    CHRRAM = nullptr;
    WRAM = nullptr;
}

void genmmc3restore(int32_t) {
    if (mwrap) mwrap(A000B & 1);
    FixMMC3PRG(MMC3_cmd);
    FixMMC3CHR(MMC3_cmd);
}

void GenMMC3_AddCHRRAM(int32_t bytes, const char* tag) {
    ZAMO_gfree(CHRRAM);
    CHRRAMSize = bytes;
    CHRRAM = (uint8_t*)ZAMO_gmalloc(CHRRAMSize);
    memset(CHRRAM, 0, CHRRAMSize);
    SetupCartCHRMapping(16, CHRRAM, CHRRAMSize, 1);
    AddExState(CHRRAM, CHRRAMSize, 0, tag);
}

void GenMMC3_Init(CartBoardInfo* info, int32_t, int32_t chrKB, int32_t wramKB, int32_t battery) {
    GenMMC3Close();
    pwrap = GENPWRAP;
    cwrap = GENCWRAP;
    mwrap = GENMWRAP;
    mmc3opts = 0;
    CHRRAMSize = 0;
    memset(EXPREGS, 0, sizeof EXPREGS);  // a new game starts from zeros, not the last game's
    SetDefaultRegisters();
    A000B = A001B = IRQReload = resetmode = 0;

    wrams = wramKB * 1024;
    if (wrams) {
        mmc3opts |= OPT_WRAM;
        WRAM = (uint8_t*)ZAMO_gmalloc(wrams);
        memset(WRAM, 0, wrams);
        if (wrams != 1024) SetupCartPRGMapping(WRAM_CHIP, WRAM, wrams, 1);
        AddExState(WRAM, wrams, 0, "WRAM");
    }
    if (battery) {
        info->SaveGame[0] = WRAM;
        info->SaveGameLen[0] = wrams;
        mmc3opts |= OPT_BATTERY;
    }
    if (!chrKB) {
        CHRRAMSize = 8192;
        CHRRAM = (uint8_t*)ZAMO_gmalloc(CHRRAMSize);
        memset(CHRRAM, 0, CHRRAMSize);
        SetupCartCHRMapping(0, CHRRAM, CHRRAMSize, 1);
        AddExState(CHRRAM, CHRRAMSize, 0, "CHRR");
    }
    AddExState(MMC3_StateRegs, SFNESTED, 0, nullptr);

    info->Power = GenMMC3Power;
    info->Reset = MMC3RegReset;
    info->Close = GenMMC3Close;
    GameStateRestore = genmmc3restore;
    switch (info->CRC32) {
        case 0x5104833E: GameHBIRQHook = MMC3_hb_KickMasterHack; break;
        case 0xFCD772EB: GameHBIRQHook = MMC3_hb_PALStarWarsHack; break;
        default: GameHBIRQHook = MMC3_hb; break;
    }
}

void GenMMC3_InitWrapped(CartBoardInfo* info, int32_t wramKB, int32_t battery, void (*pw)(uint32_t, uint8_t),
                         void (*cw)(uint32_t, uint8_t), void (*power)(void), uint32_t count) {
    GenMMC3_Init(info, 512, 256, wramKB, battery);
    pwrap = pw;
    cwrap = cw;
    info->Power = power;
    AddExState(EXPREGS, count, 0, "EXPR");
}
