// The boards on the MMC3 core: every iNES mapper by a table over bank-tagged
// images with a state round trip each, the UNIF boards set up as the UNIF
// loader does, and each board's own rules (locks, register sequences, ignored
// ranges, CHR RAM pages, address-encoded writes, scrambling).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "boards/mmc3.h"
#include "driver.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "board_table.h"
#include "mmc3_view.h"
#include "romimage.h"
#include "testhost.h"
#include "x6502.h"

namespace {

using mmc3view::Chr;
using mmc3view::Pages;
using mmc3view::Prg;
using mmc3view::SeenChr;
using mmc3view::SeenPrg;
using romimage::Read;
using romimage::Spec;
using romimage::Write;
using boardtable::Apply;
using boardtable::Fields;
using boardtable::Image;
using boardtable::Writes;

struct Mmc3Boards : ::testing::Test {
    romimage::Session session;
};

TEST_F(Mmc3Boards, EveryInesBoardMapsItsBanksAndRestoresThemFromAState) {
    using boardtable::Case;
    // A row holds title, mapper, PRG size in 16 KB and CHR size in 8 KB units, writes, expected 8
    // KB PRG and 1 KB CHR pages, mirroring (nullptr where none is stated) and extra state fields
    // with their sizes. Pages from 1000 up are CHR RAM. In the first row R6 = 0x25 and R7 = 0x0A;
    // 0xC0 sets both mode bits, so R6 moves to 0xC000 and page 62 to 0x8000. R0 = 0x13 gives pages
    // 0x12 and 0x13 at 0x1000, and R2 = 0x30 lands at 0x0000.
    const Case cases[] = {
        {"4",
         4, 32, 32,
         {{0x8000, 0x46}, {0x8001, 0x25}, {0x8000, 0x47}, {0x8001, 0x0A}, {0x8000, 0xC0},
          {0x8001, 0x13}, {0x8000, 0xC2}, {0x8001, 0x30}, {0xA000, 0x01}},
         {62, 0x0A, 0x25, 63}, {0x30, 5, 6, 7, 0x12, 0x13, 2, 3}, "0011", {}},
        {"12: outer CHR bit per pattern half",
         12, 32, 64,
         {{0x4100, 0x11}, {0x8000, 0x02}, {0x8001, 0x08}, {0x8000, 0x80}},
         {0, 1, 62, 63}, {264, 261, 262, 263, 256, 257, 258, 259}, nullptr, {{"EXPR", 2}}},
        {"44: block 2",
         44, 32, 64,
         {{0xA001, 0x02}, {0xA000, 0x01}},
         {0x20, 0x21, 0x2E, 0x2F}, Pages(256), "0011", {{"EXPR", 1}}},
        {"45: four outer registers",
         45, 32, 32,
         {{0x6000, 0x10}, {0x6000, 0x08}, {0x6000, 0x0A}, {0x6000, 0x30}},
         {8, 9, 14, 15}, Pages(16), nullptr, {{"EXPR", 5}, {"WRAM", 8192}}},
        {"47: second game",
         47, 32, 32,
         {{0x7FFF, 0x01}},
         {16, 17, 30, 31}, Pages(128), nullptr, {{"EXPR", 1}, {"WRAM", 8192}}},
        {"49: 8 KB mode",
         49, 32, 32,
         {{0xA001, 0x80}, {0x6000, 0x41}},
         {16, 17, 30, 31}, Pages(128), nullptr, {{"EXPR", 1}}},
        {"49: 32 KB mode",
         49, 32, 32,
         {{0xA001, 0x80}, {0x6000, 0x20}},
         {8, 9, 10, 11}, Pages(0), nullptr, {{"EXPR", 1}}},
        {"52: block 0x0D",
         52, 64, 64,
         {{0x6000, 0x0D}},
         {80, 81, 94, 95}, Pages(256), nullptr, {{"EXPR", 2}, {"WRAM", 8192}}},
        {"74: 512 KB PRG, RAM pages 8 and 9",
         74, 32, 32,
         {{0x8000, 0x02}, {0x8001, 0x08}, {0x8000, 0x03}, {0x8001, 0x09}, {0x8000, 0x04}, {0x8001, 0x0A}},
         {0, 1, 62, 63}, {0, 1, 2, 3, 1000, 1001, 10, 7}, nullptr, {{"CHRR", 2048}}},
        {"74: 256 KB PRG, RAM pages 0 and 1",
         74, 16, 32,
         {{0x8000, 0x02}, {0x8001, 0x08}, {0x8000, 0x03}, {0x8001, 0x0B}},
         {0, 1, 30, 31}, {1000, 1001, 2, 3, 8, 11, 6, 7}, nullptr, {{"CHRR", 2048}}},
        {"115: 16 KB override and CHR outer bit",
         115, 32, 64,
         {{0x6000, 0x82}, {0x6001, 0x01}, {0x8000, 0x80}},
         {4, 5, 62, 63}, {260, 261, 262, 263, 256, 257, 258, 259}, nullptr, {{"EXPR", 2}}},
        {"116: PRG mode, CHR outer bit, mirroring",
         116, 32, 64,
         {{0x4141, 0x00}, {0x4100, 0x05}, {0xA000, 0x00}},
         {2, 3, 62, 63}, Pages(256), "0101", {{"EXPR", 4}}},
        {"118: bit 7 of slot 0's page",
         118, 32, 32,
         {{0x8000, 0x00}, {0x8001, 0x92}},
         {0, 1, 62, 63}, {0x12, 0x13, 2, 3, 4, 5, 6, 7}, "1111", {{"PPUC", 1}, {"WRAM", 8192}}},
        {"119: bit 6 picks CHR RAM",
         119, 32, 8,
         {{0x8000, 0x02}, {0x8001, 0x41}, {0x8000, 0x03}, {0x8001, 0x05}},
         {0, 1, 62, 63}, {0, 1, 2, 3, 1001, 5, 6, 7}, nullptr, {{"CHRR", 8192}}},
        {"165: pages 0-3 from CHR RAM",
         165, 32, 16,
         {{0x8000, 0x02}, {0x8001, 0x03}},
         {0, 1, 62, 63}, {1000, 1001, 1002, 1003, 1003, 5, 6, 7}, nullptr, {{"chrr", 8192}, {"WRAM", 8192}}},
        {"245: outer PRG bit from the last CHR page",
         245, 64, 32,
         {{0x8000, 0x05}, {0x8001, 0x04}},
         {0, 1, 62, 63}, {0, 1, 2, 3, 4, 5, 6, 4}, nullptr, {{"EXPR", 1}}},
        {"249: unscrambled",
         249, 32, 32,
         {{0x5000, 0x00}, {0x8000, 0x06}, {0x8001, 0x11}},
         {0x11, 1, 62, 63}, Pages(0), nullptr, {{"EXPR", 1}}},
        {"250: registers from the address",
         250, 32, 32,
         {{0x8006, 0xFF}, {0x8425, 0x00}, {0xA000, 0x55}, {0xA401, 0x00}},
         {0x25, 1, 62, 63}, Pages(0), "0101", {}},
    };
    for (const Case& c : cases) {
        Fields fields;
        boardtable::Check(session, c, &fields);
        // Whatever fields a board adds, the core's bank registers must be in its state too, once.
        EXPECT_EQ(fields.count("REGS"), 1u) << c.what;
    }
}

// Sets up each board through its init function instead of an iNES header, then checks its memory,
// its pages and a state round trip in one pass.
TEST(Mmc3Unif, BoardsHaveTheirWorkRamChrRamBatteryAndFields) {
    struct Case {
        const char* name;
        void (*init)(CartBoardInfo*);
        uint32_t prgBytes, chrBytes;  // chrBytes 0: the board's own CHR RAM
        uint32_t wram;                // bytes
        bool battery;
        // State fields beyond the core's own, with their sizes in bytes. A PPUC entry also marks
        // the boards whose mirroring follows the CHR pages.
        Fields extra;
    };
    const Case cases[] = {
        {"HKROM", HKROM_Init, 512 << 10, 512 << 10, 1024, true, {}},
        {"TGROM", TGROM_Init, 512 << 10, 0, 0, false, {{"CHRR", 8192}}},
        {"TEROM", TEROM_Init, 32 << 10, 32 << 10, 0, false, {}},
        {"TFROM", TFROM_Init, 512 << 10, 64 << 10, 0, false, {}},
        {"TLROM", TLROM_Init, 512 << 10, 256 << 10, 0, false, {}},
        {"TKROM", TKROM_Init, 512 << 10, 256 << 10, 8192, true, {}},
        {"TSROM", TSROM_Init, 512 << 10, 256 << 10, 8192, false, {}},
        {"TKSROM", TKSROM_Init, 512 << 10, 256 << 10, 8192, true, {{"PPUC", 1}}},
        {"TLSROM", TLSROM_Init, 512 << 10, 256 << 10, 8192, false, {{"PPUC", 1}}},
        {"TQROM", TQROM_Init, 512 << 10, 64 << 10, 0, false, {{"CHRR", 8192}}},
        {"mapper 148", Mapper148_Init, 512 << 10, 256 << 10, 8192, true, {{"CHRR", 2048}}},
    };
    ASSERT_EQ(ZAMOI_Initialize(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mmc3view::UnifBoard board(c.init, c.prgBytes, c.chrBytes);
        ASSERT_EQ(board.info.Power != nullptr && board.info.Reset && board.info.Close, true);
        EXPECT_EQ(GameHBIRQHook, MMC3_hb);
        EXPECT_EQ(board.info.SaveGame[0] != nullptr, c.battery);
        // The saved length must equal the work RAM, and must be 0 without a battery even where
        // work RAM exists, as on TSROM.
        EXPECT_EQ(board.info.SaveGameLen[0], c.battery ? c.wram : 0u);
        // 512 KB make 64 pages, so the fixed pages are 62 and 63. The 32 KB of TEROM make 4, which
        // gives pages 0, 1, 2 and 3.
        const int lastPage = (int)(c.prgBytes / 8192) - 1;
        EXPECT_EQ(SeenPrg(), (Prg{0, 1, lastPage - 1, lastPage}));
        // The TKS boards' one screen follows slot 0's page, 0 at power-on.
        EXPECT_EQ(romimage::Mirroring(), c.extra.count("PPUC") ? "0000" : "0101");

        // The board with 1 KB answers from 0x7000 up; the 8 KB boards start at 0x6000.
        const uint32_t ramAt = c.wram == 1024 ? 0x7000 : 0x6000;
        // A board without work RAM has to return this bus value. It differs from the 0x42 written
        // next, so the two outcomes cannot be confused.
        X.dataBus = 0xEE;
        Write(ramAt, 0x42);
        EXPECT_EQ(Read(ramAt), c.wram ? 0x42 : 0xEE);

        // R6 = 3 and R2 = 5, neither of them a power-on page, so the state saved below holds
        // something a reset would lose.
        Write(0x8000, 0x06);
        Write(0x8001, 0x03);
        Write(0x8000, 0x02);
        Write(0x8001, 0x05);
        if (c.chrBytes == 0) {
            EXPECT_EQ(CHRptr[0], CHRRAM);
            EXPECT_EQ(PPUCHRRAM, 0xFF);
        } else if (c.init == Mapper148_Init) {
            // Page 0x80 on this board means its 2 KB of CHR RAM. R0 covers two pages, so 0x80 and
            // 0x81 show as RAM pages 0 and 1.
            Write(0x8000, 0x00);
            Write(0x8001, 0x80);
            EXPECT_EQ(mmc3view::ChrPage(0), 1000);
            EXPECT_EQ(mmc3view::ChrPage(1), 1001);
        } else {
            // R2 sits in slot 4, at 0x1000, while the CHR mode bit is clear.
            EXPECT_EQ(mmc3view::ChrPage(4), 5);
        }
        EXPECT_EQ(SeenPrg()[0], 3);

        const std::vector<uint8_t> state = romimage::SaveState();
        Fields fields = romimage::GameFields(state);
        EXPECT_EQ(fields.count("WRAM") ? fields.at("WRAM") : 0u, c.wram);
        for (const auto& f : c.extra) {
            ASSERT_EQ(fields.count(f.first), 1u) << f.first;
            EXPECT_EQ(fields.at(f.first), f.second) << f.first;
        }
        const Prg prg = SeenPrg();
        const Chr chr = SeenChr();
        // Power-on puts page 0 back in the first slot, so the pages compared after the load can
        // only have come from the state.
        board.info.Power();
        EXPECT_EQ(SeenPrg()[0], 0);
        ASSERT_EQ(romimage::LoadState(state), 1);
        EXPECT_EQ(SeenPrg(), prg);
        EXPECT_EQ(SeenChr(), chr);
        if (c.wram) {
            EXPECT_EQ(Read(ramAt), 0x42);
        }
    }
}

// ---------------------------------------------------------------------------
// The boards' own rules.

TEST_F(Mmc3Boards, Mapper52TakesOneBlockWriteThenOpensTheWorkRamUntilReset) {
    ASSERT_NE(session.Load(Image(52, 64, 64)), nullptr);
    // 0x0D picks a block of 16 PRG pages starting at 80, so the fixed pages are the block's last
    // two, 94 and 95, not the chip's.
    Write(0x6000, 0x0D);
    EXPECT_EQ(SeenPrg(), (Prg{80, 81, 94, 95}));
    // The register closed with the first write. This one goes to the work RAM, as the read of
    // 0x6000 below confirms, and leaves the banks alone.
    Write(0x6000, 0x00);
    Write(0x7ABC, 0x77);
    EXPECT_EQ(SeenPrg(), (Prg{80, 81, 94, 95})) << "locked";
    EXPECT_EQ(Read(0x7ABC), 0x77);
    EXPECT_EQ(Read(0x6000), 0x00);
    // A soft reset clears the block register and its lock, but the 0x77 in work RAM stays.
    ResetNES();
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 30, 31})) << "block 0: 256 KB pages";
    EXPECT_EQ(SeenChr(), Pages(0));
    // PRG block 6 starts at page 6 * 16 = 96. CHR block 6 would start at page 6 * 128 = 768, which
    // in a chip of 512 pages wraps to 256.
    Write(0x6000, 0x2E);  // 128 KB PRG block 6, CHR block 6 (wrapping to 2 here)
    EXPECT_EQ(SeenPrg(), (Prg{96, 97, 110, 111}));
    EXPECT_EQ(SeenChr(), Pages(256));
    EXPECT_EQ(Read(0x7ABC), 0x77);
}

TEST_F(Mmc3Boards, Mapper45FillsFourRegistersInTurnUntilTheLockBit) {
    ASSERT_NE(session.Load(Image(45, 32, 32)), nullptr);
    // The same address takes E0, E1 and E2 in turn: E0 is the CHR base, E1 the PRG base.
    // EXPREGS[4] counts the writes and so names the register that comes next.
    Write(0x6000, 0x10);
    Write(0x6000, 0x08);
    Write(0x6000, 0x0A);
    EXPECT_EQ(EXPREGS[4], 3);
    // 0x40 is the lock and 0x30 removes bits 4 and 5 from the PRG page. Page 62 becomes 62 & 0x0F
    // = 14, and OR with the base 8 leaves 14; page 0 becomes 8.
    Write(0x6000, 0x70);  // E3 with the lock bit
    EXPECT_EQ(SeenPrg(), (Prg{8, 9, 14, 15})) << "E3 masks PRG bits 4 and 5";
    EXPECT_EQ(SeenChr(), Pages(16));
    Write(0x6000, 0x55);
    Write(0x7FFF, 0x66);
    EXPECT_EQ(Read(0x6000), 0x55) << "writes reach the work RAM";
    EXPECT_EQ(Read(0x7FFF), 0x66);
    EXPECT_EQ(SeenPrg(), (Prg{8, 9, 14, 15}));

    ResetNES();
    EXPECT_EQ(EXPREGS[0], 0x10) << "E0 keeps its value";
    EXPECT_EQ(EXPREGS[1] | EXPREGS[2] | EXPREGS[3] | EXPREGS[4], 0);
    // With E2 back at 0 no bit of a register's page gets through, so all eight slots show the base
    // page 16 kept in E0.
    EXPECT_EQ(SeenChr(), (Chr{16, 16, 16, 16, 16, 16, 16, 16}));
    // The reset opened the registers again, so this write goes to E0 and not to the RAM byte
    // behind it, which still reads 0x55.
    Write(0x6000, 0x20);
    EXPECT_EQ(EXPREGS[0], 0x20) << "the sequence starts again at E0";
    EXPECT_EQ(EXPREGS[4], 1);
    EXPECT_EQ(Read(0x6000), 0x55) << "reads stay on the work RAM";
}

TEST_F(Mmc3Boards, Mapper49IgnoresItsRegisterUntilRamControlBit7) {
    ASSERT_NE(session.Load(Image(49, 32, 32)), nullptr);
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 2, 3})) << "power-on: 32 KB page 0";
    Write(0x6000, 0x41);
    EXPECT_EQ(EXPREGS[0], 0);
    // 0x7F sets every bit but bit 7, so the register must still ignore the write that follows.
    Write(0xA001, 0x7F);
    Write(0x6000, 0x41);
    EXPECT_EQ(EXPREGS[0], 0);
    Write(0xA001, 0x80);
    // Bit 0 leaves the 32 KB mode for the chip's own banking and 0x40 picks the second block of 16
    // PRG pages. The fixed pages become 30 and 31.
    Write(0x6000, 0x41);
    EXPECT_EQ(SeenPrg(), (Prg{16, 17, 30, 31}));
    X.dataBus = 0x3C;
    EXPECT_EQ(Read(0x6000), 0x3C) << "no work RAM: open bus";
    ResetNES();
    EXPECT_EQ(EXPREGS[0], 0);
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 2, 3}));
}

TEST_F(Mmc3Boards, Mapper47HidesItsWorkRam) {
    // The state carries 8 KB of work RAM for this board, yet reads in 0x6000-0x7FFF must give the
    // bus value: a write there selects the game and stores nothing readable.
    ASSERT_NE(session.Load(Image(47, 32, 32)), nullptr);
    Write(0x6000, 0x01);
    X.dataBus = 0x5D;
    EXPECT_EQ(Read(0x6000), 0x5D);
    EXPECT_EQ(Read(0x7FFF), 0x5D);
    // Back to the first game, whose 16 PRG pages end at 15.
    Write(0x6000, 0x00);
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 14, 15}));
    EXPECT_EQ(SeenChr(), Pages(0));
}

TEST_F(Mmc3Boards, Mapper116IgnoresTheChipsMirroringAndKeepsItsOwnOverAState) {
    ASSERT_NE(session.Load(Image(116, 32, 32)), nullptr);
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 62, 63}));
    EXPECT_EQ(romimage::Mirroring(), "0101");
    // Bit 0 of 0x4100 is this board's mirroring: 0 gives "0011" and 1 gives "0101".
    Write(0x4100, 0x00);
    EXPECT_EQ(romimage::Mirroring(), "0011");
    // The core's mirroring and RAM control registers are both cut off here. A001B staying 0 shows
    // that the second write was not even stored.
    Write(0xA000, 0x00);
    Write(0xA001, 0x80);
    EXPECT_EQ(romimage::Mirroring(), "0011");
    EXPECT_EQ(A001B, 0);
    Write(0x4106, 0x99);
    EXPECT_EQ(EXPREGS[3], 0x99);
    const std::vector<uint8_t> state = romimage::SaveState();
    // Power-on sets the other mirroring, so the "0011" seen after the load has to come from the
    // saved state.
    PowerNES();
    EXPECT_EQ(romimage::Mirroring(), "0101");
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Mirroring(), "0011") << "the board's mirroring comes back with the state";
    Write(0x4100, 0x01);
    EXPECT_EQ(romimage::Mirroring(), "0101");
}

TEST_F(Mmc3Boards, Mapper12OuterBitsShowAtTheNextChrRemap) {
    ASSERT_NE(session.Load(Image(12, 32, 64)), nullptr);
    // Bits 0 and 4 each add 256 to the pages of one pattern half. The write stores them without
    // re-mapping anything.
    Write(0x4100, 0x11);
    EXPECT_EQ(SeenChr(), Pages(0)) << "nothing changes on screen";
    Write(0x8000, 0x05);
    Write(0x8001, 0x09);
    EXPECT_EQ(SeenChr(), (Chr{0, 1, 2, 3, 4, 5, 6, 256 + 9})) << "only the written register's page";
    // Flipping the CHR mode re-maps all eight slots, so the outer bit appears everywhere. R2 to R5
    // hold 4, 5, 6 and 9 and move to the lower half as 260, 261, 262 and 265.
    Write(0x8000, 0x80);
    EXPECT_EQ(SeenChr(), (Chr{260, 261, 262, 265, 256, 257, 258, 259}));
}

TEST_F(Mmc3Boards, Mapper115CarriesItsChrBitToTheNextChrRemap) {
    ASSERT_NE(session.Load(Image(115, 32, 64)), nullptr);
    // Stores the outer CHR bit and nothing more; the screen keeps its pages until a CHR register
    // or mode is written.
    Write(0x6001, 0x01);
    EXPECT_EQ(SeenChr(), Pages(0));
    Write(0x7123, 0x81);  // any other address of the range only re-maps PRG
    EXPECT_EQ(EXPREGS[0], 0);
    // Bit 7 turns on the 16 KB override and the low bits name its page: 3 * 2 gives the 8 KB pages
    // 6 and 7 at 0x8000. The fixed pages are not affected.
    Write(0x6000, 0x83);
    EXPECT_EQ(SeenPrg(), (Prg{6, 7, 62, 63}));
    Write(0x8000, 0x02);
    // R2's page 4 is the first one mapped since the bit was stored, so it alone becomes 256 + 4 =
    // 260.
    Write(0x8001, 0x04);
    EXPECT_EQ(SeenChr(), (Chr{0, 1, 2, 3, 260, 5, 6, 7}));
    // With bit 7 clear the override ends and the pages held in R6 and R7 return.
    Write(0x6000, 0x03);
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 62, 63}));
}

TEST_F(Mmc3Boards, TksMirroringFollowsTheSlotThePictureUnitAddresses) {
    ASSERT_NE(session.Load(Image(118, 32, 32)), nullptr);
    ASSERT_NE(PPU_hook, nullptr);
    Write(0x8000, 0x82);  // CHR mode 1: R2 is slot 0
    // Bit 7 of the page value selects the screen and the low seven bits the CHR page, so 0x85
    // means screen 1 and page 5.
    Write(0x8001, 0x85);
    EXPECT_EQ(mmc3view::ChrPage(0), 5);
    // The slot is taken from address bits 10 to 12: 0x2000 and 0x23FF give slot 0 just as 0x0000
    // does. The addresses of the second loop give slots 1, 2, 3, 4 and 7, whose pages have bit 7
    // clear.
    for (uint32_t A : {0x2000u, 0x23FFu, 0x0000u, 0x03FFu}) {
        PPU_hook(A);
        EXPECT_EQ(romimage::Mirroring(), "1111") << std::hex << A;
    }
    for (uint32_t A : {0x2400u, 0x2800u, 0x2C00u, 0x1000u, 0x1C00u}) {
        PPU_hook(A);
        EXPECT_EQ(romimage::Mirroring(), "0000") << std::hex << A;
    }
    // A page change in the slot last addressed acts at once.
    PPU_hook(0x2C00);
    // The select value keeps the CHR mode bit set; with plain 0x05 R5 would move to slot 7, away
    // from the slot last addressed.
    Write(0x8000, 0x85);  // R5: slot 3
    Write(0x8001, 0x80);
    EXPECT_EQ(romimage::Mirroring(), "1111");
    Write(0xA000, 0x00);
    EXPECT_EQ(romimage::Mirroring(), "1111") << "0xA000 only stores the bit";
}

TEST_F(Mmc3Boards, Mapper250TakesRegisterAndValueFromTheAddress) {
    ASSERT_NE(session.Load(Image(250, 32, 32)), nullptr);
    Write(0x8007, 0x00);
    // Address bit 10 takes the place of bit 0 and the low address byte the place of the data:
    // 0x8421 acts as writing 0x21 to 0x8001. The data bytes used in this test are chosen to differ
    // from the address, so that using them by mistake would show.
    Write(0x8421, 0xFF);  // bank data 0x21
    EXPECT_EQ(SeenPrg(), (Prg{0, 0x21, 62, 63}));
    Write(0xA401, 0x00);
    EXPECT_EQ(A001B, 0x01);
    Write(0xC014, 0x00);
    EXPECT_EQ(IRQLatch, 0x14);
    Write(0xC400, 0x00);  // reload
    EXPECT_EQ(IRQReload, 1);
    Write(0xE400, 0x00);  // enable
    EXPECT_EQ(IRQa, 1);
    Write(0xE000, 0xFF);
    EXPECT_EQ(IRQa, 0);
}

TEST_F(Mmc3Boards, Mapper245MapsItsChrPagesAndTakesThePrgOuterBitFromThem) {
    // CHR ROM: pages as given.
    ASSERT_NE(session.Load(Image(245, 64, 32)), nullptr);
    EXPECT_EQ(SeenPrg(), (Prg{0x40, 0x41, 0x7E, 0x7F})) << "the last page given at power-on is R5's, 7";
    EXPECT_EQ(SeenChr(), Pages(0));
    // R5 becomes the last page given. Page 7 set the outer PRG bit; 0x20 leaves it clear, and the
    // PRG pages drop by 0x40.
    Write(0x8000, 0x05);
    Write(0x8001, 0x20);
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 62, 63}));
    EXPECT_EQ(SeenChr(), (Chr{0, 1, 2, 3, 4, 5, 6, 0x20}));
    Write(0x8000, 0x00);
    // R0 touches no PRG register, yet all four PRG pages move, because mapping page 3 sets the
    // outer bit again.
    Write(0x8001, 0x02);  // R0: pages 2 and 3; 3 is the last given
    EXPECT_EQ(SeenPrg(), (Prg{0x40, 0x41, 0x7E, 0x7F}));
    EXPECT_EQ(SeenChr(), (Chr{2, 3, 2, 3, 4, 5, 6, 0x20}));

    // Both mode bits flipped at once: PRG ends in the new mode, under the
    // outer bit of the last page of the CHR re-map (R5's 0x20).
    Write(0x8000, 0xC0);
    EXPECT_EQ(SeenPrg(), (Prg{62, 1, 0, 63}));
    EXPECT_EQ(SeenChr(), (Chr{4, 5, 6, 0x20, 2, 3, 2, 3}));
    Write(0x8000, 0x00);
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 62, 63}));

    // The loader's 8 KB of CHR RAM: pages wrap within it.
    ASSERT_NE(session.Load(Image(245, 32, 0)), nullptr);
    // 0x0D is page 13; within 8 pages it wraps to 13 & 7 = 5.
    Write(0x8000, 0x02);
    Write(0x8001, 0x0D);
    // VPage entries are stored less the address of their slot, so slot 4 needs 0x1000 added before
    // it can be compared with a place in the chip.
    EXPECT_EQ(VPage[4] + 0x1000, VROM + 5 * 1024);
    EXPECT_EQ(PPUCHRRAM, 0xFF);
}

TEST_F(Mmc3Boards, Mapper249ScramblesBankNumbersWhileBit1IsSet) {
    ASSERT_NE(session.Load(Image(249, 32, 32)), nullptr);
    Write(0x8000, 0x06);
    Write(0x8001, 0x00);
    std::set<int> chrPages, prgPages;
    // Writes each page number while the wiring is straight, turns the scrambling on to see where
    // the page goes, then off again to see it return. A write to 0x5000 has to re-map at once for
    // this to work.
    for (int page = 0; page < 256; page++) {
        Write(0x8000, 0x02);
        Write(0x8001, (uint8_t)page);
        Write(0x5000, 0x02);
        chrPages.insert(mmc3view::ChrPage(4));
        Write(0x5000, 0x00);
        EXPECT_EQ(mmc3view::ChrPage(4), page) << "bit 1 clear: unchanged";
    }
    // 256 different results from 256 pages mean that no two pages share a target.
    EXPECT_EQ(chrPages.size(), 256u) << "the CHR wiring is a permutation of 8 bits";
    Write(0x5000, 0x02);
    // Here the bank data arrives while the scrambling is already on, the other order from the CHR
    // loop above.
    for (int page = 0; page < 32; page++) {
        Write(0x8000, 0x06);
        Write(0x8001, (uint8_t)page);
        prgPages.insert(SeenPrg()[0]);
    }
    EXPECT_EQ(prgPages, (std::set<int>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                       16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}))
        << "pages below 32 stay below 32: a permutation of 5 bits";
    // Pages of 32 and more: less 32, then the CHR wiring, within the chip.
    Write(0x8000, 0x02);
    Write(0x8001, 0x1E);  // CHR page 0x1E, scrambled
    const int chrOf1E = mmc3view::ChrPage(4);
    Write(0x8000, 0x06);
    Write(0x8001, 0x3E);
    // PRG page 0x3E less 0x20 is 0x1E, the page just sent through the CHR wiring. The mask 0x3F is
    // there because the PRG chip has 64 pages.
    EXPECT_EQ(SeenPrg()[0], chrOf1E & 0x3F);
    EXPECT_EQ(EXPREGS[0], 0x02);
}

}  // namespace
