// Unlicensed UNIF boards that need more than a latch: two MMC3-like chips
// with scrambled register numbers (8237, H2288), a fixed board with extra ROM
// and RAM at 0x6000 (MARIO1-MALEE2), and three multicarts (Novel's address
// latch, Supervision's locking outer register and menu piece, Super24's MMC3
// clone with outer banks and CHR RAM).
#include <cstring>

#include "boards/boards.h"
#include "cart.h"
#include "ines.h"
#include "memory.h"
#include "ppu.h"
#include "state.h"
#include "x6502.h"
#include "zamo.h"

// ---------------------------------------------------------------------------
// 8237: an MMC3-like register pair at 0xA000/0xC000, a mode register at
// 0x5000 that can turn the PRG into plain 16 or 32 KB banks, and a line
// counter loaded at 0xF000.

static uint8_t regs[8];
static int32_t IRQCount8237;
static uint8_t IRQa8237;  // cleared at power, nothing else reads it
static uint8_t master, chrm, cmd8237, cmdin;
// The last mirroring written, kept so that a state load shows the same name
// tables; NO_MIRROR_WRITTEN leaves the loader's layout alone.
constexpr uint8_t NO_MIRROR_WRITTEN = 0xFF;
static uint8_t mirror8237;

static StateField UNL8237_StateRegs[] = {
    {regs, 8, "REGS"},
    {&IRQCount8237, 4 | SFMULTI, "IRQC"},
    {&IRQa8237, 1, "IRQA"},
    {&master, 1, "MAST"},
    {&chrm, 1, "CHRM"},
    {&cmd8237, 1, "CMD"},
    {&cmdin, 1, "CMDI"},
    {&mirror8237, 1, "MIRR"},
    {},
};

static void Sync8237PRG(void) {
    if (master & 0x80) {
        if (master & 0x20) {
            setprg32(0x8000, (master >> 1) & 7);
        } else {
            setprg16(0x8000, master & 0x0F);
            setprg16(0xC000, master & 0x0F);
        }
        return;
    }
    setprg8(0xA000, regs[4]);
    setprg8(0xE000, ~0u);
    const bool swap = cmd8237 & 0x40;
    setprg8(swap ? 0xC000 : 0x8000, regs[2]);
    setprg8(swap ? 0x8000 : 0xC000, ~1u);
}

// The 2 KB banks follow the command's CHR bit; the four 1 KB banks always sit
// in the upper pattern table.
static void Sync8237CHR(void) {
    const uint32_t high = (chrm << 6) & 0x100;
    const uint32_t base = (cmd8237 << 5) & 0x1000;
    setchr2(base, (high | regs[0]) >> 1);
    setchr2(base + 0x800, (high | regs[3]) >> 1);
    setchr1(0x1000, high | regs[1]);
    setchr1(0x1400, high | regs[5]);
    setchr1(0x1800, high | regs[6]);
    setchr1(0x1C00, high | regs[7]);
}

static void Sync8237Mirroring(void) {
    if (mirror8237 != NO_MIRROR_WRITTEN) setmirror(mirror8237);
}

static void UNL8237Write(uint32_t A, uint8_t V) {
    if ((A & 0xF000) == 0xE000) X6502_IRQEnd(1);
    if ((A & 0xF000) == 0xF000) IRQCount8237 = V;
    if (A == 0x5000) {
        master = V;
        Sync8237PRG();
        Sync8237CHR();
        return;
    }
    if (A == 0x5001) {
        chrm = V;
        Sync8237CHR();
        return;
    }
    switch (A & 0xE000) {
        case 0xA000:
            cmd8237 = V;
            cmdin = 1;
            Sync8237PRG();
            Sync8237CHR();
            break;
        case 0xC000:
            if (!cmdin) break;
            regs[cmd8237 & 7] = V;
            Sync8237PRG();
            Sync8237CHR();
            cmdin = 0;
            break;
        case 0x8000:
            mirror8237 = (V & 0x81) ? MI_H : MI_V;
            Sync8237Mirroring();
            break;
        default: break;
    }
}

static void hooko(void) {
    if (IRQCount8237 && !--IRQCount8237) X6502_IRQBegin(1);
}

static void UNL8237Reset(void) {
    memset(regs, 0, sizeof regs);
    master = chrm = cmd8237 = cmdin = 0;
    IRQCount8237 = 0;
    IRQa8237 = 0;
    mirror8237 = NO_MIRROR_WRITTEN;
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x5000, 0xFFFF, UNL8237Write);
    Sync8237PRG();
    Sync8237CHR();
}

static void restoreo(int32_t) {
    Sync8237PRG();
    Sync8237CHR();
    Sync8237Mirroring();
}

void UNL8237_Init(CartBoardInfo* info) {
    info->Power = UNL8237Reset;
    GameHBIRQHook = hooko;
    GameStateRestore = restoreo;
    AddExState(UNL8237_StateRegs, SFNESTED, 0, nullptr);
}

// ---------------------------------------------------------------------------
// H2288: MMC3-like commands at 0x8000/0x8001 with the PRG registers at 4 and
// 5, and a protection read in 0x5000-0x5FFF.

static uint8_t cmdH2288;
static uint8_t regsH2288[8];
static uint8_t mirrorH2288;

static StateField H2288_StateRegs[] = {
    {&cmdH2288, 1, "CMD"},
    {regsH2288, 8, "REGS"},
    {&mirrorH2288, 1, "MIRR"},
    {},
};

static void SyncH2288PRG(void) {
    const bool swap = cmdH2288 & 0x40;
    setprg8(swap ? 0xC000 : 0x8000, regsH2288[4]);
    setprg8(swap ? 0x8000 : 0xC000, ~1u);
    setprg8(0xA000, regsH2288[5]);
    setprg8(0xE000, ~0u);
}

static void SyncH2288CHR(void) {
    const uint32_t base = (cmdH2288 << 5) & 0x1000;
    setchr2(base, regsH2288[0]);
    setchr2(base + 0x800, regsH2288[2]);
    setchr1(base ^ 0x1000, regsH2288[6]);
    setchr1(base ^ 0x1400, regsH2288[1]);
    setchr1(base ^ 0x1800, regsH2288[7]);
    setchr1(base ^ 0x1C00, regsH2288[3]);
}

// Bit 0 reads low only at addresses with bit 8 set and bit 0 clear; the
// other bits are the open bus.
static uint8_t H2288Read(uint32_t A) {
    const uint8_t low = (!(A & 1) && (A & 0x100)) ? 0 : 1;
    return (uint8_t)((X.dataBus & 0xFE) | low);
}

static void H2288Write(uint32_t A, uint8_t V) {
    switch (A & 0xE001) {
        case 0x8000:
            cmdH2288 = V;
            SyncH2288PRG();
            SyncH2288CHR();
            break;
        case 0x8001: {
            const uint8_t index = cmdH2288 & 7;
            regsH2288[index] = V;
            if (index == 4 || index == 5)
                SyncH2288PRG();
            else
                SyncH2288CHR();
            break;
        }
        case 0xA000:
            mirrorH2288 = (V & 1) ? MI_H : MI_V;
            setmirror(mirrorH2288);
            break;
        default: break;
    }
}

static void H2288Reset(void) {
    static const uint8_t start[8] = {0, 0, 0, 0, 0, 1, 0, 0};
    cmdH2288 = 0;
    memcpy(regsH2288, start, sizeof regsH2288);
    mirrorH2288 = NO_MIRROR_WRITTEN;
    SetReadHandler(0x5000, 0x5FFF, H2288Read);
    SetWriteHandler(0x5000, 0x5FFF, BNull);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xFFFF, H2288Write);
    SyncH2288PRG();
    SyncH2288CHR();
}

// The registers are saved and mapped again after a state load, so that the
// game goes on with the banks it had when it was saved.
static void H2288Restore(int32_t) {
    SyncH2288PRG();
    SyncH2288CHR();
    if (mirrorH2288 != NO_MIRROR_WRITTEN) setmirror(mirrorH2288);
}

void H2288_Init(CartBoardInfo* info) {
    info->Power = H2288Reset;
    GameStateRestore = H2288Restore;
    AddExState(H2288_StateRegs, SFNESTED, 0, nullptr);
}

// ---------------------------------------------------------------------------
// MARIO1-MALEE2: the second PRG piece as 2 KB at 0x6000, 2 KB of RAM at 0x7000.

static uint8_t* const MaleeRAM = GameMemBlock;

static void MALEEWrite(uint32_t A, uint8_t V) { MaleeRAM[A - 0x7000] = V; }

static void MALEEReset(void) {
    setprg2r(0x10, 0x7000, 0);
    SetReadHandler(0x6000, 0x67FF, CartBR);
    SetReadHandler(0x7000, 0x77FF, CartBR);
    SetWriteHandler(0x7000, 0x77FF, MALEEWrite);
    setprg2r(1, 0x6000, 0);
    setprg32(0x8000, 0);
    setchr8(0);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
}

void MALEE_Init(CartBoardInfo* info) {
    info->Power = MALEEReset;
    SetupCartPRGMapping(0x10, MaleeRAM, 2048, 1);
    AddExState(MaleeRAM, 2048, 0, "RAM");
}

// ---------------------------------------------------------------------------
// NovelDiamond9999999in1: the written address, not the data, selects the game.

static uint8_t& novelLatch = GameMemBlock[0];

static void NovelSync(void) {
    setprg32(0x8000, novelLatch & 3);
    setchr8(novelLatch & 7);
}

static void NovelWrite(uint32_t A, uint8_t) {
    novelLatch = (uint8_t)(A & 0xFF);
    NovelSync();
}

static void NovelReset(void) {
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xFFFF, NovelWrite);
    setprg32(0x8000, 0);
    setchr8(0);
}

static void NovelRestore(int32_t) { NovelSync(); }

void Novel_Init(CartBoardInfo* info) {
    info->Power = NovelReset;
    GameStateRestore = NovelRestore;
    AddExState(&novelLatch, 1, 0, "L1");
}

// ---------------------------------------------------------------------------
// Supervision16in1: R0 at 0x6000-0x7FFF picks the PRG piece and the game and
// locks itself once bit 4 is set; R1 in ROM space picks the 16 KB bank; the
// menu lives in the fifth piece and shows while R0 bit 4 is clear.

static uint8_t& superR0 = GameMemBlock[0];
static uint8_t& superR1 = GameMemBlock[1];
static uint8_t* const SuperCHRRAM = GameMemBlock + 16;

static void DoSuper(void) {
    const int32_t chip = (superR0 >> 2) & 3;
    const uint32_t outer = (superR0 << 3) & 0x18;
    setprg8r(chip, 0x6000, ((superR0 << 4) & 0x30) | 0x0F);
    if (superR0 & 0x10) {
        setprg16r(chip, 0x8000, outer | (superR1 & 7));
        setprg16r(chip, 0xC000, outer | 7);
    } else {
        setprg32r(4, 0x8000, 0);
    }
    setmirror((superR0 & 0x20) ? MI_H : MI_V);
}

static void SuperWrite(uint32_t, uint8_t V) {
    if (superR0 & 0x10) return;
    superR0 = V;
    DoSuper();
}

static void SuperHi(uint32_t, uint8_t V) {
    superR1 = V;
    DoSuper();
}

static void SuperReset(void) {
    SetReadHandler(0x6000, 0xFFFF, CartBR);
    SetWriteHandler(0x6000, 0x7FFF, SuperWrite);
    SetWriteHandler(0x8000, 0xFFFF, SuperHi);
    superR0 = superR1 = 0;
    setprg32r(4, 0x8000, 0);
    memset(SuperCHRRAM, 0, 8192);
    setvram8(SuperCHRRAM);
}

static void SuperRestore(int32_t) { DoSuper(); }

void Supervision16_Init(CartBoardInfo* info) {
    info->Power = SuperReset;
    GameStateRestore = SuperRestore;
    AddExState(&superR0, 1, 0, "L1");
    AddExState(&superR1, 1, 0, "L2");
    AddExState(SuperCHRRAM, 8192, 0, "CHRR");
}

// ---------------------------------------------------------------------------
// Super24in1SC03: MMC3-style registers R0-R7 inside outer windows. PRG is
// counted in 8 KB banks across the pieces, 64 to a 512 KB piece; `sizer`
// picks the window's width and CHR RAM or ROM, `bigbank` and `bigbank2` the
// windows' places.

static uint8_t DRegBuf[8];
static int32_t IRQCount, IRQLatch;
static uint8_t IRQa, sizer, bigbank, bigbank2;
static uint8_t resetmode, MMC3_cmd, mbia;
static uint8_t* const Super24CHRRAM = GameMemBlock;

static constexpr uint8_t masko8[8] = {0x3F, 0x1F, 0x0F, 0x01, 0x03, 0, 0, 0};

// The command, the mirroring and the reload mode are saved too: the restore
// maps through the first two, and the counter's next reload depends on the
// third.
static StateField Super24_StateRegs[] = {
    {DRegBuf, 8, "DREG"},
    {&IRQCount, 4 | SFMULTI, "IRQC"},
    {&IRQLatch, 4 | SFMULTI, "IQL1"},
    {&IRQa, 1, "IRQA"},
    {&sizer, 1, "SIZA"},
    {&bigbank, 1, "BIG1"},
    {&bigbank2, 1, "BIG2"},
    {&MMC3_cmd, 1, "CMD"},
    {&mbia, 1, "MBIA"},
    {&resetmode, 1, "RSMD"},
    {},
};

static void Super24PRG(uint32_t A, uint32_t inner) {
    const uint32_t bank = (inner & masko8[sizer & 7]) | ((uint32_t)bigbank << 1);
    setprg8r((int32_t)(bank >> 6), A, bank);
}

static void Super24CHR1(uint32_t A, uint32_t R) {
    if (sizer & 0x20) {
        setchr1r(0x10, A, R);
        return;
    }
    const uint32_t bank = ((uint32_t)bigbank2 << 3) | R;
    setchr1r((int32_t)(bank >> 9), A, bank);
}

static void Super24CHR2(uint32_t A, uint32_t R) {
    if (sizer & 0x20) {
        setchr2r(0x10, A, R >> 1);
        return;
    }
    const uint32_t bank = ((uint32_t)bigbank2 << 2) | (R >> 1);
    setchr2r((int32_t)(bank >> 8), A, bank);
}

static void Super24SyncPRG(void) {
    const uint32_t mask = masko8[sizer & 7];
    const bool swap = MMC3_cmd & 0x40;
    Super24PRG(0xA000, DRegBuf[7]);
    Super24PRG(0xE000, mask);
    Super24PRG(swap ? 0xC000 : 0x8000, DRegBuf[6]);
    Super24PRG(swap ? 0x8000 : 0xC000, mask & ~1u);
}

static void Super24SyncCHR(void) {
    const uint32_t base = (uint32_t)(MMC3_cmd & 0x80) << 5;
    Super24CHR2(base, DRegBuf[0]);
    Super24CHR2(base ^ 0x800, DRegBuf[1]);
    for (int i = 0; i < 4; i++) Super24CHR1(base ^ (0x1000 + i * 0x400), DRegBuf[2 + i]);
}

static void Super24Write(uint32_t A, uint8_t V) {
    switch (A) {
        case 0x5FF0:
            sizer = V;
            Super24SyncPRG();
            Super24SyncCHR();
            break;
        case 0x5FF1:
            bigbank = V;
            Super24SyncPRG();
            break;
        case 0x5FF2:
            bigbank2 = V;
            Super24SyncCHR();
            break;
        default: break;
    }
}

static void Super24hiwrite(uint32_t A, uint8_t V) {
    switch (A & 0xE001) {
        case 0x8000: {
            const uint8_t changed = V ^ MMC3_cmd;
            MMC3_cmd = V;
            if (changed & 0x40) Super24SyncPRG();
            if (changed & 0x80) Super24SyncCHR();
            break;
        }
        case 0x8001:
            DRegBuf[MMC3_cmd & 7] = V;
            if ((MMC3_cmd & 7) >= 6)
                Super24SyncPRG();
            else
                Super24SyncCHR();
            break;
        case 0xA000:
            mbia = V;
            setmirror((V & 1) ? MI_H : MI_V);
            break;
        default: break;
    }
}

static void Sup24IRQWrite(uint32_t A, uint8_t V) {
    switch (A & 0xE001) {
        case 0xC000:
            IRQLatch = V;
            if (resetmode == 1) IRQCount = IRQLatch;
            break;
        case 0xC001:
            resetmode = 1;
            IRQCount = IRQLatch;
            break;
        case 0xE000:
            IRQa = 0;
            X6502_IRQEnd(1);
            if (resetmode == 1) IRQCount = IRQLatch;
            break;
        case 0xE001:
            IRQa = 1;
            if (resetmode == 1) IRQCount = IRQLatch;
            break;
    }
}

// Line 238 raises the interrupt whatever the enable; the counter fires when
// it passes from 0 to -1 and then stays negative until it is reloaded.
static void Sup24_hb(void) {
    resetmode = 0;
    if (scanline == 238) X6502_IRQBegin(1);
    if (IRQCount >= 0) {
        IRQCount--;
        if (IRQCount < 0 && IRQa) {
            resetmode = 1;
            X6502_IRQBegin(1);
        }
    }
}

static void Super24Reset(void) {
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xBFFF, Super24hiwrite);
    SetWriteHandler(0x5000, 0x7FFF, Super24Write);
    SetWriteHandler(0xC000, 0xFFFF, Sup24IRQWrite);
    GameHBIRQHook = Sup24_hb;
    sizer = 0x24;
    bigbank = 0x9F;
    bigbank2 = 0;
    DRegBuf[6] = 0;
    DRegBuf[7] = 1;
    MMC3_cmd = 0;
    IRQa = resetmode = 0;
    IRQLatch = IRQCount = 0;
    Super24SyncPRG();
    Super24SyncCHR();
}

static void MrRestore(int32_t) {
    Super24SyncPRG();
    Super24SyncCHR();
    setmirror((mbia & 1) ? MI_H : MI_V);
}

void Super24_Init(CartBoardInfo* info) {
    info->Power = Super24Reset;
    GameStateRestore = MrRestore;
    SetupCartCHRMapping(0x10, Super24CHRRAM, 8192, 1);
    AddExState(Super24CHRRAM, 8192, 0, "CHRR");
    AddExState(Super24_StateRegs, SFNESTED, 0, nullptr);
}
