// The older cartridge board interface: boards of MapInitTab are rebuilt at
// every power-on on the MapperScratch layout of GameMemBlock, keep their
// registers in the mapper bytes and the shared IRQ globals, and switch banks
// through helpers that record what they mapped, so that the generic state
// restore can map the same banks again.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ines.h"

struct MapperScratch {
    uint8_t WRAM[8192];         // CPU 0x6000-0x7FFF, PRG chip 1, "WRAM"
    uint8_t MapperRAM[32768];   // boards' extra RAM, "MEXR" for some
    uint8_t CHRRAM[8192];       // pattern memory without CHR ROM, "CHRR"
    uint8_t ExtraNTARAM[2048];  // third and fourth name tables, "EXNR"
    uint8_t PRGBankList[4];     // 8 KB banks at 0x8000, 0xA000, 0xC000, 0xE000, "PBL"
    uint8_t MapperBytes[4][8];  // the board's registers and flags, "MPBY"
};
static_assert(offsetof(MapperScratch, MapperRAM) == 0x2000, "MapperScratch layout");
static_assert(offsetof(MapperScratch, CHRRAM) == 0xA000, "MapperScratch layout");
static_assert(offsetof(MapperScratch, ExtraNTARAM) == 0xC000, "MapperScratch layout");
static_assert(offsetof(MapperScratch, PRGBankList) == 0xC800, "MapperScratch layout");
static_assert(offsetof(MapperScratch, MapperBytes) == 0xC804, "MapperScratch layout");
static_assert(sizeof(MapperScratch) <= GAME_MEM_BLOCK_SIZE, "MapperScratch layout");

inline uint8_t* const MapperWRAM = GameMemBlock + offsetof(MapperScratch, WRAM);
inline uint8_t* const MapperRAM = GameMemBlock + offsetof(MapperScratch, MapperRAM);
inline uint8_t* const MapperCHRRAM = GameMemBlock + offsetof(MapperScratch, CHRRAM);
inline uint8_t* const MapperExtraNTARAM = GameMemBlock + offsetof(MapperScratch, ExtraNTARAM);
inline uint8_t* const PRGBankList = GameMemBlock + offsetof(MapperScratch, PRGBankList);
inline uint8_t* const MapperBytes1 = GameMemBlock + offsetof(MapperScratch, MapperBytes) + 0;
inline uint8_t* const MapperBytes2 = GameMemBlock + offsetof(MapperScratch, MapperBytes) + 8;
inline uint8_t* const MapperBytes3 = GameMemBlock + offsetof(MapperScratch, MapperBytes) + 16;
inline uint8_t* const MapperBytes4 = GameMemBlock + offsetof(MapperScratch, MapperBytes) + 24;

// Globals of the older interface.
extern uint16_t iNESCHRBankList[8];  // 1 KB CHR bank at each 1 KB of pattern space
extern int32_t iNESIRQCount;
extern int32_t iNESIRQLatch;
extern uint8_t iNESIRQa;
extern void (*MapperReset)(void);
extern void (*MapStateRestore)(int32_t version);
extern void (*MapClose)(void);


// The Power of every older board's game, and its GameStateRestore.
void iNESPower(void);
void iNESStateRestore(int32_t version);

// Banking helpers of the older boards: each maps and records, so that the
// generic state restore can map the same banks again.
void ROM_BANK8(uint32_t A, uint32_t V);
void ROM_BANK16(uint32_t A, uint32_t V);
void ROM_BANK32(uint32_t V);
void VROM_BANK1(uint32_t A, uint32_t V);
void VROM_BANK2(uint32_t A, uint32_t V);
void VROM_BANK4(uint32_t A, uint32_t V);
void VROM_BANK8(uint32_t V);
void VRAM_BANK1(uint32_t A, uint32_t V);
void VRAM_BANK4(uint32_t A, uint32_t V);

// Mirroring helpers; all do nothing on a four-screen game.
void MIRROR_SET(uint8_t V);   // 0 vertical, 1 horizontal
void MIRROR_SET2(uint8_t V);  // 0 horizontal, 1 vertical
void onemir(uint8_t V);       // one screen, page 0 or 1
// The layout of an iNES mirroring code (2, four-screen, changes nothing).
void ApplyMirroringCode(uint8_t code);

