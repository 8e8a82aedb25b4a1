// Mapper 69 over bank-tagged images: the command/data pair per write with a
// state round trip each, the 0x6000 window, the cycle counter and the sound
// chip's register select; and the board's self-test program run through the
// frame loop.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "boards/boards.h"
#include "boards/oldboard.h"
#include "driver.h"
#include "ppu.h"
#include "board_cases.h"
#include "romimage.h"
#include "testhost.h"
#include "x6502.h"

namespace {

using romimage::Chr;
using romimage::Prg;
using romimage::Spec;

using boardcases::Step;

// 256 KB of PRG (32 pages of 8 KB), 256 KB of CHR (256 pages of 1 KB).
Spec Image(uint8_t flags6 = 0) {
    Spec spec;
    spec.mapper = 69;
    spec.prg16 = 16;
    spec.chr8 = 32;
    spec.flags6 = flags6;
    return spec;
}

// A command written to 0x8000 and its data to 0xA000.
std::vector<Step> Command(uint8_t c, uint8_t V) { return {{0x8000, c}, {0xA000, V}}; }

struct Mapper69 : ::testing::Test {
    romimage::Session session;
};

TEST_F(Mapper69, CommandsSelectBanksAndMirroringAndStateRestoresThem) {
    struct Case {
        std::vector<Step> writes;
        Prg prg;
        Chr chr;
        const char* tables;
    };
    const Chr start = romimage::C8(0);
    const Case cases[] = {
        {{}, {0, 1, 30, 31}, start, "0 0 1 1"},
        {Command(9, 5), {5, 1, 30, 31}, start, "0 0 1 1"},
        {Command(10, 6), {0, 6, 30, 31}, start, "0 0 1 1"},
        {Command(11, 39), {0, 1, 7, 31}, start, "0 0 1 1"},
        {{{0x9FFF, 0xF9}, {0xBFFF, 3}}, {3, 1, 30, 31}, start, "0 0 1 1"},
        {{{0x8000, 0}, {0xA000, 0x80}, {0x8000, 3}, {0xA000, 0x83}, {0x8000, 7}, {0xA000, 0xFF}},
         {0, 1, 30, 31},
         {0x80, 1, 2, 0x83, 4, 5, 6, 0xFF},
         "0 0 1 1"},
        {{{0x8000, 1}, {0xA000, 0x11}, {0xA000, 0x12}, {0x8000, 6}, {0xA000, 0x16}},
         {0, 1, 30, 31},
         {0, 0x12, 2, 3, 4, 5, 0x16, 7},
         "0 0 1 1"},
        {Command(12, 0), {0, 1, 30, 31}, start, "0 1 0 1"},
        {Command(12, 0xFD), {0, 1, 30, 31}, start, "0 0 1 1"},
        {Command(12, 2), {0, 1, 30, 31}, start, "0 0 0 0"},
        {Command(12, 7), {0, 1, 30, 31}, start, "1 1 1 1"},
    };
    for (const Case& c : cases) {
        const std::string name = boardcases::Name(69, c.writes);
        ASSERT_NE(session.Load(Image()), nullptr) << name;
        EXPECT_TRUE(testhost::errors.empty()) << name;
        boardcases::Apply(c.writes);
        boardcases::ExpectSeen(c.prg, c.chr, c.tables, name);
        // The power-on and a one-screen write in between: a state load must
        // bring back the saved mirroring too.
        ASSERT_TRUE(boardcases::RoundTrip(c.writes, Command(12, 3))) << name;
        boardcases::ExpectSeen(c.prg, c.chr, c.tables, name + " after a state load");
    }
}

TEST_F(Mapper69, CommandIsCutToFourBitsByTheDataWrite) {
    ASSERT_NE(session.Load(Image()), nullptr);
    romimage::Write(0x8000, 0x8D);
    EXPECT_EQ(MapperBytes1[0], 0x8D);
    iNESIRQa = 0;
    romimage::Write(0xA000, 0x01);
    EXPECT_EQ(iNESIRQa, 0x01);
    const std::vector<uint8_t> state = romimage::SaveState();
    for (const romimage::GameField& f : romimage::GameFieldList(state)) {
        if (f.tag == "MPBY") {
            EXPECT_EQ(state[f.offset], 0x0D);
        }
    }
    const std::map<std::string, uint32_t> fields = romimage::GameFields(state);
    EXPECT_EQ(fields.count("MEXR"), 1u);
    EXPECT_EQ(fields.count("SUNI"), 1u);
}

TEST_F(Mapper69, WindowAt6000ShowsRomWorkRamOrNothing) {
    ASSERT_NE(session.Load(Image()), nullptr);
    // Before the game sets the window it shows the work RAM, read-only.
    MapperWRAM[0x10] = 0x42;
    romimage::Write(0x6010, 0x99);
    EXPECT_EQ(romimage::Read(0x6010), 0x42);
    std::vector<uint8_t> state = romimage::SaveState();
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Read(0x6010), 0x42);

    boardcases::Apply(Command(8, 0xC0));
    romimage::Write(0x6000, 0x5A);
    romimage::Write(0x7FFF, 0xA5);
    EXPECT_EQ(romimage::Read(0x6000), 0x5A);
    EXPECT_EQ(romimage::Read(0x7FFF), 0xA5);
    EXPECT_EQ(MapperWRAM[0x1FFF], 0xA5);

    romimage::Write(0xA000, 0x40);  // still command 8: nothing there
    X.dataBus = 0x3C;
    EXPECT_EQ(romimage::Read(0x6000), 0x3C);
    romimage::Write(0x6000, 0x11);
    EXPECT_EQ(MapperWRAM[0], 0x5A);

    romimage::Write(0xA000, 0x85);  // ROM page 0x85, wrapped to 5
    EXPECT_EQ(romimage::Read(0x6000), 5);
    EXPECT_EQ(romimage::Read(0x7FFF), 5);
    romimage::Write(0x6000, 0x11);
    EXPECT_EQ(romimage::Read(0x6000), 5);
    EXPECT_EQ(MapperWRAM[0], 0x5A);
    romimage::Write(0xA000, 0x1F);
    EXPECT_EQ(romimage::Read(0x6000), 31);

    romimage::Write(0xA000, 0x07);
    state = romimage::SaveState();
    romimage::Write(0xA000, 0xC0);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Read(0x6000), 7);
    romimage::Write(0xA000, 0xC0);
    state = romimage::SaveState();
    romimage::Write(0xA000, 0x07);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Read(0x6000), 0x5A);
    romimage::Write(0x6001, 0x77);
    EXPECT_EQ(MapperWRAM[1], 0x77);
}

TEST_F(Mapper69, CounterCountsCyclesDownAndStopsAtFFFF) {
    ASSERT_NE(session.Load(Image()), nullptr);
    ASSERT_NE(MapIRQHook, nullptr);
    boardcases::Apply(Command(14, 0x10));
    boardcases::Apply(Command(15, 0x00));
    EXPECT_EQ(iNESIRQCount, 0x0010);
    MapIRQHook(100);  // not enabled yet
    EXPECT_EQ(iNESIRQCount, 0x0010);
    boardcases::Apply(Command(13, 0x80));
    MapIRQHook(15);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
    MapIRQHook(1);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, ZAMO_IQEXT);
    EXPECT_EQ(iNESIRQCount, 0xFFFF);
    EXPECT_EQ(iNESIRQa, 0);
    MapIRQHook(100);
    EXPECT_EQ(iNESIRQCount, 0xFFFF);
    romimage::Write(0xA000, 0);  // command 13 again acknowledges
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);

    // Below zero in one step counts as reaching it; each byte write
    // acknowledges too.
    boardcases::Apply(Command(15, 0x01));
    EXPECT_EQ(iNESIRQCount, 0x01FF);
    boardcases::Apply(Command(14, 0x02));
    EXPECT_EQ(iNESIRQCount, 0x0102);
    boardcases::Apply(Command(13, 1));
    MapIRQHook(0x200);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, ZAMO_IQEXT);
    boardcases::Apply(Command(14, 0x02));
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
}

TEST_F(Mapper69, SoundRegisterSelectIsModulo14) {
    ASSERT_NE(session.Load(Image()), nullptr);
    struct Case {
        uint8_t select;
        int reg;
    };
    for (const Case c : {Case{0, 0}, Case{13, 13}, Case{14, 0}, Case{20, 6}, Case{255, 3}}) {
        memset(MapperRAM, 0, 14);
        romimage::Write(0xC000, c.select);
        romimage::Write(0xFFFF, 0x5A);
        for (int r = 0; r < 14; r++) EXPECT_EQ(MapperRAM[r], r == c.reg ? 0x5A : 0) << (int)c.select;
    }
}

// The board's self-test (tests/asm/mapper69_selftest.s) through the frame
// loop: every PRG page at each window, the 0x6000 window's three kinds, every
// CHR page at each slot, the mirroring modes and the IRQ counter.
TEST(Mapper69Program, SelfTestPasses) {
    romimage::Session session;
    ASSERT_NE(ZAMOI_LoadGame(ZAMO_ASM_DIR "/mapper69_selftest.bin"), nullptr);
    for (int frame = 0; frame < 60 && RAM[0x00] != 0xA5; frame++) {
        uint8_t* picture;
        int32_t* sound;
        int32_t count;
        ZAMOI_Emulate(&picture, &sound, &count, 0);
    }
    ASSERT_EQ(RAM[0x00], 0xA5) << "the program did not finish; at test " << (int)RAM[0x01];
    EXPECT_EQ(RAM[0x10], 0) << "first failure: test " << std::hex << (int)RAM[0x11] << ", index " << (int)RAM[0x12]
                            << ", read " << (int)RAM[0x13] << ", wanted " << (int)RAM[0x14];
}

}  // namespace
