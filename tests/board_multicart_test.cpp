// The multicart boards over bank-tagged images of 2 MB of PRG and 256 KB of
// CHR, each with a save-state round trip; their soft resets, RAM cells,
// locks, CHR-RAM write protection and the chips of mapper 235.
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
using boardtable::SeenChr;
using boardtable::SeenPrg;
using boardtable::Step;
using romimage::C8;
using romimage::P16;
using romimage::P32;
using romimage::Prg;
using romimage::Spec;

// 2 MB of PRG (256 banks of 8 KB, each tagged with its number) and 256 KB
// of CHR (32 banks of 8 KB).
Spec Image(int mapper) { return boardtable::Image(mapper, 128, 32); }

struct Multicarts : ::testing::Test {
    romimage::Session session;
    void Writes(const std::vector<Step>& steps) {
        for (const Step& s : steps) romimage::Write(s.A, s.V);
    }
};

TEST_F(Multicarts, StartingBanks) {
    const Case cases[] = {
        {15, {}, {0, 1, 2, 3}, C8(0), "0101"},   {41, {}, P32(0), C8(0), "0011"},
        {46, {}, P32(0), C8(0), "0101"},         {51, {}, {0, 1, 2, 3}, C8(0), "0011"},
        {57, {}, P16(0, 127), C8(0), "0011"},    {58, {}, P32(0), C8(0), "0011"},
        {59, {}, P32(0), C8(0), "0011"},         {60, {}, P16(0, 127), C8(0), "0011"},
        {61, {}, P16(0, 127), C8(0), "0011"},    {62, {}, P32(0), C8(0), "0011"},
        {200, {}, P16(0, 127), C8(0), "0011"},   {201, {}, P32(0), C8(0), "0011"},
        {202, {}, P16(0, 0), C8(0), "0011"},     {203, {}, P16(0, 0), C8(0), "0011"},
        {225, {}, P16(0, 127), C8(0), "0011"},   {226, {}, P32(0), C8(0), "0011"},
        {227, {}, P16(0, 0), C8(0), "0101"},     {228, {}, P16(0, 1), C8(0), "0101"},
        {229, {}, P16(0, 127), C8(0), "0011"},   {230, {}, P16(0, 7), C8(0), "0011"},
        {231, {}, P16(0, 0), C8(0), "0011"},     {232, {}, P16(12, 15), C8(0), "0011"},
        {234, {}, P32(0), C8(0), "0101"},        {235, {}, P32(0), C8(0), "0011"},
        {242, {}, P32(0), C8(0), "0011"},        {255, {}, P32(0), C8(0), "0011"},
    };
    for (const Case& c : cases) boardtable::ExpectStartingBanks(session, c, Image(c.mapper));
}

TEST_F(Multicarts, AddressLatchesSelectBanksAndStateRestoresThem) {
    const Case cases[] = {
        {200, {{0x800D, 0}}, P16(5, 5), C8(5), "0011"},
        {200, {{0x8005, 0}}, P16(5, 5), C8(5), "0101"},
        {201, {{0x800B, 0}}, P32(3), C8(3), "0011"},
        {201, {{0x800B, 0}, {0x8003, 0}}, P32(0), C8(0), "0011"},
        {202, {{0x800A, 0}}, P16(5, 5), C8(5), "0101"},
        {202, {{0x800F, 0}}, P16(7, 8), C8(7), "0011"},
        {229, {{0x8025, 0}}, P16(5, 5), C8(5), "0011"},
        {229, {{0x8001, 0}}, P32(0), C8(1), "0101"},
        {229, {{0xFFFF, 0}}, P16(31, 31), C8(31), "0011"},  // CHR masked by the chip
        {231, {{0x80A6, 0}}, P32(3), C8(0), "0011"},
        {231, {{0x8006, 0}}, P16(6, 6), C8(0), "0101"},
        {242, {{0x8028, 0}}, P32(5), C8(0), "0101"},
        {242, {{0x8078, 1}}, P32(15), C8(0), "0011"},
        {242, {{0x8000, 2}}, P32(0), C8(0), "0000"},
        {242, {{0x8000, 3}}, P32(0), C8(0), "1111"},
        {228, {{0x8180, 1}}, P16(6, 7), C8(1), "0101"},
        {228, {{0xA2E3, 2}}, P16(11, 11), C8(14), "0011"},
        {228, {{0x9880, 0}}, P16(66, 67), C8(0), "0101"},  // chip 3 answers as chip 2
        {228, {{0x9080, 0}}, P16(66, 67), C8(0), "0101"},
        {225, {{0x8185, 0}}, P32(3), C8(5), "0101"},
        {225, {{0xF142, 0}}, P16(69, 69), C8(66 & 31), "0011"},
        {255, {{0xF142, 0}}, P16(69, 69), C8(66 & 31), "0011"},
        {58, {{0x8045, 2}}, P16(5, 5), C8(0), "0101"},
        {58, {{0x801C, 0}}, P32(2), C8(3), "0011"},
        {59, {{0x8035, 0}}, P32(3), C8(5), "0011"},
        {59, {{0x8008, 0}}, P32(0), C8(0), "0101"},
        {61, {{0x8085, 0}}, P32(5), C8(0), "0011"},
        {61, {{0x8013, 0}}, P16(6, 6), C8(0), "0101"},
        {61, {{0x8023, 0}}, P16(7, 7), C8(0), "0101"},
        {61, {{0x80B2, 0}}, P32(2), C8(0), "0011"},
        {62, {{0x8325, 1}}, P16(3, 3), C8(21), "0101"},
        {62, {{0x8CC0, 0}}, P32(38), C8(0), "0011"},
        {60, {{0x8000, 0}, {0xC000, 0}}, P16(1, 1), C8(1), "0011"},
    };
    for (const Case& c : cases) boardtable::ExpectRoundTrip(session, c, Image(c.mapper));
}

TEST_F(Multicarts, RegisterBoardsSelectBanksAndStateRestoresThem) {
    const Case cases[] = {
        {203, {{0x8000, 0x0E}}, P16(3, 3), C8(2), "0011"},
        {57, {{0x8800, 0x8A}}, P32(2), C8(2), "0011"},
        {57, {{0x8000, 0x01}, {0x8800, 0x50}}, P16(2, 2), C8(9), "0101"},
        {46, {{0x6000, 0x21}, {0x8000, 0x31}}, P32(3), C8(19), "0101"},
        {41, {{0x6025, 0}, {0x8000, 3}}, P32(5), C8(3), "0011"},
        {41, {{0x6018, 0}, {0x8000, 3}}, P32(0), C8(12), "0101"},  // the CHR low bits locked
        {232, {{0x8000, 0x08}, {0xC000, 2}}, P16(6, 7), C8(0), "0011"},
        {226, {{0x8000, 0x65}}, P16(5, 5), C8(0), "0101"},
        {226, {{0x8000, 0x86}, {0x8001, 1}}, P32(51), C8(0), "0011"},
        {227, {{0x8001, 0}}, P16(0, 0), C8(0), "0101"},
        {227, {{0x8045, 0}}, P16(16, 16), C8(0), "0101"},
        {227, {{0x8247, 0}}, P16(16, 23), C8(0), "0011"},
        {227, {{0x8084, 0}}, P16(1, 1), C8(0), "0101"},
        {227, {{0x8100, 0}}, P16(32, 32), C8(0), "0101"},
        {230, {{0x8000, 0x05}}, P16(5, 7), C8(0), "0011"},
        {234, {{0xFF80, 0x45}, {0xFFE8, 0x31}}, P32(5), C8(19), "0101"},
        {234, {{0xFF9F, 0x83}, {0xFF80, 0x05}}, P32(3), C8(12), "0011"},  // R0 locked
        {234, {{0xFFF7, 0x20}}, P32(0), C8(2), "0101"},
        {235, {{0x8005, 0}}, P32(5), C8(0), "0101"},
        {235, {{0x8205, 0}}, {148, 149, 150, 151}, C8(0), "0101"},
        {235, {{0x9805, 0}}, P16(11, 11), C8(0), "0101"},
        {235, {{0xA405, 0}}, P32(5), C8(0), "0000"},
        {235, {{0xA005, 0}}, P32(5), C8(0), "0011"},
        {15, {{0x8002, 0x81}}, {3, 3, 3, 3}, C8(0), "0101"},
        {15, {{0x8000, 0xC5}}, {139, 138, 141, 140}, C8(0), "0011"},
        {15, {{0x8001, 0x05}}, {10, 11, 254, 255}, C8(0), "0101"},
        {15, {{0x8003, 0x85}}, {11, 12, 11, 12}, C8(0), "0101"},
        {51, {{0x8000, 0x03}}, {12, 13, 14, 15}, C8(0), "0101"},
        {51, {{0x6000, 0x10}}, {2, 3, 14, 15}, C8(0), "0101"},
        {51, {{0xC000, 0x12}, {0x6000, 0x12}}, {8, 9, 10, 11}, C8(0), "0011"},
    };
    for (const Case& c : cases) boardtable::ExpectRoundTrip(session, c, Image(c.mapper));
}

TEST_F(Multicarts, SoftResetHooks) {
    struct Reset {
        int mapper;
        std::vector<Step> before, after;  // writes before the reset and after it
        Prg prg;
        romimage::Chr chr;
        const char* slots;
    };
    const Reset cases[] = {
        {228, {{0xA2E3, 2}}, {}, P16(0, 1), C8(0), "0101"},
        {41, {{0x6025, 0}, {0x8000, 3}}, {{0x8000, 1}}, P32(5), C8(3), "0011"},  // latch cleared, banks kept
        {232, {{0x8000, 0x08}, {0xC000, 2}}, {}, P16(14, 15), C8(0), "0011"},
        {226, {{0x8000, 0x65}}, {}, P32(0), C8(0), "0011"},
        {227, {{0x8247, 0}}, {}, P16(0, 0), C8(0), "0101"},
        {230, {}, {}, P16(8, 39), C8(0), "0101"},
        {230, {}, {{0x8000, 0x2A}}, P16(18, 18), C8(0), "0011"},
        {230, {}, {{0x8000, 0x4A}}, P32(9), C8(0), "0101"},
        {234, {{0xFF80, 0x45}, {0xFFE8, 0x31}}, {{0xFF80, 0x03}}, P32(3), C8(12), "0101"},  // unlocked
    };
    for (const Reset& c : cases) {
        SCOPED_TRACE(c.mapper);
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr);
        Writes(c.before);
        ResetNES();
        Writes(c.after);
        boardtable::ExpectBanks(c.prg, c.chr, c.slots, "after a soft reset");
    }
    // A second reset returns mapper 230 to the single game.
    ASSERT_NE(session.Load(Image(230)), nullptr);
    ResetNES();
    ResetNES();
    boardtable::ExpectBanks(P16(0, 7), C8(0), "0101", "after two soft resets");
    romimage::Write(0x8000, 0x03);
    EXPECT_EQ(SeenPrg(), P16(3, 7));
}

TEST_F(Multicarts, Mappers225And255HaveFourBitRamCells) {
    for (int mapper : {225, 255}) {
        SCOPED_TRACE(mapper);
        ASSERT_NE(session.Load(Image(mapper)), nullptr);
        const int preset = mapper == 255 ? 15 : 0;
        EXPECT_EQ(romimage::Read(0x5800), preset);
        EXPECT_EQ(romimage::Read(0x5FFD), preset);
        EXPECT_EQ(romimage::Read(0x5802), 0);
        romimage::Write(0x5FFB, 0xAB);
        EXPECT_EQ(romimage::Read(0x5803), 0x0B);
        const std::vector<uint8_t> state = romimage::SaveState();
        PowerNES();
        EXPECT_EQ(romimage::Read(0x5803), 0);
        ASSERT_EQ(romimage::LoadState(state), 1);
        EXPECT_EQ(romimage::Read(0x5803), 0x0B);
    }
}

// Mapper 59 hides the ROM while bit 8 of the last address written is set,
// also after a state load.
TEST_F(Multicarts, Mapper59ReadsZeroWhileBit8IsSet) {
    ASSERT_NE(session.Load(Image(59)), nullptr);
    romimage::Write(0x8135, 0);
    for (uint32_t A : {0x8000u, 0xC123u, 0xFFFFu}) EXPECT_EQ(romimage::Read(A), 0) << std::hex << A;
    const std::vector<uint8_t> hidden = romimage::SaveState();
    romimage::Write(0x8035, 0);
    EXPECT_EQ(SeenPrg(), P32(3));
    const std::vector<uint8_t> shown = romimage::SaveState();
    ASSERT_EQ(romimage::LoadState(hidden), 1);
    EXPECT_EQ(romimage::Read(0xA000), 0);
    ASSERT_EQ(romimage::LoadState(shown), 1);
    EXPECT_EQ(SeenPrg(), P32(3));
}

TEST_F(Multicarts, Mapper60StepsThroughItsFourGames) {
    ASSERT_NE(session.Load(Image(60)), nullptr);
    for (int game : {0, 1, 2, 3, 0}) {
        romimage::Write(0x8000, 0xFF);
        EXPECT_EQ(SeenPrg(), P16(game, game));
        EXPECT_EQ(SeenChr(), C8(game));
    }
}

// A read of a register address latches the ROM byte read there.
TEST_F(Multicarts, Mapper234LatchesTheRomBytesItReads) {
    ASSERT_NE(session.Load(Image(234)), nullptr);
    zamoindbg = 1;
    EXPECT_EQ(romimage::Read(0xFF80), 3);
    zamoindbg = 0;
    EXPECT_EQ(SeenPrg(), P32(0)) << "the debugger's read latches nothing";
    EXPECT_EQ(romimage::Read(0xFF80), 3);  // the tag of the bank at 0xE000
    EXPECT_EQ(SeenPrg(), P32(3));
    romimage::Write(0xFF80, 0x01);
    EXPECT_EQ(SeenPrg(), P32(3)) << "R0 holds a value: locked";
    EXPECT_EQ(romimage::Read(0xFFE8), 15);  // R1 = 15: CHR bank 0 | 12
    EXPECT_EQ(SeenChr(), C8(12));
    // No work RAM.
    romimage::Write(0x6000, 0x5A);
    X.dataBus = 0xC3;
    EXPECT_EQ(romimage::Read(0x6000), 0xC3);
}

// The address picks one of four PRG chip slots; only 16 and 18 hold memory,
// and 18 only on an image of more than 1 MiB.
TEST_F(Multicarts, Mapper235ReadsOpenBusWhereItsChipIsMissing) {
    ASSERT_NE(session.Load(Image(235)), nullptr);
    romimage::Write(0x8105, 0);  // slot 17
    X.dataBus = 0xC3;
    EXPECT_EQ(romimage::Read(0x8000), 0xC3);
    EXPECT_EQ(romimage::Read(0xFFFF), 0xC3);
    romimage::Write(0x8305, 0);  // slot 19
    EXPECT_EQ(romimage::Read(0xC000), 0xC3);
    const std::vector<uint8_t> state = romimage::SaveState();
    romimage::Write(0x8205, 0);
    EXPECT_EQ(SeenPrg(), (Prg{148, 149, 150, 151}));
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Read(0x8000), 0xC3);

    Spec small = Image(235);
    small.prg16 = 32;  // 512 KB: no second chip, and the first wraps
    ASSERT_NE(session.Load(small), nullptr);
    romimage::Write(0x8205, 0);
    X.dataBus = 0x3C;
    EXPECT_EQ(romimage::Read(0x8000), 0x3C);
    romimage::Write(0x8015, 0);
    EXPECT_EQ(SeenPrg(), P32(5));
}

// Mappers 226 and 227 can write-protect their CHR RAM; CHR ROM stays
// read-only whatever they do.
TEST_F(Multicarts, ChrRamWriteProtection) {
    struct Protect {
        int mapper;
        Step on, off;
    };
    for (const Protect& c : {Protect{226, {0x8001, 2}, {0x8001, 0}}, Protect{227, {0x8080, 0}, {0x8000, 0}}}) {
        SCOPED_TRACE(c.mapper);
        Spec spec = Image(c.mapper);
        spec.chr8 = 0;
        ASSERT_NE(session.Load(spec), nullptr);
        EXPECT_EQ(PPUCHRRAM, 0xFF);
        auto poke = [](uint8_t V) {
            romimage::Write(0x2006, 0x01);
            romimage::Write(0x2006, 0x23);
            romimage::Write(0x2007, V);
        };
        poke(0x11);
        EXPECT_EQ(MapperCHRRAM[0x0123], 0x11);
        romimage::Write(c.on.A, c.on.V);
        EXPECT_EQ(PPUCHRRAM, 0x00);
        poke(0x22);
        EXPECT_EQ(MapperCHRRAM[0x0123], 0x11);
        const std::vector<uint8_t> state = romimage::SaveState();
        romimage::Write(c.off.A, c.off.V);
        EXPECT_EQ(PPUCHRRAM, 0xFF);
        poke(0x33);
        EXPECT_EQ(MapperCHRRAM[0x0123], 0x33);
        ASSERT_EQ(romimage::LoadState(state), 1);
        EXPECT_EQ(PPUCHRRAM, 0x00);
        EXPECT_EQ(MapperCHRRAM[0x0123], 0x11);

        ASSERT_NE(session.Load(Image(c.mapper)), nullptr);
        romimage::Write(c.off.A, c.off.V);
        EXPECT_EQ(PPUCHRRAM, 0x00) << "CHR ROM";
    }
}

// Mapper 51's bank at 0x6000 follows its registers, after a state load too.
TEST_F(Multicarts, Mapper51ShowsRomAtTheWorkRam) {
    ASSERT_NE(session.Load(Image(51)), nullptr);
    EXPECT_EQ(romimage::Read(0x6000), 0x23);
    romimage::Write(0x8000, 0x01);
    EXPECT_EQ(romimage::Read(0x7FFF), 0x27);
    const std::vector<uint8_t> state = romimage::SaveState();
    romimage::Write(0x6000, 0x00);
    EXPECT_EQ(romimage::Read(0x6000), 0x2F);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Read(0x6000), 0x27);
    EXPECT_EQ(SeenPrg(), (Prg{4, 5, 6, 7}));
}

}  // namespace
