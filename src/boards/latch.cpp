// Simple latch boards: one write picks a PRG bank, a CHR bank and on some
// the mirroring, decoded from the value written (or, on mappers 92 and 244,
// from the address). All but mapper 164 are older boards, rebuilt at every
// power-on after iNESPower's defaults; none has an IRQ.
#include <cstdio>
#include <cstring>

#include "cart.h"
#include "cheat.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "memory.h"
#include "ppu.h"
#include "state.h"
#include "zamo.h"

static void Mapper8_write(uint32_t, uint8_t V) {
    ROM_BANK16(0x8000, V >> 3);
    VROM_BANK8(V & 7);
}

void Mapper8_init(void) {
    ROM_BANK32(0);
    SetWriteHandler(0x8000, 0xFFFF, Mapper8_write);
}

static void Mapper71_write(uint32_t A, uint8_t V) {
    if ((A & 0xF000) == 0x9000)
        onemir((V >> 4) & 1);
    else if (A >= 0xC000)
        ROM_BANK16(0x8000, V);
}

void Mapper71_init(void) { SetWriteHandler(0x4020, 0xFFFF, Mapper71_write); }

static void Mapper72_write(uint32_t, uint8_t V) {
    MapperBytes1[0] = V;
    if (V & 0x80) ROM_BANK16(0x8000, V & 0x0F);
    if (V & 0x40) VROM_BANK8(V & 0x0F);
}

void Mapper72_init(void) { SetWriteHandler(0x6000, 0xFFFF, Mapper72_write); }

// Mapper 77: the first 2 KB of pattern space from CHR ROM, the other six
// 1 KB slots from pages 2-7 of the scratch CHR RAM.
static void M77MapCHRRAM(void) {
    for (uint32_t page = 2; page < 8; page++) VRAM_BANK1(page * 0x400, page);
}

static void Mapper77_write(uint32_t, uint8_t V) {
    MapperBytes1[0] = V;
    ROM_BANK32(V & 7);
    VROM_BANK2(0x0000, V >> 4);
}

// The generic restore mapped CHR ROM into all eight slots. States from
// before the register byte was kept restore the banks from the bank lists.
static void Mapper77_StateRestore(int32_t version) {
    if (version > 7199) {
        ROM_BANK32(MapperBytes1[0] & 7);
        VROM_BANK2(0x0000, MapperBytes1[0] >> 4);
    }
    M77MapCHRRAM();
}

void Mapper77_init(void) {
    ROM_BANK32(0);
    M77MapCHRRAM();
    SetWriteHandler(0x6000, 0xFFFF, Mapper77_write);
    MapStateRestore = Mapper77_StateRestore;
}

static void Mapper79_write(uint32_t A, uint8_t V) {
    VROM_BANK8(V);
    if (A == 0x4100) ROM_BANK32((V >> 3) & 1);
}

void Mapper79_init(void) {
    ROM_BANK32(~0u);
    SetWriteHandler(0x4020, 0x5FFF, Mapper79_write);
    SetWriteHandler(0x8000, 0xFFFF, Mapper79_write);
}

void Mapper83_init(void) {}

// Mapper 86: writes outside its register are reported for debugging, on
// standard error, where they cannot mix with a program's results.
static void Mapper86_write(uint32_t A, uint8_t V) {
    if (A >= 0x6000 && A <= 0x6FFF) {
        VROM_BANK8(((V >> 4) & 4) | (V & 3));
        ROM_BANK32((V >> 4) & 3);
    } else {
        fprintf(stderr, "$%04x:$%02x\n", A, V);
    }
}

void Mapper86_init(void) { SetWriteHandler(0x4020, 0xFFFF, Mapper86_write); }

static void Mapper89_write(uint32_t, uint8_t V) {
    VROM_BANK8(((V >> 4) & 8) | (V & 7));
    ROM_BANK16(0x8000, (V >> 4) & 7);
    onemir((V >> 3) & 1);
}

void Mapper89_init(void) {
    iNESMirroring = 0;
    SetWriteHandler(0x8000, 0xFFFF, Mapper89_write);
}

// Mapper 92: the register is the address; its upper nibble says what the
// lower one selects, with different codes in 0x8000-0x8FFF and above.
static void Mapper92_write(uint32_t A, uint8_t) {
    const uint32_t what = (A >> 4) & 0x0F;
    const uint32_t bank = A & 0x0F;
    const bool low = A <= 0x8FFF;
    if (what == (low ? 0x0Bu : 0x0Du))
        ROM_BANK16(0xC000, bank);
    else if (what == (low ? 0x07u : 0x0Eu))
        VROM_BANK8(bank);
}

void Mapper92_init(void) { SetWriteHandler(0x8000, 0xFFFF, Mapper92_write); }

static void Mapper97_write(uint32_t, uint8_t V) {
    ROM_BANK16(0xC000, V & 0x0F);
    switch (V >> 6) {
        case 1: MIRROR_SET2(0); break;
        case 2: MIRROR_SET2(1); break;
    }
}

void Mapper97_init(void) {
    ROM_BANK16(0x8000, ROM_size - 1);
    SetWriteHandler(0x8000, 0xFFFF, Mapper97_write);
}

// Mapper 99, the VS board of most arcade games: the bank bits ride on the
// controller strobe, whose own handler still runs.
static writefunc oldmorko;

static void morko(uint32_t A, uint8_t V) {
    VROM_BANK8((V >> 2) & 1);
    oldmorko(A, V);
    ROM_BANK8(0x8000, V & 4);
}

void Mapper99_init(void) {
    ROM_BANK32(0);
    if (GetWriteHandler(0x4016) != morko) oldmorko = GetWriteHandler(0x4016);
    SetWriteHandler(0x4016, 0x4016, morko);
}

static void Mapper113_write(uint32_t, uint8_t V) {
    ROM_BANK32((V >> 3) & 7);
    VROM_BANK8(V & 7);
}

static void Mapper113_writeh(uint32_t, uint8_t V) { ROM_BANK32(V & 7); }

void Mapper113_init(void) {
    ROM_BANK32(0);
    SetWriteHandler(0x4020, 0x7FFF, Mapper113_write);
    SetWriteHandler(0x8000, 0xFFFF, Mapper113_writeh);
}

static void Mapper180_write(uint32_t, uint8_t V) { ROM_BANK16(0xC000, V); }

void Mapper180_init(void) { SetWriteHandler(0x8000, 0xFFFF, Mapper180_write); }

static void Mapper184_write(uint32_t, uint8_t V) {
    VROM_BANK4(0x0000, V);
    VROM_BANK4(0x1000, V >> 4);
}

void Mapper184_init(void) { SetWriteHandler(0x6000, 0xFFFF, Mapper184_write); }

// Mapper 240: the register is at 0x4020-0x5FFF; writes to the ROM change
// nothing.
static void Mapper240_write(uint32_t A, uint8_t V) {
    if (A >= 0x8000) return;
    ROM_BANK32(V >> 4);
    VROM_BANK8(V & 0x0F);
}

void Mapper240_init(void) {
    SetWriteHandler(0x4020, 0x5FFF, Mapper240_write);
    SetWriteHandler(0x8000, 0xFFFF, Mapper240_write);
}

// Mapper 241: the register is the whole ROM; 0x4020-0x5FFF answer 0x50 to a
// protection check.
static uint8_t M241rd(uint32_t) { return 0x50; }

static void M241wr(uint32_t A, uint8_t V) {
    if (A >= 0x8000) ROM_BANK32(V);
}

void Mapper241_init(void) {
    ROM_BANK32(0);
    SetWriteHandler(0x5000, 0x5FFF, M241wr);
    SetWriteHandler(0x8000, 0xFFFF, M241wr);
    SetReadHandler(0x4020, 0x5FFF, M241rd);
}

// Mapper 244: the address written selects a bank; the value plays no part.
static void Mapper244_write_1(uint32_t A, uint8_t) { ROM_BANK32((A + 3) & 3); }
static void Mapper244_write_2(uint32_t A, uint8_t) { VROM_BANK8((A + 3) & 7); }

void Mapper244_init(void) {
    ROM_BANK32(0);
    SetWriteHandler(0x8065, 0x80A4, Mapper244_write_1);
    SetWriteHandler(0x80A5, 0x80E4, Mapper244_write_2);
}

// ---------------------------------------------------------------------------
// Mapper 164, a newer board: a 32 KB bank chosen at 0x5000 (and its
// mirrors), and 8 KB of work RAM of its own, which a state keeps together
// with the bank.

static uint8_t cmd;
static uint8_t DRegs[8];
static uint8_t M164Bank;
static uint8_t M164WRAM[8192];

static StateField StateRegs[] = {
    {&cmd, 1, "CMD"},
    {DRegs, 8, "DREG"},
    {nullptr, 0, nullptr},
};

static uint8_t AWRAM(uint32_t A) { return M164WRAM[A - 0x6000]; }
static void BWRAM(uint32_t A, uint8_t V) { M164WRAM[A - 0x6000] = V; }

static void Write(uint32_t A, uint8_t V) {
    if ((A & 0x7300) != 0x5000) return;
    M164Bank = V;
    setprg32(0x8000, V);
}

static void Power(void) {
    cmd = 0;
    memset(DRegs, 0, sizeof DRegs);
    memset(M164WRAM, 0, sizeof M164WRAM);
    M164Bank = 0xFF;
    setchr8(0);
    setprg32(0x8000, M164Bank);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x4020, 0xFFFF, Write);
    SetReadHandler(0x6000, 0x7FFF, AWRAM);
    SetWriteHandler(0x6000, 0x7FFF, BWRAM);
    ZAMO_CheatAddRAM(8, 0x6000, M164WRAM);
}

static void StateRestore(int32_t) { setprg32(0x8000, M164Bank); }

void Mapper164_Init(CartBoardInfo* info) {
    info->Power = Power;
    GameStateRestore = StateRestore;
    AddExState(StateRegs, SFNESTED, 0, nullptr);
    AddExState(&M164Bank, 1, 0, "BANK");
    AddExState(M164WRAM, sizeof M164WRAM, 0, "WRAM");
}
