// The older board interface: the standard power-on of every older board's
// game, its state chunks and their restore, and the recording bank helpers.
#include "boards/oldboard.h"

#include <cstring>

#include "boards/boards.h"
#include "cart.h"
#include "cheat.h"
#include "memory.h"
#include "ppu.h"
#include "state.h"
#include "utils.h"
#include "vsuni.h"
#include "zamo.h"

// Each power-on sets default handlers and banks, clears the scratch memory, registers the state
// chunks and then runs the init that MapInitTab gives for the mapper, which may override those
// defaults. From then on the bank and mirroring helpers both map and record, in PRGBankList,
// iNESCHRBankList and iNESMirroring. iNESStateRestore replays those records after a load and calls
// the board's MapStateRestore last.
uint16_t iNESCHRBankList[8];
int32_t iNESIRQCount;
int32_t iNESIRQLatch;
uint8_t iNESIRQa;
void (*MapperReset)(void);
void (*MapStateRestore)(int32_t version);
void (*MapClose)(void);

static uint8_t AWRAM(uint32_t A) { return MapperWRAM[A - 0x6000]; }
static void BWRAM(uint32_t A, uint8_t V) { MapperWRAM[A - 0x6000] = V; }

static void RegisterOldBoardState(uint32_t flags) {
    ResetExState(nullptr, nullptr);
    if (ZAMOGameInfo && ZAMOGameInfo->kind == GIT_VSUNI) AddExState(ZAMOVSUNI_STATEINFO, SFNESTED, 0, nullptr);
    AddExState(MapperWRAM, 8192, 0, "WRAM");
    if (flags & BOARD_MEXR) AddExState(MapperRAM, 32768, 0, "MEXR");
    // With CHR ROM, the RAM is saved only if the board asks for it; without, it is saved unless
    // the board keeps its own state.
    if (VROM_size ? (flags & BOARD_CHRR_WITH_ROM) : !(flags & BOARD_OWN_STATE))
        AddExState(MapperCHRRAM, 8192, 0, "CHRR");
    // A game made four-screen by its mapper or a repair keeps its extra name
    // tables in a state too, not only one whose header says so.
    if ((head[6] & 8) || iNESFourScreen) AddExState(MapperExtraNTARAM, 2048, 0, "EXNR");
    if (flags & (BOARD_NO_LOGIC | BOARD_OWN_STATE)) return;
    // The 32 bytes run from MapperBytes1 through MapperBytes4, which lie back to back.
    AddExState(MapperBytes1, 32, 0, "MPBY");
    AddExState(&iNESMirroring, 1, 0, "MIRR");
    AddExState(&iNESIRQCount, 4, 1, "IRQC");
    AddExState(&iNESIRQLatch, 4, 1, "IQL1");
    AddExState(&iNESIRQa, 1, 0, "IRQA");
    AddExState(PRGBankList, 4, 0, "PBL");
    static const char* const tags[8] = {"CBL0", "CBL1", "CBL2", "CBL3", "CBL4", "CBL5", "CBL6", "CBL7"};
    for (int i = 0; i < 8; i++) AddExState(&iNESCHRBankList[i], 2, 1, tags[i]);
}

void iNESPower(void) {
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    GameStateRestore = iNESStateRestore;
    // Cleared before the board's init, so a board that sets no hooks does not inherit those of an
    // earlier game.
    MapClose = nullptr;
    MapperReset = nullptr;
    MapStateRestore = nullptr;

    setprg8r(1, 0x6000, 0);
    SetReadHandler(0x6000, 0x7FFF, AWRAM);
    SetWriteHandler(0x6000, 0x7FFF, BWRAM);
    ZAMO_CheatAddRAM(8, 0x6000, MapperWRAM);

    iNESIRQCount = 0;
    iNESIRQa = 0;
    iNESIRQLatch = 0;

    // Battery-backed work RAM survives a power cycle.
    if (head[6] & 2)
        memset(GameMemBlock + 8192, 0, sizeof GameMemBlock - 8192);
    else
        memset(GameMemBlock, 0, sizeof GameMemBlock);

    setprg16(0x8000, 0);
    setprg16(0xC000, 0xFFFFFFFFu);
    PRGBankList[0] = 0;
    PRGBankList[1] = 1;
    PRGBankList[2] = 0xFE;
    PRGBankList[3] = 0xFF;

    if (VROM_size) {
        setchr8(0);
        for (int i = 0; i < 8; i++) iNESCHRBankList[i] = (uint16_t)i;
    } else {
        setvram8(MapperCHRRAM);
    }

    const OldBoard& board = MapInitTab[MapperNo & 0xFF];
    // Registration starts with ResetExState, so it precedes init, where a board may add fields of
    // its own, as RamboStart does.
    RegisterOldBoardState(board.flags);

    if (board.init)
        board.init();
    else if (!(board.flags & BOARD_NO_LOGIC))
        ZAMO_PrintError("iNES mapper #%d is not supported at all.", MapperNo);
}

// Bit 4 marks a one-screen code with the page in bit 0: 0x11 selects MI_0 + 1.
void ApplyMirroringCode(uint8_t code) {
    if (code == 2) return;
    if (code & 0x10)
        setmirror(MI_0 + (code & 1));
    else
        setmirror(code & 1);
}

void iNESStateRestore(int32_t version) {
    const uint32_t flags = MapInitTab[MapperNo & 0xFF].flags;
    if (flags & BOARD_NO_LOGIC) return;
    // A state cannot make a game four-screen or take that away: the helpers
    // treat the code 2 as a promise about the name tables.
    if (iNESFourScreen)
        iNESMirroring = 2;
    else if (iNESMirroring == 2)
        iNESMirroring = 0;
    for (int i = 0; i < 4; i++) setprg8(0x8000 + i * 0x2000, PRGBankList[i]);
    if (VROM_size)
        for (int i = 0; i < 8; i++) setchr1(i * 0x400, iNESCHRBankList[i]);
    if (flags & BOARD_SAVED_MIRRORING) ApplyMirroringCode(iNESMirroring);
    // Runs last, so the hook sees the restored registers and can replace the generic mapping.
    if (MapStateRestore) MapStateRestore(version);
}

// Banks below 0x8000 are mapped but not recorded, as the list covers only 0x8000-0xFFFF.
void ROM_BANK8(uint32_t A, uint32_t V) {
    setprg8(A, V);
    if (A >= 0x8000) PRGBankList[((A - 0x8000) >> 13) & 3] = (uint8_t)V;
}

// Records in 8 KB units: bank 3 at 0xC000 stores 6 and 7 in entries 2 and 3.
void ROM_BANK16(uint32_t A, uint32_t V) {
    setprg16(A, V);
    if (A < 0x8000) return;
    uint32_t entry = ((A - 0x8000) >> 13) & 3;
    PRGBankList[entry] = (uint8_t)(V * 2);
    if (entry < 3) PRGBankList[entry + 1] = (uint8_t)(V * 2 + 1);
}

// Bank ~0u records 0xFC to 0xFF.
void ROM_BANK32(uint32_t V) {
    setprg32(0x8000, V);
    for (uint32_t i = 0; i < 4; i++) PRGBankList[i] = (uint8_t)(V * 4 + i);
}

// V counts in units of the bank size: 2 KB bank 5 at 0x1800 records 10 and 11 in entries 6 and 7.
static void RecordCHR(uint32_t A, uint32_t pages, uint32_t V) {
    uint32_t first = (A >> 10) & 7;
    for (uint32_t i = 0; i < pages && first + i < 8; i++) iNESCHRBankList[first + i] = (uint16_t)(V * pages + i);
}

void VROM_BANK1(uint32_t A, uint32_t V) {
    setchr1(A, V);
    RecordCHR(A, 1, V);
}

void VROM_BANK2(uint32_t A, uint32_t V) {
    setchr2(A, V);
    RecordCHR(A, 2, V);
}

void VROM_BANK4(uint32_t A, uint32_t V) {
    setchr4(A, V);
    RecordCHR(A, 4, V);
}

void VROM_BANK8(uint32_t V) {
    setchr8(V);
    RecordCHR(0, 8, V);
}

void VRAM_BANK1(uint32_t A, uint32_t V) {
    uint32_t page = (A >> 10) & 7;
    // The page's own address is subtracted because the pointer is indexed with the full pattern
    // address. For V = 2 at 0x1400, address 0x1400 lands on MapperCHRRAM + 0x800.
    VPageR[page] = MapperCHRRAM + (V & 7) * 0x400 - page * 0x400;
    PPUCHRRAM |= (uint8_t)(1u << page);
    iNESCHRBankList[page] = (uint16_t)(V & 7);
}

void VRAM_BANK4(uint32_t A, uint32_t V) {
    uint32_t first = (A >> 10) & 4;
    for (uint32_t i = 0; i < 4; i++) {
        // All four entries share one pointer, since the address itself supplies the offset within
        // the 4 KB.
        VPageR[first + i] = MapperCHRRAM + (V & 1) * 0x1000 - first * 0x400;
        iNESCHRBankList[first + i] = (uint16_t)((V & 1) * 4 + i);
    }
    PPUCHRRAM |= (uint8_t)(0x0Fu << first);
}

// V must be 0 or 1: a 3 would be stored as 2, the four-screen code, and block later changes. The
// inverted value is recorded, ready for setmirror.
void MIRROR_SET(uint8_t V) {
    if (iNESMirroring == 2) return;
    V ^= 1;
    iNESMirroring = V;
    setmirror(V);
}

void MIRROR_SET2(uint8_t V) {
    if (iNESMirroring == 2) return;
    iNESMirroring = V;
    setmirror(V);
}

void onemir(uint8_t V) {
    if (iNESMirroring == 2) return;
    uint8_t page = V ? 1 : 0;
    iNESMirroring = 0x10 | page;
    setmirror(MI_0 + page);
}
