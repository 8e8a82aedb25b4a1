// MMC2 (mapper 9) and MMC4 (mapper 10): the registers and the latches that
// pattern fetches of tiles 0xFD and 0xFE flip, by a table of writes and
// fetches over bank-tagged images with a state round trip each; our board
// self-test programs; and a picture whose background and sprites follow the
// latches through the renderer, kept across a state load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "mmc3_view.h"
#include "ppu.h"
#include "ppu_scene.h"
#include "romimage.h"
#include "testhost.h"

namespace {

using mmc3view::Chr;
using mmc3view::Pages;
using mmc3view::Prg;
using mmc3view::SeenChr;
using mmc3view::SeenPrg;
using romimage::Read;
using romimage::Write;

// A CPU write, or (V < 0) a picture-unit fetch at A.
struct Step {
    uint32_t A;
    int V;
};
constexpr int Fetch = -1;

void Apply(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (s.V < 0)
            PPU_hook(s.A);
        else
            Write(s.A, (uint8_t)s.V);
    }
}

// 128 KB of PRG (16 banks of 8 KB), 128 KB of CHR (32 banks of 4 KB).
romimage::Spec Image(int mapper) {
    romimage::Spec spec;
    spec.mapper = mapper;
    spec.prg16 = 8;
    spec.chr8 = 16;
    return spec;
}

Chr C4(int low, int high) { return romimage::C4(low, high); }

struct Mmc2Boards : ::testing::Test {
    romimage::Session session;
};

TEST_F(Mmc2Boards, RegistersAndFetchedLatchesMapBanksAndAStateKeepsThem) {
    struct Case {
        const char* what;
        int mapper;
        std::vector<Step> steps;
        Prg prg;
        Chr chr;
        const char* mirroring;
        std::vector<Step> after;  // fetches after the state load
        Chr afterChr;             // what they show: the registers came back
    };
    const Case cases[] = {
        {"9: 8 KB PRG register, the last three banks fixed",
         9, {{0xA000, 5}, {0xAFFF, 0x17}},
         {7, 13, 14, 15}, Pages(0), "0011", {}, Pages(0)},
        {"10: 16 KB PRG register, the last 16 KB fixed",
         10, {{0xA000, 3}},
         {6, 7, 14, 15}, Pages(0), "0011", {}, Pages(0)},
        {"9: a fetch at 0x0FD8 maps the 0xFD bank; a later 0xC000 write only stores",
         9, {{0xB000, 3}, {0x0FD8, Fetch}, {0xC000, 5}},
         {0, 13, 14, 15}, {12, 13, 14, 15, 4, 5, 6, 7}, "0011",
         {{0x0FE0, Fetch}}, {20, 21, 22, 23, 4, 5, 6, 7}},
        {"9: a fetch at 0x1FE4 switches only the upper half",
         9, {{0xD000, 2}, {0xE000, 6}, {0x1FD4, Fetch}, {0x1FE4, Fetch}},
         {0, 13, 14, 15}, C4(0, 6), "0011",
         {{0x1FD0, Fetch}}, {0, 1, 2, 3, 8, 9, 10, 11}},
        {"9: name-table and other pattern addresses leave the latches",
         9, {{0xB000, 3}, {0xD000, 2}, {0x2FD0, Fetch}, {0x3FD0, Fetch}, {0x0FC0, Fetch}, {0x0FF0, Fetch},
             {0x0ED0, Fetch}, {0x1FCF, Fetch}, {0x1DE0, Fetch}},
         {0, 13, 14, 15}, Pages(0), "0011",
         {{0x0FD0, Fetch}, {0x1FDF, Fetch}}, C4(3, 2)},
        {"9: a register maps at once while its latch is set; mirroring",
         9, {{0x0FD0, Fetch}, {0x1FDF, Fetch}, {0xB000, 7}, {0xD000, 9}, {0xC000, 1}, {0xF000, 0}},
         {0, 13, 14, 15}, C4(7, 9), "0101",
         {{0x0FE0, Fetch}, {0x1FE0, Fetch}}, C4(1, 0)},
        {"10: the same latches",
         10, {{0xA000, 2}, {0xC000, 4}, {0xE000, 5}, {0xB000, 9}, {0xF000, 0}, {0xF000, 1}},
         {4, 5, 14, 15}, C4(4, 5), "0011",
         {{0x0FDA, Fetch}}, C4(9, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr);
        EXPECT_TRUE(testhost::errors.empty());
        ASSERT_NE(PPU_hook, nullptr);
        Apply(c.steps);
        EXPECT_EQ(SeenPrg(), c.prg);
        EXPECT_EQ(SeenChr(), c.chr);
        EXPECT_EQ(romimage::Mirroring(), c.mirroring);

        const std::vector<uint8_t> state = romimage::SaveState();
        PowerNES();
        for (const Step& s : c.steps)
            if (s.V >= 0) Write(s.A, (uint8_t)~s.V);
        PPU_hook(0x0FD0);
        PPU_hook(0x1FD0);
        ASSERT_EQ(romimage::LoadState(state), 1);
        EXPECT_EQ(SeenPrg(), c.prg) << "after the state";
        EXPECT_EQ(SeenChr(), c.chr) << "after the state";
        EXPECT_EQ(romimage::Mirroring(), c.mirroring) << "after the state";
        Apply(c.after);
        EXPECT_EQ(SeenChr(), c.afterChr) << "fetches after the state";
    }
}

// ---------------------------------------------------------------------------
// 6502 programs.

std::vector<uint8_t> Fixture(const char* name) {
    return testhost::ReadFile(std::string(ZAMO_ASM_DIR) + "/" + name + ".bin");
}

TEST_F(Mmc2Boards, SelfTestProgramsPassAndCatchABoardWithoutLatches) {
    for (const char* name : {"mmc2_selftest", "mmc4_selftest"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> image = Fixture(name);
        ASSERT_FALSE(image.empty());
        ASSERT_NE(session.Load(image), nullptr);
        ppuscene::RunFrames(6);
        EXPECT_EQ(Read(0x6001), 0xA5) << "the program finished";
        EXPECT_EQ(Read(0x6000), 0) << "failed checks, the first one " << (int)Read(0x6002);

        // The same board with the fetches unseen: the program notices.
        ASSERT_NE(session.Load(image), nullptr);
        PPU_hook = nullptr;
        ppuscene::RunFrames(6);
        EXPECT_EQ(Read(0x6001), 0xA5);
        EXPECT_GT(Read(0x6000), 0);
    }
}

// Checked by eye (the pictures are left in the artifacts folder): orange
// rows turning red after column 8's ball and orange again after column 16's
// frame; at rows 100-107 a red sprite whose first line is white and a ball,
// at rows 140-147 a frame and a white-striped sprite.
constexpr uint32_t LatchPictureCrc = 0xFA791195u;

int Colour(int x, int y) { return XBuf[y * 256 + x] & 0x3F; }

TEST_F(Mmc2Boards, PictureFollowsTheLatchesAndAStateKeepsThem) {
    for (const char* name : {"mmc2_latch", "mmc4_latch"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(session.Load(Fixture(name)), nullptr);
        ppuscene::RunFrames(5);
        EXPECT_TRUE(ppuscene::WritePng(ppuscene::ArtifactPath(std::string(name) + ".png")));
        const uint32_t crc = ppuscene::FrameCrc();
        EXPECT_EQ(crc, LatchPictureCrc);

        // Background: the 0xFE bank before column 8's tile 0xFD, the 0xFD bank
        // after it, the 0xFE bank after column 16's 0xFE; the first line
        // starts from the latch the last one left.
        for (int y : {0, 8, 77, 239}) {
            EXPECT_EQ(Colour(20, y), 0x27) << y;
            EXPECT_EQ(Colour(100, y), 0x16) << y;
            EXPECT_EQ(Colour(164, y), 0x27) << y;
        }
        // Sprites: sprite 0's first line fetched under the 0xFE latch, the
        // others after sprite 1's 0xFD; sprite 3 always after sprite 2's 0xFE.
        EXPECT_EQ(Colour(42, 100), 0x30);
        for (int y = 101; y < 108; y++) EXPECT_EQ(Colour(42, y), 0x16) << y;
        for (int y = 140; y < 148; y++) EXPECT_EQ(Colour(42, y), (y & 1) ? 0x27 : 0x30) << y;

        const std::vector<uint8_t> state = romimage::SaveState();
        ppuscene::RunFrames(1);
        EXPECT_EQ(ppuscene::FrameCrc(), crc) << "the picture holds";
        PPU_hook(0x0FD0);
        PPU_hook(0x1FD0);
        ppuscene::RunFrames(1);
        EXPECT_NE(ppuscene::FrameCrc(), crc) << "the latches at the frame's start show";
        PPU_hook(0x0FD0);
        PPU_hook(0x1FD0);
        ASSERT_EQ(romimage::LoadState(state), 1);
        ppuscene::RunFrames(1);
        EXPECT_EQ(ppuscene::FrameCrc(), crc) << "after the state";
    }
}

}  // namespace
