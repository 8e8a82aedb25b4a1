// Mappers 90, 160 and 209 over bank-tagged images: PRG, CHR and name-table
// modes per write with a state round trip each, the prescaled line counter,
// the multiplier and the jumper that flips at each soft reset.
#include <gtest/gtest.h>

#include <iterator>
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

// 512 KB of PRG (64 pages of 8 KB), 256 KB of CHR (256 pages of 1 KB).
Spec Image(int mapper) {
    Spec spec;
    spec.mapper = mapper;
    spec.prg16 = 32;
    spec.chr8 = 32;
    return spec;
}

Chr Pages(int first, int step) {
    Chr c;
    for (int i = 0; i < 8; i++) c[i] = first + i * step;
    return c;
}

struct TekBoards : ::testing::Test {
    romimage::Session session;
    bool Irq() const { return X.interrupts & ZAMO_IQEXT; }
    void Lines(int n) {
        for (int i = 0; i < n; i++) GameHBIRQHook2();
    }
};

TEST_F(TekBoards, WritesSelectBanksAndNameTablesAndStateRestoresThem) {
    struct Case {
        int mapper;
        std::vector<Step> writes;
        Prg prg;
        Chr chr;
        const char* tables;
        int at6000;  // tag seen at 0x6000; 0 also where nothing is mapped
    };
    const Chr ones = Pages(255, 0);
    // Each case first sets horizontal mirroring, which a state load re-applies.
    const Case cases[] = {
        {90, {}, {63, 63, 63, 63}, ones, "0 0 1 1", 0},
        // PRG mode 3 (and 0): four 8 KB pages.
        {90, {{0xD000, 0x1B}, {0x8000, 1}, {0x8001, 2}, {0x8002, 3}, {0x8003, 4}}, {1, 2, 3, 4}, ones, "0 0 1 1", 0},
        {90, {{0xD004, 0x18}, {0x8004, 1}, {0x8000, 5}, {0x8003, 70}}, {5, 63, 63, 6}, ones, "0 0 1 1", 0},
        // Mode 1: two 16 KB pages, P0 and P2.
        {90, {{0xD000, 0x19}, {0x8000, 2}, {0x8001, 9}, {0x8002, 5}}, {4, 5, 10, 11}, ones, "0 0 1 1", 0},
        // Mode 2: bit 7 puts P3 at 0x6000 and the last page at 0xE000; with bit 2
        // P3 is at 0xE000 and 0x6000 keeps what it had.
        {90, {{0x8003, 9}, {0x8000, 1}, {0x8001, 2}, {0x8002, 3}, {0xD000, 0x9A}}, {1, 2, 3, 63}, ones, "0 0 1 1",
         9},
        {90, {{0x8003, 9}, {0x8000, 1}, {0x8001, 2}, {0x8002, 3}, {0xD000, 0x1A}}, {1, 2, 3, 63}, ones, "0 0 1 1",
         0},
        {90, {{0x8003, 9}, {0x8000, 1}, {0x8001, 2}, {0x8002, 3}, {0xD000, 0x9E}}, {1, 2, 3, 9}, ones, "0 0 1 1",
         0},
        // CHR modes: 8, 4, 2 and 1 KB.
        {90, {{0xD000, 0x03}, {0x9000, 5}, {0xA000, 0}, {0x9001, 7}}, {63, 63, 63, 63}, Pages(40, 1), "0 0 1 1", 0},
        {90, {{0xD000, 0x0B}, {0x9000, 3}, {0xA000, 0}, {0x9004, 6}, {0xA004, 0}}, {63, 63, 63, 63},
         romimage::C4(3, 6), "0 0 1 1", 0},
        {90,
         {{0xD000, 0x13}, {0x9000, 1}, {0x9002, 2}, {0x9004, 3}, {0x9006, 4}, {0xA000, 0}, {0xA002, 0}, {0xA004, 0},
          {0xA006, 0}},
         {63, 63, 63, 63},
         Pages(2, 1),
         "0 0 1 1",
         0},
        {90,
         {{0x9000, 0x10}, {0x9001, 0x11}, {0x9002, 0x12}, {0x9003, 0x13}, {0x9004, 0x14}, {0x9005, 0x15},
          {0x9006, 0x16}, {0x9007, 0x17}},
         {63, 63, 63, 63},
         Pages(0x10, 1),
         "0 0 1 1",
         0},
        // Mirroring, whatever bit 5 says on mapper 90.
        {90, {{0xD001, 0}}, {63, 63, 63, 63}, ones, "0 1 0 1", 0},
        {90, {{0xD001, 2}}, {63, 63, 63, 63}, ones, "0 0 0 0", 0},
        {90, {{0xD005, 7}}, {63, 63, 63, 63}, ones, "1 1 1 1", 0},
        {90, {{0xD000, 0x7B}, {0xD001, 0}}, {63, 63, 63, 63}, ones, "0 1 0 1", 0},
        {160, {{0xD000, 0x1B}, {0x8000, 1}, {0xD001, 0}}, {1, 63, 63, 63}, ones, "0 1 0 1", 0},
        // Mapper 209 with bit 5: a slot shows console RAM when bit 7 of its
        // value matches control 2's bit 7, else CHR ROM; bit 6 makes all ROM.
        {209, {{0xB000, 5}, {0xB001, 0x80}, {0xB002, 0x81}, {0xB003, 0}, {0xD002, 0x00}, {0xD000, 0x3B}},
         {63, 63, 63, 63}, ones, "1 c128r c129r 0", 0},
        {209, {{0xB000, 5}, {0xB001, 0x80}, {0xB002, 0x81}, {0xB003, 0}, {0xD002, 0x80}, {0xD000, 0x3B}},
         {63, 63, 63, 63}, ones, "c5r 0 1 c0r", 0},
        {209, {{0xB000, 5}, {0xB001, 0x80}, {0xB002, 0x81}, {0xB003, 0}, {0xD000, 0x7B}}, {63, 63, 63, 63}, ones,
         "c5r c128r c129r c0r", 0},
        {209, {{0xB000, 0x12}, {0xB004, 0x01}, {0xD000, 0x7B}}, {63, 63, 63, 63}, ones, "c18r c0r c0r c0r", 0},
        {209, {{0xD000, 0x1B}, {0xD001, 0}}, {63, 63, 63, 63}, ones, "0 1 0 1", 0},
    };
    for (const Case& c : cases) {
        const std::string name = boardcases::Name(c.mapper, c.writes);
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr) << name;
        EXPECT_TRUE(testhost::errors.empty()) << name;
        std::vector<Step> writes = {{0xD001, 1}};
        writes.insert(writes.end(), c.writes.begin(), c.writes.end());
        boardcases::Apply(writes);
        boardcases::ExpectSeen(c.prg, c.chr, c.tables, name);
        EXPECT_EQ(romimage::Read(0x6000), c.at6000) << name;
        ASSERT_TRUE(boardcases::RoundTrip(writes)) << name;
        boardcases::ExpectSeen(c.prg, c.chr, c.tables, name + " after a state load");
    }
}

TEST_F(TekBoards, MultiplierSpareRegisterAndResetJumper) {
    ASSERT_NE(session.Load(Image(90)), nullptr);
    romimage::Write(0x5800, 0x10);
    romimage::Write(0x5801, 0x20);
    EXPECT_EQ(romimage::Read(0x5800), 0x00);
    EXPECT_EQ(romimage::Read(0x5801), 0x02);
    romimage::Write(0x5800, 0xFF);
    romimage::Write(0x5801, 0xFE);
    EXPECT_EQ(romimage::Read(0x5800), 0x02);
    EXPECT_EQ(romimage::Read(0x5801), 0xFD);
    romimage::Write(0x5803, 0x5A);
    EXPECT_EQ(romimage::Read(0x5803), 0x5A);
    X.dataBus = 0x77;
    EXPECT_EQ(romimage::Read(0x5802), 0x77);
    EXPECT_EQ(romimage::Read(0x5001), 0x77);

    EXPECT_EQ(romimage::Read(0x5000), 0x00);
    ResetNES();
    EXPECT_EQ(romimage::Read(0x5000), 0xFF);
    ResetNES();
    EXPECT_EQ(romimage::Read(0x5000), 0x00);
    ResetNES();
    const std::vector<uint8_t> state = romimage::SaveState();
    PowerNES();
    EXPECT_EQ(romimage::Read(0x5000), 0x00);
    EXPECT_EQ(romimage::Read(0x5803), 0xFF);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Read(0x5000), 0xFF);
    EXPECT_EQ(romimage::Read(0x5803), 0x5A);
    EXPECT_EQ(romimage::Read(0x5801), 0xFD);
}

TEST_F(TekBoards, PrescaledCounterCountsEightClocksPerLine) {
    ASSERT_NE(session.Load(Image(90)), nullptr);
    ASSERT_NE(GameHBIRQHook2, nullptr);
    struct Case {
        std::vector<Step> writes;
        int lines;  // the IRQ comes with this call of the line hook; 0: never
    };
    const Case cases[] = {
        // Up with the 3-bit prescaler: one count per line.
        {{{0xC001, 0x44}, {0xC004, 0}, {0xC005, 0xFD}, {0xC003, 0}}, 3},
        // Up with the 8-bit prescaler: one count per 32 lines.
        {{{0xC001, 0x40}, {0xC004, 0}, {0xC005, 0xFF}, {0xC003, 0}}, 32},
        {{{0xC001, 0x40}, {0xC004, 0xF8}, {0xC005, 0xFF}, {0xC003, 0}}, 1},
        // Down: a count whenever the prescaler's low bits come round to all ones.
        {{{0xC001, 0x84}, {0xC004, 0}, {0xC005, 0x01}, {0xC003, 0}}, 2},
        {{{0xC001, 0x80}, {0xC004, 0}, {0xC005, 0x00}, {0xC000, 1}}, 1},
        {{{0xC001, 0x80}, {0xC004, 1}, {0xC005, 0x00}, {0xC000, 1}}, 1},
        {{{0xC001, 0x80}, {0xC004, 0x08}, {0xC005, 0x00}, {0xC000, 1}}, 2},
        // The XOR value goes into both loads.
        {{{0xC006, 0xFF}, {0xC001, 0x44}, {0xC004, 0xFF}, {0xC005, 0x00}, {0xC003, 0}}, 1},
        {{{0xC006, 0x0F}, {0xC001, 0x44}, {0xC004, 0x0F}, {0xC005, 0xF2}, {0xC003, 0}}, 3},
        // Stopped directions, and no IRQ while disabled.
        {{{0xC001, 0x04}, {0xC004, 0}, {0xC005, 0xFF}, {0xC003, 0}}, 0},
        {{{0xC001, 0xC4}, {0xC004, 0}, {0xC005, 0xFF}, {0xC003, 0}}, 0},
        {{{0xC001, 0x44}, {0xC004, 0}, {0xC005, 0xFF}, {0xC003, 0}, {0xC002, 0}}, 0},
        {{{0xC001, 0x44}, {0xC004, 0}, {0xC005, 0xFF}, {0xC003, 0}, {0xC000, 0xFE}}, 0},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        PowerNES();
        romimage::Write(0xC006, 0);
        boardcases::Apply(cases[i].writes);
        int fired = 0;
        for (int line = 1; line <= 300 && !fired; line++) {
            Lines(1);
            if (Irq()) fired = line;
        }
        EXPECT_EQ(fired, cases[i].lines) << "case " << i;
        romimage::Write(0xC002, 0);
        EXPECT_FALSE(Irq()) << "case " << i;
    }
}

TEST_F(TekBoards, StateKeepsPrescalerModeXorAndUpperChrRegisters) {
    ASSERT_NE(session.Load(Image(209)), nullptr);
    romimage::Write(0x9004, 0x21);
    romimage::Write(0x9007, 0x22);
    romimage::Write(0xC006, 0x0F);
    romimage::Write(0xC001, 0x40);
    romimage::Write(0xC004, 0xF8 ^ 0x0F);
    romimage::Write(0xC005, 0xFF ^ 0x0F);
    romimage::Write(0xC003, 0);
    const std::vector<uint8_t> state = romimage::SaveState();
    const std::map<std::string, uint32_t> fields = romimage::GameFields(state);
    for (const char* tag : {"IRQC", "IRQa", "MUL", "REGI", "TKCO", "PRGB", "CHRL", "CHRH", "NMS0", "NMS1", "NMS2",
                            "NMS3", "TEKR", "IRQP", "IRQM", "IRQX", "CHL4"})
        EXPECT_EQ(fields.count(tag), 1u) << tag;

    romimage::Write(0x9004, 0);
    romimage::Write(0x9007, 0);
    romimage::Write(0xC006, 0);
    romimage::Write(0xC001, 0x80);
    romimage::Write(0xC004, 0);
    romimage::Write(0xC005, 0);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::ChrBankAt(0x1000), 0x21);
    EXPECT_EQ(romimage::ChrBankAt(0x1C00), 0x22);
    Lines(1);
    EXPECT_TRUE(Irq());
    romimage::Write(0xC002, 0);
    romimage::Write(0xC003, 0);
    romimage::Write(0xC005, 0xFF ^ 0x0F);
    Lines(31);
    EXPECT_FALSE(Irq());
    Lines(1);
    EXPECT_TRUE(Irq());
    romimage::Write(0xC002, 0);
}

}  // namespace
