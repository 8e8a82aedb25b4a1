// The Namco 106 boards (mappers 19 and 210) over bank-tagged images: banks and
// name tables per write with a state round trip each, the sound RAM's address
// port, the CPU-cycle IRQ counter and the battery save of both RAMs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "boards/boards.h"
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

// 512 KB of PRG (64 pages of 8 KB) and 256 KB of CHR (256 pages of 1 KB), so
// that every 6-bit PRG and 8-bit CHR value names a page of its own.
Spec Image(int mapper, uint8_t flags6 = 0) {
    Spec spec;
    spec.mapper = mapper;
    spec.prg16 = 32;
    spec.chr8 = 32;
    spec.flags6 = flags6;
    return spec;
}

struct NamcoBoards : ::testing::Test {
    romimage::Session session;
};

TEST_F(NamcoBoards, WritesSelectBanksAndNameTablesAndStateRestoresThem) {
    struct Case {
        int mapper;
        std::vector<Step> writes;
        Prg prg;
        Chr chr;
        const char* tables;
        bool roundTrip = true;
    };
    const Chr none = {0, 0, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {19, {}, {0, 0, 0, 63}, none, "1 1 1 1"},
        {19, {{0xE000, 0xC5}, {0xE800, 0x06}, {0xF000, 0x47}}, {5, 6, 7, 63}, none, "1 1 1 1"},
        {19, {{0xE7FF, 0x3F}, {0xEFFF, 0x21}, {0xF7FF, 0x22}}, {63, 33, 34, 63}, none, "1 1 1 1"},
        {19,
         {{0x8000, 0x10}, {0x8FFF, 0x11}, {0x9000, 0x12}, {0x9FFF, 0x13}, {0xA000, 0x14}, {0xA800, 0x15},
          {0xB000, 0x16}, {0xBFFF, 0xDF}},
         {0, 0, 0, 0x3F},
         {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0xDF},
         "1 1 1 1"},
        // 0xE0 and up count only where 0xE800 allows them, for its half.
        {19, {{0x9000, 0xE0}, {0xB800, 0xFF}}, {0, 0, 0, 63}, {0, 0, 0xE0, 0, 0, 0, 0, 0xFF}, "1 1 1 1"},
        {19, {{0xE800, 0x00}, {0x9000, 0xE0}}, {0, 0, 0, 63}, none, "1 1 1 1", false},
        {19, {{0xE800, 0x00}, {0x9000, 0xE0}, {0xB800, 0xE1}, {0xE800, 0x40}}, {0, 0, 0, 63},
         {0, 0, 0xE0, 0, 0, 0, 0, 0}, "1 1 1 1", false},
        {19, {{0xE800, 0x80}, {0x9000, 0xE0}, {0xB800, 0xE1}}, {0, 0, 0, 63}, {0, 0, 0, 0, 0, 0, 0, 0xE1},
         "1 1 1 1", false},
        // Name tables: below 0xE0 a CHR ROM page, read-only; else RAM.
        {19, {{0xC000, 0x05}, {0xC800, 0xE0}, {0xD000, 0xE1}, {0xDFFF, 0xFF}}, {0, 0, 0, 63}, none,
         "c5r 0 1 1"},
        {19, {{0xC7FF, 0xDF}, {0xD800, 0x80}}, {0, 0, 0, 63}, none, "c223r 1 1 c128r"},
        {210, {}, {0, 0, 0, 63}, none, "0 0 1 1"},
        {210, {{0xE000, 0x05}, {0xE800, 0x06}, {0xF000, 0x07}}, {5, 6, 7, 63}, none, "0 0 1 1"},
        {210, {{0xE800, 0x00}, {0x9000, 0xE0}, {0xB800, 0xFE}}, {0, 0, 0, 63}, {0, 0, 0xE0, 0, 0, 0, 0, 0xFE},
         "0 0 1 1"},
        {210, {{0xC000, 0x05}, {0xD800, 0xE0}}, {0, 0, 0, 63}, none, "0 0 1 1"},
    };
    for (const Case& c : cases) {
        const std::string name = boardcases::Name(c.mapper, c.writes);
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr) << name;
        EXPECT_TRUE(testhost::errors.empty()) << name;
        boardcases::Apply(c.writes);
        boardcases::ExpectSeen(c.prg, c.chr, c.tables, name);
        if (!c.roundTrip) continue;
        ASSERT_TRUE(boardcases::RoundTrip(c.writes)) << name;
        boardcases::ExpectSeen(c.prg, c.chr, c.tables, name + " after a state load");
    }
}

TEST_F(NamcoBoards, StateFieldsOfEachBoard) {
    ASSERT_NE(session.Load(Image(19)), nullptr);
    const std::map<std::string, uint32_t> m19 = {{"WRAM", 8192}, {"IRAM", 128}, {"PRG", 3}, {"CHR", 8},
                                                 {"NTA", 4},     {"IRQC", 2},   {"IRQA", 1}, {"DOPL", 1},
                                                 {"GORF", 1}};
    EXPECT_EQ(romimage::GameFields(romimage::SaveState()), m19);
    ASSERT_NE(session.Load(Image(210)), nullptr);
    const std::map<std::string, uint32_t> m210 = {{"WRAM", 8192}, {"PRG", 3}, {"CHR", 8}, {"NTA", 4}};
    EXPECT_EQ(romimage::GameFields(romimage::SaveState()), m210);
    EXPECT_EQ(MapIRQHook, nullptr);
}

TEST_F(NamcoBoards, SoundRamAddressPortAutoIncrementsAndWraps) {
    ASSERT_NE(session.Load(Image(19)), nullptr);
    romimage::Write(0xF800, 0x80);
    for (uint8_t v : {0x11, 0x22, 0x33, 0x44}) romimage::Write(0x4800, v);
    romimage::Write(0xF800, 0x80);
    for (uint8_t v : {0x11, 0x22, 0x33, 0x44}) EXPECT_EQ(romimage::Read(0x4FFF), v);

    // Without bit 7 the address stays.
    romimage::Write(0xF800, 0x7F);
    romimage::Write(0x4800, 0x5A);
    EXPECT_EQ(romimage::Read(0x4800), 0x5A);
    EXPECT_EQ(romimage::Read(0x4800), 0x5A);

    // At 0x7F the address wraps to 0x00 and keeps auto-incrementing.
    romimage::Write(0xF800, 0xFF);
    romimage::Write(0x4800, 0xA7);
    romimage::Write(0x4800, 0xB0);
    romimage::Write(0x4800, 0xB1);
    romimage::Write(0xF800, 0xFF);
    EXPECT_EQ(romimage::Read(0x4800), 0xA7);
    EXPECT_EQ(romimage::Read(0x4800), 0xB0);
    EXPECT_EQ(romimage::Read(0x4800), 0xB1);

    // A debugger's read does not move the address.
    romimage::Write(0xF800, 0x80);
    zamoindbg = 1;
    EXPECT_EQ(romimage::Read(0x4800), 0xB0);
    EXPECT_EQ(romimage::Read(0x4800), 0xB0);
    zamoindbg = 0;
    EXPECT_EQ(romimage::Read(0x4800), 0xB0);
    EXPECT_EQ(romimage::Read(0x4800), 0xB1);

    // A state brings the address back with the sound RAM.
    romimage::Write(0xF800, 0x85);
    const std::vector<uint8_t> state = romimage::SaveState();
    romimage::Write(0xF800, 0x00);
    romimage::Write(0x4800, 0x99);
    ASSERT_EQ(romimage::LoadState(state), 1);
    romimage::Write(0x4800, 0x66);
    romimage::Write(0xF800, 0x84);
    EXPECT_EQ(romimage::Read(0x4800), 0x00);
    EXPECT_EQ(romimage::Read(0x4800), 0x66);
    romimage::Write(0xF800, 0x00);
    EXPECT_EQ(romimage::Read(0x4800), 0xB0);
}

TEST_F(NamcoBoards, IrqCounterCountsCpuCyclesUpTo7FFF) {
    ASSERT_NE(session.Load(Image(19)), nullptr);
    ASSERT_NE(MapIRQHook, nullptr);
    romimage::Write(0x5000, 0xF0);
    romimage::Write(0x5800, 0xFF);
    EXPECT_EQ(romimage::Read(0x5000), 0xF0);
    EXPECT_EQ(romimage::Read(0x5800), 0x7F);
    MapIRQHook(14);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
    EXPECT_EQ(romimage::Read(0x5000), 0xFE);
    MapIRQHook(1);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, ZAMO_IQEXT);
    MapIRQHook(100);  // disabled now: the counter stands
    EXPECT_EQ(romimage::Read(0x5000), 0xFF);
    EXPECT_EQ(romimage::Read(0x5800), 0x7F);
    romimage::Write(0x5000, 0x00);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);

    // Without bit 7 the counter does not run.
    romimage::Write(0x5800, 0x7F);
    MapIRQHook(1000);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
    EXPECT_EQ(romimage::Read(0x5000), 0x00);

    // A state keeps the running counter and its enable.
    romimage::Write(0x5000, 0x00);
    romimage::Write(0x5800, 0xF0);
    MapIRQHook(0x10);
    const std::vector<uint8_t> state = romimage::SaveState();
    romimage::Write(0x5800, 0x00);
    romimage::Write(0x5000, 0x00);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Read(0x5000), 0x10);
    EXPECT_EQ(romimage::Read(0x5800), 0x70);
    MapIRQHook(0x0FEE);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
    MapIRQHook(1);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, ZAMO_IQEXT);
    X6502_IRQEnd(ZAMO_IQEXT);
}

TEST_F(NamcoBoards, BatterySavesWorkRamThenSoundRam) {
    ASSERT_NE(session.Load(Image(19, 2)), nullptr);
    romimage::Write(0x6000, 0x12);
    romimage::Write(0x7FFF, 0x34);
    romimage::Write(0xF800, 0xFF);
    romimage::Write(0x4800, 0x78);  // sound RAM 0x7F
    romimage::Write(0x4800, 0x56);  // sound RAM 0x00
    PowerNES();  // battery-backed: both survive a power cycle
    EXPECT_EQ(romimage::Read(0x6000), 0x12);
    ZAMOI_CloseGame();

    const std::vector<uint8_t> save = testhost::ReadFile(session.SaveFile());
    ASSERT_EQ(save.size(), 8192u + 128u);
    EXPECT_EQ(save[0], 0x12);
    EXPECT_EQ(save[8191], 0x34);
    EXPECT_EQ(save[8192], 0x56);
    EXPECT_EQ(save[8192 + 127], 0x78);

    ASSERT_NE(session.Load(Image(19, 2)), nullptr);
    EXPECT_EQ(romimage::Read(0x6000), 0x12);
    EXPECT_EQ(romimage::Read(0x7FFF), 0x34);
    romimage::Write(0xF800, 0x7F);
    EXPECT_EQ(romimage::Read(0x4800), 0x78);

    // Without the battery both RAMs start cleared at every power-on.
    ZAMOI_CloseGame();
    ASSERT_NE(session.Load(Image(19), "other.nes"), nullptr);
    romimage::Write(0x6000, 0x12);
    romimage::Write(0xF800, 0x00);
    romimage::Write(0x4800, 0x56);
    PowerNES();
    EXPECT_EQ(romimage::Read(0x6000), 0x00);
    romimage::Write(0xF800, 0x00);
    EXPECT_EQ(romimage::Read(0x4800), 0x00);
}

TEST_F(NamcoBoards, Mapper210HasWorkRamButNoIrqOrSoundReads) {
    ASSERT_NE(session.Load(Image(210, 2)), nullptr);
    romimage::Write(0x6000, 0x12);
    EXPECT_EQ(romimage::Read(0x6000), 0x12);
    PowerNES();
    EXPECT_EQ(romimage::Read(0x6000), 0x00);
    EXPECT_EQ(MapIRQHook, nullptr);
    EXPECT_EQ(GetReadHandler(0x4800), GetReadHandler(0x4100));
    ZAMOI_CloseGame();
    EXPECT_EQ(session.SaveFile(), "");
}

}  // namespace
