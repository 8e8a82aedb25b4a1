// Discrete-logic boards: latches that pick PRG and CHR banks, and on some a
// one-screen name-table page, from the byte the CPU writes. All are older
// boards, rebuilt at every power-on after iNESPower's defaults.
#include <cstring>

#include "cart.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "memory.h"
#include "ppu.h"
#include "state.h"
#include "zamo.h"

static uint8_t latche;  // the last byte written to the latch
static uint8_t M96LA;   // mapper 96's name-table quadrant

static void KeepLatch(void) {
    latche = 0;
    AddExState(&latche, 1, 0, "LATC");
}

static void M2Write(uint32_t, uint8_t V) {
    latche = V;
    ROM_BANK16(0x8000, V);
}

void Mapper2_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, M2Write);
    KeepLatch();
}

static void M3Write(uint32_t, uint8_t V) {
    latche = V;
    VROM_BANK8(V);
}

void Mapper3_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, M3Write);
    KeepLatch();
}

static void M70Write(uint32_t, uint8_t V) {
    latche = V;
    ROM_BANK16(0x8000, V >> 4);
    VROM_BANK8(V & 0x0F);
}

void Mapper70_init(void) {
    SetWriteHandler(0x6000, 0xFFFF, M70Write);
    KeepLatch();
}

static void M87Write(uint32_t, uint8_t V) {
    latche = V;
    VROM_BANK8(V >> 1);
}

void Mapper87_init(void) {
    SetWriteHandler(0x6000, 0xFFFF, M87Write);
    KeepLatch();
}

static void M94Write(uint32_t, uint8_t V) {
    latche = V;
    ROM_BANK16(0x8000, V >> 2);
}

void Mapper94_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, M94Write);
    KeepLatch();
}

static void M7Write(uint32_t, uint8_t V) {
    latche = V;
    ROM_BANK32(V & 0x0F);
    onemir((V >> 4) & 1);
}

void Mapper7_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, M7Write);
    KeepLatch();
    onemir(0);
    ROM_BANK32(0);
}

static void M11Write(uint32_t, uint8_t V) {
    latche = V;
    ROM_BANK32(V & 0x0F);
    VROM_BANK8(V >> 4);
}

void Mapper11_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, M11Write);
    KeepLatch();
    ROM_BANK32(0);
}

// Mapper 11 with the register at 0x8000 left out.
void Mapper144_init(void) {
    SetWriteHandler(0x8001, 0xFFFF, M11Write);
    KeepLatch();
    ROM_BANK32(0);
}

// Two CHR registers in the top of the work-RAM range, and the PRG register
// both there and over the whole ROM.
static void M34Write(uint32_t A, uint8_t V) {
    switch (A) {
        case 0x7FFE: VROM_BANK4(0x0000, V); break;
        case 0x7FFF: VROM_BANK4(0x1000, V); break;
        default: ROM_BANK32(V); break;
    }
}

void Mapper34_init(void) {
    SetWriteHandler(0x7FFD, 0xFFFF, M34Write);
    ROM_BANK32(0);
}

static void M66Write(uint32_t, uint8_t V) {
    latche = V;
    VROM_BANK8(V & 0x0F);
    ROM_BANK32(V >> 4);
}

void Mapper66_init(void) {
    SetWriteHandler(0x6000, 0xFFFF, M66Write);
    KeepLatch();
    ROM_BANK32(0);
}

static void M78Write(uint32_t, uint8_t V) {
    latche = V;
    ROM_BANK16(0x8000, V & 7);
    VROM_BANK8(V >> 4);
    onemir((V >> 3) & 1);
}

void Mapper78_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, M78Write);
    KeepLatch();
}

static void M93Write(uint32_t, uint8_t V) {
    latche = V;
    ROM_BANK16(0x8000, V >> 4);
    MIRROR_SET(V & 1);
}

void Mapper93_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, M93Write);
    KeepLatch();
}

static void M107Write(uint32_t, uint8_t V) {
    ROM_BANK32((V >> 1) & 3);
    VROM_BANK8(V & 7);
}

void Mapper107_init(void) { SetWriteHandler(0x8000, 0xFFFF, M107Write); }

static void M140Write(uint32_t, uint8_t V) {
    VROM_BANK8(V & 0x0F);
    ROM_BANK32(V >> 4);
}

void Mapper140_init(void) {
    SetWriteHandler(0x6000, 0x7FFF, M140Write);
    ROM_BANK32(0);
}

static void M152Write(uint32_t, uint8_t V) {
    latche = V;
    ROM_BANK16(0x8000, (V >> 4) & 7);
    VROM_BANK8(V & 0x0F);
    onemir(V >> 7);
}

void Mapper152_init(void) {
    SetWriteHandler(0x6000, 0xFFFF, M152Write);
    KeepLatch();
    onemir(0);
}

static void M156Write(uint32_t A, uint8_t V) {
    if (A <= 0xC003)
        VROM_BANK1((A & 3) * 0x400, V);
    else if (A >= 0xC008 && A <= 0xC00B)
        VROM_BANK1(0x1000 + (A & 3) * 0x400, V);
    else if (A == 0xC010)
        ROM_BANK16(0x8000, V);
}

void Mapper156_init(void) {
    SetWriteHandler(0xC000, 0xC010, M156Write);
    onemir(0);
}

// Mapper 13: 16 KB of CHR RAM in the mapper RAM; the lower pattern half is
// always its first 4 KB, the upper half any of the four.
static void M13Sync(void) {
    setchr4r(16, 0x0000, 0);
    setchr4r(16, 0x1000, latche & 3);
    setprg32(0x8000, (latche >> 4) & 3);
}

static void Mapper13_StateRestore(int32_t) { M13Sync(); }

static void M13Write(uint32_t, uint8_t V) {
    latche = V;
    M13Sync();
}

void Mapper13_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, M13Write);
    SetupCartCHRMapping(16, MapperRAM, 16384, 1);
    AddExState(MapperRAM, 16384, 0, "CHRR");
    KeepLatch();
    M13Sync();
    GameStateRestore = Mapper13_StateRestore;
}

// Mapper 96: 32 KB of CHR RAM; the lower pattern page follows the quadrant of
// the name table the picture unit last fetched from.
static void M96Sync(void) {
    setprg32(0x8000, latche & 3);
    setchr4r(16, 0x0000, (latche & 4) | M96LA);
    setchr4r(16, 0x1000, (latche & 4) | 3);
}

static void M96StateRestore(int32_t) { M96Sync(); }

static void M96Hook(uint32_t A) {
    if ((A & 0x3000) != 0x2000) return;
    M96LA = (A >> 8) & 3;
    setchr4r(16, 0x0000, M96LA | (latche & 4));
}

static void M96Write(uint32_t, uint8_t V) {
    latche = V;
    M96Sync();
}

void Mapper96_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, M96Write);
    SetupCartCHRMapping(16, MapperRAM, 32768, 1);
    KeepLatch();
    M96LA = 0;
    AddExState(&M96LA, 1, 0, "LAVA");
    PPU_hook = M96Hook;
    setmirror(MI_0);
    M96Sync();
    GameStateRestore = M96StateRestore;
}

// Mapper 185: the CHR ROM answers only while the latch passes the board's
// check; otherwise every pattern byte reads 0xFF.
static bool M185ChrEnabled(uint8_t V) { return (V & 3) != 0; }

static void M185Sync(int32_t) {
    if (M185ChrEnabled(MapperBytes1[0])) {
        VROM_BANK8(0);
        return;
    }
    for (uint32_t A = 0; A < 0x2000; A += 0x400) setchr1r(16, A, 0);
}

static void M185Write(uint32_t, uint8_t V) {
    MapperBytes1[0] = V;
    M185Sync(0);
}

void Mapper185_init(void) {
    memset(MapperRAM, 0xFF, 1024);
    SetupCartCHRMapping(16, MapperRAM, 1024, 0);
    MapperBytes1[0] = 0;
    for (uint32_t A = 0; A < 0x2000; A += 0x400) setchr1r(16, A, 0);
    MapStateRestore = M185Sync;
    SetWriteHandler(0x8000, 0xFFFF, M185Write);
}

void Mapper243_init(void) {}
