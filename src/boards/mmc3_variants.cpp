// Nintendo's own MMC3 boards: mapper 4 and the TxROM family, the MMC6 board
// HKROM, the TKS boards whose CHR bank bits drive one-screen mirroring, and
// TQROM with CHR RAM beside CHR ROM.
#include <cstring>

#include "boards/mmc3.h"
#include "cart.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "ppu.h"
#include "zamo.h"

// ---------------------------------------------------------------------------
// Mapper 4: the header's mirroring holds until the game writes 0xA000.

static int32_t hackm4;

static void Mapper4Power(void) {
    GenMMC3Power();
    A000B = (~hackm4) & 1;
    setmirror(hackm4);
}

void Mapper4_Init(CartBoardInfo* info) {
    int32_t wramKB = 8;
    if (info->CRC32 == 0x93991433 || info->CRC32 == 0xAF65AA84) {
        ZAMO_printf(
            "Low-G-Man can not work normally in the iNES format.\nThis game has been recognized by its CRC32 "
            "value, and the appropriate changes will be made so it will run.\nIf you wish to hack this game, "
            "you should use the UNIF format for your hack.\n\n");
        wramKB = 0;
    }
    GenMMC3_Init(info, 512, 256, wramKB, info->battery);
    info->Power = Mapper4Power;
    hackm4 = info->mirror;
}

// ---------------------------------------------------------------------------
// Plain UNIF boards: only their sizes differ.

void HKROM_Init(CartBoardInfo* info) { GenMMC3_Init(info, 512, 512, 1, info->battery); }
void TGROM_Init(CartBoardInfo* info) { GenMMC3_Init(info, 512, 0, 0, 0); }
void TEROM_Init(CartBoardInfo* info) { GenMMC3_Init(info, 32, 32, 0, 0); }
void TFROM_Init(CartBoardInfo* info) { GenMMC3_Init(info, 512, 64, 0, 0); }
void TLROM_Init(CartBoardInfo* info) { GenMMC3_Init(info, 512, 256, 0, 0); }
void TKROM_Init(CartBoardInfo* info) { GenMMC3_Init(info, 512, 256, 8, info->battery); }
void TSROM_Init(CartBoardInfo* info) { GenMMC3_Init(info, 512, 256, 8, 0); }

// ---------------------------------------------------------------------------
// TKSROM, TLSROM, mapper 118: one-screen name tables chosen by bit 7 of the
// CHR page in the 1 KB slot the picture unit last addressed.

static uint8_t TKSMIR[8];
static uint8_t PPUCHRBus;

static void TKSWRAP(uint32_t A, uint8_t V) {
    TKSMIR[A >> 10] = V >> 7;
    setchr1(A, V & 0x7F);
    if ((A >> 10) == PPUCHRBus) setmirror(MI_0 + (V >> 7));
}

// Only address bits 10-12 count: name-table fetches select slots 0-3.
static void TKSPPU(uint32_t A) {
    PPUCHRBus = (A >> 10) & 7;
    setmirror(MI_0 + TKSMIR[PPUCHRBus]);
}

static void GenTKSROM_Init(CartBoardInfo* info, int32_t battery) {
    GenMMC3_Init(info, 512, 256, 8, battery);
    memset(TKSMIR, 0, sizeof TKSMIR);
    PPUCHRBus = 0;
    cwrap = TKSWRAP;
    mwrap = GENNOMWRAP;
    PPU_hook = TKSPPU;
    AddExState(&PPUCHRBus, 1, 0, "PPUC");
}

void TKSROM_Init(CartBoardInfo* info) { GenTKSROM_Init(info, info->battery); }
void Mapper118_Init(CartBoardInfo* info) { GenTKSROM_Init(info, info->battery); }
void TLSROM_Init(CartBoardInfo* info) { GenTKSROM_Init(info, 0); }

// ---------------------------------------------------------------------------
// TQROM, mapper 119: bit 6 of a CHR page picks 8 KB of CHR RAM (chip 16).

static void TQWRAP(uint32_t A, uint8_t V) { setchr1r((V & 0x40) ? 16 : 0, A, V & 0x3F); }

static void GenTQROM_Init(CartBoardInfo* info) {
    GenMMC3_Init(info, 512, 64, 0, 0);
    cwrap = TQWRAP;
    GenMMC3_AddCHRRAM(8192, "CHRR");
}

void TQROM_Init(CartBoardInfo* info) { GenTQROM_Init(info); }
void Mapper119_Init(CartBoardInfo* info) { GenTQROM_Init(info); }
