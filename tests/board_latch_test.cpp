// The simple latch boards over bank-tagged images, each with a save-state
// round trip; mapper 77's CHR ROM beside CHR RAM, mapper 99 on the
// controller strobe, mapper 86's report and mapper 164's own work RAM.
#include <gtest/gtest.h>

#include <vector>

#include "board_table.h"
#include "driver.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "romimage.h"
#include "testhost.h"

namespace {

using boardtable::Case;
using romimage::C4;
using romimage::C8;
using romimage::Chr;
using romimage::P16;
using romimage::P32;
using romimage::Spec;

using boardtable::Image;

struct LatchBoards : ::testing::Test {
    romimage::Session session;
};

TEST_F(LatchBoards, StartingBanks) {
    const Case cases[] = {
        {8, {}, P32(0), C8(0), "0011"},       {71, {}, P16(0, 15), C8(0), "0011"},
        {72, {}, P16(0, 15), C8(0), "0011"},  {79, {}, P32(7), C8(0), "0011"},
        {83, {}, P16(0, 15), C8(0), "0011"},  {86, {}, P16(0, 15), C8(0), "0011"},
        {89, {}, P16(0, 15), C8(0), "0011"},  {92, {}, P16(0, 15), C8(0), "0011"},
        {97, {}, P16(15, 15), C8(0), "0011"}, {99, {}, P32(0), C8(0), "0123"},
        {113, {}, P32(0), C8(0), "0011"},     {164, {}, P32(7), C8(0), "0011"},
        {180, {}, P16(0, 15), C8(0), "0011"}, {184, {}, P16(0, 15), C8(0), "0011"},
        {240, {}, P16(0, 15), C8(0), "0011"}, {241, {}, P32(0), C8(0), "0011"},
        {244, {}, P32(0), C8(0), "0011"},
    };
    for (const Case& c : cases) boardtable::ExpectStartingBanks(session, c, Image(c.mapper));
}

TEST_F(LatchBoards, WritesSelectBanksAndStateRestoresThem) {
    const Case cases[] = {
        {8, {{0x8000, 0x2B}}, P16(5, 1), C8(3), "0011"},
        {71, {{0xC000, 5}}, P16(5, 15), C8(0), "0011"},
        {71, {{0x9000, 0x10}}, P16(0, 15), C8(0), "1111"},
        {71, {{0x8000, 5}, {0xB000, 5}, {0x6000, 0x10}}, P16(0, 15), C8(0), "0011"},
        {72, {{0x8000, 0x83}}, P16(3, 15), C8(0), "0011"},
        {72, {{0x8000, 0x45}}, P16(0, 15), C8(5), "0011"},
        {72, {{0x6000, 0x83}, {0x8000, 0x05}}, P16(3, 15), C8(0), "0011"},  // neither bit: no change
        {79, {{0x4100, 0x0D}}, P32(1), C8(13), "0011"},
        {79, {{0x4101, 0x0D}}, P32(7), C8(13), "0011"},
        {79, {{0x8000, 0x03}}, P32(7), C8(3), "0011"},
        {83, {{0x8000, 5}, {0xC000, 3}}, P16(0, 15), C8(0), "0011"},
        {86, {{0x6000, 0x31}}, P32(3), C8(1), "0011"},
        {86, {{0x6FFF, 0x72}}, P32(3), C8(6), "0011"},
        {89, {{0x8000, 0x9D}}, P16(1, 15), C8(13), "1111"},
        {89, {{0x8000, 0x9D}, {0xC000, 0x22}}, P16(2, 15), C8(2), "0000"},
        {92, {{0x80B5, 0}}, P16(0, 5), C8(0), "0011"},
        {92, {{0x8079, 0}}, P16(0, 15), C8(9), "0011"},
        {92, {{0x90D3, 0}, {0x90E4, 0}}, P16(0, 3), C8(4), "0011"},
        {92, {{0x90B5, 0}, {0x9075, 0}, {0x80D5, 0}}, P16(0, 15), C8(0), "0011"},
        {97, {{0x8000, 0x83}}, P16(15, 3), C8(0), "0101"},
        {97, {{0x8000, 0x83}, {0xC000, 0x45}}, P16(15, 5), C8(0), "0011"},
        {97, {{0x8000, 0x83}, {0xC000, 0xC6}}, P16(15, 6), C8(0), "0101"},
        {99, {{0x4016, 0x04}}, {4, 1, 2, 3}, C8(1), "0123"},
        {99, {{0x4016, 0x04}, {0x4016, 0x02}}, P32(0), C8(0), "0123"},
        {113, {{0x4100, 0x2B}}, P32(5), C8(3), "0011"},
        {113, {{0x7FFF, 0x2B}, {0x8000, 0x06}}, P32(6), C8(3), "0011"},
        {164, {{0x5000, 2}}, P32(2), C8(0), "0011"},
        {164, {{0xD0FF, 3}}, P32(3), C8(0), "0011"},
        {164, {{0x5100, 3}, {0x9000, 3}}, P32(7), C8(0), "0011"},
        {180, {{0x8000, 5}}, P16(0, 5), C8(0), "0011"},
        {184, {{0x6000, 0x35}}, P16(0, 15), C4(0x35 & 31, 3), "0011"},  // 32 banks of 4 KB
        {240, {{0x4020, 0x53}}, P32(5), C8(3), "0011"},
        {240, {{0x8000, 0x53}}, P16(0, 15), C8(0), "0011"},
        {241, {{0x8000, 5}}, P32(5), C8(0), "0011"},
        {241, {{0x5000, 5}}, P32(0), C8(0), "0011"},
        {244, {{0x8066, 0}}, P32(1), C8(0), "0011"},
        {244, {{0x8068, 0}, {0x80A7, 0}}, P32(3), C8(2), "0011"},
        {244, {{0x8066, 0}, {0x8065, 0}, {0x80A5, 0}}, P32(0), C8(0), "0011"},
    };
    for (const Case& c : cases) boardtable::ExpectRoundTrip(session, c, Image(c.mapper));
}

TEST_F(LatchBoards, BoardsOverTheWorkRamTakeItsWrites) {
    for (int mapper : {71, 72, 77, 113, 184}) {
        ASSERT_NE(session.Load(Image(mapper)), nullptr) << mapper;
        romimage::Write(0x7123, 0x5A);
        EXPECT_EQ(romimage::Read(0x7123), 0x00) << mapper;
    }
    ASSERT_NE(session.Load(Image(241)), nullptr);
    romimage::Write(0x7123, 0x5A);
    EXPECT_EQ(romimage::Read(0x7123), 0x5A);
    EXPECT_EQ(romimage::Read(0x4020), 0x50);
    EXPECT_EQ(romimage::Read(0x5FFF), 0x50);
}

// The first 2 KB of pattern space from CHR ROM, the rest from pages 2-7 of
// the CHR RAM, which a state keeps; states older than the register byte take
// the ROM banks from the bank lists.
TEST_F(LatchBoards, Mapper77MixesChrRomAndRamAcrossStateVersions) {
    ASSERT_NE(session.Load(Image(77)), nullptr);
    auto expectMix = [](int romBank, const char* when) {
        EXPECT_EQ(romimage::ChrBankAt(0x0000), 2 * romBank) << when;
        EXPECT_EQ(romimage::ChrBankAt(0x0400), 2 * romBank + 1) << when;
        for (uint32_t page = 2; page < 8; page++) {
            EXPECT_EQ(VPage[page] + page * 0x400, MapperCHRRAM + page * 0x400) << when << " page " << page;
        }
        EXPECT_EQ(PPUCHRRAM, 0xFC) << when;
    };
    expectMix(0, "at power-on");
    romimage::Write(0x8000, 0x32);
    EXPECT_EQ(boardtable::SeenPrg(), P32(2));
    expectMix(3, "after a write");
    MapperCHRRAM[0x1234] = 0x77;

    std::vector<uint8_t> state = romimage::SaveState();
    EXPECT_EQ(romimage::GameFields(state)["CHRR"], 8192u);
    // The register byte says bank 1 and 32 KB bank 1, the bank lists 3 and 2.
    for (const romimage::GameField& f : romimage::GameFieldList(state))
        if (f.tag == "MPBY") state[f.offset] = 0x11;
    std::vector<uint8_t> old = state;
    old[3] = 71;  // a state of version 7100

    struct Load {
        const std::vector<uint8_t>& data;
        int prg, chr;
    };
    for (const Load& load : {Load{state, 1, 1}, Load{old, 2, 3}}) {
        const std::string when = load.data[3] == 71 ? "version 7100" : "current version";
        PowerNES();
        romimage::Write(0x8000, 0x55);
        ASSERT_EQ(romimage::LoadState(load.data), 1) << when;
        EXPECT_EQ(boardtable::SeenPrg(), P32(load.prg)) << when;
        expectMix(load.chr, when.c_str());
        EXPECT_EQ(MapperCHRRAM[0x1234], 0x77) << when;
    }
}

TEST_F(LatchBoards, Mapper99BanksRideOnTheControllerStrobe) {
    uint32_t pads = 0;
    ZAMOI_SetInput(0, 1, &pads, 0);
    ASSERT_NE(session.Load(Image(99)), nullptr);
    pads = 0x81;  // A and Right
    ZAMO_UpdateInput();
    romimage::Write(0x4016, 0x05);
    romimage::Write(0x4016, 0x04);
    EXPECT_EQ(boardtable::SeenPrg(), (romimage::Prg{4, 1, 2, 3}));
    EXPECT_EQ(romimage::ChrBankAt(0), 8);
    std::vector<int> bits;
    for (int i = 0; i < 8; i++) bits.push_back(romimage::Read(0x4016) & 1);
    EXPECT_EQ(bits, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1}));
    ZAMOI_SetInput(0, 0, nullptr, 0);
}

TEST_F(LatchBoards, Mapper86ReportsOtherWritesOnStandardError) {
    ASSERT_NE(session.Load(Image(86)), nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    romimage::Write(0x7000, 0x3C);
    romimage::Write(0x8001, 0x05);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "$7000:$3c\n$8001:$05\n");
    EXPECT_EQ(boardtable::SeenPrg(), P16(0, 15));
    EXPECT_EQ(boardtable::SeenChr(), C8(0));
    EXPECT_TRUE(testhost::messages.find("$7000") == std::string::npos);
}

// Mapper 164's work RAM is its own, and a state keeps it with the bank.
TEST_F(LatchBoards, Mapper164KeepsItsWorkRamAndBankInAState) {
    ASSERT_NE(session.Load(Image(164)), nullptr);
    romimage::Write(0x6000, 0x12);
    romimage::Write(0x7FFF, 0x34);
    EXPECT_EQ(romimage::Read(0x6000), 0x12);
    EXPECT_EQ(romimage::Read(0x7FFF), 0x34);
    EXPECT_EQ(MapperWRAM[0], 0);
    romimage::Write(0x5000, 4);
    const std::vector<uint8_t> state = romimage::SaveState();
    const auto fields = romimage::GameFields(state);
    EXPECT_EQ(fields.at("CMD"), 1u);
    EXPECT_EQ(fields.at("DREG"), 8u);
    EXPECT_EQ(fields.at("WRAM"), 8192u);
    PowerNES();
    EXPECT_EQ(romimage::Read(0x6000), 0);
    EXPECT_EQ(boardtable::SeenPrg(), P32(7));
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Read(0x6000), 0x12);
    EXPECT_EQ(romimage::Read(0x7FFF), 0x34);
    EXPECT_EQ(boardtable::SeenPrg(), P32(4));
}

}  // namespace
