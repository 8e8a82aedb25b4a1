// The command/data boards (76, 88, 95, 112, 154, 206) and the protected
// MMC3-like boards (187, 208): every mapper by a table over bank-tagged
// images with a state round trip each, then each board's own rules: mapper
// 95's one screen following the pattern fetches, the protection circuits, the
// line clock counted from picture-unit addresses, and the VS game on 206.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "board_table.h"
#include "boards/oldboard.h"
#include "driver.h"
#include "mmc3_view.h"
#include "ppu.h"
#include "ppu_scene.h"
#include "romimage.h"
#include "testhost.h"
#include "vsuni.h"
#include "x6502.h"

namespace {

using boardtable::Apply;
using boardtable::Image;
using mmc3view::Chr;
using mmc3view::Pages;
using mmc3view::Prg;
using mmc3view::SeenChr;
using mmc3view::SeenPrg;
using romimage::Read;
using romimage::Write;

struct CmdDataBoards : ::testing::Test {
    romimage::Session session;
};

TEST_F(CmdDataBoards, EveryMapperMapsItsBanksAndRestoresThemFromAState) {
    const boardtable::Case cases[] = {
        {"76: four 2 KB CHR banks, PRG at 0xC000 with command bit 6",
         76, 16, 16,
         {{0x8000, 2}, {0x8001, 5}, {0x8000, 3}, {0x8001, 6}, {0x8000, 4}, {0x8001, 7}, {0x8000, 5}, {0x8001, 8},
          {0x8000, 0x46}, {0x8001, 9}, {0x8000, 7}, {0x8001, 3}, {0x8000, 0}, {0x8001, 0x55}, {0xA000, 0}},
         {0, 3, 9, 31}, {10, 11, 12, 13, 14, 15, 16, 17}, "0101", {}},
        {"76: PRG at 0x8000, registers decoded on A & 0xE001",
         76, 16, 16,
         {{0x9FFE, 6}, {0x9FFF, 4}, {0xBFFE, 1}, {0xC000, 2}, {0xC001, 9}},
         {4, 1, 30, 31}, Pages(0), "0011", {}},
        {"88: 2 KB banks shifted, 1 KB banks from the second 64 KB",
         88, 16, 16,
         {{0x8000, 0}, {0x8001, 0x0A}, {0x8000, 1}, {0x8001, 0x0C}, {0x8000, 2}, {0x8001, 0x05}, {0x8000, 5},
          {0x8001, 0x01}, {0x8000, 6}, {0x8001, 4}, {0xC000, 7}, {0xE001, 5}},
         {4, 5, 30, 31}, {10, 11, 12, 13, 0x45, 5, 6, 0x41}, "0011", {}},
        {"154: command bit 6 picks the one-screen page",
         154, 16, 16,
         {{0x8000, 0x40}, {0x8000, 0x46}, {0x8001, 3}, {0x8000, 0x43}, {0x8001, 2}},
         {3, 1, 30, 31}, {0, 1, 2, 3, 4, 0x42, 6, 7}, "1111", {}},
        {"154: page 0",
         154, 16, 16,
         {{0x8000, 0x40}, {0x8000, 0x07}, {0x8001, 9}},
         {0, 9, 30, 31}, Pages(0), "0000", {}},
        {"112: registers at single addresses",
         112, 16, 16,
         {{0x8000, 0}, {0xA000, 3}, {0x8000, 1}, {0xA000, 4}, {0x8000, 2}, {0xA000, 0x21}, {0x8000, 3},
          {0xA000, 0x30}, {0x8000, 4}, {0xA000, 9}, {0x8000, 7}, {0xA000, 0x7F}, {0xE000, 0}},
         {3, 4, 30, 31}, {0x20, 0x21, 0x30, 0x31, 9, 5, 6, 0x7F}, "0101", {}},
        {"112: command 8 and near addresses select nothing",
         112, 16, 16,
         {{0x8000, 8}, {0xA000, 0x55}, {0x8000, 0}, {0xA001, 5}, {0x8001, 1}, {0xA000, 6}, {0xE001, 0}},
         {6, 1, 30, 31}, Pages(0), "0011", {}},
        {"206: masked registers, last banks 14 and 15",
         206, 8, 8,
         {{0x8000, 0}, {0x8001, 0x3F}, {0x8000, 1}, {0x8001, 0x0A}, {0x8000, 2}, {0x8001, 0x07}, {0x8000, 5},
          {0x8001, 0x7F}, {0x8000, 6}, {0x8001, 0x1B}, {0x8000, 0x0F}, {0x8001, 3}},
         {11, 3, 14, 15}, {62, 63, 10, 11, 7, 0, 0, 63}, "0011", {{"CMD", 1}, {"DREG", 8}}},
        {"95: one screen from bit 5 of the fetched bank",
         95, 8, 8,
         {{0x8000, 0}, {0x8001, 0x20}, {0x8000, 1}, {0x8001, 0x0C}, {0x8000, 2}, {0x8001, 0x05}, {0x8000, 6},
          {0x8001, 3}, {0x8000, 7}, {0x8001, 4}, {0x9000, 3}, {0x9001, 9}},
         {3, 4, 14, 15}, {32, 33, 12, 13, 5, 31, 31, 31}, "1111", {{"CMD", 1}, {"DREG", 8}, {"LAST", 1}}},
        {"187: 2 KB banks from the second 256 KB, halves swapped",
         187, 16, 64,
         {{0x8000, 0}, {0x8001, 0x10}, {0x8000, 1}, {0x8001, 0x21}, {0x8000, 6}, {0x8001, 5}, {0x8000, 7},
          {0x8001, 6}, {0x8000, 0x82}, {0x8001, 0x40}, {0xA000, 0}},
         {5, 6, 30, 31}, {0x40, 0, 0, 0, 272, 273, 288, 289}, "0101",
         {{"CMD", 1}, {"DREG", 8}, {"EXTM", 1}, {"IRQC", 4}, {"PPUC", 4}}},
        {"187: ExtMode 0xA4 maps 32 KB bank 2",
         187, 16, 64,
         {{0x5000, 0xA4}, {0xA000, 1}},
         {8, 9, 10, 11}, {256, 257, 256, 257, 0, 0, 0, 0}, "0011", {}},
        {"187: ExtMode 0x83 maps 16 KB bank 3 twice",
         187, 16, 64,
         {{0x5000, 0x83}},
         {6, 7, 6, 7}, {256, 257, 256, 257, 0, 0, 0, 0}, nullptr, {}},
        {"208: 32 KB bank from bits 4 and 0, CHR without a swap",
         208, 8, 32,
         {{0x4800, 0x10}, {0x8000, 0x80}, {0x8001, 0x20}, {0x8000, 1}, {0x8001, 0x31}, {0x8000, 3}, {0x8001, 0x77},
          {0xA000, 0}, {0x8000, 6}, {0x8001, 0}},
         {8, 9, 10, 11}, {0x20, 0x21, 0x30, 0x31, 0, 0x77, 0, 0}, "0011",
         {{"CMD", 1}, {"DREG", 8}, {"PRGS", 1}, {"PBUF", 4}, {"IRQA", 1}}},
        {"208: 0x11 maps 32 KB bank 3",
         208, 8, 32,
         {{0x4800, 0x10}, {0x4FFF, 0x11}, {0x8000, 0}, {0x8001, 4}},
         {12, 13, 14, 15}, {4, 5, 0, 1, 0, 0, 0, 0}, nullptr, {}},
    };
    for (const boardtable::Case& c : cases) boardtable::Check(session, c);
}

TEST_F(CmdDataBoards, PowerOnBanks) {
    struct Case {
        int mapper, prg16, chr8;
        Prg prg;
        Chr chr;
        const char* mirroring;
    };
    const Case cases[] = {
        {206, 8, 8, {0, 0, 14, 15}, {0, 1, 0, 1, 0, 0, 0, 0}, "0011"},
        // Registers 63, the 2 KB ones 31, all with the page bit set.
        {95, 8, 8, {15, 15, 14, 15}, {62, 63, 62, 63, 31, 31, 31, 31}, "1111"},
        {187, 16, 64, {0, 0, 30, 31}, {256, 257, 256, 257, 0, 0, 0, 0}, "0011"},
        {208, 8, 32, {12, 13, 14, 15}, {-1, -1, -1, -1, -1, -1, -1, -1}, "0011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapper);
        ASSERT_NE(session.Load(Image(c.mapper, c.prg16, c.chr8)), nullptr);
        EXPECT_EQ(SeenPrg(), c.prg);
        EXPECT_EQ(SeenChr(), c.chr);
        EXPECT_EQ(romimage::Mirroring(), c.mirroring);
    }
}

// ---------------------------------------------------------------------------
// Mapper 95: the one screen follows the 1 KB region of the last pattern fetch.

TEST_F(CmdDataBoards, Mapper95PageFollowsThePatternFetches) {
    ASSERT_NE(session.Load(Image(95, 8, 8)), nullptr);
    ASSERT_NE(PPU_hook, nullptr);
    Apply({{0x8000, 0}, {0x8001, 0x20}, {0x8000, 1}, {0x8001, 0x02}, {0x8000, 2}, {0x8001, 0x00}});
    EXPECT_EQ(romimage::Mirroring(), "1111") << "region 0 last fetched, bank 0x10 has the bit";
    PPU_hook(0x0800);
    EXPECT_EQ(romimage::Mirroring(), "0000");
    PPU_hook(0x23C0);
    PPU_hook(0x3F00);
    EXPECT_EQ(romimage::Mirroring(), "0000") << "only pattern addresses count";
    PPU_hook(0x07FF);
    EXPECT_EQ(romimage::Mirroring(), "1111");
    PPU_hook(0x0C00);
    EXPECT_EQ(romimage::Mirroring(), "0000");

    // A register write sets the page of the region last fetched; the next
    // fetch from a region of the other page switches back.
    Apply({{0x8000, 1}, {0x8001, 0x22}});
    EXPECT_EQ(romimage::Mirroring(), "1111");
    PPU_hook(0x1000);
    EXPECT_EQ(romimage::Mirroring(), "0000");
    Apply({{0x8000, 5}, {0x8001, 0x21}});
    PPU_hook(0x1C00);
    EXPECT_EQ(romimage::Mirroring(), "1111");
    EXPECT_EQ(SeenChr()[7], 1);

    // The state keeps the region; a region past the eight is taken modulo 8.
    PPU_hook(0x1000);
    std::vector<uint8_t> state = romimage::SaveState();
    PPU_hook(0x0000);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Mirroring(), "0000");
    PPU_hook(0x1C00);
    EXPECT_EQ(romimage::Mirroring(), "1111");
    for (const romimage::GameField& f : romimage::GameFieldList(state))
        if (f.tag == "LAST") state[f.offset] = 0xF8;  // region 0
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Mirroring(), "1111");
    PPU_hook(0x1000);
    EXPECT_EQ(romimage::Mirroring(), "0000");
}

// ---------------------------------------------------------------------------
// Mapper 187's bank-data lock and protection.

TEST_F(CmdDataBoards, Mapper187TakesOneDataWritePerCommandWrite) {
    ASSERT_NE(session.Load(Image(187, 16, 64)), nullptr);
    Write(0x8001, 7);
    EXPECT_EQ(SeenPrg()[0], 0) << "no command written yet";
    Write(0x8000, 6);
    Write(0x8001, 7);
    Write(0x8001, 9);
    EXPECT_EQ(SeenPrg()[0], 7) << "the second data write is ignored";
    Write(0x8002, 6);
    Write(0x8001, 9);
    EXPECT_EQ(SeenPrg()[0], 7) << "registers sit at exact addresses";
    Write(0x8000, 6);
    Write(0x8001, 9);
    EXPECT_EQ(SeenPrg()[0], 9);
}

TEST_F(CmdDataBoards, Mapper187ProtectionAnswersAndArming) {
    ASSERT_NE(session.Load(Image(187, 16, 64)), nullptr);
    // The answer follows the low bits of the last byte written anywhere.
    const std::pair<uint8_t, uint8_t> answers[] = {{0x00, 0x9C}, {0x01, 0x9C}, {0x02, 0x35}, {0x03, 0x00},
                                                   {0xFE, 0x35}};
    for (const auto& a : answers) {
        Write(0x6123, a.first);
        EXPECT_EQ(Read(0x5000), a.second) << (int)a.first;
        EXPECT_EQ(Read(0x5FFF), a.second) << (int)a.first;
    }
    Write(0xE001, 0x01);
    EXPECT_EQ(Read(0x5555), 0x9C) << "board register writes count too";

    // The forcing value puts the fixed bank at 0xC000 with the next data
    // write; the other arming value does not; a command write disarms.
    Apply({{0x8000, 6}, {0x8003, 0x6C}, {0x8001, 4}});
    EXPECT_EQ(SeenPrg(), (Prg{4, 0, 30, 31}));
    Apply({{0x8000, 6}, {0x8003, 0x6A}, {0x8001, 5}});
    EXPECT_EQ(SeenPrg(), (Prg{5, 0, 0x1D, 31}));
    std::vector<uint8_t> state = romimage::SaveState();
    Write(0x8000, 7);
    Write(0x8001, 1);
    EXPECT_EQ(SeenPrg(), (Prg{5, 1, 30, 31}));
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), (Prg{5, 0, 0x1D, 31}));
    EXPECT_EQ(Read(0x5000), 0x9C) << "the last byte written comes back";
}

// ---------------------------------------------------------------------------
// Mapper 208's protection latch.

TEST_F(CmdDataBoards, Mapper208ReadsBackWritesThroughItsTable) {
    ASSERT_NE(session.Load(Image(208, 8, 32)), nullptr);
    struct Case {
        uint8_t index, written;
        uint8_t read;  // written ^ the table entry
    };
    const Case cases[] = {{0x00, 0x00, 0x5B}, {0x01, 0xFF, 0xBC}, {0x42, 0x69, 0x00}, {0xFF, 0x12, 0x46}};
    for (const Case& c : cases) {
        Write(0x5000 + c.index, c.index);  // any address up to 0x57FF selects
        Write(0x5800, c.written);
        EXPECT_EQ(Read(0x5800), c.read) << (int)c.index;
    }
    Write(0x5123, 0x42);
    Write(0x5802, 0x69);
    EXPECT_EQ(Read(0x5802), 0x00);
    EXPECT_EQ(Read(0x5806), 0x00);
    EXPECT_EQ(Read(0x5FFE), 0x00);
    EXPECT_EQ(Read(0x5800), 0x46) << "the other bytes stay";
    const std::vector<uint8_t> state = romimage::SaveState();
    Write(0x5800, 0);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(Read(0x5800), 0x46);
}

// ---------------------------------------------------------------------------
// The line clock of 187 and 208: 42 changes from a pattern address to a name
// table address make a line; the counter raises the IRQ on its way from 0 to
// -1 and stays there.

void FeedLines(int lines) {
    for (int i = 0; i < lines * 42; i++) {
        PPU_hook(0x1230);
        PPU_hook(0x2000);
        PPU_hook(0x2001);  // name table to name table: no step
    }
}

TEST_F(CmdDataBoards, ProtectedBoardsCountLinesFromPictureAddresses) {
    for (int mapper : {187, 208}) {
        SCOPED_TRACE(mapper);
        ASSERT_NE(session.Load(Image(mapper, 16, 64)), nullptr);
        ASSERT_NE(PPU_hook, nullptr);
        Apply({{0xC000, 2}, {0xC001, 0}, {0xE001, 0}});
        FeedLines(2);
        EXPECT_EQ(iNESIRQCount, 0);
        EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
        const std::vector<uint8_t> state = romimage::SaveState();
        for (int i = 0; i < 41; i++) {
            PPU_hook(0x0000);
            PPU_hook(0x2000);
        }
        EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u) << "41 steps are not a line";
        PPU_hook(0x0000);
        PPU_hook(0x2000);
        EXPECT_NE(X.interrupts & ZAMO_IQEXT, 0u);
        EXPECT_EQ(iNESIRQCount, -1);
        FeedLines(3);
        EXPECT_EQ(iNESIRQCount, -1) << "stays until reloaded";
        Write(0xE000, 0);
        EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);

        // The counter, its enable and the steps of the line come back with a
        // state.
        ASSERT_EQ(romimage::LoadState(state), 1);
        EXPECT_EQ(iNESIRQCount, 0);
        EXPECT_EQ(iNESIRQa, 1);
        FeedLines(1);
        EXPECT_NE(X.interrupts & ZAMO_IQEXT, 0u);
        Write(0xE000, 0);
        Apply({{0xC000, 0}, {0xC001, 0}});
        FeedLines(1);
        EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u) << "disabled";

        // A state's step count past a line starts the line again.
        std::vector<uint8_t> bad = state;
        for (const romimage::GameField& f : romimage::GameFieldList(bad))
            if (f.tag == "PPUC") bad[f.offset + 3] = 0x7F;
        ASSERT_EQ(romimage::LoadState(bad), 1);
        FeedLines(1);
        EXPECT_NE(X.interrupts & ZAMO_IQEXT, 0u);
    }
}

// Through the renderer: the MMC2 latch picture's program (background and
// sprites on, interrupts off) run on these boards steps the counter once per
// rendered line and once on the pre-render line.
TEST_F(CmdDataBoards, ProtectedBoardsCountOneLinePerRenderedLine) {
    std::vector<uint8_t> image = testhost::ReadFile(ZAMO_ASM_DIR "/mmc2_latch.bin");
    ASSERT_FALSE(image.empty());
    for (int mapper : {187, 208}) {
        SCOPED_TRACE(mapper);
        image[6] = (uint8_t)((mapper & 0x0F) << 4);
        image[7] = (uint8_t)(mapper & 0xF0);
        ASSERT_NE(session.Load(image), nullptr);
        ppuscene::RunFrames(5);
        iNESIRQa = 1;
        iNESIRQCount = 1000;
        ppuscene::RunFrames(1);
        EXPECT_EQ(iNESIRQCount, 1000 - 241);
    }
}

// ---------------------------------------------------------------------------
// Mapper 206's VS game: the cabinet's digest makes the loaded image the VS
// game on mapper 206; its program starts from the fixed last banks and reads
// the cabinet's answers.

TEST_F(CmdDataBoards, Mapper206VsGameStarts) {
    const VSUniGame* game = VSUniGames;
    while (game->name && strcmp(game->name, "Super Xevious") != 0) game++;
    ASSERT_NE(game->name, nullptr);
    ASSERT_EQ(game->mapper, 206);
    const std::vector<uint8_t> image = testhost::ReadFile(ZAMO_ASM_DIR "/dei_vs.bin");
    ASSERT_FALSE(image.empty());
    ASSERT_NE(session.Load(image), nullptr);
    ASSERT_EQ(MapperNo, 206);
    // What the loader does for an image with the cabinet's digest.
    const uint8_t* d = game->md5;
    ZAMO_VSUniCheck((uint32_t)d[0] << 24 | d[1] << 16 | d[2] << 8 | d[3],
                    (uint32_t)d[4] << 24 | d[5] << 16 | d[6] << 8 | d[7], &MapperNo, &iNESMirroring);
    ASSERT_EQ(ZAMOGameInfo->kind, GIT_VSUNI);
    EXPECT_EQ(MapperNo, 206);
    PowerNES();
    ppuscene::RunFrames(3);
    EXPECT_EQ(RAM[0x13], 0xA5) << "the program finished";
    EXPECT_EQ(RAM[0x10], 0x05);
    EXPECT_EQ(RAM[0x11], 1);
    EXPECT_EQ(RAM[0x12], 2) << "bank 2 switched in at 0x8000";
    EXPECT_TRUE(testhost::errors.empty());
}

}  // namespace
