// The cartridge board tables and every board initialiser that exists. A new
// board is its family's file in src/boards/ plus its row in boards.cpp.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "cartinfo.h"

using OldBoardInit = void (*)(void);
using NewBoardInit = void (*)(CartBoardInfo* info);

// Row flags: what the loaders and the older interface do for a board beyond
// the common steps.
constexpr uint32_t BOARD_NO_LOGIC = 0x01;         // no board code at all: nothing saved, restored or reported
constexpr uint32_t BOARD_MEXR = 0x02;             // older board: the mapper RAM is saved as "MEXR"
constexpr uint32_t BOARD_CHRR_WITH_ROM = 0x04;    // older board: the scratch CHR RAM is saved even with CHR ROM
constexpr uint32_t BOARD_OWN_STATE = 0x08;        // older board: keeps its CHR RAM and registers itself
constexpr uint32_t BOARD_SAVED_MIRRORING = 0x10;  // older board: a state load applies the saved iNESMirroring
constexpr uint32_t BOARD_NO_FOUR_SCREEN = 0x20;   // a four-screen header bit is a dumping fault: mirroring 0
constexpr uint32_t BOARD_FOUR_SCREEN = 0x40;      // the board always has four name tables
constexpr uint32_t BOARD_CHR_RAM = 0x80;          // UNIF: 8 KB of CHR RAM from the loader when there is no CHR0

struct BMAPPING {
    int32_t number;
    NewBoardInit init;
    uint32_t flags;
};
struct OldBoard {
    int32_t number;  // -1 in an empty MapInitTab slot
    OldBoardInit init;
    uint32_t flags;
};
struct UNIFBoard {
    const char* name;
    NewBoardInit init;
    uint32_t flags;
};

// A table whose length the compiler counts.
template <typename Row>
struct BoardTable {
    const Row* rows;
    size_t count;
    const Row* begin() const { return rows; }
    const Row* end() const { return rows + count; }
};

extern const BoardTable<BMAPPING> bmap;          // newer iNES boards, consulted first
extern const BoardTable<OldBoard> MapInitList;   // older iNES boards
extern const std::array<OldBoard, 256> MapInitTab;  // the same, by mapper number
extern const BoardTable<UNIFBoard> UNIFbmap;     // UNIF boards in search order

// The newer board of a mapper number, when it is built.
const BMAPPING* FindNewBoard(int32_t mapper);
// The flags of a mapper number's row in either iNES table; 0 without one.
uint32_t iNESBoardFlags(int32_t mapper);
// The UNIF board of that exact name, when it is built.
const UNIFBoard* FindUNIFBoard(const char* name);

// Discrete boards.
void Mapper2_init(void);
void Mapper3_init(void);
void Mapper7_init(void);
void Mapper11_init(void);
void Mapper13_init(void);
void Mapper34_init(void);
void Mapper66_init(void);
void Mapper70_init(void);
void Mapper78_init(void);
void Mapper87_init(void);
void Mapper93_init(void);
void Mapper94_init(void);
void Mapper96_init(void);
void Mapper107_init(void);
void Mapper140_init(void);
void Mapper144_init(void);
void Mapper152_init(void);
void Mapper156_init(void);
void Mapper185_init(void);
void Mapper243_init(void);  // in no table

// Konami VRC boards (vrc2_4.cpp, vrc6.cpp, vrc7.cpp).
void Mapper21_init(void);
void Mapper22_init(void);
void Mapper23_init(void);
void Mapper24_init(void);
void Mapper25_init(void);
void Mapper26_init(void);
void Mapper75_init(void);
void Mapper85_init(void);

// Bandai boards and the Datach reader (bandai.cpp).
void Mapper16_init(void);
void Mapper153_init(void);
void Mapper157_init(void);

// RAMBO-1 boards (rambo1.cpp).
void Mapper64_init(void);
void Mapper158_init(void);
void Mapper159_init(void);

// CPU-cycle IRQ boards (cycleirq.cpp).
void Mapper6_init(void);
void Mapper17_init(void);
void Mapper18_init(void);
void Mapper40_init(void);
void Mapper42_init(void);
void Mapper43_init(void);
void Mapper50_init(void);
void Mapper65_init(void);
void Mapper67_init(void);
void Mapper73_init(void);

// Scanline IRQ boards (lineirq.cpp).
void Mapper33_init(void);
void Mapper48_init(void);
void Mapper91_init(void);
void Mapper114_init(void);
void Mapper117_init(void);
void Mapper182_init(void);
void Mapper189_init(void);
void Mapper248_init(void);

// UNIF discrete boards.
void NROM128_Init(CartBoardInfo* info);
void NROM256_Init(CartBoardInfo* info);
void CNROM_Init(CartBoardInfo* info);
void CPROM_Init(CartBoardInfo* info);
void UNROM_Init(CartBoardInfo* info);
void GNROM_Init(CartBoardInfo* info);
void MHROM_Init(CartBoardInfo* info);

// Sachen UNIF boards.
void TCU01_Init(CartBoardInfo* info);
void SA0036_Init(CartBoardInfo* info);
void SA0037_Init(CartBoardInfo* info);
void SA0161M_Init(CartBoardInfo* info);
void SA72007_Init(CartBoardInfo* info);
void SA72008_Init(CartBoardInfo* info);
void S8259A_Init(CartBoardInfo* info);
void S8259B_Init(CartBoardInfo* info);
void S74LS374N_Init(CartBoardInfo* info);

// Other UNIF boards.
void UNL8237_Init(CartBoardInfo* info);
void H2288_Init(CartBoardInfo* info);
void MALEE_Init(CartBoardInfo* info);
void Novel_Init(CartBoardInfo* info);
void Supervision16_Init(CartBoardInfo* info);
void Super24_Init(CartBoardInfo* info);

// MMC1 boards.
void Mapper1_Init(CartBoardInfo* info);
void Mapper105_Init(CartBoardInfo* info);
void Mapper155_Init(CartBoardInfo* info);
void SAROM_Init(CartBoardInfo* info);
void SBROM_Init(CartBoardInfo* info);
void SCROM_Init(CartBoardInfo* info);
void SEROM_Init(CartBoardInfo* info);
void SGROM_Init(CartBoardInfo* info);
void SKROM_Init(CartBoardInfo* info);
void SLROM_Init(CartBoardInfo* info);
void SL1ROM_Init(CartBoardInfo* info);
void SNROM_Init(CartBoardInfo* info);
void SOROM_Init(CartBoardInfo* info);
void SHROM_Init(CartBoardInfo* info);   // in no table
void SFROM_Init(CartBoardInfo* info);   // in no table
void SL2ROM_Init(CartBoardInfo* info);  // in no table

// MMC5 boards.
void Mapper5_Init(CartBoardInfo* info);
void EKROM_Init(CartBoardInfo* info);
void ELROM_Init(CartBoardInfo* info);
void ETROM_Init(CartBoardInfo* info);
void EWROM_Init(CartBoardInfo* info);

// MMC3 boards.
void Mapper4_Init(CartBoardInfo* info);
void Mapper12_Init(CartBoardInfo* info);
void Mapper44_Init(CartBoardInfo* info);
void Mapper45_Init(CartBoardInfo* info);
void Mapper47_Init(CartBoardInfo* info);
void Mapper49_Init(CartBoardInfo* info);
void Mapper52_Init(CartBoardInfo* info);
void Mapper74_Init(CartBoardInfo* info);
void Mapper115_Init(CartBoardInfo* info);
void Mapper116_Init(CartBoardInfo* info);
void Mapper118_Init(CartBoardInfo* info);
void Mapper119_Init(CartBoardInfo* info);
void Mapper148_Init(CartBoardInfo* info);  // in no table
void Mapper165_Init(CartBoardInfo* info);
void Mapper245_Init(CartBoardInfo* info);
void Mapper249_Init(CartBoardInfo* info);
void Mapper250_Init(CartBoardInfo* info);
void HKROM_Init(CartBoardInfo* info);
void TGROM_Init(CartBoardInfo* info);
void TEROM_Init(CartBoardInfo* info);
void TFROM_Init(CartBoardInfo* info);  // also TR1ROM
void TLROM_Init(CartBoardInfo* info);  // also TVROM
void TKROM_Init(CartBoardInfo* info);
void TSROM_Init(CartBoardInfo* info);
void TKSROM_Init(CartBoardInfo* info);
void TLSROM_Init(CartBoardInfo* info);
void TQROM_Init(CartBoardInfo* info);

// Command/data boards.
void Mapper76_init(void);
void Mapper88_init(void);
void Mapper112_init(void);
void Mapper154_init(void);
void Mapper95_Init(CartBoardInfo* info);
void Mapper206_Init(CartBoardInfo* info);
void DEIROM_Init(CartBoardInfo* info);  // in no table

// Protected MMC3-like boards.
void Mapper187_Init(CartBoardInfo* info);
void Mapper208_Init(CartBoardInfo* info);

// MMC2 and MMC4.
void Mapper9_init(void);
void Mapper10_init(void);

// Register-file boards.
void Mapper32_init(void);
void Mapper80_init(void);
void Mapper82_init(void);
void Mapper151_init(void);
void Mapper193_init(void);
void Mapper207_init(void);
void Mapper246_init(void);

// Board with ROM name tables.
void Mapper68_init(void);

// Multicart boards.
void Mapper15_init(void);
void Mapper41_init(void);
void Mapper46_init(void);
void Mapper51_init(void);
void Mapper57_init(void);
void Mapper58_init(void);
void Mapper59_init(void);
void Mapper60_init(void);
void Mapper61_init(void);
void Mapper62_init(void);
void Mapper200_init(void);
void Mapper201_init(void);
void Mapper202_init(void);
void Mapper203_init(void);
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
void Mapper242_init(void);
void Mapper255_init(void);

// Simple latch boards.
void Mapper8_init(void);
void Mapper71_init(void);
void Mapper72_init(void);
void Mapper77_init(void);
void Mapper79_init(void);
void Mapper83_init(void);
void Mapper86_init(void);
void Mapper89_init(void);
void Mapper92_init(void);
void Mapper97_init(void);
void Mapper99_init(void);
void Mapper113_init(void);
void Mapper180_init(void);
void Mapper184_init(void);
void Mapper240_init(void);
void Mapper241_init(void);
void Mapper244_init(void);
void Mapper164_Init(CartBoardInfo* info);

// Namco 106 boards and their wavetable sound.
void Mapper19_Init(CartBoardInfo* info);
void Mapper210_Init(CartBoardInfo* info);
void Mapper19_ESI(void);  // the sound's set-up without the rate test; nothing calls it

// Mapper 69 and its square-tone chip.
void Mapper69_init(void);

// Mappers 90, 160 and 209.
void Mapper90_Init(CartBoardInfo* info);  // also mapper 160
void Mapper209_Init(CartBoardInfo* info);
