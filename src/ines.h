// The iNES loader and the two cartridge board interfaces it drives: the older
// boards of MapInitTab, rebuilt at every power-on on the MapperScratch layout
// and switching banks through recording helpers, and the newer boards of the
// iNES bmap, set up once at load with the game's CartBoardInfo.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "cartinfo.h"
#include "file.h"

// The image as read and repaired.
extern uint8_t head[16];
extern uint8_t* ROM;         // PRG, ROM_size x 16 KB, padded with 0xFF
extern uint32_t ROM_size;    // 16 KB units, a power of two
extern uint8_t* VROM;        // CHR ROM, or the 8 KB CHR RAM of a bmap board
extern uint32_t VROM_size;   // 8 KB units, a power of two; 0 = no CHR ROM
extern int32_t MapperNo;
extern uint8_t iNESMirroring;  // 0 H, 1 V, 2 four-screen; bit 2 hard-wired; 0x10 + page one screen
extern uint32_t iNESGameCRC32;
extern uint8_t* trainerpoo;   // the 512-byte trainer, or null
extern CartBoardInfo iNESCart;

// A block that lives for the whole program. Older boards see it through the
// MapperScratch layout; other users treat it as plain scratch memory.
constexpr uint32_t GAME_MEM_BLOCK_SIZE = 131072;
extern uint8_t GameMemBlock[GAME_MEM_BLOCK_SIZE];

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
// Set by a board's initialiser when its mirroring lives in iNESMirroring
// (through MIRROR_SET, MIRROR_SET2 or onemir), so that the generic state
// restore applies the saved code again; cleared at every power-on.
extern bool iNESMirrorKept;

// The board tables.
using OldBoardInit = void (*)(void);
using NewBoardInit = void (*)(CartBoardInfo* info);
struct BMAPPING {
    int32_t number;
    NewBoardInit init;  // null: the board is not built, the mapper falls through
};
extern const std::array<BMAPPING, 30> bmap;
extern const std::array<OldBoardInit, 256> MapInitTab;

int32_t iNESLoad(const char* path, GameFile* file);
void iNESGI(int32_t kind);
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

// Older-interface initialisers, slot N of MapInitTab.
void Mapper2_init(void);
void Mapper3_init(void);
void Mapper6_init(void);
void Mapper7_init(void);
void Mapper8_init(void);
void Mapper9_init(void);
void Mapper10_init(void);
void Mapper11_init(void);
void Mapper13_init(void);
void Mapper15_init(void);
void Mapper16_init(void);
void Mapper17_init(void);
void Mapper18_init(void);
void Mapper21_init(void);
void Mapper22_init(void);
void Mapper23_init(void);
void Mapper24_init(void);
void Mapper25_init(void);
void Mapper26_init(void);
void Mapper32_init(void);
void Mapper33_init(void);
void Mapper34_init(void);
void Mapper40_init(void);
void Mapper41_init(void);
void Mapper42_init(void);
void Mapper43_init(void);
void Mapper46_init(void);
void Mapper48_init(void);
void Mapper50_init(void);
void Mapper51_init(void);
void Mapper57_init(void);
void Mapper58_init(void);
void Mapper59_init(void);
void Mapper60_init(void);
void Mapper61_init(void);
void Mapper62_init(void);
void Mapper64_init(void);
void Mapper65_init(void);
void Mapper66_init(void);
void Mapper67_init(void);
void Mapper68_init(void);
void Mapper69_init(void);
void Mapper70_init(void);
void Mapper71_init(void);
void Mapper72_init(void);
void Mapper73_init(void);
void Mapper75_init(void);
void Mapper76_init(void);
void Mapper77_init(void);
void Mapper78_init(void);
void Mapper79_init(void);
void Mapper80_init(void);
void Mapper82_init(void);
void Mapper83_init(void);
void Mapper85_init(void);
void Mapper86_init(void);
void Mapper87_init(void);
void Mapper88_init(void);
void Mapper89_init(void);
void Mapper91_init(void);
void Mapper92_init(void);
void Mapper93_init(void);
void Mapper94_init(void);
void Mapper96_init(void);
void Mapper97_init(void);
void Mapper99_init(void);
void Mapper107_init(void);
void Mapper112_init(void);
void Mapper113_init(void);
void Mapper114_init(void);
void Mapper117_init(void);
void Mapper140_init(void);
void Mapper144_init(void);
void Mapper151_init(void);
void Mapper152_init(void);
void Mapper153_init(void);
void Mapper154_init(void);
void Mapper156_init(void);
void Mapper157_init(void);
void Mapper158_init(void);
void Mapper159_init(void);
void Mapper180_init(void);
void Mapper182_init(void);
void Mapper184_init(void);
void Mapper185_init(void);
void Mapper189_init(void);
void Mapper193_init(void);
void Mapper200_init(void);
void Mapper201_init(void);
void Mapper202_init(void);
void Mapper203_init(void);
void Mapper207_init(void);
void Mapper225_init(void);
void Mapper226_init(void);
void Mapper227_init(void);
void Mapper228_init(void);
void Mapper229_init(void);
void Mapper230_init(void);
void Mapper231_init(void);
void Mapper232_init(void);
void Mapper234_init(void);
void Mapper235_init(void);
void Mapper240_init(void);
void Mapper241_init(void);
void Mapper242_init(void);
void Mapper243_init(void);  // in no table
void Mapper244_init(void);
void Mapper246_init(void);
void Mapper248_init(void);
void Mapper255_init(void);

// Newer-interface initialisers of the iNES bmap.
void Mapper1_Init(CartBoardInfo* info);
void Mapper4_Init(CartBoardInfo* info);
void Mapper5_Init(CartBoardInfo* info);
void Mapper12_Init(CartBoardInfo* info);
void Mapper19_Init(CartBoardInfo* info);
void Mapper44_Init(CartBoardInfo* info);
void Mapper45_Init(CartBoardInfo* info);
void Mapper47_Init(CartBoardInfo* info);
void Mapper49_Init(CartBoardInfo* info);
void Mapper52_Init(CartBoardInfo* info);
void Mapper74_Init(CartBoardInfo* info);
void Mapper90_Init(CartBoardInfo* info);
void Mapper95_Init(CartBoardInfo* info);
void Mapper105_Init(CartBoardInfo* info);
void Mapper115_Init(CartBoardInfo* info);
void Mapper116_Init(CartBoardInfo* info);
void Mapper118_Init(CartBoardInfo* info);
void Mapper119_Init(CartBoardInfo* info);
void Mapper155_Init(CartBoardInfo* info);
void Mapper164_Init(CartBoardInfo* info);
void Mapper165_Init(CartBoardInfo* info);
void Mapper187_Init(CartBoardInfo* info);
void Mapper206_Init(CartBoardInfo* info);
void Mapper208_Init(CartBoardInfo* info);
void Mapper209_Init(CartBoardInfo* info);
void Mapper210_Init(CartBoardInfo* info);
void Mapper245_Init(CartBoardInfo* info);
void Mapper249_Init(CartBoardInfo* info);
void Mapper250_Init(CartBoardInfo* info);
