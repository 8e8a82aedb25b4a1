// The board tables: every cartridge board the loaders can attach, by iNES
// mapper number or UNIF board name. A row with a null initialiser is a board
// not built yet: its images are refused ("not supported") as unknown boards.
#include "boards/boards.h"

#include <cstring>
#include <iterator>

// Newer-interface iNES boards, consulted first at load.
static constexpr BMAPPING bmapRows[] = {
    {1, Mapper1_Init, 0},
    {4, Mapper4_Init, 0},
    {5, Mapper5_Init, 0},
    {12, Mapper12_Init, 0},
    {19, Mapper19_Init, 0},
    {44, Mapper44_Init, 0},
    {45, Mapper45_Init, 0},
    {47, Mapper47_Init, 0},
    {49, Mapper49_Init, 0},
    {52, Mapper52_Init, 0},
    {74, Mapper74_Init, 0},
    {90, Mapper90_Init, 0},
    {160, Mapper90_Init, 0},
    {165, Mapper165_Init, 0},
    {209, Mapper209_Init, 0},
    {95, Mapper95_Init, 0},
    {105, Mapper105_Init, 0},
    {115, Mapper115_Init, 0},
    {116, Mapper116_Init, 0},
    {118, Mapper118_Init, BOARD_NO_FOUR_SCREEN},
    {119, Mapper119_Init, 0},
    {155, Mapper155_Init, 0},
    {164, Mapper164_Init, 0},
    {187, Mapper187_Init, 0},
    {206, Mapper206_Init, 0},
    {208, Mapper208_Init, 0},
    {210, Mapper210_Init, 0},
    {245, Mapper245_Init, 0},
    {249, Mapper249_Init, 0},
    {250, Mapper250_Init, 0},
};
// Rows and count come from constant expressions, so the table is ready before any run-time
// initialiser could read it. std::size counts the rows, so adding one above needs no other edit
// here. Mappers 90 and 160 share one initialiser in two rows, which is allowed because only the
// numbers must differ.
const BoardTable<BMAPPING> bmap = {bmapRows, std::size(bmapRows)};

// Older-interface iNES boards, run at every power-on.
static constexpr OldBoard MapInitRows[] = {
    {0, nullptr, BOARD_NO_LOGIC},  // no board logic at all
    // Discrete boards (discrete.cpp)
    {2, Mapper2_init, 0},
    {3, Mapper3_init, 0},
    {7, Mapper7_init, BOARD_SAVED_MIRRORING},
    {11, Mapper11_init, 0},
    {13, Mapper13_init, BOARD_OWN_STATE},
    {34, Mapper34_init, 0},
    {66, Mapper66_init, 0},
    {70, Mapper70_init, 0},
    {78, Mapper78_init, BOARD_SAVED_MIRRORING},
    {87, Mapper87_init, 0},
    {93, Mapper93_init, BOARD_SAVED_MIRRORING},
    {94, Mapper94_init, 0},
    {96, Mapper96_init, BOARD_MEXR | BOARD_OWN_STATE},
    {107, Mapper107_init, 0},
    {140, Mapper140_init, 0},
    {144, Mapper144_init, 0},
    {152, Mapper152_init, BOARD_SAVED_MIRRORING},
    {156, Mapper156_init, BOARD_SAVED_MIRRORING},
    {185, Mapper185_init, 0},
    // Mapper 69 and its square-tone chip
    {69, Mapper69_init, BOARD_MEXR | BOARD_SAVED_MIRRORING},
    // VRC6 (vrc6.cpp)
    {24, Mapper24_init, BOARD_NO_FOUR_SCREEN | BOARD_SAVED_MIRRORING},
    {26, Mapper26_init, BOARD_NO_FOUR_SCREEN | BOARD_SAVED_MIRRORING},
    // Bandai boards (bandai.cpp)
    {16, Mapper16_init, BOARD_SAVED_MIRRORING},
    {153, Mapper153_init, BOARD_SAVED_MIRRORING},
    {157, Mapper157_init, BOARD_SAVED_MIRRORING},
    // Konami VRC2, VRC4 and VRC1 (vrc2_4.cpp)
    {21, Mapper21_init, BOARD_SAVED_MIRRORING},
    {22, Mapper22_init, BOARD_SAVED_MIRRORING},
    {23, Mapper23_init, BOARD_SAVED_MIRRORING},
    {25, Mapper25_init, BOARD_SAVED_MIRRORING},
    {75, Mapper75_init, BOARD_SAVED_MIRRORING},
    // RAMBO-1 boards (rambo1.cpp)
    {64, Mapper64_init, 0},
    {158, Mapper158_init, 0},
    {159, Mapper159_init, 0},
    // CPU-cycle IRQ boards (cycleirq.cpp)
    {6, Mapper6_init, BOARD_MEXR | BOARD_CHRR_WITH_ROM | BOARD_SAVED_MIRRORING},
    {17, Mapper17_init, BOARD_SAVED_MIRRORING},
    {18, Mapper18_init, BOARD_SAVED_MIRRORING},
    {40, Mapper40_init, 0},
    {42, Mapper42_init, BOARD_SAVED_MIRRORING},
    {43, Mapper43_init, 0},
    {50, Mapper50_init, 0},
    {65, Mapper65_init, BOARD_SAVED_MIRRORING},
    {67, Mapper67_init, BOARD_SAVED_MIRRORING},
    {73, Mapper73_init, 0},
    // Scanline IRQ boards (lineirq.cpp)
    {33, Mapper33_init, BOARD_SAVED_MIRRORING},
    {48, Mapper48_init, BOARD_SAVED_MIRRORING},
    {91, Mapper91_init, 0},
    {114, Mapper114_init, BOARD_SAVED_MIRRORING},
    {117, Mapper117_init, 0},
    {182, Mapper182_init, BOARD_SAVED_MIRRORING},
    {189, Mapper189_init, BOARD_SAVED_MIRRORING},
    {248, Mapper248_init, BOARD_SAVED_MIRRORING},
    // Command/data boards (cmddata.cpp)
    {76, Mapper76_init, BOARD_SAVED_MIRRORING},
    {88, Mapper88_init, 0},
    {112, Mapper112_init, BOARD_SAVED_MIRRORING},
    {154, Mapper154_init, BOARD_SAVED_MIRRORING},
    // MMC2 and MMC4 (mmc2.cpp)
    {9, Mapper9_init, BOARD_SAVED_MIRRORING},
    {10, Mapper10_init, BOARD_SAVED_MIRRORING},
    // Register-file boards (regfile.cpp)
    {32, Mapper32_init, BOARD_SAVED_MIRRORING},
    {80, Mapper80_init, BOARD_SAVED_MIRRORING},
    {82, Mapper82_init, BOARD_SAVED_MIRRORING},
    {151, Mapper151_init, 0},
    {193, Mapper193_init, 0},
    {207, Mapper207_init, 0},
    {246, Mapper246_init, 0},
    // ROM name-table board (mapper68.cpp)
    {68, Mapper68_init, BOARD_SAVED_MIRRORING},
    // Multicart boards (multicart.cpp, multicart_regs.cpp)
    {15, Mapper15_init, 0},
    {41, Mapper41_init, BOARD_SAVED_MIRRORING},
    {46, Mapper46_init, BOARD_SAVED_MIRRORING},
    {51, Mapper51_init, BOARD_SAVED_MIRRORING},
    {57, Mapper57_init, BOARD_SAVED_MIRRORING},
    {58, Mapper58_init, BOARD_SAVED_MIRRORING},
    {59, Mapper59_init, BOARD_SAVED_MIRRORING},
    {60, Mapper60_init, 0},
    {61, Mapper61_init, BOARD_SAVED_MIRRORING},
    {62, Mapper62_init, BOARD_SAVED_MIRRORING},
    {200, Mapper200_init, BOARD_SAVED_MIRRORING},
    {201, Mapper201_init, 0},
    {202, Mapper202_init, BOARD_SAVED_MIRRORING},
    {203, Mapper203_init, 0},
    {225, Mapper225_init, BOARD_SAVED_MIRRORING},
    {226, Mapper226_init, 0},
    {227, Mapper227_init, 0},
    {228, Mapper228_init, BOARD_SAVED_MIRRORING},
    {229, Mapper229_init, BOARD_SAVED_MIRRORING},
    {230, Mapper230_init, BOARD_SAVED_MIRRORING},
    {231, Mapper231_init, BOARD_SAVED_MIRRORING},
    {232, Mapper232_init, 0},
    {234, Mapper234_init, 0},
    {235, Mapper235_init, BOARD_SAVED_MIRRORING},
    {242, Mapper242_init, BOARD_SAVED_MIRRORING},
    {255, Mapper255_init, BOARD_SAVED_MIRRORING},
    // Simple latch boards (latch.cpp)
    {8, Mapper8_init, 0},
    {71, Mapper71_init, BOARD_SAVED_MIRRORING},
    {72, Mapper72_init, 0},
    {77, Mapper77_init, BOARD_CHRR_WITH_ROM},
    {79, Mapper79_init, 0},
    {83, Mapper83_init, 0},
    {86, Mapper86_init, 0},
    {89, Mapper89_init, BOARD_SAVED_MIRRORING},
    {92, Mapper92_init, 0},
    {97, Mapper97_init, BOARD_SAVED_MIRRORING},
    {99, Mapper99_init, BOARD_FOUR_SCREEN},
    {113, Mapper113_init, 0},
    {180, Mapper180_init, 0},
    {184, Mapper184_init, 0},
    {240, Mapper240_init, 0},
    {241, Mapper241_init, 0},
    {244, Mapper244_init, 0},
    // VRC7 (vrc7.cpp)
    {85, Mapper85_init, BOARD_MEXR},
};
// Mapper 0 stands here with a null initialiser too; its BOARD_NO_LOGIC flag is what tells it from
// a board not built yet. Row order carries no meaning for lookups by number, since MapInitTab is
// indexed by the number itself.
const BoardTable<OldBoard> MapInitList = {MapInitRows, std::size(MapInitRows)};

// Spreads the rows over 256 slots so that a mapper number is its own index: the row of mapper 16
// lands in slot 16, while slot 1 stays empty because mapper 1 is a newer board. The slots hold
// copies of the rows, not pointers to them.
static constexpr std::array<OldBoard, 256> MakeMapInitTab() {
    std::array<OldBoard, 256> table{};
    // Value initialisation leaves number at 0, which is a real mapper. With -1 an empty slot can
    // equal no index, and iNESBoardFlags relies on that to tell it from a filled one.
    for (OldBoard& slot : table) slot.number = -1;
    // The row number is used as an index unchecked, and a repeated number would silently overwrite
    // the earlier row. MapperNumbersUnique rules out both cases at compile time.
    for (const OldBoard& row : MapInitRows) table[row.number] = row;
    return table;
}
const std::array<OldBoard, 256> MapInitTab = MakeMapInitTab();

// A mapper number must stand once in the two iNES tables together: a second
// row would never be reached.
static constexpr bool MapperNumbersUnique() {
    // One array serves both loops, so a number is caught whether it repeats within a table or
    // across the two.
    bool seen[256] = {};
    for (const OldBoard& row : MapInitRows) {
        // The range tests must stay ahead of seen[row.number]: the || stops at the first true
        // term, so a number such as -1 or 256 never indexes the array.
        if (row.number < 0 || row.number > 255 || seen[row.number]) return false;
        seen[row.number] = true;
    }
    // Marks from the older rows are still set here. A row for mapper 16 added to bmapRows would
    // find seen[16] true and fail the check.
    for (const BMAPPING& row : bmapRows) {
        if (row.number < 0 || row.number > 255) return false;
        if (seen[row.number]) return false;
        seen[row.number] = true;
    }
    return true;
}
// A number outside 0 to 255 stops the build here as well, with this same message. Going beyond 255
// means enlarging MapInitTab, the seen array and both range tests together.
static_assert(MapperNumbersUnique(), "a mapper number stands in two rows");

// UNIF boards in search order, the names compared exactly.
static constexpr UNIFBoard UNIFRows[] = {
    {"TC-U01-1.5M", TCU01_Init, 0},
    {"Sachen-8259B", S8259B_Init, BOARD_CHR_RAM},
    {"Sachen-8259A", S8259A_Init, BOARD_CHR_RAM},
    {"Sachen-74LS374N", S74LS374N_Init, 0},
    {"SA-016-1M", SA0161M_Init, 0},
    {"SA-72007", SA72007_Init, 0},
    {"SA-72008", SA72008_Init, 0},
    {"SA-0036", SA0036_Init, 0},
    {"SA-0037", SA0037_Init, 0},
    {"H2288", H2288_Init, 0},
    {"8237", UNL8237_Init, 0},
    {"HKROM", HKROM_Init, 0},
    {"EWROM", EWROM_Init, 0},
    {"EKROM", EKROM_Init, 0},
    {"ELROM", ELROM_Init, 0},
    {"ETROM", ETROM_Init, 0},
    {"SAROM", SAROM_Init, 0},
    {"SBROM", SBROM_Init, 0},
    {"SCROM", SCROM_Init, 0},
    {"SEROM", SEROM_Init, 0},
    {"SGROM", SGROM_Init, 0},
    {"SKROM", SKROM_Init, 0},
    {"SLROM", SLROM_Init, 0},
    {"SL1ROM", SL1ROM_Init, 0},
    {"SNROM", SNROM_Init, 0},
    {"SOROM", SOROM_Init, 0},
    {"TGROM", TGROM_Init, 0},
    {"TR1ROM", TFROM_Init, BOARD_FOUR_SCREEN},
    {"TEROM", TEROM_Init, 0},
    {"TFROM", TFROM_Init, 0},
    {"TLROM", TLROM_Init, 0},
    {"TKROM", TKROM_Init, 0},
    {"TSROM", TSROM_Init, 0},
    {"TLSROM", TLSROM_Init, 0},
    {"TKSROM", TKSROM_Init, 0},
    {"TQROM", TQROM_Init, 0},
    {"TVROM", TLROM_Init, BOARD_FOUR_SCREEN},
    {"CPROM", CPROM_Init, 0},
    {"CNROM", CNROM_Init, 0},
    {"GNROM", GNROM_Init, 0},
    {"NROM", NROM256_Init, 0},
    {"RROM", NROM128_Init, 0},
    {"RROM-128", NROM128_Init, 0},
    {"NROM-128", NROM128_Init, 0},
    {"NROM-256", NROM256_Init, 0},
    {"MHROM", MHROM_Init, 0},
    {"UNROM", UNROM_Init, 0},
    {"MARIO1-MALEE2", MALEE_Init, 0},
    {"Supervision16in1", Supervision16_Init, 0},
    {"NovelDiamond9999999in1", Novel_Init, 0},
    {"Super24in1SC03", Super24_Init, 0},
};
// The uniqueness check above covers the iNES tables only; if a name stood twice here, the first
// row would win. Different names may share an initialiser and differ in flags: TR1ROM runs
// TFROM_Init like TFROM, but adds BOARD_FOUR_SCREEN.
const BoardTable<UNIFBoard> UNIFbmap = {UNIFRows, std::size(UNIFRows)};

// A linear scan that returns a pointer into the static table, valid for the whole run and not to
// be freed. Any int32_t may be passed, since the number is compared and never used as an index.
const BMAPPING* FindNewBoard(int32_t mapper) {
    for (const BMAPPING& row : bmap)
        if (row.number == mapper && row.init) return &row;
    // Null covers three cases: an unknown number, a newer row without an initialiser, and a number
    // that only the older table holds, such as 16.
    return nullptr;
}

// Unlike FindNewBoard, this ignores init, so a row that is not built still reports its flags.
// Mapper 118 is answered from bmap with 0x20; mapper 24 falls through to the older table and gives
// 0x20 | 0x10 = 0x30.
uint32_t iNESBoardFlags(int32_t mapper) {
    for (const BMAPPING& row : bmap)
        if (row.number == mapper) return row.flags;
    // The bounds tests come first because the number may be negative or above 255. The cast keeps
    // the comparison signed. For mapper 20, which has no row, the slot holds -1, the last test
    // fails and the result is 0.
    if (mapper >= 0 && mapper < (int32_t)MapInitTab.size() && MapInitTab[mapper].number == mapper)
        return MapInitTab[mapper].flags;
    // A 0 does not prove that the mapper is unknown: mapper 2 has a row whose flags are 0.
    return 0;
}

// The name must be a terminated string, not null, because strcmp reads it directly. Case and every
// character count: "NROM" does not match the "NROM-128" row, and a prefixed "NES-SLROM" finds
// nothing.
const UNIFBoard* FindUNIFBoard(const char* name) {
    // The first row with the name settles the search: if its initialiser is null the result is
    // null at once, and later rows are not tried.
    for (const UNIFBoard& row : UNIFbmap)
        if (!strcmp(name, row.name)) return row.init ? &row : nullptr;
    return nullptr;
}
