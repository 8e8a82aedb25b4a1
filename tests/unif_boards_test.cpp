// Every UNIF board name the loader can reach, attached through a synthetic
// image: the starting banks, one register write and a save-state round trip;
// then the behaviour of the plain UNIF boards case by case.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cart.h"
#include "driver.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "ppu.h"
#include "romimage.h"
#include "state.h"
#include "testhost.h"
#include "unif.h"
#include "unif_image.h"
#include "zamo.h"

namespace {

using unifimage::Game;
using romimage::C4;
using romimage::C8;
using romimage::Chr;
using romimage::P16;
using romimage::P32;
using romimage::Prg;
using Writes = std::vector<std::pair<uint32_t, uint8_t>>;

constexpr int RAM = -1;  // the pattern memory is CHR RAM
// A marker rather than real banks: ExpectChr recognizes it and checks for RAM instead of comparing
// bank numbers.
constexpr Chr kChrRam = {RAM, RAM, RAM, RAM, RAM, RAM, RAM, RAM};
constexpr int NONE = -2;  // the page shows no memory at all

// Reads which 8 KB bank shows in each quarter of 0x8000-0xFFFF, lowest address first. P16 and P32
// count in 16 KB and 32 KB banks but yield the same four numbers, so P16(3, 7) stands for {6, 7,
// 14, 15}.
Prg SeenPrg() {
    Prg p;
    for (int i = 0; i < 4; i++) p[i] = romimage::PrgBankAt(0x8000 + i * 0x2000);
    return p;
}
// VPage entries are indexed with the full PPU address, not the offset within the 1 KB page. The
// test goes by where the byte lives, not by its value, because a bank tagged 0 reads as zeros too.
bool ShowsNothing(uint32_t A) {
    const uint8_t* at = &VPage[A >> 10][A];
    return at >= nothing && at < nothing + sizeof nothing;
}
// The same for the pattern memory, as eight 1 KB banks. Pages without memory are sorted out first,
// since their bytes are no bank tag.
Chr SeenChr() {
    Chr c;
    for (int i = 0; i < 8; i++) c[i] = ShowsNothing(i * 0x400) ? NONE : romimage::ChrBankAt(i * 0x400);
    return c;
}

// An MMC1 register load: five serial writes, low bit first.
Writes Serial(uint32_t A, uint8_t value) {
    // For example, value 5 becomes the writes 1, 0, 1, 0, 0, all to the same address; the fifth
    // one completes the load.
    Writes w;
    for (int i = 0; i < 5; i++) w.push_back({A, (uint8_t)((value >> i) & 1)});
    return w;
}
Writes Join(Writes a, const Writes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// MMC3: R6 (8 KB at 0x8000) = 3, R0 (2 KB at 0x0000) = 4.
const Writes kMmc3 = {{0x8000, 6}, {0x8001, 3}, {0x8000, 0}, {0x8001, 4}};
// Selects 16 KB PRG bank 3 through 0xE000 and 4 KB CHR bank 5 through 0xA000, which gives the
// P16(3, ...) and C4(5, 0) in the MMC1 rows.
const Writes kMmc1 = Join(Serial(0xE000, 3), Serial(0xA000, 5));
// MMC5: the 8 KB bank at 0xE000 = 5, sprite CHR register A7 = 3.
const Writes kMmc5 = {{0x5117, 0x85}, {0x5127, 3}};
// The MMC5 rows have 128 KB of CHR, that is 128 banks of 1 KB, so a register holding 0xFF lands on
// the last one, 127. Likewise their 16 PRG banks of 8 KB give 15 at power-on.
constexpr Chr kMmc5Start = {127, 127, 127, 127, 127, 127, 127, 127};
constexpr Chr kMmc5After = {127, 127, 127, 127, 127, 127, 127, 3};

// Performs the writes in the order listed, which matters for boards that take a register number
// first and its data second.
void Apply(const Writes& writes) {
    for (const auto& w : writes) {
        timestamp += 2;  // the MMC1 ignores writes on consecutive cycles
        romimage::Write(w.first, w.second);
    }
}

// CHR RAM carries no bank tags, so there the check is that the memory counts as writable and that
// the first page shows something. Every other expectation, including NONE pages, is compared bank
// by bank.
void ExpectChr(const Chr& expected, const char* when) {
    if (expected == kChrRam) {
        EXPECT_NE(PPUCHRRAM, 0) << when << ": pattern memory should be writable CHR RAM";
        EXPECT_FALSE(ShowsNothing(0)) << when;
    } else {
        EXPECT_EQ(SeenChr(), expected) << when;
    }
}

// One row of the table: the image to build, the banks expected at power-on, the writes, and the
// banks expected after them. When image is set, it builds the whole file and the two sizes are not
// used.
struct BoardCase {
    const char* name;
    uint32_t prgBytes, chrBytes;  // chrBytes 0: no CHR0 piece
    Prg startPrg;
    Chr startChr;
    Writes writes;
    Prg afterPrg;
    Chr afterChr;
    unifimage::Image (*image)() = nullptr;  // when the board needs more than PRG0 and CHR0
};

// Supervision16in1: a 256 KB game piece and the 32 KB menu in the fifth piece.
unifimage::Image SupervisionImage() {
    // Tags restart at 0 in each piece. The start P32(0) fits the menu's four banks, while {22, 23,
    // 30, 31} can come only from the game piece: 16 KB banks 11 and 15, that is 8 + 3 and 8 + 7,
    // with the 3 coming from the write to 0x8000.
    unifimage::Image image;
    image.Mapr("Supervision16in1").Prg(0, 262144).Prg(4, 32768);
    return image;
}
// Super24in1SC03: five 32 KB PRG pieces (the power-on window lies in the
// fifth) and 256 KB of CHR ROM.
unifimage::Image Super24Image() {
    // The five PRG pieces are each tagged 0 to 3, so the banks in this board's row count within a
    // piece: {2, 3, 2, 3} is the second 16 KB of a piece shown twice.
    unifimage::Image image;
    image.Mapr("Super24in1SC03");
    for (int piece = 0; piece < 5; piece++) image.Prg(piece, 32768);
    image.Chr(0, 262144);
    return image;
}
// MMC3-style data writes to R0-R5 of Super24: 0, 2, 4, 5, 6, 7.
Writes Super24ChrRegs() {
    // R0 and R1 each cover 2 KB, R2 to R5 1 KB each. So 0 gives banks 0 and 1, 2 gives 2 and 3,
    // and the rest follow singly: together the 0 to 7 expected in the table.
    const uint8_t values[6] = {0, 2, 4, 5, 6, 7};
    Writes w;
    for (uint8_t r = 0; r < 6; r++) {
        w.push_back({0x8000, r});
        w.push_back({0x8001, values[r]});
    }
    return w;
}

// Bank numbers follow from the image size. A 512 KB MMC3 board has 64 banks of 8 KB, so its fixed
// pair is 62 and 63; a 256 KB MMC1 board has 16 banks of 16 KB, so its fixed one is 15. After
// kMmc3, R0 = 4 puts 1 KB banks 4 and 5 in the first two pages and leaves the others as they
// started.
const std::vector<BoardCase>& Cases() {
    // For the latch boards the written byte packs both banks. GNROM's 0x31 means PRG bank 3 and
    // CHR bank 1; the 0x2C of TC-U01-1.5M gives PRG 1 and CHR 5. The NROM-like rows write 0xFF and
    // expect no change at all, which shows that they have no bank register.
    static const std::vector<BoardCase> cases = {
        // MMC1: 16 KB PRG mode with the last bank fixed, 4 KB CHR mode.
        {"SAROM", 131072, 65536, P16(0, 7), C4(0, 0), kMmc1, P16(3, 7), C4(5, 0)},
        {"SBROM", 131072, 65536, P16(0, 7), C4(0, 0), kMmc1, P16(3, 7), C4(5, 0)},
        {"SCROM", 131072, 131072, P16(0, 7), C4(0, 0), kMmc1, P16(3, 7), C4(5, 0)},
        {"SEROM", 32768, 65536, P16(0, 1), C4(0, 0), kMmc1, P16(1, 1), C4(5, 0)},
        {"SGROM", 262144, 0, P16(0, 15), kChrRam, kMmc1, P16(3, 15), kChrRam},
        {"SKROM", 262144, 65536, P16(0, 15), C4(0, 0), kMmc1, P16(3, 15), C4(5, 0)},
        {"SLROM", 262144, 131072, P16(0, 15), C4(0, 0), kMmc1, P16(3, 15), C4(5, 0)},
        {"SL1ROM", 131072, 131072, P16(0, 7), C4(0, 0), kMmc1, P16(3, 7), C4(5, 0)},
        {"SNROM", 262144, 0, P16(0, 15), kChrRam, kMmc1, P16(3, 15), kChrRam},
        {"SOROM", 262144, 0, P16(0, 15), kChrRam, kMmc1, P16(3, 15), kChrRam},
        // MMC3: 0x8000 and 0xA000 switched, the last two banks fixed.
        {"HKROM", 524288, 262144, {0, 1, 62, 63}, C8(0), kMmc3, {3, 1, 62, 63}, {4, 5, 2, 3, 4, 5, 6, 7}},
        {"TGROM", 524288, 0, {0, 1, 62, 63}, kChrRam, kMmc3, {3, 1, 62, 63}, kChrRam},
        {"TR1ROM", 524288, 65536, {0, 1, 62, 63}, C8(0), kMmc3, {3, 1, 62, 63}, {4, 5, 2, 3, 4, 5, 6, 7}},
        {"TEROM", 32768, 32768, {0, 1, 2, 3}, C8(0), kMmc3, {3, 1, 2, 3}, {4, 5, 2, 3, 4, 5, 6, 7}},
        {"TFROM", 524288, 65536, {0, 1, 62, 63}, C8(0), kMmc3, {3, 1, 62, 63}, {4, 5, 2, 3, 4, 5, 6, 7}},
        {"TLROM", 524288, 262144, {0, 1, 62, 63}, C8(0), kMmc3, {3, 1, 62, 63}, {4, 5, 2, 3, 4, 5, 6, 7}},
        {"TKROM", 524288, 262144, {0, 1, 62, 63}, C8(0), kMmc3, {3, 1, 62, 63}, {4, 5, 2, 3, 4, 5, 6, 7}},
        {"TSROM", 524288, 262144, {0, 1, 62, 63}, C8(0), kMmc3, {3, 1, 62, 63}, {4, 5, 2, 3, 4, 5, 6, 7}},
        {"TLSROM", 524288, 131072, {0, 1, 62, 63}, C8(0), kMmc3, {3, 1, 62, 63}, {4, 5, 2, 3, 4, 5, 6, 7}},
        {"TKSROM", 524288, 131072, {0, 1, 62, 63}, C8(0), kMmc3, {3, 1, 62, 63}, {4, 5, 2, 3, 4, 5, 6, 7}},
        {"TQROM", 131072, 65536, {0, 1, 14, 15}, C8(0), kMmc3, {3, 1, 14, 15}, {4, 5, 2, 3, 4, 5, 6, 7}},
        {"TVROM", 524288, 65536, {0, 1, 62, 63}, C8(0), kMmc3, {3, 1, 62, 63}, {4, 5, 2, 3, 4, 5, 6, 7}},
        // MMC5: mode 3 with every register 0xFF at power-on.
        {"EKROM", 131072, 131072, {15, 15, 15, 15}, kMmc5Start, kMmc5, {15, 15, 15, 5}, kMmc5After},
        {"ELROM", 131072, 131072, {15, 15, 15, 15}, kMmc5Start, kMmc5, {15, 15, 15, 5}, kMmc5After},
        {"ETROM", 131072, 131072, {15, 15, 15, 15}, kMmc5Start, kMmc5, {15, 15, 15, 5}, kMmc5After},
        {"EWROM", 131072, 131072, {15, 15, 15, 15}, kMmc5Start, kMmc5, {15, 15, 15, 5}, kMmc5After},
        // The plain boards.
        {"CPROM", 32768, 0, P32(0), kChrRam, {{0x8000, 2}}, P32(0), kChrRam},
        {"CNROM", 32768, 32768, P32(0), {NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE}, {{0x8000, 2}},
         P32(0), C8(2)},
        {"GNROM", 131072, 32768, P32(0), C8(0), {{0x8000, 0x31}}, P32(3), C8(1)},
        {"NROM", 32768, 8192, P32(0), C8(0), {{0x8000, 0xFF}}, P32(0), C8(0)},
        {"RROM", 16384, 8192, P16(0, 0), C8(0), {{0x8000, 0xFF}}, P16(0, 0), C8(0)},
        {"RROM-128", 16384, 8192, P16(0, 0), C8(0), {{0xC000, 0xFF}}, P16(0, 0), C8(0)},
        {"NROM-128", 16384, 8192, P16(0, 0), C8(0), {{0xFFFF, 0xFF}}, P16(0, 0), C8(0)},
        {"NROM-256", 32768, 8192, P32(0), C8(0), {{0x8000, 0xFF}}, P32(0), C8(0)},
        {"MHROM", 65536, 16384, P32(0), C8(0), {{0x8000, 0x11}}, P32(1), C8(1)},
        {"UNROM", 131072, 0, P16(0, 7), kChrRam, {{0x8000, 3}}, P16(3, 7), kChrRam},
        // Sachen latch boards.
        {"TC-U01-1.5M", 65536, 131072, P32(0), C8(0), {{0x4102, 0x2C}}, P32(1), C8(5)},
        {"SA-0037", 65536, 65536, P32(0), C8(0), {{0x8000, 0x0B}}, P32(1), C8(3)},
        {"SA-0036", 32768, 16384, P32(0), C8(0), {{0x8000, 0x80}}, P32(0), C8(1)},
        {"SA-72008", 65536, 32768, P32(0), C8(0), {{0x4100, 0x07}}, P32(1), C8(3)},
        {"SA-72007", 32768, 16384, P32(0), C8(0), {{0x4100, 0x80}}, P32(0), C8(1)},
        {"SA-016-1M", 65536, 65536, P32(0), C8(0), {{0x4100, 0x0D}}, P32(1), C8(5)},
        // Sachen register files: command at 0x4100, data at 0x4101.
        {"Sachen-8259B", 262144, 131072, P32(0), {0, 1, 0, 1, 0, 1, 0, 1},
         {{0x4100, 5}, {0x4101, 3}, {0x4100, 0}, {0x4101, 2}, {0x4100, 4}, {0x4101, 1}}, P32(3),
         {20, 21, 16, 17, 16, 17, 16, 17}},
        {"Sachen-8259A", 262144, 131072, P32(0), {0, 1, 2, 3, 0, 1, 2, 3},
         {{0x4100, 5}, {0x4101, 3}, {0x4100, 0}, {0x4101, 2}}, P32(3), {8, 9, 2, 3, 0, 1, 2, 3}},
        {"Sachen-74LS374N", 262144, 131072, P32(0), C8(3), {{0x4100, 5}, {0x4101, 2}, {0x4100, 6}, {0x4101, 1}},
         P32(2), C8(1)},
        // The other unlicensed boards.
        {"8237", 262144, 262144, {0, 0, 30, 31}, {0, 1, 0, 1, 0, 0, 0, 0},
         {{0xA000, 2}, {0xC000, 5}, {0x5000, 0xA4}}, P32(2), {0, 1, 0, 1, 0, 0, 0, 0}},
        {"H2288", 262144, 262144, {0, 1, 30, 31}, {0, 1, 0, 1, 0, 0, 0, 0}, {{0x8000, 4}, {0x8001, 7}},
         {7, 1, 30, 31}, {0, 1, 0, 1, 0, 0, 0, 0}},
        {"MARIO1-MALEE2", 32768, 8192, P32(0), C8(0), {{0x8000, 0xFF}}, P32(0), C8(0)},
        {"NovelDiamond9999999in1", 131072, 65536, P32(0), C8(0), {{0x8006, 0x00}}, P32(2), C8(6)},
        {"Supervision16in1", 0, 0, P32(0), kChrRam, {{0x8000, 3}, {0x6000, 0x11}}, {22, 23, 30, 31}, kChrRam,
         SupervisionImage},
        {"Super24in1SC03", 0, 0, {2, 3, 2, 3}, kChrRam,
         Join({{0x5FF0, 0x00}, {0x5FF1, 0x00}}, Super24ChrRegs()), {0, 1, 2, 3}, {0, 1, 2, 3, 4, 5, 6, 7},
         Super24Image},
    };
    return cases;
}

// The session belongs to the fixture, so each test starts with a new one, and a test may load
// several games in turn. Load returns null when the image is refused.
struct UnifBoards : ::testing::Test {
    romimage::Session session;
    GameInfo* Load(const unifimage::Image& image) { return session.Load(image.bytes, "game.unf"); }
};

// Takes each row through power-on, writes, save, power cycle and load, comparing the banks at each
// stage.
TEST_F(UnifBoards, EveryBuiltBoardAttachesMapsAndRoundTripsItsState) {
    std::set<std::string> covered;
    for (const BoardCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        covered.insert(c.name);
        // A failed ASSERT leaves the test, so the boards after a refused one are not tried in that
        // run.
        ASSERT_NE(Load(c.image ? c.image() : Game(c.name, c.prgBytes, c.chrBytes)), nullptr);
        EXPECT_TRUE(testhost::errors.empty());
        EXPECT_EQ(SeenPrg(), c.startPrg) << "at power-on";
        ExpectChr(c.startChr, "at power-on");

        Apply(c.writes);
        EXPECT_EQ(SeenPrg(), c.afterPrg) << "after the writes";
        ExpectChr(c.afterChr, "after the writes");

        const std::vector<uint8_t> state = romimage::SaveState();
        // The power cycle puts the starting banks back first. Without it the expected banks would
        // still be mapped, and a state load that restored nothing would pass.
        PowerNES();
        EXPECT_EQ(SeenPrg(), c.startPrg) << "after a power cycle";
        ASSERT_EQ(romimage::LoadState(state), 1);
        EXPECT_EQ(SeenPrg(), c.afterPrg) << "after a state load";
        ExpectChr(c.afterChr, "after a state load");
    }
    // Guards the table itself: a board added to UNIFbmap with an init function fails here until
    // Cases has a row of that name. Entries without an init function need none.
    for (const UNIFBoard& row : UNIFbmap) {
        if (row.init) {
            EXPECT_EQ(covered.count(row.name), 1u) << row.name << " has no case";
        }
    }
}

// The bytes of one of the game's fields in a state; empty when absent.
std::vector<uint8_t> Field(const std::vector<uint8_t>& state, const std::string& tag) {
    // Copies the first field with this tag, so the result does not depend on the state staying
    // alive.
    for (const romimage::GameField& f : romimage::GameFieldList(state))
        if (f.tag == tag) return std::vector<uint8_t>(state.begin() + f.offset, state.begin() + f.offset + f.size);
    return {};
}

// Checks which of the two fields, latch and CHR RAM, each plain board puts in its state, and their
// sizes. All boards get 32 KB of PRG here, as the banks play no part.
TEST_F(UnifBoards, StateFieldsOfThePlainBoards) {
    struct Case {
        const char* name;
        uint32_t chrBytes;
        bool latch;
        // Bytes expected in CHRR; 0 means the board saves no CHR RAM. CPROM has four 4 KB pages,
        // hence 16384.
        uint32_t chrRam;
    };
    const Case cases[] = {
        {"NROM", 8192, false, 0},  {"NROM-128", 8192, false, 0}, {"CNROM", 8192, true, 0},
        {"CPROM", 0, true, 16384},     {"UNROM", 0, true, 8192},     {"GNROM", 8192, true, 0},
        {"MHROM", 8192, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Load(Game(c.name, 32768, c.chrBytes)), nullptr);
        auto fields = romimage::GameFields(romimage::SaveState());
        // A missing field counts as size 0. The count check comes first because indexing the map
        // would insert the tag.
        EXPECT_EQ(fields.count("LATC") ? fields["LATC"] : 0u, c.latch ? 1u : 0u);
        EXPECT_EQ(fields.count("CHRR") ? fields["CHRR"] : 0u, c.chrRam);
    }
}

// PRG uses bits 4-5 and CHR bits 0-1. 0xCC has none of these set, so both banks go to 0 and the
// saved latch is 0x00: the byte is masked before it is stored, unlike UNROM's.
TEST_F(UnifBoards, GnromKeepsOnlyItsBankBits) {
    ASSERT_NE(Load(Game("GNROM", 131072, 32768)), nullptr);
    romimage::Write(0x8000, 0x31);
    EXPECT_EQ(SeenPrg(), P32(3));
    EXPECT_EQ(SeenChr(), C8(1));
    EXPECT_EQ(Field(romimage::SaveState(), "LATC"), std::vector<uint8_t>{0x31});
    romimage::Write(0xFFFF, 0xCC);
    EXPECT_EQ(SeenPrg(), P32(0));
    EXPECT_EQ(SeenChr(), C8(0));
    EXPECT_EQ(Field(romimage::SaveState(), "LATC"), std::vector<uint8_t>{0x00});
}

TEST_F(UnifBoards, UnromSeesOnlyTheFirst128Kilobytes) {
    // 256 KB holds sixteen 16 KB banks, twice what the board reaches. The fixed bank must
    // therefore be 7 and not the image's last, 15, and values 8 to 15 repeat banks 0 to 7.
    ASSERT_NE(Load(Game("UNROM", 262144, 0)), nullptr);
    EXPECT_EQ(SeenPrg(), P16(0, 7));
    for (uint8_t v = 0; v < 16; v++) {
        romimage::Write(0x8000, v);
        EXPECT_EQ(SeenPrg(), P16(v & 7, 7)) << (int)v;
    }
    // The latch holds the whole byte; the restore maps it through the mask.
    romimage::Write(0x8000, 13);
    const std::vector<uint8_t> state = romimage::SaveState();
    EXPECT_EQ(Field(state, "LATC"), std::vector<uint8_t>{13});
    PowerNES();
    ASSERT_EQ(romimage::LoadState(state), 1);
    // 13 & 7 = 5.
    EXPECT_EQ(SeenPrg(), P16(5, 7));
}

TEST_F(UnifBoards, UnromChrRamIsSavedAndClearedAtPowerOn) {
    ASSERT_NE(Load(Game("UNROM", 65536, 0)), nullptr);
    // The first and the last byte of the 8 KB, so a field that is too short or shifted would show.
    VPage[0][0x0000] = 0x5A;
    VPage[7][0x1FFF] = 0xA5;
    const std::vector<uint8_t> state = romimage::SaveState();
    const std::vector<uint8_t> chr = Field(state, "CHRR");
    ASSERT_EQ(chr.size(), 8192u);
    EXPECT_EQ(chr[0], 0x5A);
    EXPECT_EQ(chr[8191], 0xA5);
    // Changed after the save, so that the 0x5A below can only come from the state.
    VPage[0][0x0000] = 0;
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(VPage[0][0x0000], 0x5A);
}

TEST_F(UnifBoards, CpromSwitchesOnlyTheUpperPatternTable) {
    ASSERT_NE(Load(Game("CPROM", 32768, 0)), nullptr);
    // The start of CHR RAM page 0, kept as a fixed point: the other three pages follow it in
    // memory and can be reached from here whether mapped or not.
    uint8_t* const lower = &VPage[0][0x0000];
    for (uint8_t v = 0; v < 8; v++) {
        romimage::Write(0x8000, v);
        EXPECT_EQ(&VPage[0][0x0000], lower) << "the 4 KB at 0x0000 is always page 0";
        // Only the low two bits count: v = 6 selects page 2, which is lower + 0x2000.
        EXPECT_EQ(&VPage[4][0x1000], lower + 0x1000 * (v & 3)) << (int)v;
    }
    romimage::Write(0x8000, 2);
    VPage[4][0x1000] = 0x77;  // page 2
    const std::vector<uint8_t> state = romimage::SaveState();
    // Maps page 1 in place of page 2, so the load has to bring back the bank as well as the
    // contents.
    romimage::Write(0x8000, 1);
    lower[0x2000] = 0x99;  // page 2 changes after the save
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(&VPage[4][0x1000], lower + 0x2000);
    EXPECT_EQ(VPage[4][0x1000], 0x77) << "all four pages of CHR RAM come back with the state";
}

TEST_F(UnifBoards, CnromShowsNoPatternsUntilTheFirstWrite) {
    ASSERT_NE(Load(Game("CNROM", 32768, 32768)), nullptr);
    // Looks at one byte in every 256 of both pattern tables. Bank 0 is filled with zeros too, so
    // this shows just what is read; the NONE entries in the CNROM row of Cases check that no bank
    // is mapped.
    for (uint32_t A = 0; A < 0x2000; A += 0x100) EXPECT_EQ(VPage[A >> 10][A], 0) << A;
    // 0xFE & 3 = 2, and the masked value is what the latch keeps.
    romimage::Write(0x8000, 0xFE);
    EXPECT_EQ(SeenChr(), C8(2));
    EXPECT_EQ(Field(romimage::SaveState(), "LATC"), std::vector<uint8_t>{2});
}

TEST_F(UnifBoards, MhromHasOneBankBitEach) {
    // Larger than the board can address, with four banks of each kind, so that dropped bits become
    // visible: 0x32 asks for PRG bank 3 and CHR bank 2, and gets 1 and 0.
    ASSERT_NE(Load(Game("MHROM", 131072, 32768)), nullptr);
    romimage::Write(0x8000, 0x11);
    EXPECT_EQ(SeenPrg(), P32(1));
    EXPECT_EQ(SeenChr(), C8(1));
    // Saved while 0x11 is in the latch. The next write and the power cycle both move away from it,
    // so PRG 1 and CHR 1 at the end must come from the state.
    const std::vector<uint8_t> state = romimage::SaveState();
    romimage::Write(0x8000, 0x32);  // bank bits above the masks are dropped
    EXPECT_EQ(SeenPrg(), P32(1));
    EXPECT_EQ(SeenChr(), C8(0));
    PowerNES();
    EXPECT_EQ(SeenPrg(), P32(0));
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), P32(1));
    EXPECT_EQ(SeenChr(), C8(1));
}

}  // namespace
