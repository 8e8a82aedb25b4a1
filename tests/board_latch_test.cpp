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

// 256 KB of PRG (32 banks of 8 KB) and 128 KB of CHR (128 banks of 1 KB).
Spec Image(int mapper) { return boardtable::Image(mapper, 16, 16); }

// GoogleTest builds a new fixture for each test, so no test inherits a session from another.
// Within a test, one session loads image after image.
struct LatchBoards : ::testing::Test {
    romimage::Session session;
};

// With no writes listed, each case pins the banks a board sets up at power-on. Most start with the
// first and last 16 KB of PRG, but 79 and 164 start on the last 32 KB bank, and 97 shows bank 15
// in both halves.
TEST_F(LatchBoards, StartingBanks) {
    // P16 and P32 count in 16 KB and 32 KB units and C8 in 8 KB units, while the image is tagged
    // by 8 KB and 1 KB. So P16(0, 15) means PRG banks 0, 1, 30 and 31, and P32(7) means 28 to 31.
    // The digit string gives the name table seen in each of the four slots.
    const Case cases[] = {
        {"8 power-on", 8, 16, 16, {}, P32(0), C8(0), "0011", {}},
        {"71 power-on", 71, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"72 power-on", 72, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"79 power-on", 79, 16, 16, {}, P32(7), C8(0), "0011", {}},
        {"83 power-on", 83, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"86 power-on", 86, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"89 power-on", 89, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"92 power-on", 92, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"97 power-on", 97, 16, 16, {}, P16(15, 15), C8(0), "0011", {}},
        {"99 power-on", 99, 16, 16, {}, P32(0), C8(0), "0123", {}},
        {"113 power-on", 113, 16, 16, {}, P32(0), C8(0), "0011", {}},
        {"164 power-on", 164, 16, 16, {}, P32(7), C8(0), "0011", {}},
        {"180 power-on", 180, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"184 power-on", 184, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"240 power-on", 240, 16, 16, {}, P16(0, 15), C8(0), "0011", {}},
        {"241 power-on", 241, 16, 16, {}, P32(0), C8(0), "0011", {}},
        {"244 power-on", 244, 16, 16, {}, P32(0), C8(0), "0011", {}},
    };
    for (const Case& c : cases) boardtable::Check(session, c);
}

// Besides the plain bank writes, the table covers addresses and values a board must ignore, such
// as $8000 on 240 or $5000 on 241, where the expected banks are the power-on ones.
TEST_F(LatchBoards, WritesSelectBanksAndStateRestoresThem) {
    // Most boards split the written value: on 89, $9D gives PRG 1 from bits 4 to 6, CHR 13 from
    // bit 7 (8) plus the low three bits (5), and one-screen "1111" from bit 3. Boards 92 and 244
    // take the bank from the address instead, which is why their data is $00: on 244, $8066 is one
    // past $8065 and picks PRG bank 1.
    const Case cases[] = {
        {"8 $8000=$2B", 8, 16, 16, {{0x8000, 0x2B}}, P16(5, 1), C8(3), "0011", {}},
        {"71 $C000=$05", 71, 16, 16, {{0xC000, 5}}, P16(5, 15), C8(0), "0011", {}},
        {"71 $9000=$10", 71, 16, 16, {{0x9000, 0x10}}, P16(0, 15), C8(0), "1111", {}},
        {"71 $8000=$05 $B000=$05 $6000=$10", 71, 16, 16, {{0x8000, 5}, {0xB000, 5}, {0x6000, 0x10}}, P16(0, 15), C8(0), "0011", {}},
        {"72 $8000=$83", 72, 16, 16, {{0x8000, 0x83}}, P16(3, 15), C8(0), "0011", {}},
        {"72 $8000=$45", 72, 16, 16, {{0x8000, 0x45}}, P16(0, 15), C8(5), "0011", {}},
        {"72 $6000=$83 $8000=$05", 72, 16, 16, {{0x6000, 0x83}, {0x8000, 0x05}}, P16(3, 15), C8(0), "0011", {}},  // neither bit: no change
        {"79 $4100=$0D", 79, 16, 16, {{0x4100, 0x0D}}, P32(1), C8(13), "0011", {}},
        {"79 $4101=$0D", 79, 16, 16, {{0x4101, 0x0D}}, P32(7), C8(13), "0011", {}},
        {"79 $8000=$03", 79, 16, 16, {{0x8000, 0x03}}, P32(7), C8(3), "0011", {}},
        {"83 $8000=$05 $C000=$03", 83, 16, 16, {{0x8000, 5}, {0xC000, 3}}, P16(0, 15), C8(0), "0011", {}},
        {"86 $6000=$31", 86, 16, 16, {{0x6000, 0x31}}, P32(3), C8(1), "0011", {}},
        {"86 $6FFF=$72", 86, 16, 16, {{0x6FFF, 0x72}}, P32(3), C8(6), "0011", {}},
        {"89 $8000=$9D", 89, 16, 16, {{0x8000, 0x9D}}, P16(1, 15), C8(13), "1111", {}},
        {"89 $8000=$9D $C000=$22", 89, 16, 16, {{0x8000, 0x9D}, {0xC000, 0x22}}, P16(2, 15), C8(2), "0000", {}},
        {"92 $80B5=$00", 92, 16, 16, {{0x80B5, 0}}, P16(0, 5), C8(0), "0011", {}},
        {"92 $8079=$00", 92, 16, 16, {{0x8079, 0}}, P16(0, 15), C8(9), "0011", {}},
        {"92 $90D3=$00 $90E4=$00", 92, 16, 16, {{0x90D3, 0}, {0x90E4, 0}}, P16(0, 3), C8(4), "0011", {}},
        {"92 $90B5=$00 $9075=$00 $80D5=$00", 92, 16, 16, {{0x90B5, 0}, {0x9075, 0}, {0x80D5, 0}}, P16(0, 15), C8(0), "0011", {}},
        {"97 $8000=$83", 97, 16, 16, {{0x8000, 0x83}}, P16(15, 3), C8(0), "0101", {}},
        {"97 $8000=$83 $C000=$45", 97, 16, 16, {{0x8000, 0x83}, {0xC000, 0x45}}, P16(15, 5), C8(0), "0011", {}},
        {"97 $8000=$83 $C000=$C6", 97, 16, 16, {{0x8000, 0x83}, {0xC000, 0xC6}}, P16(15, 6), C8(0), "0101", {}},
        {"99 $4016=$04", 99, 16, 16, {{0x4016, 0x04}}, {4, 1, 2, 3}, C8(1), "0123", {}},
        {"99 $4016=$04 $4016=$02", 99, 16, 16, {{0x4016, 0x04}, {0x4016, 0x02}}, P32(0), C8(0), "0123", {}},
        {"113 $4100=$2B", 113, 16, 16, {{0x4100, 0x2B}}, P32(5), C8(3), "0011", {}},
        {"113 $7FFF=$2B $8000=$06", 113, 16, 16, {{0x7FFF, 0x2B}, {0x8000, 0x06}}, P32(6), C8(3), "0011", {}},
        {"164 $5000=$02", 164, 16, 16, {{0x5000, 2}}, P32(2), C8(0), "0011", {}},
        {"164 $D0FF=$03", 164, 16, 16, {{0xD0FF, 3}}, P32(3), C8(0), "0011", {}},
        {"164 $5100=$03 $9000=$03", 164, 16, 16, {{0x5100, 3}, {0x9000, 3}}, P32(7), C8(0), "0011", {}},
        {"180 $8000=$05", 180, 16, 16, {{0x8000, 5}}, P16(0, 5), C8(0), "0011", {}},
        {"184 $6000=$35", 184, 16, 16, {{0x6000, 0x35}}, P16(0, 15), C4(0x35 & 31, 3), "0011", {}},  // 32 banks of 4 KB
        {"240 $4020=$53", 240, 16, 16, {{0x4020, 0x53}}, P32(5), C8(3), "0011", {}},
        {"240 $8000=$53", 240, 16, 16, {{0x8000, 0x53}}, P16(0, 15), C8(0), "0011", {}},
        {"241 $8000=$05", 241, 16, 16, {{0x8000, 5}}, P32(5), C8(0), "0011", {}},
        {"241 $5000=$05", 241, 16, 16, {{0x5000, 5}}, P32(0), C8(0), "0011", {}},
        {"244 $8066=$00", 244, 16, 16, {{0x8066, 0}}, P32(1), C8(0), "0011", {}},
        {"244 $8068=$00 $80A7=$00", 244, 16, 16, {{0x8068, 0}, {0x80A7, 0}}, P32(3), C8(2), "0011", {}},
        {"244 $8066=$00 $8065=$00 $80A5=$00", 244, 16, 16, {{0x8066, 0}, {0x8065, 0}, {0x80A5, 0}}, P32(0), C8(0), "0011", {}},
    };
    for (const Case& c : cases) boardtable::Check(session, c);
}

// On the listed boards a write to $7123 must not land in work RAM, so the read gives 0 instead of
// $5A. Mapper 241 is the contrast: its RAM there works.
TEST_F(LatchBoards, BoardsOverTheWorkRamTakeItsWrites) {
    for (int mapper : {71, 72, 77, 113, 184}) {
        ASSERT_NE(session.Load(Image(mapper)), nullptr) << mapper;
        romimage::Write(0x7123, 0x5A);
        EXPECT_EQ(romimage::Read(0x7123), 0x00) << mapper;
    }
    ASSERT_NE(session.Load(Image(241)), nullptr);
    romimage::Write(0x7123, 0x5A);
    EXPECT_EQ(romimage::Read(0x7123), 0x5A);
    // Both ends of $4020-$5FFF read back a fixed $50 on this board, with nothing written there
    // first.
    EXPECT_EQ(romimage::Read(0x4020), 0x50);
    EXPECT_EQ(romimage::Read(0x5FFF), 0x50);
}

// The first 2 KB of pattern space from CHR ROM, the rest from pages 2-7 of
// the CHR RAM, which a state keeps; states older than the register byte take
// the ROM banks from the bank lists.
TEST_F(LatchBoards, Mapper77MixesChrRomAndRamAcrossStateVersions) {
    ASSERT_NE(session.Load(Image(77)), nullptr);
    // romBank counts 2 KB units, so bank 3 must show as 1 KB pages 6 and 7.
    auto expectMix = [](int romBank, const char* when) {
        EXPECT_EQ(romimage::ChrBankAt(0x0000), 2 * romBank) << when;
        EXPECT_EQ(romimage::ChrBankAt(0x0400), 2 * romBank + 1) << when;
        for (uint32_t page = 2; page < 8; page++) {
            // VPage entries are biased by their PPU address, so adding page * 0x400 gives the
            // page's first byte. Page 2 must therefore start at offset 0x800 of the CHR RAM.
            EXPECT_EQ(VPage[page] + page * 0x400, MapperCHRRAM + page * 0x400) << when << " page " << page;
        }
        // One bit per 1 KB page marks it writable: 0xFC sets bits 2 to 7 and leaves the two ROM
        // pages read-only.
        EXPECT_EQ(PPUCHRRAM, 0xFC) << when;
    };
    expectMix(0, "at power-on");
    // The low nibble picks the 32 KB PRG bank (2) and the high nibble the 2 KB CHR bank (3).
    romimage::Write(0x8000, 0x32);
    EXPECT_EQ(mmc3view::SeenPrg(), P32(2));
    expectMix(3, "after a write");
    // Offset 0x1234 lies in page 4, which is RAM, so the byte can serve as a marker for the state
    // round trip.
    MapperCHRRAM[0x1234] = 0x77;

    std::vector<uint8_t> state = romimage::SaveState();
    EXPECT_EQ(romimage::GameFields(state)["CHRR"], 8192u);
    // The register byte says bank 1 and 32 KB bank 1, the bank lists 3 and 2.
    for (const romimage::GameField& f : romimage::GameFieldList(state))
        if (f.tag == "MPBY") state[f.offset] = 0x11;
    // Copied after the register byte is patched, so the two states differ in their version byte
    // alone.
    std::vector<uint8_t> old = state;
    old[3] = 71;  // a state of version 7100

    struct Load {
        const std::vector<uint8_t>& data;
        int prg, chr;
    };
    // The same bytes must load two ways: the current version follows the register byte $11 to
    // banks 1 and 1, the older one follows the bank lists to 2 and 3.
    for (const Load& load : {Load{state, 1, 1}, Load{old, 2, 3}}) {
        const std::string when = load.data[3] == 71 ? "version 7100" : "current version";
        PowerNES();
        // Moves both banks to 5, a value neither state holds, so a load that leaves the banks
        // alone can't pass.
        romimage::Write(0x8000, 0x55);
        ASSERT_EQ(romimage::LoadState(load.data), 1) << when;
        EXPECT_EQ(mmc3view::SeenPrg(), P32(load.prg)) << when;
        expectMix(load.chr, when.c_str());
        EXPECT_EQ(MapperCHRRAM[0x1234], 0x77) << when;
    }
}

// One write to $4016 serves both the pads and the board: bit 0 is the strobe, bit 2 the bank. The
// test checks that neither disturbs the other.
TEST_F(LatchBoards, Mapper99BanksRideOnTheControllerStrobe) {
    uint32_t pads = 0;
    ZAMOI_SetInput(0, 1, &pads, 0);
    ASSERT_NE(session.Load(Image(99)), nullptr);
    // The core was given the address of pads, so changing the variable is enough; ZAMO_UpdateInput
    // then picks up the new value.
    pads = 0x81;  // A and Right
    ZAMO_UpdateInput();
    // $05 raises the strobe with bit 2 set, and $04 drops it to start the serial reads while bit 2
    // keeps the bank selected.
    romimage::Write(0x4016, 0x05);
    romimage::Write(0x4016, 0x04);
    // Only the first 8 KB slot switches; the other three stay on banks 1 to 3.
    EXPECT_EQ(mmc3view::SeenPrg(), (romimage::Prg{4, 1, 2, 3}));
    EXPECT_EQ(romimage::ChrBankAt(0), 8);
    std::vector<int> bits;
    // Each read shifts out one button, lowest bit first, so $81 comes back as a 1, six 0s and a 1.
    for (int i = 0; i < 8; i++) bits.push_back(romimage::Read(0x4016) & 1);
    EXPECT_EQ(bits, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1}));
    // Detaches the port before the local pads goes out of scope.
    ZAMOI_SetInput(0, 0, nullptr, 0);
}

// Both addresses lie outside the $6000-$6FFF range that selects banks, so they are reported and
// leave the banks alone.
TEST_F(LatchBoards, Mapper86ReportsOtherWritesOnStandardError) {
    ASSERT_NE(session.Load(Image(86)), nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    romimage::Write(0x7000, 0x3C);
    romimage::Write(0x8001, 0x05);
    // Both captures end before the first check, so a failure message from the test still gets
    // printed.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "$7000:$3c\n$8001:$05\n");
    // Had $3C been latched, PRG would show 32 KB bank 3.
    EXPECT_EQ(mmc3view::SeenPrg(), P16(0, 15));
    EXPECT_EQ(mmc3view::SeenChr(), C8(0));
    EXPECT_TRUE(testhost::messages.find("$7000") == std::string::npos);
}

// Mapper 164's work RAM is its own, and a state keeps it with the bank.
TEST_F(LatchBoards, Mapper164KeepsItsWorkRamAndBankInAState) {
    ASSERT_NE(session.Load(Image(164)), nullptr);
    romimage::Write(0x6000, 0x12);
    romimage::Write(0x7FFF, 0x34);
    EXPECT_EQ(romimage::Read(0x6000), 0x12);
    EXPECT_EQ(romimage::Read(0x7FFF), 0x34);
    // The shared work RAM buffer stays untouched, which shows that the bytes above went to the
    // board's own memory.
    EXPECT_EQ(MapperWRAM[0], 0);
    romimage::Write(0x5000, 4);
    const std::vector<uint8_t> state = romimage::SaveState();
    const auto fields = romimage::GameFields(state);
    // The map gives each field's size in bytes, not its contents.
    EXPECT_EQ(fields.at("CMD"), 1u);
    EXPECT_EQ(fields.at("DREG"), 8u);
    EXPECT_EQ(fields.at("WRAM"), 8192u);
    // The power cycle clears the RAM and returns PRG to bank 7, so the values checked after the
    // load can only come from the state.
    PowerNES();
    EXPECT_EQ(romimage::Read(0x6000), 0);
    EXPECT_EQ(mmc3view::SeenPrg(), P32(7));
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Read(0x6000), 0x12);
    EXPECT_EQ(romimage::Read(0x7FFF), 0x34);
    EXPECT_EQ(mmc3view::SeenPrg(), P32(4));
}

}  // namespace
