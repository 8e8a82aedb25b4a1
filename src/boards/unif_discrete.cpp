// The plain UNIF boards: NROM (fixed 16 or 32 KB), CNROM (switched 8 KB CHR),
// CPROM (switched 4 KB of CHR RAM), UNROM (switched 16 KB PRG, CHR RAM), GNROM
// and MHROM (switched 32 KB PRG and 8 KB CHR). Set up once at load; their
// power functions install the handlers and the starting banks.
#include "cart.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "memory.h"
#include "state.h"
#include "unif.h"
#include "zamo.h"

static uint8_t latche;  // the last register value

// CHR RAM lives at the start of the scratch block: 8 KB on UNROM, four 4 KB
// pages on CPROM.
static uint8_t* const UNIFCHRRAM = GameMemBlock;

static void KeepLatch(void (*restore)(int32_t)) {
    latche = 0;
    AddExState(&latche, 1, 0, "LATC");
    GameStateRestore = restore;
}

static void NROM128Reset(void) {
    setprg16(0x8000, 0);
    setprg16(0xC000, 0);
    setchr8(0);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
}

static void NROM256Reset(void) {
    setprg16(0x8000, 0);
    setprg16(0xC000, 1);
    setchr8(0);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
}

void NROM128_Init(CartBoardInfo* info) { info->Power = NROM128Reset; }
void NROM256_Init(CartBoardInfo* info) { info->Power = NROM256Reset; }

static void CNROMWrite(uint32_t, uint8_t V) {
    latche = V & 3;
    setchr8(V & 3);
}

// The pattern memory stays as the loader left it until the first write.
static void CNROMReset(void) {
    setprg16(0x8000, 0);
    setprg16(0xC000, 1);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xFFFF, CNROMWrite);
}

static void CNROMRestore(int32_t) { setchr8(latche); }

void CNROM_Init(CartBoardInfo* info) {
    info->Power = CNROMReset;
    KeepLatch(CNROMRestore);
}

static void CPROMWrite(uint32_t, uint8_t V) {
    latche = V & 3;
    setvram4(0x1000, UNIFCHRRAM + ((V & 3) << 12));
}

static void CPROMReset(void) {
    setprg32(0x8000, 0);
    setvram8(UNIFCHRRAM);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xFFFF, CPROMWrite);
}

static void CPROMRestore(int32_t) { setvram4(0x1000, UNIFCHRRAM + (latche << 12)); }

// The four pages of CHR RAM are saved: the restore shows one of them in the
// upper table, and the lower one always shows page 0.
void CPROM_Init(CartBoardInfo* info) {
    info->Power = CPROMReset;
    KeepLatch(CPROMRestore);
    AddExState(UNIFCHRRAM, 16384, 0, "CHRR");
}

static void UNROMWrite(uint32_t, uint8_t V) {
    latche = V;
    setprg16(0x8000, V);
}

static void UNROMReset(void) {
    setprg16(0x8000, 0);
    setprg16(0xC000, ~0u);
    setvram8(UNIFCHRRAM);
    latche = 0;
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xFFFF, UNROMWrite);
}

static void UNROMRestore(int32_t) { setprg16(0x8000, latche); }

// The board decodes three bank bits: larger images repeat their first 128 KB.
void UNROM_Init(CartBoardInfo* info) {
    info->Power = UNROMReset;
    PRGmask16[0] &= 7;
    KeepLatch(UNROMRestore);
    AddExState(UNIFCHRRAM, 8192, 0, "CHRR");
}

static void GNROMSync(void) {
    setchr8(latche & 3);
    setprg32(0x8000, (latche >> 4) & 3);
}

static void GNROMWrite(uint32_t, uint8_t V) {
    latche = V & 0x33;
    GNROMSync();
}

static void GNROMReset(void) {
    latche = 0;
    GNROMSync();
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xFFFF, GNROMWrite);
}

static void GNROMStateRestore(int32_t) { GNROMSync(); }

void GNROM_Init(CartBoardInfo* info) {
    info->Power = GNROMReset;
    KeepLatch(GNROMStateRestore);
}

static void MHROMSync(void) {
    setprg32(0x8000, latche >> 4);
    setchr8(latche);
}

static void MHROMWrite(uint32_t, uint8_t V) {
    latche = V;
    MHROMSync();
}

static void MHROMReset(void) {
    latche = 0;
    MHROMSync();
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xFFFF, MHROMWrite);
}

static void MHROMRestore(int32_t) { MHROMSync(); }

// One PRG and one CHR bank bit.
void MHROM_Init(CartBoardInfo* info) {
    info->Power = MHROMReset;
    PRGmask32[0] &= 1;
    CHRmask8[0] &= 1;
    KeepLatch(MHROMRestore);
}
