// Command/data boards without an IRQ: a command register picks one of eight
// bank registers and a data register fills it (2 KB and 1 KB CHR banks, two
// switchable 8 KB PRG banks, the last two fixed). Mappers 76, 88, 112 and 154
// are older boards on the mapper bytes; 206 and 95 are newer boards with
// their own state, 95 also picking a one-screen page per CHR bank from the
// pattern fetches it sees.
#include "boards/boards.h"

#include "boards/oldboard.h"
#include "cart.h"
#include "memory.h"
#include "ppu.h"
#include "state.h"
#include "zamo.h"

// ---------------------------------------------------------------------------
// Mapper 76: four 2 KB CHR banks; the command byte in MapperBytes1[1].

static void Mapper76_write(uint32_t A, uint8_t V) {
    switch (A & 0xE001) {
        case 0x8000: MapperBytes1[1] = V; break;
        case 0x8001: {
            const uint8_t cmd = MapperBytes1[1];
            switch (cmd & 7) {
                case 2: VROM_BANK2(0x0000, V); break;
                case 3: VROM_BANK2(0x0800, V); break;
                case 4: VROM_BANK2(0x1000, V); break;
                case 5: VROM_BANK2(0x1800, V); break;
                case 6: ROM_BANK8((cmd & 0x40) ? 0xC000 : 0x8000, V); break;
                case 7: ROM_BANK8(0xA000, V); break;
            }
            break;
        }
        case 0xA000: MIRROR_SET(V & 1); break;
    }
}

void Mapper76_init(void) { SetWriteHandler(0x8000, 0xFFFF, Mapper76_write); }

// ---------------------------------------------------------------------------
// Mappers 88 and 154: the upper CHR half from the second 64 KB; 154 also
// picks the one-screen page with every command write.

static uint8_t mn;  // 1 on mapper 154

static void Mapper88_write(uint32_t A, uint8_t V) {
    if (!(A & 1)) {
        MapperBytes1[0] = V;
        if (mn) onemir((V >> 6) & 1);
        return;
    }
    switch (MapperBytes1[0] & 7) {
        case 0: VROM_BANK2(0x0000, V >> 1); break;
        case 1: VROM_BANK2(0x0800, V >> 1); break;
        case 2: VROM_BANK1(0x1000, V | 0x40); break;
        case 3: VROM_BANK1(0x1400, V | 0x40); break;
        case 4: VROM_BANK1(0x1800, V | 0x40); break;
        case 5: VROM_BANK1(0x1C00, V | 0x40); break;
        case 6: ROM_BANK8(0x8000, V); break;
        case 7: ROM_BANK8(0xA000, V); break;
    }
}

void Mapper88_init(void) {
    mn = 0;
    SetWriteHandler(0x8000, 0xFFFF, Mapper88_write);
}

void Mapper154_init(void) {
    mn = 1;
    SetWriteHandler(0x8000, 0xFFFF, Mapper88_write);
}

// ---------------------------------------------------------------------------
// Mapper 112: registers at single addresses; command values above 7 select
// no register.

static void Mapper112_write(uint32_t A, uint8_t V) {
    switch (A) {
        case 0x8000: MapperBytes1[0] = V; break;
        case 0xA000:
            switch (MapperBytes1[0]) {
                case 0: ROM_BANK8(0x8000, V); break;
                case 1: ROM_BANK8(0xA000, V); break;
                case 2:
                    VROM_BANK1(0x0000, V & 0xFE);
                    VROM_BANK1(0x0400, V | 1);
                    break;
                case 3:
                    VROM_BANK1(0x0800, V & 0xFE);
                    VROM_BANK1(0x0C00, V | 1);
                    break;
                case 4: VROM_BANK1(0x1000, V); break;
                case 5: VROM_BANK1(0x1400, V); break;
                case 6: VROM_BANK1(0x1800, V); break;
                case 7: VROM_BANK1(0x1C00, V); break;
            }
            break;
        case 0xE000: MIRROR_SET(V & 1); break;
    }
}

void Mapper112_init(void) { SetWriteHandler(0x8000, 0xFFFF, Mapper112_write); }

// ---------------------------------------------------------------------------
// The newer boards keep all eight registers and map them together: 2 KB CHR
// R0 and R1 at 0x0000 and 0x0800, 1 KB R2-R5 at 0x1000-0x1C00, 8 KB PRG R6
// and R7 at 0x8000 and 0xA000.

static void MapAllRegisters(const uint8_t* regs, uint8_t chr1Mask) {
    setchr2(0x0000, regs[0]);
    setchr2(0x0800, regs[1]);
    for (uint32_t i = 0; i < 4; i++) setchr1(0x1000 + i * 0x400, regs[2 + i] & chr1Mask);
    setprg8(0x8000, regs[6]);
    setprg8(0xA000, regs[7]);
}

// ---------------------------------------------------------------------------
// Mapper 206, the DEI board: 64 KB of CHR and 128 KB of PRG at most.

static uint8_t cmd;
static uint8_t DRegs[8];

static StateField DEI_StateRegs[] = {
    {&cmd, 1, "CMD"},
    {DRegs, 8, "DREG"},
    {nullptr, 0, nullptr},
};

static void DEISync(void) { MapAllRegisters(DRegs, 0x3F); }

static void StateRestore(int32_t) { DEISync(); }

static void DEIWrite(uint32_t A, uint8_t V) {
    if (!(A & 1)) {
        cmd = V & 7;
        return;
    }
    const uint8_t reg = cmd & 7;  // a state may hold any byte
    if (reg >= 6)
        DRegs[reg] = V & 0x0F;
    else if (reg <= 1)
        DRegs[reg] = (V & 0x3F) >> 1;
    else
        DRegs[reg] = V & 0x3F;
    DEISync();
}

static void DEIPower(void) {
    setprg8(0xC000, 14);
    setprg8(0xE000, 15);
    for (uint8_t& r : DRegs) r = 0;
    cmd = 0;
    DEISync();
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xFFFF, DEIWrite);
}

void DEIROM_Init(CartBoardInfo* info) {
    info->Power = DEIPower;
    GameStateRestore = StateRestore;
    AddExState(DEI_StateRegs, SFNESTED, 0, nullptr);
}

void Mapper206_Init(CartBoardInfo* info) { DEIROM_Init(info); }

// ---------------------------------------------------------------------------
// Mapper 95 (Dragon Buster): the DEI registers, with bit 5 of each CHR bank
// number choosing the one-screen page shown while the picture unit fetches
// patterns from that bank.

static uint8_t lastA;        // 1 KB pattern region of the last pattern fetch
static uint8_t MirCache[8];  // one-screen page of each 1 KB pattern region
static int32_t last;         // the page last set; -1 before any

static StateField DB_StateRegs[] = {
    {DRegs, 8, "DREG"},
    {&cmd, 1, "CMD"},
    {&lastA, 1, "LAST"},
    {nullptr, 0, nullptr},
};

static void RebuildMirCache(void) {
    MirCache[0] = MirCache[1] = (DRegs[0] >> 4) & 1;
    MirCache[2] = MirCache[3] = (DRegs[1] >> 4) & 1;
    for (uint32_t i = 2; i < 6; i++) MirCache[i + 2] = (DRegs[i] >> 5) & 1;
}

// The page set is remembered, so that the next fetch from a region of the
// other page switches back even when that page was set by a register write.
static void ShowPage(uint8_t page) {
    setmirror(MI_0 + page);
    last = page;
}

static void DBSync(void) {
    MapAllRegisters(DRegs, 0x1F);
    RebuildMirCache();
    ShowPage(MirCache[lastA]);
}

static void DBStateRestore(int32_t) {
    lastA &= 7;  // a state's byte may name no region
    DBSync();
}

static void Mapper95_write(uint32_t A, uint8_t V) {
    switch (A & 0xF001) {
        case 0x8000: cmd = V; break;
        case 0x8001: {
            const uint8_t reg = cmd & 7;
            DRegs[reg] = reg <= 1 ? (V >> 1) & 0x1F : V & 0x3F;
            DBSync();
            break;
        }
    }
}

static void dragonbust_ppu(uint32_t A) {
    if (A >= 0x2000) return;
    lastA = (uint8_t)(A >> 10);
    if (MirCache[lastA] != last) ShowPage(MirCache[lastA]);
}

static void DBPower(void) {
    for (uint8_t& r : DRegs) r = 63;
    DRegs[0] = DRegs[1] = 31;
    last = -1;
    DBSync();
    setprg8(0xC000, 62);
    setprg8(0xE000, 63);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xFFFF, Mapper95_write);
}

void Mapper95_Init(CartBoardInfo* info) {
    info->Power = DBPower;
    PPU_hook = dragonbust_ppu;
    GameStateRestore = DBStateRestore;
    AddExState(DB_StateRegs, SFNESTED, 0, nullptr);
}
