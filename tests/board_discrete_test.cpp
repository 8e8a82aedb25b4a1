// The discrete-logic boards, bank by bank over bank-tagged images, each with a
// save-state round trip.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "driver.h"
#include "boards/boards.h"
#include "board_cases.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "romimage.h"
#include "testhost.h"

namespace {

using romimage::Spec;
using romimage::C4;
using romimage::C8;
using romimage::Chr;
using romimage::P16;
using romimage::P32;
using romimage::Prg;
using romimage::SeenChr;
using romimage::SeenPrg;

using boardcases::Step;

// One table row: the writes sent to a freshly loaded mapper and the banks and mirroring expected
// afterwards. An empty write list describes the state at power-on. The slots string holds one
// digit per name-table slot, so "0011" means that the first two slots share one page and the last
// two the other.
struct Case {
    int mapper;
    std::vector<Step> writes;
    Prg prg;
    Chr chr;
    const char* slots;
};

// 256 KB of PRG (16 banks of 16 KB) and 128 KB of CHR (16 banks of 8 KB).
Spec Image(int mapper) {
    // Bank counts set where numbers wrap: with 16 PRG banks, writing 21 on mapper 2 shows bank 21
    // - 16 = 5. Tests for boards with CHR RAM set chr8 to 0 afterwards.
    Spec spec;
    spec.mapper = mapper;
    spec.prg16 = 16;
    spec.chr8 = 16;
    return spec;
}

// Uses EXPECT rather than ASSERT, so one wrong value still lets the other two be reported; the
// text in when tells the table rows apart in the output.
void ExpectBanks(const Prg& prg, const Chr& chr, const char* slots, const char* when) {
    EXPECT_EQ(SeenPrg(), prg) << when;
    EXPECT_EQ(SeenChr(), chr) << when;
    EXPECT_EQ(romimage::Mirroring(), slots) << when;
}

struct DiscreteBoards : ::testing::Test {
    romimage::Session session;
};

TEST_F(DiscreteBoards, StartingBanks) {
    // P16(0, 15) is the first and the last 16 KB bank of the image, P32(0) one 32 KB bank filling
    // the whole window.
    const Case cases[] = {
        {2, {}, P16(0, 15), C8(0), "0011"},  {3, {}, P16(0, 15), C8(0), "0011"},
        {7, {}, P32(0), C8(0), "0000"},      {11, {}, P32(0), C8(0), "0011"},
        {34, {}, P32(0), C8(0), "0011"},     {66, {}, P32(0), C8(0), "0011"},
        {70, {}, P16(0, 15), C8(0), "0011"}, {78, {}, P16(0, 15), C8(0), "0011"},
        {87, {}, P16(0, 15), C8(0), "0011"}, {93, {}, P16(0, 15), C8(0), "0011"},
        {94, {}, P16(0, 15), C8(0), "0011"}, {107, {}, P16(0, 15), C8(0), "0011"},
        {140, {}, P32(0), C8(0), "0011"},    {144, {}, P32(0), C8(0), "0011"},
        {152, {}, P16(0, 15), C8(0), "0000"}, {156, {}, P16(0, 15), C8(0), "0000"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr) << c.mapper;
        EXPECT_TRUE(testhost::errors.empty()) << c.mapper;
        // The temporary string lives until the full call ends, so passing its c_str() on is valid
        // here.
        ExpectBanks(c.prg, c.chr, c.slots, std::to_string(c.mapper).c_str());
    }
}

TEST_F(DiscreteBoards, WritesSelectBanksAndStateRestoresThem) {
    // The rows pin down which bits reach which bank. On mapper 11, 0x23 gives PRG 3 from the low
    // nibble and CHR 2 from the high one; on 78, 0x5B gives PRG 3, CHR 5 and, through bit 3, the
    // mirroring "1111". A row needs at least one write, because its label reads writes[0].
    const Case cases[] = {
        {2, {{0x8000, 5}}, P16(5, 15), C8(0), "0011"},
        {2, {{0xFFFF, 21}}, P16(5, 15), C8(0), "0011"},  // wraps at the image size
        {3, {{0x8000, 3}}, P16(0, 15), C8(3), "0011"},
        {3, {{0xC123, 0x13}}, P16(0, 15), C8(3), "0011"},
        {7, {{0x8000, 0x1F}}, P32(7), C8(0), "1111"},
        {7, {{0x8000, 0x1F}, {0x9000, 0x02}}, P32(2), C8(0), "0000"},
        {11, {{0x8000, 0x23}}, P32(3), C8(2), "0011"},
        {144, {{0x8000, 0x23}}, P32(0), C8(0), "0011"},
        {144, {{0x8001, 0x23}}, P32(3), C8(2), "0011"},
        {34, {{0x7FFD, 2}}, P32(2), C8(0), "0011"},
        {34, {{0x7FFE, 3}, {0x7FFF, 5}}, P32(0), C4(3, 5), "0011"},
        {34, {{0x8000, 1}}, P32(1), C8(0), "0011"},
        {66, {{0x6000, 0x21}}, P32(2), C8(1), "0011"},
        {66, {{0x8000, 0x13}}, P32(1), C8(3), "0011"},
        {70, {{0x6000, 0x53}}, P16(5, 15), C8(3), "0011"},
        {78, {{0x8000, 0x5B}}, P16(3, 15), C8(5), "1111"},
        {78, {{0x8000, 0x50}}, P16(0, 15), C8(5), "0000"},
        {87, {{0x6000, 0x03}}, P16(0, 15), C8(1), "0011"},
        {87, {{0x7FFF, 0x07}}, P16(0, 15), C8(3), "0011"},
        {93, {{0x8000, 0x31}}, P16(3, 15), C8(0), "0011"},
        {93, {{0x8000, 0x30}}, P16(3, 15), C8(0), "0101"},
        {94, {{0x8000, 0x14}}, P16(5, 15), C8(0), "0011"},
        {107, {{0x8000, 0x0D}}, P32(2), C8(5), "0011"},
        {140, {{0x6000, 0x32}}, P32(3), C8(2), "0011"},
        {140, {{0x8000, 0x32}}, P32(0), C8(0), "0011"},
        {152, {{0x6000, 0xB5}}, P16(3, 15), C8(5), "1111"},
        {156, {{0xC000, 9}, {0xC00B, 20}, {0xC010, 4}, {0xC004, 33}}, P16(4, 15), {9, 1, 2, 3, 4, 5, 6, 20}, "0000"},
        {156, {{0xC001, 0x81}, {0xC008, 0x7F}, {0xC00F, 2}}, P16(0, 15), {0, 1, 2, 3, 127, 5, 6, 7}, "0000"},
    };
    for (const Case& c : cases) {
        const std::string name = "mapper " + std::to_string(c.mapper) + " first write 0x" +
                                 std::to_string(c.writes[0].A) + "=" + std::to_string(c.writes[0].V);
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr) << name;
        boardcases::Apply(c.writes);
        ExpectBanks(c.prg, c.chr, c.slots, name.c_str());

        const std::vector<uint8_t> state = romimage::SaveState();
        PowerNES();
        // Complemented values move the banks away from the expected ones, so a load that restored
        // nothing would show. For mapper 2, 5 becomes 0xFA, which selects bank 10. The cast is
        // needed because ~ promotes the byte to int.
        for (const Step& s : c.writes) romimage::Write(s.A, (uint8_t)~s.V);
        ASSERT_EQ(romimage::LoadState(state), 1) << name;
        ExpectBanks(c.prg, c.chr, c.slots, (name + " after a state load").c_str());
    }
}

TEST_F(DiscreteBoards, Mapper34RegistersHideTopOfWorkRam) {
    ASSERT_NE(session.Load(Image(34)), nullptr);
    romimage::Write(0x7FFC, 0x44);
    romimage::Write(0x7FFD, 0x01);
    romimage::Write(0x7FFE, 0x02);
    romimage::Write(0x7FFF, 0x03);
    // The plain RAM byte reads back, while the three register addresses give 0 instead of 1, 2 and
    // 3: those writes went to the board and left the RAM beneath them alone.
    EXPECT_EQ(romimage::Read(0x7FFC), 0x44);
    EXPECT_EQ(romimage::Read(0x7FFD), 0x00);
    EXPECT_EQ(romimage::Read(0x7FFE), 0x00);
    EXPECT_EQ(romimage::Read(0x7FFF), 0x00);
}

TEST_F(DiscreteBoards, Mapper13KeepsItsOwnChrRam) {
    Spec spec = Image(13);
    spec.chr8 = 0;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(GameStateRestore != iNESStateRestore, true);
    // VPage entries are biased to be indexed by the full PPU address, so adding the slot's own
    // start (slot * 0x400, hence 0x1000 for slot 4) yields the memory really mapped there.
    EXPECT_EQ(VPage[0] + 0, MapperRAM);
    EXPECT_EQ(VPage[4] + 0x1000, MapperRAM);
    EXPECT_EQ(SeenPrg(), P32(0));

    romimage::Write(0x8000, 0x23);  // PRG 32 KB bank 2, upper pattern half RAM page 3
    EXPECT_EQ(SeenPrg(), P32(2));
    EXPECT_EQ(VPage[0] + 0, MapperRAM);
    EXPECT_EQ(VPage[4] + 0x1000, MapperRAM + 3 * 0x1000);
    // Slot 7 starts 0xC00 into the 4 KB upper half, which shows that the whole half moved and not
    // just its first slot.
    EXPECT_EQ(VPage[7] + 0x1C00, MapperRAM + 3 * 0x1000 + 0xC00);
    EXPECT_EQ(PPUCHRRAM, 0xFF);
    // Offset 0x3010 lies in RAM page 3, the one just mapped at 0x1000.
    MapperRAM[0x3010] = 0x66;

    const std::vector<uint8_t> state = romimage::SaveState();
    PowerNES();
    // Confirms that the power cycle dropped page 3, so finding it again below is the work of the
    // load.
    EXPECT_EQ(VPage[4] + 0x1000, MapperRAM);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), P32(2));
    EXPECT_EQ(VPage[4] + 0x1000, MapperRAM + 3 * 0x1000);
    EXPECT_EQ(MapperRAM[0x3010], 0x66);
}

TEST_F(DiscreteBoards, Mapper96PatternPageFollowsNameTableQuadrant) {
    Spec spec = Image(96);
    spec.chr8 = 0;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(romimage::Mirroring(), "0000");
    EXPECT_EQ(VPage[0] + 0, MapperRAM);
    // The upper half stays on the last page of the chosen group of four: 3 here, and 4 + 3 = 7
    // once the write below picks pages 4-7.
    EXPECT_EQ(VPage[4] + 0x1000, MapperRAM + 3 * 0x1000);

    romimage::Write(0x8000, 0x05);  // PRG 32 KB bank 1, CHR RAM half 4-7
    EXPECT_EQ(SeenPrg(), P32(1));
    EXPECT_EQ(VPage[0] + 0, MapperRAM + 4 * 0x1000);
    EXPECT_EQ(VPage[4] + 0x1000, MapperRAM + 7 * 0x1000);
    ASSERT_NE(PPU_hook, nullptr);
    // This name-table address picks page 2 of the current group, 4 + 2 = 6, for the lower half
    // alone.
    PPU_hook(0x2A40);
    EXPECT_EQ(VPage[0] + 0, MapperRAM + 6 * 0x1000);
    // Palette and pattern addresses must not disturb the page latched from the last name-table
    // fetch, so page 6 has to stay.
    PPU_hook(0x3F00);
    PPU_hook(0x1234);
    EXPECT_EQ(VPage[0] + 0, MapperRAM + 6 * 0x1000);
    MapperRAM[0x6000] = 0x5A;

    const std::vector<uint8_t> state = romimage::SaveState();
    PowerNES();
    // Both inputs of the lower page are moved, the register and the latched address. Page 6
    // returns after the load only if the state carries the two of them.
    romimage::Write(0x8000, 0x00);
    PPU_hook(0x2400);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), P32(1));
    EXPECT_EQ(VPage[0] + 0, MapperRAM + 6 * 0x1000);
    EXPECT_EQ(VPage[4] + 0x1000, MapperRAM + 7 * 0x1000);
    EXPECT_EQ(MapperRAM[0x6000], 0x5A);
}

TEST_F(DiscreteBoards, Mapper185ShowsChrOnlyWhileCheckPasses) {
    Spec spec = Image(185);
    spec.chr8 = 1;
    ASSERT_NE(session.Load(spec), nullptr);
    // With CHR hidden, reads give 0xFF. The step of 0x155 samples each 1 KB slot at least three
    // times, and A indexes VPage unreduced because of its bias.
    for (uint32_t A = 0; A < 0x2000; A += 0x155) ASSERT_EQ(VPage[A >> 10][A], 0xFF) << A;
    romimage::Write(0x8000, 0x01);
    EXPECT_EQ(SeenChr(), C8(0));
    EXPECT_EQ(MapperBytes1[0], 0x01);
    const std::vector<uint8_t> passing = romimage::SaveState();
    romimage::Write(0x8000, 0x00);
    for (uint32_t A = 0; A < 0x2000; A += 0x155) ASSERT_EQ(VPage[A >> 10][A], 0xFF) << A;
    const std::vector<uint8_t> failing = romimage::SaveState();

    // The board is in the failing state here, so this load has to bring CHR back and the next one
    // has to hide it again; neither can succeed by leaving the mapping as it was.
    ASSERT_EQ(romimage::LoadState(passing), 1);
    EXPECT_EQ(SeenChr(), C8(0));
    ASSERT_EQ(romimage::LoadState(failing), 1);
    EXPECT_EQ(romimage::ChrBankAt(0x0000), 0xFF);
    EXPECT_EQ(romimage::ChrBankAt(0x1FFF), 0xFF);
    PowerNES();
    EXPECT_EQ(romimage::ChrBankAt(0x0400), 0xFF);
}

}  // namespace
