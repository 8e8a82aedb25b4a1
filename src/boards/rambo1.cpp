// Tengen's RAMBO-1 (mapper 64): a command/data pair over eleven bank
// registers and an 8-bit IRQ counter clocked by rendered lines or by every
// fourth CPU cycle; mapper 158, whose name-table page is bit 7 of the CHR
// bank being fetched; and mapper 159, a board without registers. Older
// boards, rebuilt at every power-on, that keep their own state list.
#include <cstring>

#include "boards/boards.h"
#include "boards/oldboard.h"
#include "cart.h"
#include "memory.h"
#include "ppu.h"
#include "state.h"
#include "x6502.h"
#include "zamo.h"

static uint8_t cmd;
static uint8_t mir;
static uint8_t rmode;  // a reload is due at the next clock
static uint8_t IRQmode;
static uint8_t IRQCount;
static uint8_t IRQa;
static uint8_t IRQLatch;
static uint8_t DRegs[11];
static int32_t nomirror;
static void (*setchr1wrap)(uint32_t A, uint8_t V);
static uint8_t MirCache[8];
static int32_t PPUCHRBus;
static int32_t smallcount;

// The counter and enable take tags of their own: "IRQC" and "IRQA" already
// name the older boards' shared fields, which the registry would find first.
static StateField Rambo_StateRegs[] = {
    {&cmd, 1, "CMD"},        {&mir, 1, "MIR"},        {&rmode, 1, "RMOD"}, {&IRQmode, 1, "IRQM"},
    {&IRQCount, 1, "R1IC"},  {&IRQa, 1, "R1IA"},      {&IRQLatch, 1, "IRQL"}, {DRegs, 11, "DREG"},
    {nullptr, 0, nullptr},
};

static void CHRWrap(uint32_t A, uint8_t V) { setchr1(A, V); }

static void MirWrap(uint32_t A, uint8_t V) {
    MirCache[A >> 10] = V >> 7;
    if ((int32_t)(A >> 10) == PPUCHRBus) setmirror(MI_0 + (V >> 7));
    setchr1(A, V);
}

// Command bits 6 and 7 (layout inversion) do nothing on these boards.
static void Synco(void) {
    if (cmd & 0x20) {
        setchr1wrap(0x0000, DRegs[0]);
        setchr1wrap(0x0400, DRegs[8]);
        setchr1wrap(0x0800, DRegs[1]);
        setchr1wrap(0x0C00, DRegs[9]);
    } else {
        setchr1wrap(0x0000, DRegs[0] & 0xFE);
        setchr1wrap(0x0400, DRegs[0] | 1);
        setchr1wrap(0x0800, DRegs[1] & 0xFE);
        setchr1wrap(0x0C00, DRegs[1] | 1);
    }
    for (uint32_t i = 0; i < 4; i++) setchr1wrap(0x1000 + i * 0x400, DRegs[2 + i]);
    setprg8(0x8000, DRegs[6]);
    setprg8(0xA000, DRegs[7]);
    setprg8(0xC000, DRegs[10]);
}

// Steps the counter; true when it wrapped from 0 with the IRQ enabled.
static bool RamboClock(void) {
    const bool wrapped = IRQCount-- == 0;
    if (!wrapped || !IRQa) return false;
    X6502_IRQBegin(ZAMO_IQEXT);
    return true;
}

static void RAMBO1_hb(void) {
    if (IRQmode || scanline == 240) return;
    rmode = 0;
    if (RamboClock()) rmode = 1;
}

static void RAMBO1_IRQHook(int32_t cycles) {
    if (!IRQmode) return;
    smallcount += cycles;
    while (smallcount > 3) {
        smallcount -= 4;
        RamboClock();
    }
}

static void RamboMirroring(void) {
    if (!nomirror) setmirror(mir ? MI_H : MI_V);
}

static void RAMBO1_write(uint32_t A, uint8_t V) {
    switch (A & 0xF001) {
        case 0x8000: cmd = V; break;
        case 0x8001: {
            const uint32_t reg = cmd & 0x0F;
            if (reg < 10)
                DRegs[reg] = V;
            else if (reg == 15)
                DRegs[10] = V;
            Synco();
            break;
        }
        case 0xA000:
            mir = V & 1;
            RamboMirroring();
            break;
        case 0xC000:
            IRQLatch = V;
            if (rmode == 1) IRQCount = IRQLatch;
            break;
        case 0xC001:
            IRQmode = V & 1;
            rmode = 1;
            IRQCount = IRQLatch;
            break;
        case 0xE000:
            IRQa = 0;
            X6502_IRQEnd(ZAMO_IQEXT);
            if (rmode == 1) IRQCount = IRQLatch;
            break;
        case 0xE001:
            IRQa = 1;
            if (rmode == 1) IRQCount = IRQLatch;
            break;
        default: break;
    }
}

static void RAMBO1_Restore(int32_t) {
    Synco();
    RamboMirroring();
}

// Name-table slot n takes the page of CHR region n; a pattern fetch, that of
// the region being fetched.
static void MirrorFear(uint32_t A) {
    PPUCHRBus = (A >> 10) & 7;
    setmirror(MI_0 + MirCache[PPUCHRBus]);
}

static void RamboStart(void) {
    memset(DRegs, 0xFF, sizeof DRegs);
    cmd = 0;
    mir = 0;
    Synco();
    GameHBIRQHook = RAMBO1_hb;
    MapIRQHook = RAMBO1_IRQHook;
    GameStateRestore = RAMBO1_Restore;
    SetWriteHandler(0x8000, 0xFFFF, RAMBO1_write);
    AddExState(Rambo_StateRegs, SFNESTED, 0, nullptr);
}

void Mapper64_init(void) {
    nomirror = 0;
    setchr1wrap = CHRWrap;
    setmirror(MI_V);
    RamboStart();
}

void Mapper158_init(void) {
    PPU_hook = MirrorFear;
    nomirror = 1;
    setchr1wrap = MirWrap;
    RamboStart();
}

static void MIMIC1_Write(uint32_t, uint8_t) {}

void Mapper159_init(void) { SetWriteHandler(0x8000, 0xFFFF, MIMIC1_Write); }
