// Sachen's UNIF boards: latch boards with their register in the expansion
// area or in ROM space (32 KB PRG, 8 KB CHR), and the register-file boards
// with a command port at 0x4100 (8259A, 8259B, 74LS374N).
#include "boards/boards.h"
#include "cart.h"
#include "memory.h"
#include "state.h"
#include "zamo.h"

static uint8_t latch[8];  // latch boards: [0]; 8259: the register file; 74LS374N: PRG, CHR, mirroring
static uint8_t cmd;       // the selected register of the register-file boards
static int32_t type;      // 0 for the 8259A, 1 for the 8259B
static void (*WSync)(void);

static void Restore(int32_t) { WSync(); }

// ---------------------------------------------------------------------------
// Latch boards.

static void LatchBoard(CartBoardInfo* info, void (*power)(void), void (*sync)(void)) {
    info->Power = power;
    WSync = sync;
    GameStateRestore = Restore;
    AddExState(latch, 1, 0, "LATC");
}

static void TCU01Synco(void) {
    setprg32(0x8000, (latch[0] >> 2) & 1);
    setchr8((latch[0] >> 3) & 0x0F);
}

// Every write in the range maps again; only 0x102 (under the mask) loads.
static void TCU01Write(uint32_t A, uint8_t V) {
    if ((A & 0x103) == 0x102) latch[0] = V;
    TCU01Synco();
}

static void TCU01Reset(void) {
    latch[0] = 0;
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x4100, 0xFFFF, TCU01Write);
    TCU01Synco();
}

static void SA0037Synco(void) {
    setprg32(0x8000, (latch[0] >> 3) & 1);
    setchr8(latch[0] & 7);
}

static void SA0036Synco(void) {
    setprg32(0x8000, 0);
    setchr8(latch[0] >> 7);
}

static void SA72008Synco(void) {
    setprg32(0x8000, (latch[0] >> 2) & 1);
    setchr8(latch[0] & 3);
}

static void SADWrite(uint32_t, uint8_t V) {
    latch[0] = V;
    WSync();
}

// The register answers in 0x4100-0x5FFF where address bit 8 is set.
static void SAWrite(uint32_t A, uint8_t V) {
    if (!(A & 0x100)) return;
    latch[0] = V;
    WSync();
}

static void SADReset(void) {
    latch[0] = 0;
    WSync();
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xFFFF, SADWrite);
}

static void SAReset(void) {
    latch[0] = 0;
    WSync();
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x4100, 0x5FFF, SAWrite);
}

void TCU01_Init(CartBoardInfo* info) { LatchBoard(info, TCU01Reset, TCU01Synco); }
void SA0037_Init(CartBoardInfo* info) { LatchBoard(info, SADReset, SA0037Synco); }
void SA0036_Init(CartBoardInfo* info) { LatchBoard(info, SADReset, SA0036Synco); }
void SA72008_Init(CartBoardInfo* info) { LatchBoard(info, SAReset, SA72008Synco); }
void SA72007_Init(CartBoardInfo* info) { LatchBoard(info, SAReset, SA0036Synco); }
void SA0161M_Init(CartBoardInfo* info) { LatchBoard(info, SAReset, SA0037Synco); }

// ---------------------------------------------------------------------------
// The 8259 register file: [0]-[3] the 2 KB CHR banks, [4] their high bits,
// [5] the 32 KB PRG bank, [7] the mirroring.

static bool HasCHRRAM(void) { return CHRram[0] != 0; }

static void S8259Synco(void) {
    setprg32(0x8000, latch[5] & 7);
    if (!HasCHRRAM()) {
        for (int i = 0; i < 4; i++) {
            uint32_t bank;
            if (type)
                bank = (latch[i] & 7) | ((latch[4] << 3) & 0x38);
            else
                bank = ((latch[i] << 1) & 0x0E) | ((latch[4] << 4) & 0x70) | (i & 1);
            setchr2(i * 0x800, bank);
        }
    }
    switch ((latch[7] >> 1) & 3) {
        case 0: setmirrorw(0, 0, 0, 1); break;
        case 1: setmirror(MI_H); break;
        case 2: setmirror(MI_V); break;
        case 3: setmirror(MI_0); break;
    }
}

static void S8259Write(uint32_t A, uint8_t V) {
    if ((A & 0x4101) == 0x4100) {
        cmd = V;
        return;
    }
    latch[cmd & 7] = V;
    S8259Synco();
}

static void S8259Reset(void) {
    for (uint8_t& r : latch) r = 0;
    cmd = 0;
    if (HasCHRRAM()) setchr8(0);
    S8259Synco();
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x4100, 0x7FFF, S8259Write);
}

static void S8259Init(CartBoardInfo* info, int32_t kind) {
    info->Power = S8259Reset;
    type = kind;
    WSync = S8259Synco;
    GameStateRestore = Restore;
    AddExState(latch, 8, 0, "LATC");
    AddExState(&cmd, 1, 0, "CMD");
}

void S8259A_Init(CartBoardInfo* info) { S8259Init(info, 0); }
void S8259B_Init(CartBoardInfo* info) { S8259Init(info, 1); }

// ---------------------------------------------------------------------------
// 74LS374N: [0] the 32 KB PRG bank, [1] the 8 KB CHR bank, [2] the mirroring.

static void S74LS374NSynco(void) {
    setprg32(0x8000, latch[0]);
    setchr8(latch[1]);
    setmirror(latch[2] & 1);
}

static void S74LS374NWrite(uint32_t A, uint8_t V) {
    if ((A & 0x4101) == 0x4100) {
        cmd = V & 7;
        return;
    }
    switch (cmd) {
        case 0:
            latch[0] = 0;
            latch[1] = 3;
            break;
        case 4: latch[1] = (uint8_t)((V << 2) | (latch[1] & 3)); break;
        case 5: latch[0] = V & 7; break;
        case 6: latch[1] = (uint8_t)((V & 3) | (latch[1] & 0x1C)); break;
        case 7: latch[2] = V & 1; break;
        default: break;
    }
    S74LS374NSynco();
}

static void S74LS374NReset(void) {
    latch[0] = 0;
    latch[1] = 3;
    latch[2] = 0;
    cmd = 0;
    setprg32(0x8000, 0);
    setchr8(3);
    setmirror(MI_H);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x4100, 0x7FFF, S74LS374NWrite);
}

void S74LS374N_Init(CartBoardInfo* info) {
    info->Power = S74LS374NReset;
    WSync = S74LS374NSynco;
    GameStateRestore = Restore;
    AddExState(latch, 3, 0, "LATC");
    AddExState(&cmd, 1, 0, "CMD");
}
