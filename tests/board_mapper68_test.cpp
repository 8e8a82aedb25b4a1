// Mapper 68: its banks and mirroring over a bank-tagged image with a state
// round trip, its ROM name tables in every arrangement and after a state
// load, and a picture drawn from them by a program of our own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_table.h"
#include "driver.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "ppu_scene.h"
#include "romimage.h"
#include "testhost.h"

namespace {

using boardtable::Case;
using romimage::C8;
using romimage::P16;
using romimage::Spec;

// 256 KB of PRG and 256 KB of CHR: 1 KB CHR pages 0x80 and up are the upper
// half, where the name tables come from.
Spec Image() { return boardtable::Image(68, 16, 32); }

struct Mapper68 : ::testing::Test {
    romimage::Session session;
};

TEST_F(Mapper68, WritesSelectBanksAndStateRestoresThem) {
    const Case cases[] = {
        {"68 power-on", 68, 16, 32, {}, P16(0, 15), C8(0), "0011", {}},
        {"68 $8000=$01 $9000=$02 $A000=$03 $BFFF=$84", 68, 16, 32, {{0x8000, 1}, {0x9000, 2}, {0xA000, 3}, {0xBFFF, 0x84}}, P16(0, 15), {2, 3, 4, 5, 6, 7, 8, 9}, "0011", {}},
        {"68 $F000=$05", 68, 16, 32, {{0xF000, 5}}, P16(5, 15), C8(0), "0011", {}},
        {"68 $E000=$00", 68, 16, 32, {{0xE000, 0}}, P16(0, 15), C8(0), "0101", {}},
        {"68 $E000=$01", 68, 16, 32, {{0xE000, 1}}, P16(0, 15), C8(0), "0011", {}},
        {"68 $E000=$02", 68, 16, 32, {{0xE000, 2}}, P16(0, 15), C8(0), "0000", {}},
        {"68 $EFFF=$03", 68, 16, 32, {{0xEFFF, 3}}, P16(0, 15), C8(0), "1111", {}},
        {"68 $C000=$01 $D000=$02 $E000=$10 $E000=$03", 68, 16, 32, {{0xC000, 1}, {0xD000, 2}, {0xE000, 0x10}, {0xE000, 0x03}}, P16(0, 15), C8(0), "1111", {}},
    };
    for (const Case& c : cases) boardtable::Check(session, c);
}

// The CHR ROM page each name-table slot shows, or -1 for anything else.
std::vector<int> SlotPages() {
    std::vector<int> pages;
    for (int slot = 0; slot < 4; slot++) {
        const ptrdiff_t offset = vnapage[slot] - VROM;
        pages.push_back(offset >= 0 && offset < (ptrdiff_t)(VROM_size * 8192) && offset % 0x400 == 0
                            ? (int)(offset / 0x400)
                            : -1);
    }
    return pages;
}

TEST_F(Mapper68, RomNameTablesInEveryArrangementAndAfterAStateLoad) {
    ASSERT_NE(session.Load(Image()), nullptr);
    romimage::Write(0xC000, 0x00);
    romimage::Write(0xD000, 0x01);
    EXPECT_EQ(romimage::Mirroring(), "0011") << "registers alone change nothing";
    struct Arrangement {
        uint8_t control;
        std::vector<int> pages;
    };
    const Arrangement arrangements[] = {
        {0x10, {0x80, 0x81, 0x80, 0x81}},
        {0x11, {0x80, 0x80, 0x81, 0x81}},
        {0x12, {0x80, 0x80, 0x80, 0x80}},
        {0x13, {0x81, 0x81, 0x81, 0x81}},
    };
    for (const Arrangement& a : arrangements) {
        romimage::Write(0xE000, a.control);
        EXPECT_EQ(SlotPages(), a.pages) << (int)a.control;
        EXPECT_EQ(PPUNTARAM, 0) << (int)a.control;
    }

    // The top table shows page 0x80, whose bytes carry its tag, and ignores
    // writes.
    romimage::Write(0xE000, 0x11);
    romimage::Write(0xD000, 0x7F);  // wraps within the upper half: page 0xFF
    EXPECT_EQ(SlotPages(), (std::vector<int>{0x80, 0x80, 0xFF, 0xFF}));
    romimage::Write(0x2006, 0x20);
    romimage::Write(0x2006, 0x10);
    romimage::Write(0x2007, 0x33);
    EXPECT_EQ(VROM[0x80 * 0x400 + 0x10], 0x80);
    romimage::Write(0x2006, 0x20);
    romimage::Write(0x2006, 0x10);
    romimage::Read(0x2007);
    EXPECT_EQ(romimage::Read(0x2007), 0x80);

    // One screen on P0: a new NT1 changes nothing visible.
    romimage::Write(0xE000, 0x12);
    romimage::Write(0xD000, 0x05);
    EXPECT_EQ(SlotPages(), (std::vector<int>{0x80, 0x80, 0x80, 0x80}));
    romimage::Write(0xE000, 0x10);
    EXPECT_EQ(SlotPages(), (std::vector<int>{0x80, 0x85, 0x80, 0x85}));

    const std::vector<uint8_t> state = romimage::SaveState();
    PowerNES();
    EXPECT_EQ(romimage::Mirroring(), "0011");
    EXPECT_EQ(PPUNTARAM, 0x0F);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SlotPages(), (std::vector<int>{0x80, 0x85, 0x80, 0x85}));
    EXPECT_EQ(PPUNTARAM, 0);

    // Leaving the mode returns to the RAM through the normal mirroring.
    romimage::Write(0xE000, 0x02);
    EXPECT_EQ(romimage::Mirroring(), "0000");
    EXPECT_EQ(PPUNTARAM, 0x0F);
}

TEST_F(Mapper68, SmallChrRomWrapsAndNoChrRomKeepsTheRamTables) {
    Spec spec = Image();
    spec.chr8 = 4;  // 32 pages: page 0x80 | v wraps to v & 0x1F
    ASSERT_NE(session.Load(spec), nullptr);
    romimage::Write(0xC000, 0x23);
    romimage::Write(0xD000, 0x04);
    romimage::Write(0xE000, 0x11);
    EXPECT_EQ(SlotPages(), (std::vector<int>{3, 3, 4, 4}));

    spec.chr8 = 0;
    ASSERT_NE(session.Load(spec), nullptr);
    romimage::Write(0xC000, 0x00);
    romimage::Write(0xE000, 0x10);
    EXPECT_EQ(romimage::Mirroring(), "0011");
    EXPECT_EQ(PPUNTARAM, 0x0F);
    romimage::Write(0xE000, 0x02);
    EXPECT_EQ(romimage::Mirroring(), "0000");
    const std::vector<uint8_t> state = romimage::SaveState();
    romimage::Write(0xE000, 0x13);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Mirroring(), "0000");
}

// Checked by eye: the left half shows CHR page 8 as bars 32 pixels wide of
// red solid tiles and checker tiles, the right half page 9 as bands 16 pixels
// high of tiles 1 to 4 in the green palette; no frame tile of the name-table
// RAM shows.
TEST(Mapper68Scene, RomNameTablesDrawThePicture) {
    const std::string dir = testhost::StartCore("m68");
    ASSERT_FALSE(dir.empty());
    ASSERT_NE(ZAMOI_LoadGame((std::string(ZAMO_ASM_DIR) + "/mapper68_nt.bin").c_str()), nullptr);
    ppuscene::RunFrames(6);
    EXPECT_TRUE(ppuscene::WritePng(ppuscene::ArtifactPath("mapper68_nt.png")));
    EXPECT_EQ(ppuscene::FrameCrc(), 0x95D2ECF2u);
    EXPECT_TRUE(testhost::errors.empty());
    ZAMOI_CloseGame();
    testhost::RemoveTree(dir);
}

}  // namespace
