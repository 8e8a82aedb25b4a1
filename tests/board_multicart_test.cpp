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
using mmc3view::SeenChr;
using mmc3view::SeenPrg;
using romimage::C8;
using romimage::P16;
using romimage::P32;
using romimage::Prg;
using romimage::Spec;

// 2 MB of PRG (256 banks of 8 KB, each tagged with its number) and 256 KB
// of CHR (32 banks of 8 KB).
Spec Image(int mapper) { return boardtable::Image(mapper, 128, 32); }

// Every test gets a new fixture and so its own session; within a test, each further Load swaps in
// the image for the next row or mapper.
struct Multicarts : ::testing::Test {
    romimage::Session session;
};

// These rows hold no writes, so they pin what each board maps by itself after loading. A changed
// power-on default shows up here first, apart from the register decoding tested below.
TEST_F(Multicarts, StartingBanks) {
    // P16 takes the 16 KB banks at 0x8000 and 0xC000, P32 one 32 KB bank, and bare lists give 8 KB
    // tags, so P16(0, 127) is {0, 1, 254, 255}. The mirroring string has one digit per name-table
    // slot, naming the table shown there: "0101" is vertical, "0011" horizontal.
    const Case cases[] = {
        {"15 power-on", 15, 128, 32, {}, {0, 1, 2, 3}, C8(0), "0101", {}},
        {"41 power-on", 41, 128, 32, {}, P32(0), C8(0), "0011", {}},
        {"46 power-on", 46, 128, 32, {}, P32(0), C8(0), "0101", {}},
        {"51 power-on", 51, 128, 32, {}, {0, 1, 2, 3}, C8(0), "0011", {}},
        {"57 power-on", 57, 128, 32, {}, P16(0, 127), C8(0), "0011", {}},
        {"58 power-on", 58, 128, 32, {}, P32(0), C8(0), "0011", {}},
        {"59 power-on", 59, 128, 32, {}, P32(0), C8(0), "0011", {}},
        {"60 power-on", 60, 128, 32, {}, P16(0, 127), C8(0), "0011", {}},
        {"61 power-on", 61, 128, 32, {}, P16(0, 127), C8(0), "0011", {}},
        {"62 power-on", 62, 128, 32, {}, P32(0), C8(0), "0011", {}},
        {"200 power-on", 200, 128, 32, {}, P16(0, 127), C8(0), "0011", {}},
        {"201 power-on", 201, 128, 32, {}, P32(0), C8(0), "0011", {}},
        {"202 power-on", 202, 128, 32, {}, P16(0, 0), C8(0), "0011", {}},
        {"203 power-on", 203, 128, 32, {}, P16(0, 0), C8(0), "0011", {}},
        {"225 power-on", 225, 128, 32, {}, P16(0, 127), C8(0), "0011", {}},
        {"226 power-on", 226, 128, 32, {}, P32(0), C8(0), "0011", {}},
        {"227 power-on", 227, 128, 32, {}, P16(0, 0), C8(0), "0101", {}},
        {"228 power-on", 228, 128, 32, {}, P16(0, 1), C8(0), "0101", {}},
        {"229 power-on", 229, 128, 32, {}, P16(0, 127), C8(0), "0011", {}},
        {"230 power-on", 230, 128, 32, {}, P16(0, 7), C8(0), "0011", {}},
        {"231 power-on", 231, 128, 32, {}, P16(0, 0), C8(0), "0011", {}},
        {"232 power-on", 232, 128, 32, {}, P16(12, 15), C8(0), "0011", {}},
        {"234 power-on", 234, 128, 32, {}, P32(0), C8(0), "0101", {}},
        {"235 power-on", 235, 128, 32, {}, P32(0), C8(0), "0011", {}},
        {"242 power-on", 242, 128, 32, {}, P32(0), C8(0), "0011", {}},
        {"255 power-on", 255, 128, 32, {}, P32(0), C8(0), "0011", {}},
    };
    for (const Case& c : cases) boardtable::Check(session, c);
}

// On these boards the bank number comes from the address written, so most rows write 0. Where the
// data counts too, as for mappers 58, 62, 228 and 242, the row writes a value that shows it.
TEST_F(Multicarts, AddressLatchesSelectBanksAndStateRestoresThem) {
    // Some rows traced. 228 at 0xA2E3 with 2: address bits 6-10 give PRG bank 11, bit 5 shows it
    // in both halves, and CHR is 3 * 4 + 2 = 14. 62 at 0x8CC0: 12 from bits 8-13 plus 64 for bit 6
    // is 76, which is 32 KB bank 38. 61 at 0x8013 and 0x8023: 3 * 2 = 6, plus one when bit 5 is
    // set; with bits 4 and 5 both set, 0x80B2 maps 32 KB instead. The 201 pair differs in bit 3
    // alone, and without it bank 0 is mapped.
    const Case cases[] = {
        {"200 $800D=$00", 200, 128, 32, {{0x800D, 0}}, P16(5, 5), C8(5), "0011", {}},
        {"200 $8005=$00", 200, 128, 32, {{0x8005, 0}}, P16(5, 5), C8(5), "0101", {}},
        {"201 $800B=$00", 201, 128, 32, {{0x800B, 0}}, P32(3), C8(3), "0011", {}},
        {"201 $800B=$00 $8003=$00", 201, 128, 32, {{0x800B, 0}, {0x8003, 0}}, P32(0), C8(0), "0011", {}},
        {"202 $800A=$00", 202, 128, 32, {{0x800A, 0}}, P16(5, 5), C8(5), "0101", {}},
        {"202 $800F=$00", 202, 128, 32, {{0x800F, 0}}, P16(7, 8), C8(7), "0011", {}},
        {"229 $8025=$00", 229, 128, 32, {{0x8025, 0}}, P16(5, 5), C8(5), "0011", {}},
        {"229 $8001=$00", 229, 128, 32, {{0x8001, 0}}, P32(0), C8(1), "0101", {}},
        {"229 $FFFF=$00", 229, 128, 32, {{0xFFFF, 0}}, P16(31, 31), C8(31), "0011", {}},  // CHR masked by the chip
        {"231 $80A6=$00", 231, 128, 32, {{0x80A6, 0}}, P32(3), C8(0), "0011", {}},
        {"231 $8006=$00", 231, 128, 32, {{0x8006, 0}}, P16(6, 6), C8(0), "0101", {}},
        {"242 $8028=$00", 242, 128, 32, {{0x8028, 0}}, P32(5), C8(0), "0101", {}},
        {"242 $8078=$01", 242, 128, 32, {{0x8078, 1}}, P32(15), C8(0), "0011", {}},
        {"242 $8000=$02", 242, 128, 32, {{0x8000, 2}}, P32(0), C8(0), "0000", {}},
        {"242 $8000=$03", 242, 128, 32, {{0x8000, 3}}, P32(0), C8(0), "1111", {}},
        {"228 $8180=$01", 228, 128, 32, {{0x8180, 1}}, P16(6, 7), C8(1), "0101", {}},
        {"228 $A2E3=$02", 228, 128, 32, {{0xA2E3, 2}}, P16(11, 11), C8(14), "0011", {}},
        {"228 $9880=$00", 228, 128, 32, {{0x9880, 0}}, P16(66, 67), C8(0), "0101", {}},  // chip 3 answers as chip 2
        {"228 $9080=$00", 228, 128, 32, {{0x9080, 0}}, P16(66, 67), C8(0), "0101", {}},
        {"225 $8185=$00", 225, 128, 32, {{0x8185, 0}}, P32(3), C8(5), "0101", {}},
        {"225 $F142=$00", 225, 128, 32, {{0xF142, 0}}, P16(69, 69), C8(66 & 31), "0011", {}},
        {"255 $F142=$00", 255, 128, 32, {{0xF142, 0}}, P16(69, 69), C8(66 & 31), "0011", {}},
        {"58 $8045=$02", 58, 128, 32, {{0x8045, 2}}, P16(5, 5), C8(0), "0101", {}},
        {"58 $801C=$00", 58, 128, 32, {{0x801C, 0}}, P32(2), C8(3), "0011", {}},
        {"59 $8035=$00", 59, 128, 32, {{0x8035, 0}}, P32(3), C8(5), "0011", {}},
        {"59 $8008=$00", 59, 128, 32, {{0x8008, 0}}, P32(0), C8(0), "0101", {}},
        {"61 $8085=$00", 61, 128, 32, {{0x8085, 0}}, P32(5), C8(0), "0011", {}},
        {"61 $8013=$00", 61, 128, 32, {{0x8013, 0}}, P16(6, 6), C8(0), "0101", {}},
        {"61 $8023=$00", 61, 128, 32, {{0x8023, 0}}, P16(7, 7), C8(0), "0101", {}},
        {"61 $80B2=$00", 61, 128, 32, {{0x80B2, 0}}, P32(2), C8(0), "0011", {}},
        {"62 $8325=$01", 62, 128, 32, {{0x8325, 1}}, P16(3, 3), C8(21), "0101", {}},
        {"62 $8CC0=$00", 62, 128, 32, {{0x8CC0, 0}}, P32(38), C8(0), "0011", {}},
        {"60 $8000=$00 $C000=$00", 60, 128, 32, {{0x8000, 0}, {0xC000, 0}}, P16(1, 1), C8(1), "0011", {}},
    };
    for (const Case& c : cases) boardtable::Check(session, c);
}

// Here the data written, a register pair or a lock decides the banks. Where two writes are listed
// their order can matter: the 234 row marked as locked expects the second value to be ignored.
TEST_F(Multicarts, RegisterBoardsSelectBanksAndStateRestoresThem) {
    // Some rows traced. 46: 0x21 gives the high parts and 0x31 the low ones, so PRG is 1 * 2 + 1 =
    // 3 and CHR 2 * 8 + 3 = 19. 226: 64 from the second register, 32 from bit 7 and 6 make 16 KB
    // bank 102, which is 32 KB bank 51. 235 at 0x9805: 5 * 2 plus the upper half is 11. 15 with
    // 0xC5 at 0x8000: 69 covers 8 KB banks 138-141 and bit 7 swaps neighbours, but with 0x85 at
    // 0x8003 it adds one, giving 11, 12.
    const Case cases[] = {
        {"203 $8000=$0E", 203, 128, 32, {{0x8000, 0x0E}}, P16(3, 3), C8(2), "0011", {}},
        {"57 $8800=$8A", 57, 128, 32, {{0x8800, 0x8A}}, P32(2), C8(2), "0011", {}},
        {"57 $8000=$01 $8800=$50", 57, 128, 32, {{0x8000, 0x01}, {0x8800, 0x50}}, P16(2, 2), C8(9), "0101", {}},
        {"46 $6000=$21 $8000=$31", 46, 128, 32, {{0x6000, 0x21}, {0x8000, 0x31}}, P32(3), C8(19), "0101", {}},
        {"41 $6025=$00 $8000=$03", 41, 128, 32, {{0x6025, 0}, {0x8000, 3}}, P32(5), C8(3), "0011", {}},
        {"41 $6018=$00 $8000=$03", 41, 128, 32, {{0x6018, 0}, {0x8000, 3}}, P32(0), C8(12), "0101", {}},  // the CHR low bits locked
        {"232 $8000=$08 $C000=$02", 232, 128, 32, {{0x8000, 0x08}, {0xC000, 2}}, P16(6, 7), C8(0), "0011", {}},
        {"226 $8000=$65", 226, 128, 32, {{0x8000, 0x65}}, P16(5, 5), C8(0), "0101", {}},
        {"226 $8000=$86 $8001=$01", 226, 128, 32, {{0x8000, 0x86}, {0x8001, 1}}, P32(51), C8(0), "0011", {}},
        {"227 $8001=$00", 227, 128, 32, {{0x8001, 0}}, P16(0, 0), C8(0), "0101", {}},
        {"227 $8045=$00", 227, 128, 32, {{0x8045, 0}}, P16(16, 16), C8(0), "0101", {}},
        {"227 $8247=$00", 227, 128, 32, {{0x8247, 0}}, P16(16, 23), C8(0), "0011", {}},
        {"227 $8084=$00", 227, 128, 32, {{0x8084, 0}}, P16(1, 1), C8(0), "0101", {}},
        {"227 $8100=$00", 227, 128, 32, {{0x8100, 0}}, P16(32, 32), C8(0), "0101", {}},
        {"230 $8000=$05", 230, 128, 32, {{0x8000, 0x05}}, P16(5, 7), C8(0), "0011", {}},
        {"234 $FF80=$45 $FFE8=$31", 234, 128, 32, {{0xFF80, 0x45}, {0xFFE8, 0x31}}, P32(5), C8(19), "0101", {}},
        {"234 $FF9F=$83 $FF80=$05", 234, 128, 32, {{0xFF9F, 0x83}, {0xFF80, 0x05}}, P32(3), C8(12), "0011", {}},  // R0 locked
        {"234 $FFF7=$20", 234, 128, 32, {{0xFFF7, 0x20}}, P32(0), C8(2), "0101", {}},
        {"235 $8005=$00", 235, 128, 32, {{0x8005, 0}}, P32(5), C8(0), "0101", {}},
        {"235 $8205=$00", 235, 128, 32, {{0x8205, 0}}, {148, 149, 150, 151}, C8(0), "0101", {}},
        {"235 $9805=$00", 235, 128, 32, {{0x9805, 0}}, P16(11, 11), C8(0), "0101", {}},
        {"235 $A405=$00", 235, 128, 32, {{0xA405, 0}}, P32(5), C8(0), "0000", {}},
        {"235 $A005=$00", 235, 128, 32, {{0xA005, 0}}, P32(5), C8(0), "0011", {}},
        {"15 $8002=$81", 15, 128, 32, {{0x8002, 0x81}}, {3, 3, 3, 3}, C8(0), "0101", {}},
        {"15 $8000=$C5", 15, 128, 32, {{0x8000, 0xC5}}, {139, 138, 141, 140}, C8(0), "0011", {}},
        {"15 $8001=$05", 15, 128, 32, {{0x8001, 0x05}}, {10, 11, 254, 255}, C8(0), "0101", {}},
        {"15 $8003=$85", 15, 128, 32, {{0x8003, 0x85}}, {11, 12, 11, 12}, C8(0), "0101", {}},
        {"51 $8000=$03", 51, 128, 32, {{0x8000, 0x03}}, {12, 13, 14, 15}, C8(0), "0101", {}},
        {"51 $6000=$10", 51, 128, 32, {{0x6000, 0x10}}, {2, 3, 14, 15}, C8(0), "0101", {}},
        {"51 $C000=$12 $6000=$12", 51, 128, 32, {{0xC000, 0x12}, {0x6000, 0x12}}, {8, 9, 10, 11}, C8(0), "0011", {}},
    };
    for (const Case& c : cases) boardtable::Check(session, c);
}

TEST_F(Multicarts, SoftResetHooks) {
    // One soft-reset scenario. The banks are compared only after the second set of writes, so a
    // row can show both what the reset changed and how the board answers afterwards.
    struct Reset {
        int mapper;
        boardtable::Writes before, after;  // writes before the reset and after it
        Prg prg;
        romimage::Chr chr;
        const char* slots;
    };
    // What survives differs by board. 232 returns to block 3 but keeps inner bank 2, hence 3 * 4 +
    // 2 = 14. 41 ignores the later write of 1, so CHR stays at 3. 230 switches to its other games,
    // whose banks start at 8: 0x2A selects 10 + 8 = 18 in both halves, and 0x4A maps the same
    // place as 32 KB bank 9.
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
        // A fresh load for each row matters because mapper 230 changes sides on every soft reset,
        // so a reused board would start the next row on the wrong side.
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr);
        boardtable::Apply(c.before);
        ResetNES();
        boardtable::Apply(c.after);
        EXPECT_EQ(SeenPrg(), c.prg);
        EXPECT_EQ(SeenChr(), c.chr);
        EXPECT_EQ(romimage::Mirroring(), c.slots);
    }
    // A second reset returns mapper 230 to the single game.
    ASSERT_NE(session.Load(Image(230)), nullptr);
    // The first reset leaves the single game and the second comes back to it. Only the banks
    // return to their power-on values: mirroring reads "0101" here, while the power-on row expects
    // "0011".
    ResetNES();
    ResetNES();
    EXPECT_EQ(SeenPrg(), P16(0, 7)) << "after two soft resets";
    EXPECT_EQ(romimage::Mirroring(), "0101");
    // On this side the number is used without the offset of 8, and the upper half stays at bank 7,
    // so 3 maps banks 3 and 7.
    romimage::Write(0x8000, 0x03);
    EXPECT_EQ(SeenPrg(), P16(3, 7));
}

// The low two address bits pick the cell, so 0x5FFD is cell 1 and 0x5FFB and 0x5803 are both cell
// 3. Only the low four bits are kept: 0xAB reads back as 0x0B.
TEST_F(Multicarts, Mappers225And255HaveFourBitRamCells) {
    for (int mapper : {225, 255}) {
        SCOPED_TRACE(mapper);
        ASSERT_NE(session.Load(Image(mapper)), nullptr);
        // Mapper 255 starts with 15 in cells 0 and 1 but 0 in cells 2 and 3; mapper 225 starts
        // with 0 in all four.
        const int preset = mapper == 255 ? 15 : 0;
        EXPECT_EQ(romimage::Read(0x5800), preset);
        EXPECT_EQ(romimage::Read(0x5FFD), preset);
        EXPECT_EQ(romimage::Read(0x5802), 0);
        romimage::Write(0x5FFB, 0xAB);
        EXPECT_EQ(romimage::Read(0x5803), 0x0B);
        const std::vector<uint8_t> state = romimage::SaveState();
        // Power-on clears cell 3 first, so the value read after the load can only have come from
        // the state.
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
    // 0x8135 is 0x8035 with bit 8 added. Both select PRG bank 3, whose first tag is 12, so a zero
    // at 0x8000 shows that the ROM is hidden rather than another bank mapped.
    romimage::Write(0x8135, 0);
    for (uint32_t A : {0x8000u, 0xC123u, 0xFFFFu}) EXPECT_EQ(romimage::Read(A), 0) << std::hex << A;
    const std::vector<uint8_t> hidden = romimage::SaveState();
    romimage::Write(0x8035, 0);
    EXPECT_EQ(SeenPrg(), P32(3));
    const std::vector<uint8_t> shown = romimage::SaveState();
    // Both directions are loaded: the hidden state has to take the ROM away from a board showing
    // it, and the shown state has to bring it back.
    ASSERT_EQ(romimage::LoadState(hidden), 1);
    EXPECT_EQ(romimage::Read(0xA000), 0);
    ASSERT_EQ(romimage::LoadState(shown), 1);
    EXPECT_EQ(SeenPrg(), P32(3));
}

TEST_F(Multicarts, Mapper60StepsThroughItsFourGames) {
    ASSERT_NE(session.Load(Image(60)), nullptr);
    // The first write selects game 0, not 1, and the fifth wraps around to it. The data, 0xFF each
    // time, plays no part.
    for (int game : {0, 1, 2, 3, 0}) {
        romimage::Write(0x8000, 0xFF);
        EXPECT_EQ(SeenPrg(), P16(game, game));
        EXPECT_EQ(SeenChr(), C8(game));
    }
}

// A read of a register address latches the ROM byte read there.
TEST_F(Multicarts, Mapper234LatchesTheRomBytesItReads) {
    ASSERT_NE(session.Load(Image(234)), nullptr);
    // The flag must be cleared again before the next read, or that read would latch nothing either
    // and the bank would stay at 0.
    zamoindbg = 1;
    EXPECT_EQ(romimage::Read(0xFF80), 3);
    zamoindbg = 0;
    EXPECT_EQ(SeenPrg(), P32(0)) << "the debugger's read latches nothing";
    EXPECT_EQ(romimage::Read(0xFF80), 3);  // the tag of the bank at 0xE000
    EXPECT_EQ(SeenPrg(), P32(3));
    romimage::Write(0xFF80, 0x01);
    EXPECT_EQ(SeenPrg(), P32(3)) << "R0 holds a value: locked";
    // Bank 3 is mapped by now, so its last 8 KB carries tag 15 and that is the byte latched. Its
    // upper bits add nothing to CHR; the 12 is R0's 3 * 4.
    EXPECT_EQ(romimage::Read(0xFFE8), 15);  // R1 = 15: CHR bank 0 | 12
    EXPECT_EQ(SeenChr(), C8(12));
    // No work RAM.
    romimage::Write(0x6000, 0x5A);
    // A value other than the 0x5A just written tells open bus apart from RAM that had stored the
    // write.
    X.dataBus = 0xC3;
    EXPECT_EQ(romimage::Read(0x6000), 0xC3);
}

// The address picks one of four PRG chip slots; only 16 and 18 hold memory,
// and 18 only on an image of more than 1 MiB.
TEST_F(Multicarts, Mapper235ReadsOpenBusWhereItsChipIsMissing) {
    ASSERT_NE(session.Load(Image(235)), nullptr);
    // Address bits 8 and 9 choose the slot, counted from 16: 0x8105 is slot 17, 0x8205 slot 18 and
    // 0x8305 slot 19.
    romimage::Write(0x8105, 0);  // slot 17
    X.dataBus = 0xC3;
    EXPECT_EQ(romimage::Read(0x8000), 0xC3);
    EXPECT_EQ(romimage::Read(0xFFFF), 0xC3);
    romimage::Write(0x8305, 0);  // slot 19
    EXPECT_EQ(romimage::Read(0xC000), 0xC3);
    const std::vector<uint8_t> state = romimage::SaveState();
    // Moving to a chip that exists makes the load prove that it brings open bus back. No new bus
    // value is set before the last read, which therefore relies on X.dataBus still holding 0xC3.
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
    // 0x15 asks for 32 KB bank 21, but 512 KB holds 16 such banks, so it wraps to 21 - 16 = 5.
    romimage::Write(0x8015, 0);
    EXPECT_EQ(SeenPrg(), P32(5));
}

// Mappers 226 and 227 can write-protect their CHR RAM; CHR ROM stays
// read-only whatever they do.
TEST_F(Multicarts, ChrRamWriteProtection) {
    // onA and onV are the write that turns protection on, offA and offV the one that lifts it.
    // Mapper 226 takes it from data bit 1 at 0x8001, mapper 227 from address bit 7, so its data is
    // 0 both times.
    struct Protect {
        int mapper;
        uint32_t onA;
        uint8_t onV;
        uint32_t offA;
        uint8_t offV;
    };
    for (const Protect& c : {Protect{226, 0x8001, 2, 0x8001, 0}, Protect{227, 0x8080, 0, 0x8000, 0}}) {
        SCOPED_TRACE(c.mapper);
        Spec spec = Image(c.mapper);
        // With no CHR ROM in the image the board gets CHR RAM, and PPUCHRRAM has one writable bit
        // for each 1 KB pattern page, hence 0xFF.
        spec.chr8 = 0;
        ASSERT_NE(session.Load(spec), nullptr);
        EXPECT_EQ(PPUCHRRAM, 0xFF);
        // Stores V at picture-unit address 0x0123, high byte first. The address is set anew on
        // each call because a write to 0x2007 advances it.
        auto poke = [](uint8_t V) {
            romimage::Write(0x2006, 0x01);
            romimage::Write(0x2006, 0x23);
            romimage::Write(0x2007, V);
        };
        poke(0x11);
        EXPECT_EQ(MapperCHRRAM[0x0123], 0x11);
        romimage::Write(c.onA, c.onV);
        EXPECT_EQ(PPUCHRRAM, 0x00);
        poke(0x22);
        EXPECT_EQ(MapperCHRRAM[0x0123], 0x11);
        // Saved while protected and holding 0x11. Protection is then lifted and the byte
        // overwritten with 0x33, so the load has to restore both the flag and the contents.
        const std::vector<uint8_t> state = romimage::SaveState();
        romimage::Write(c.offA, c.offV);
        EXPECT_EQ(PPUCHRRAM, 0xFF);
        poke(0x33);
        EXPECT_EQ(MapperCHRRAM[0x0123], 0x33);
        ASSERT_EQ(romimage::LoadState(state), 1);
        EXPECT_EQ(PPUCHRRAM, 0x00);
        EXPECT_EQ(MapperCHRRAM[0x0123], 0x11);

        // The write that lifts protection must not mark pages writable when they are ROM.
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr);
        romimage::Write(c.offA, c.offV);
        EXPECT_EQ(PPUCHRRAM, 0x00) << "CHR ROM";
    }
}

// Mapper 51's bank at 0x6000 follows its registers, after a state load too.
TEST_F(Multicarts, Mapper51ShowsRomAtTheWorkRam) {
    ASSERT_NE(session.Load(Image(51)), nullptr);
    EXPECT_EQ(romimage::Read(0x6000), 0x23);
    // Each bank step moves the window by four 8 KB banks: 0x23 + 1 * 4 = 0x27. Reading at 0x7FFF
    // also checks the far end of the window.
    romimage::Write(0x8000, 0x01);
    EXPECT_EQ(romimage::Read(0x7FFF), 0x27);
    const std::vector<uint8_t> state = romimage::SaveState();
    // The mode write alone moves the window to 0x2F, so reading 0x27 after the load shows that the
    // window is rebuilt from the restored registers along with the banks at 0x8000.
    romimage::Write(0x6000, 0x00);
    EXPECT_EQ(romimage::Read(0x6000), 0x2F);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(romimage::Read(0x6000), 0x27);
    EXPECT_EQ(SeenPrg(), (Prg{4, 5, 6, 7}));
}

}  // namespace
