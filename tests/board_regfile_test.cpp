// The register-file boards over bank-tagged images, each with a save-state
// round trip; mapper 207's one-screen page following the pattern fetches,
// and what the boards leave of the work RAM.
#include <gtest/gtest.h>

#include <vector>

#include "board_table.h"
#include "driver.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "romimage.h"
#include "testhost.h"
#include "x6502.h"

namespace {

using boardtable::Case;
using romimage::C4;
using romimage::C8;
using romimage::P16;
using romimage::P32;
using romimage::Spec;

// 256 KB of PRG (32 banks of 8 KB) and 128 KB of CHR (128 banks of 1 KB).
Spec Image(int mapper) { return boardtable::Image(mapper, 16, 16); }

// Google Test builds a fresh fixture for each test, so a session is shared only by the rows of one
// test. Each row loads its own image into it.
struct RegisterFileBoards : ::testing::Test {
    romimage::Session session;
};

// The rows make no writes, so they pin the layout right after loading. P16(0, 15) stands for the 8
// KB pages 0, 1, 30 and 31, and P32(7) for 28 to 31. The state check then loads this layout over a
// fresh power-on.
TEST_F(RegisterFileBoards, StartingBanks) {
    const Case cases[] = {
        {"32 power-on", 32, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"80 power-on", 80, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"82 power-on", 82, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"151 power-on", 151, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"193 power-on", 193, 16, 16, {}, P32(7), C8(0), "0011", {}},
        {"207 power-on", 207, 16, 16, {}, P16(0, 15), C8(0), "0000", {}},
        {"246 power-on", 246, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
    };
    // An ASSERT that fails inside Check returns from Check alone, so the remaining rows still run.
    // The row's text in the trace tells which one failed.
    for (const Case& c : cases) boardtable::Check(session, c);
}

// Expected banks are 8 KB PRG and 1 KB CHR pages, whatever unit a register counts in. Mapper 82
// drops two low PRG bits: 0x0C, 0x10 and 0x17 give pages 3, 4 and 5. Mapper 193's 0x14 at 0x6000
// fills four CHR slots with 20 to 23. Mapper 32's two swapped rows write the same registers in
// opposite orders and expect the same PRG, so the swap must also move a bank chosen earlier.
TEST_F(RegisterFileBoards, WritesSelectBanksAndStateRestoresThem) {
    const Case cases[] = {
        {"32 $8000=$05", 32, 16, 16, {{0x8000, 5}}, {5, 1, 30, 31}, C8(0), "0011", {}},
        {"32 $9000=$02 $8000=$05", 32, 16, 16, {{0x9000, 2}, {0x8000, 5}}, {30, 1, 5, 31}, C8(0), "0101", {}},  // swapped
        {"32 $8000=$05 $9FFF=$03", 32, 16, 16, {{0x8000, 5}, {0x9FFF, 3}}, {30, 1, 5, 31}, C8(0), "0011", {}},
        {"32 $A000=$07", 32, 16, 16, {{0xA000, 7}}, {0, 7, 30, 31}, C8(0), "0011", {}},
        {"32 $B000=$09 $B007=$14 $BFFA=$21", 32, 16, 16, {{0xB000, 9}, {0xB007, 20}, {0xBFFA, 33}}, P16(0, 15), {9, 1, 33, 3, 4, 5, 6, 20}, "0011", {}},
        {"80 $7EF0=$0A $7EF1=$0C", 80, 16, 16, {{0x7EF0, 0x0A}, {0x7EF1, 0x0C}}, P16(0, 15), {10, 11, 12, 13, 4, 5, 6, 7}, "0011", {}},
        {"80 $7EF2=$21 $7EF5=$40", 80, 16, 16, {{0x7EF2, 0x21}, {0x7EF5, 0x40}}, P16(0, 15), {0, 1, 2, 3, 0x21, 5, 6, 0x40}, "0011", {}},
        {"80 $7EF6=$01", 80, 16, 16, {{0x7EF6, 1}}, P16(0, 15), C8(0), "0101", {}},
        {"80 $7EFA=$03 $7EFD=$04 $7EFF=$05", 80, 16, 16, {{0x7EFA, 3}, {0x7EFD, 4}, {0x7EFF, 5}}, {3, 4, 5, 31}, C8(0), "0011", {}},
        {"80 $7EF7=$03 $7EF9=$04 $7EEF=$05 $6000=$06", 80, 16, 16, {{0x7EF7, 3}, {0x7EF9, 4}, {0x7EEF, 5}, {0x6000, 6}}, P16(0, 15), C8(0), "0011", {}},
        {"207 $7EF0=$80", 207, 16, 16, {{0x7EF0, 0x80}}, P16(0, 15), C8(0), "1111", {}},
        {"207 $7EF6=$01 $7EFB=$02", 207, 16, 16, {{0x7EF6, 1}, {0x7EFB, 2}}, {2, 1, 30, 31}, C8(0), "0000", {}},
        {"82 $7EF0=$0A $7EF2=$21", 82, 16, 16, {{0x7EF0, 0x0A}, {0x7EF2, 0x21}}, P16(0, 15), {10, 11, 0, 1, 0x21, 0, 0, 0}, "0011", {}},
        {"82 $7EF0=$0A $7EF1=$0C $7EF2=$03 $7EF3=$04 $7EF4=$05 $7EF5=$06 $7EF6=$03", 82, 16, 16, {{0x7EF0, 0x0A}, {0x7EF1, 0x0C}, {0x7EF2, 3}, {0x7EF3, 4}, {0x7EF4, 5}, {0x7EF5, 6}, {0x7EF6, 3}}, P16(0, 15), {3, 4, 5, 6, 10, 11, 12, 13}, "0101", {}},
        {"82 $7EFA=$0C $7EFB=$10 $7EFC=$17", 82, 16, 16, {{0x7EFA, 0x0C}, {0x7EFB, 0x10}, {0x7EFC, 0x17}}, {3, 4, 5, 31}, C8(0), "0011", {}},
        {"82 $7EF7=$05 $7EF9=$05", 82, 16, 16, {{0x7EF7, 5}, {0x7EF9, 5}}, P16(0, 15), C8(0), "0011", {}},
        {"151 $8000=$03 $A000=$04 $C000=$05 $E000=$06 $F000=$07", 151, 16, 16, {{0x8000, 3}, {0xA000, 4}, {0xC000, 5}, {0xE000, 6}, {0xF000, 7}}, {3, 4, 5, 31}, C4(6, 7), "0011", {}},
        {"151 $9000=$03 $B000=$03 $D000=$03", 151, 16, 16, {{0x9000, 3}, {0xB000, 3}, {0xD000, 3}}, P16(0, 15), C8(0), "0011", {}},
        {"193 $6000=$14 $6001=$0A $6002=$0E $6003=$09", 193, 16, 16, {{0x6000, 0x14}, {0x6001, 0x0A}, {0x6002, 0x0E}, {0x6003, 9}}, {9, 29, 30, 31}, {20, 21, 22, 23, 10, 11, 14, 15}, "0011", {}},
        {"193 $4018=$08", 193, 16, 16, {{0x4018, 0x08}}, P32(7), C4(2, 1), "0011", {}},
        {"246 $6000=$01 $6001=$02 $6002=$03 $6003=$04", 246, 16, 16, {{0x6000, 1}, {0x6001, 2}, {0x6002, 3}, {0x6003, 4}}, {1, 2, 3, 4}, C8(0), "0011", {}},
        {"246 $6004=$01 $6005=$02 $6006=$03 $6007=$04", 246, 16, 16, {{0x6004, 1}, {0x6005, 2}, {0x6006, 3}, {0x6007, 4}}, P16(0, 15), {2, 3, 4, 5, 6, 7, 8, 9}, "0011", {}},
        {"246 $67F8=$05 $8000=$06 $6800=$07", 246, 16, 16, {{0x67F8, 5}, {0x8000, 6}, {0x6800, 7}}, {5, 1, 30, 31}, C8(0), "0011", {}},
    };
    // Rows whose writes leave the starting banks in place matter too: they pin addresses that must
    // not be decoded as bank registers, such as 0x6800 on mapper 246.
    for (const Case& c : cases) boardtable::Check(session, c);
}

// The region of the last pattern fetch picks the one-screen page from bit 7
// of its CHR register.
TEST_F(RegisterFileBoards, Mapper207PageFollowsThePatternFetches) {
    ASSERT_NE(session.Load(Image(207)), nullptr);
    // The test calls the hook directly below, so a null pointer has to stop it here.
    ASSERT_NE(PPU_hook, nullptr);
    romimage::Write(0x7EF0, 0x80);
    romimage::Write(0x7EF3, 0x85);
    EXPECT_EQ(romimage::Mirroring(), "1111");
    // The region is the address divided by 0x400: 0x1000 gives 4 and 0x07FF gives 1.
    PPU_hook(0x1000);  // region 4: 0x7EF2, bit 7 clear
    EXPECT_EQ(romimage::Mirroring(), "0000");
    // Without its bit 13 this address would be 0x0400, in region 1, whose register has bit 7 set.
    // A hook that failed to filter name-table fetches would therefore show "1111".
    PPU_hook(0x2400);  // a name-table fetch changes nothing
    EXPECT_EQ(romimage::Mirroring(), "0000");
    PPU_hook(0x07FF);  // region 1: 0x7EF0
    EXPECT_EQ(romimage::Mirroring(), "1111");
    // Goes back to a region with bit 7 clear first. Otherwise the "1111" left by region 1 would
    // hide a fetch from region 5 that did nothing.
    PPU_hook(0x1000);
    PPU_hook(0x1400);  // region 5: 0x7EF3
    EXPECT_EQ(romimage::Mirroring(), "1111");
    // Region 6 answers to 0x7EF4, not written so far, so its bit 7 is still clear.
    PPU_hook(0x1800);
    EXPECT_EQ(romimage::Mirroring(), "0000");
    // A register write shows the page of the region last fetched at once.
    romimage::Write(0x7EF4, 0x80);
    EXPECT_EQ(romimage::Mirroring(), "1111");
    romimage::Write(0x7EF4, 0x00);
    EXPECT_EQ(romimage::Mirroring(), "0000");
    // Region 0 shares 0x7EF0 with region 1, and the 0x80 written at the start still holds after
    // the writes to 0x7EF4.
    PPU_hook(0x0000);
    EXPECT_EQ(romimage::Mirroring(), "1111");
}

// The addresses sit on both sides of the register windows: mapper 82 keeps bytes at 0x7EEF and
// 0x7EFD but not at 0x7EF1, and mapper 246 takes 0x6000 but keeps 0x6800.
TEST_F(RegisterFileBoards, WorkRamLeftToTheGame) {
    struct Case {
        int mapper;
        uint32_t A;
        int kept;  // 1 the work RAM keeps the byte, 0 the write is taken, -1 open bus
    };
    const Case cases[] = {
        {80, 0x6000, 0}, {80, 0x7EEF, 0}, {207, 0x7F00, 0}, {82, 0x7EEF, 1}, {82, 0x7EFD, 1}, {82, 0x7EF1, 0},
        {193, 0x6000, -1}, {193, 0x7FFF, -1}, {246, 0x6000, 0}, {246, 0x6800, 1}, {32, 0x6000, 1}, {151, 0x7000, 1},
    };
    for (const Case& c : cases) {
        // Loading again for every row keeps a byte or bank from the previous row out of the
        // result.
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr) << c.mapper;
        romimage::Write(c.A, 0x5A);
        // Set after the write and just before the read, so that an open-bus read returns a known
        // value, different from both the written 0x5A and the 0x00 of a taken write.
        X.dataBus = 0xC3;
        const int expect = c.kept > 0 ? 0x5A : c.kept == 0 ? 0x00 : 0xC3;
        EXPECT_EQ(romimage::Read(c.A), expect) << c.mapper << " " << std::hex << c.A;
    }
}

}  // namespace
