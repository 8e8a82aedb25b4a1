// Two protected pirate boards on MMC3-like register pairs, mappers 187 and
// 208: the core's bank registers and CHR layout, a copy-protection circuit
// the game probes at 0x5000-0x5FFF, and an IRQ counter clocked not by the
// core's line hook but by the picture-unit addresses the board sees.
#include "boards/boards.h"

#include <array>
#include <cstring>

#include "boards/mmc3.h"
#include "boards/oldboard.h"
#include "cart.h"
#include "memory.h"
#include "ppu.h"
#include "state.h"
#include "x6502.h"
#include "zamo.h"

// ---------------------------------------------------------------------------
// The line clock shared by both boards: every change from a pattern address
// to a name-table address is one step, and 42 steps (34 tiles and 8 sprites)
// make a line. The counter counts lines down to -1, raises the IRQ there and
// stays until reloaded.

static int32_t last;   // the last picture-unit address
static int32_t count;  // steps of the current line

static void foo(uint32_t A) {
    if ((A & 0x2000) && !(last & 0x2000) && ++count == 42) {
        count = 0;
        if (iNESIRQa && iNESIRQCount >= 0 && --iNESIRQCount == -1) X6502_IRQBegin(ZAMO_IQEXT);
    }
    last = (int32_t)A;
}

static void ProtIRQWrite(uint32_t reg, uint8_t V) {
    switch (reg) {
        case 0xC000: iNESIRQLatch = iNESIRQCount = V; break;
        case 0xC001:
            iNESIRQCount = iNESIRQLatch;
            last = 0;
            count = 0;
            break;
        case 0xE000:
            iNESIRQa = 0;
            X6502_IRQEnd(ZAMO_IQEXT);
            break;
        case 0xE001: iNESIRQa = 1; break;
    }
}

// What both boards save: the core's bank registers and the counter. They are
// cleared once at load; a power-on keeps them.
static StateField ProtCommonRegs[] = {
    {DRegBuf, 8, "DREG"},
    {&MMC3_cmd, 1, "CMD"},
    {&iNESIRQCount, 4 | SFMULTI, "IRQC"},
    {&iNESIRQLatch, 4 | SFMULTI, "IQL1"},
    {&iNESIRQa, 1, "IRQA"},
    {&last, 4 | SFMULTI, "PPUL"},
    {&count, 4 | SFMULTI, "PPUC"},
    {nullptr, 0, nullptr},
};

// A state's step count past a line would never reach the line's end.
static void BoundLineClock(void) {
    if (count < 0 || count >= 42) count = 0;
}

static void ProtInit(CartBoardInfo* info, void (*power)(void), void (*cw)(uint32_t, uint8_t),
                     void (*restore)(int32_t)) {
    memset(DRegBuf, 0, sizeof DRegBuf);
    MMC3_cmd = 0;
    A000B = 0;
    iNESIRQCount = iNESIRQLatch = 0;
    iNESIRQa = 0;
    last = count = 0;
    pwrap = GENPWRAP;
    cwrap = cw;
    mwrap = GENMWRAP;
    info->Power = power;
    PPU_hook = foo;
    GameStateRestore = restore;
    AddExState(ProtCommonRegs, SFNESTED, 0, nullptr);
}

// ---------------------------------------------------------------------------
// Mapper 187. The protection is a read-back latch of three answers chosen by
// the low bits of the last byte written, and two arming values of which the
// first forces a fixed bank at 0xC000 with the next bank-data write. The
// cartridge's own values are not known here: these stand in for them, kept
// together so that they can be replaced.

constexpr uint8_t M187Answers[4] = {0x9C, 0x9C, 0x35, 0x00};
constexpr uint8_t M187ArmForcing = 0x6A;
constexpr uint8_t M187ArmPlain = 0x6C;
constexpr uint8_t M187ForcedBank = 0x1D;

static uint8_t ExtMode;  // the 0x5000 register
static uint8_t LastWr;   // the last byte written anywhere on the board
static uint8_t poofish;  // the armed protection value, 0 when disarmed
static int32_t safe;     // a bank-data write is allowed

static StateField M187Regs[] = {
    {&A000B, 1, "A000"},
    {&ExtMode, 1, "EXTM"},
    {&LastWr, 1, "LSTW"},
    {&poofish, 1, "ARMD"},
    {&safe, 4 | SFMULTI, "SAFE"},
    {nullptr, 0, nullptr},
};

// The 2 KB banks come from the second 256 KB of CHR.
static void M187CW(uint32_t A, uint8_t V) {
    const uint32_t twoKBHalf = (MMC3_cmd & 0x80) ? 0x1000 : 0;
    setchr1(A, (A & 0x1000) == twoKBHalf ? V + 256u : V);
}

static void Sync(void) {
    FixMMC3CHR(MMC3_cmd);
    if (!(ExtMode & 0x80)) {
        FixMMC3PRG(0);  // no PRG mode bit on this board
    } else if (ExtMode & 0x20) {
        setprg32(0x8000, (ExtMode >> 1) & 0x0F);
    } else {
        setprg16(0x8000, ExtMode & 0x1F);
        setprg16(0xC000, ExtMode & 0x1F);
    }
}

static void M187Force(void) {
    if (poofish == M187ArmForcing) setprg8(0xC000, M187ForcedBank);
}

static void M187HWrite(uint32_t A, uint8_t V) {
    LastWr = V;
    switch (A) {
        case 0x8000:
            MMC3_cmd = V;
            safe = 1;
            poofish = 0;
            break;
        case 0x8001:
            if (safe) {
                DRegBuf[MMC3_cmd & 7] = V;
                Sync();
                safe = 0;
            }
            M187Force();
            break;
        case 0x8003:
            if (V == M187ArmForcing || V == M187ArmPlain) poofish = V;
            break;
        case 0xA000: GENMWRAP(V); break;
        default: ProtIRQWrite(A, V); break;
    }
}

// Work-RAM writes at 0x6000-0x7FFF land here too: the board has no RAM.
static void M187Write(uint32_t A, uint8_t V) {
    LastWr = V;
    if (A == 0x5000) ExtMode = V;
    Sync();
}

static uint8_t ProtRead(uint32_t) { return M187Answers[LastWr & 3]; }

static void M187Power(void) {
    SetWriteHandler(0x5000, 0x7FFF, M187Write);
    SetWriteHandler(0x8000, 0xFFFF, M187HWrite);
    SetReadHandler(0x5000, 0x5FFF, ProtRead);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    Sync();
}

static void M187Restore(int32_t) {
    BoundLineClock();
    GENMWRAP(A000B);
    Sync();
    M187Force();
}

void Mapper187_Init(CartBoardInfo* info) {
    ProtInit(info, M187Power, M187CW, M187Restore);
    A000B = (info->mirror & 1) ^ 1;  // the header's mirroring holds until 0xA000 is written
    ExtMode = LastWr = poofish = 0;
    safe = 0;
    AddExState(M187Regs, SFNESTED, 0, nullptr);
}

// ---------------------------------------------------------------------------
// Mapper 208: 32 KB PRG banks, and a protection latch whose four bytes read
// back what was written combined with an entry of the board's table.

static uint8_t PRGSel;   // the 32 KB bank
static uint8_t PSel;     // the table entry of the next read-back writes
static uint8_t PBuf[4];  // the read-back bytes

// The board's table, one byte per index. The cartridge's own table is not
// known here: a fixed scramble of the index bits stands in for it.
static constexpr std::array<uint8_t, 256> MakeLut() {
    std::array<uint8_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) {
        const uint32_t r = ((i << 3) | (i >> 5)) & 0xFF;
        t[i] = (uint8_t)(r ^ 0x5B ^ ((i & 0x0F) << 4));
    }
    return t;
}
static constexpr std::array<uint8_t, 256> lut = MakeLut();

static StateField M208Regs[] = {
    {&PRGSel, 1, "PRGS"},
    {&PSel, 1, "PSEL"},
    {PBuf, 4, "PBUF"},
    {nullptr, 0, nullptr},
};

static void M208Write1(uint32_t, uint8_t V) {
    PRGSel = (uint8_t)(((V >> 3) & 2) | (V & 1));
    setprg32(0x8000, PRGSel);
}

static void M208Write2(uint32_t A, uint8_t V) {
    if (A <= 0x57FF)
        PSel = V;
    else
        PBuf[A & 3] = V ^ lut[PSel];
}

static uint8_t M208Read(uint32_t A) { return PBuf[A & 3]; }

// Commands 6 and 7 fill registers that map nothing.
static void M208HWrite(uint32_t A, uint8_t V) {
    switch (A & 0xE001) {
        case 0x8000: MMC3_cmd = V; break;
        case 0x8001:
            DRegBuf[MMC3_cmd & 7] = V;
            FixMMC3CHR(0);
            break;
        default: ProtIRQWrite(A & 0xE001, V); break;  // no mirroring register
    }
}

static void M208Power(void) {
    PRGSel = 3;
    setprg32(0x8000, PRGSel);
    SetWriteHandler(0x4800, 0x4FFF, M208Write1);
    SetWriteHandler(0x5000, 0x5FFF, M208Write2);
    SetWriteHandler(0x8000, 0xFFFF, M208HWrite);
    SetReadHandler(0x5800, 0x5FFF, M208Read);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
}

static void M208Restore(int32_t) {
    BoundLineClock();
    setprg32(0x8000, PRGSel);
    FixMMC3CHR(0);
}

void Mapper208_Init(CartBoardInfo* info) {
    ProtInit(info, M208Power, GENCWRAP, M208Restore);
    PRGSel = 3;
    PSel = 0;
    memset(PBuf, 0, sizeof PBuf);
    AddExState(M208Regs, SFNESTED, 0, nullptr);
}
