// The Konami VRC boards: address folding per mapper, CHR from nibbles, the
// PRG swap mode and mirroring as tables of writes and the banks they map, a
// state round trip per case, and the shared IRQ counter by event tables and
// through a 6502 program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_table.h"
#include "driver.h"
#include "boards/boards.h"
#include "board_cases.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "mmc3_view.h"
#include "romimage.h"
#include "testhost.h"

namespace {

using mmc3view::Chr;
using mmc3view::Prg;
using mmc3view::SeenChr;
using mmc3view::SeenPrg;
using romimage::C4;
using romimage::C8;
using romimage::P16;
using romimage::Spec;

using boardcases::Step;

struct Case {
    int mapper;
    std::vector<Step> writes;
    Prg prg;
    Chr chr;
    const char* slots;
};

// 256 KB of PRG (32 banks of 8 KB) and 128 KB of CHR (128 banks of 1 KB).
Spec Image(int mapper) { return boardtable::Image(mapper, 16, 16); }

constexpr Prg kStartPrg = {0, 1, 30, 31};
constexpr Prg kSwappedPrg = {30, 1, 0, 31};

Chr ChrWith(int slot, int bank) {
    Chr c = C8(0);
    c[slot] = bank;
    return c;
}

struct VrcBoards : ::testing::Test {
    romimage::Session session;

    // Each row through the shared board table: banks, mirroring and a state
    // round trip.
    void Run(const Case* cases, size_t count) {
        for (size_t i = 0; i < count; i++) {
            const Case& c = cases[i];
            char what[64];
            snprintf(what, sizeof what, "mapper %d, first write $%04X=$%02X", c.mapper, c.writes[0].A,
                     c.writes[0].V);
            boardtable::Case row = {what, c.mapper, 16, 16, {}, c.prg, c.chr, c.slots, {}};
            for (const Step& s : c.writes) row.writes.push_back({s.A, s.V});
            boardtable::Check(session, row);
        }
    }
};

TEST_F(VrcBoards, Vrc2AndVrc4FoldTheirAddressLines) {
    const Case cases[] = {
        // Mapper 21: A6 and A7 act as A1 and A2.
        {21, {{0x8000, 5}}, {5, 1, 30, 31}, C8(0), "0011"},
        {21, {{0xA000, 7}}, {0, 7, 30, 31}, C8(0), "0011"},
        {21, {{0x9002, 2}}, kSwappedPrg, C8(0), "0011"},
        {21, {{0x9040, 2}}, kSwappedPrg, C8(0), "0011"},
        {21, {{0x9080, 2}, {0x8000, 5}}, {30, 1, 5, 31}, C8(0), "0011"},
        {21, {{0x9002, 2}, {0x9004, 2}}, kSwappedPrg, C8(0), "0011"},  // swapped once
        {21, {{0x9002, 2}, {0x9006, 0}}, kStartPrg, C8(0), "0011"},
        {21, {{0xB000, 5}, {0xB040, 1}}, kStartPrg, ChrWith(0, 0x15), "0011"},
        {21, {{0xB080, 3}}, kStartPrg, ChrWith(1, 3), "0011"},
        {21, {{0xE004, 3}, {0xE006, 7}}, kStartPrg, ChrWith(7, 0x73), "0011"},
        {21, {{0xE0C0, 7}, {0xE080, 3}}, kStartPrg, ChrWith(7, 0x73), "0011"},
        {21, {{0x9000, 0}}, kStartPrg, C8(0), "0101"},
        {21, {{0x9000, 2}}, kStartPrg, C8(0), "0000"},
        {21, {{0x9000, 3}}, kStartPrg, C8(0), "1111"},
        {21, {{0x9000, 0}, {0x9000, 1}}, kStartPrg, C8(0), "0011"},
        // Mapper 23: A2/A3 fold onto A0/A1.
        {23, {{0xB004, 2}}, kStartPrg, ChrWith(0, 0x20), "0011"},
        {23, {{0xB008, 5}}, kStartPrg, ChrWith(1, 5), "0011"},
        {23, {{0xE00C, 7}}, kStartPrg, ChrWith(7, 0x70), "0011"},
        {23, {{0xC003, 5}, {0xC002, 1}}, kStartPrg, ChrWith(3, 0x51), "0011"},
        {23, {{0x9003, 2}}, kSwappedPrg, C8(0), "0011"},
        {23, {{0x9000, 3}}, kStartPrg, C8(0), "1111"},
        // Mapper 25: A0 and A1 swapped, A2/A3 onto them.
        {25, {{0x9004, 2}}, kSwappedPrg, C8(0), "0011"},
        {25, {{0x9001, 2}}, kSwappedPrg, C8(0), "0011"},
        {25, {{0x9002, 2}}, kStartPrg, C8(0), "0011"},
        {25, {{0xB002, 3}}, kStartPrg, ChrWith(0, 0x30), "0011"},
        {25, {{0xB001, 9}}, kStartPrg, ChrWith(1, 9), "0011"},
        {25, {{0xB008, 4}}, kStartPrg, ChrWith(0, 0x40), "0011"},
        {25, {{0xD003, 1}, {0xD001, 2}}, kStartPrg, ChrWith(5, 0x12), "0011"},
        {25, {{0x9000, 0}}, kStartPrg, C8(0), "0101"},
        // Mapper 22 (VRC2a): the CHR bank byte drops its low bit; no swap mode.
        {22, {{0xB000, 5}, {0xB002, 0}}, kStartPrg, ChrWith(0, 2), "0011"},
        {22, {{0xB001, 0xA}, {0xB003, 1}}, kStartPrg, ChrWith(1, 13), "0011"},
        {22, {{0xE003, 0xF}, {0xE001, 0xF}}, kStartPrg, ChrWith(7, 127), "0011"},
        {22, {{0x9002, 2}, {0x8000, 5}}, {5, 1, 30, 31}, C8(0), "0000"},  // 0x9002 is mirroring
        {22, {{0x9003, 0}}, kStartPrg, C8(0), "0101"},
        {22, {{0x9001, 2}}, kStartPrg, C8(0), "0000"},
        {22, {{0xF000, 3}, {0xF001, 3}}, kStartPrg, C8(0), "0011"},
    };
    Run(cases, std::size(cases));
}

TEST_F(VrcBoards, Vrc1MapsPrgAndFourKilobyteChrWithHighBitsFromItsControl) {
    const Case cases[] = {
        {75, {{0x8000, 3}, {0xA000, 4}, {0xC000, 5}}, {3, 4, 5, 31}, C8(0), "0011"},
        {75, {{0xE000, 3}}, kStartPrg, C4(3, 1), "0011"},
        {75, {{0x9000, 6}}, kStartPrg, C4(16, 16), "0101"},
        {75, {{0x9000, 3}, {0xF000, 5}}, kStartPrg, C4(16, 5), "0011"},
        {75, {{0x9000, 2}, {0xF000, 5}, {0xE000, 1}}, kStartPrg, C4(17, 5), "0101"},
        {75, {{0xB000, 5}, {0xD000, 5}}, kStartPrg, C8(0), "0011"},
    };
    Run(cases, std::size(cases));
}

TEST_F(VrcBoards, Vrc6BanksAndMapper26SwapsItsLowLines) {
    const Case cases[] = {
        {24, {{0x8000, 3}}, P16(3, 15), C8(0), "0011"},
        {24, {{0xC000, 9}}, {0, 1, 9, 31}, C8(0), "0011"},
        {24, {{0xD002, 40}}, kStartPrg, ChrWith(2, 40), "0011"},
        {24, {{0xE003, 100}}, kStartPrg, ChrWith(7, 100), "0011"},
        {24, {{0xB003, 0x00}}, kStartPrg, C8(0), "0101"},
        {24, {{0xB003, 0x08}}, kStartPrg, C8(0), "0000"},
        {24, {{0xB003, 0x0C}}, kStartPrg, C8(0), "1111"},
        {24, {{0xB003, 0x08}, {0xB003, 0x04}}, kStartPrg, C8(0), "0011"},
        {24, {{0xB003, 0x08}, {0xB003, 0x06}}, kStartPrg, C8(0), "0000"},  // not a mirroring value
        {24, {{0xB003, 0x08}, {0xB003, 0x01}}, kStartPrg, C8(0), "0000"},
        {24, {{0xB003, 0x20}}, kStartPrg, C8(0), "0101"},  // only the low four bits count
        {26, {{0xD001, 40}}, kStartPrg, ChrWith(2, 40), "0011"},
        {26, {{0xD002, 41}}, kStartPrg, ChrWith(1, 41), "0011"},
        {26, {{0xE003, 42}}, kStartPrg, ChrWith(7, 42), "0011"},
        {26, {{0xB003, 0x08}}, kStartPrg, C8(0), "0000"},
        {26, {{0x8000, 2}, {0xC000, 7}}, {4, 5, 7, 31}, C8(0), "0011"},
    };
    Run(cases, std::size(cases));
}

TEST_F(VrcBoards, Vrc7FoldsLineThreeOntoLineFour) {
    const Case cases[] = {
        {85, {{0x8000, 3}}, {3, 1, 30, 31}, C8(0), "0011"},
        {85, {{0x8010, 4}}, {0, 4, 30, 31}, C8(0), "0011"},
        {85, {{0x8008, 4}}, {0, 4, 30, 31}, C8(0), "0011"},
        {85, {{0x9000, 5}}, {0, 1, 5, 31}, C8(0), "0011"},
        {85, {{0xA000, 10}}, kStartPrg, ChrWith(0, 10), "0011"},
        {85, {{0xA008, 11}}, kStartPrg, ChrWith(1, 11), "0011"},
        {85, {{0xA010, 12}}, kStartPrg, ChrWith(1, 12), "0011"},
        {85, {{0xD010, 100}}, kStartPrg, ChrWith(7, 100), "0011"},
        {85, {{0xC000, 77}}, kStartPrg, ChrWith(4, 77), "0011"},
        {85, {{0xE000, 0}}, kStartPrg, C8(0), "0101"},
        {85, {{0xE000, 2}}, kStartPrg, C8(0), "0000"},
        {85, {{0xE000, 7}}, kStartPrg, C8(0), "1111"},
        {85, {{0x9010, 0x30}, {0x9030, 0x12}}, kStartPrg, C8(0), "0011"},  // FM registers
    };
    Run(cases, std::size(cases));
}

TEST_F(VrcBoards, Mapper26SwapsTheSoundRegistersLinesToo) {
    ASSERT_NE(session.Load(Image(26)), nullptr);
    romimage::Write(0xB001, 0x85);  // the high-period register
    romimage::Write(0xB002, 0x34);  // the low-period register
    romimage::Write(0xB003, 0x0C);
    EXPECT_EQ(MapperBytes3[2], 0x85);
    EXPECT_EQ(MapperBytes3[1], 0x34);
    EXPECT_EQ(romimage::Mirroring(), "1111");
    ASSERT_NE(session.Load(Image(24)), nullptr);
    romimage::Write(0xB001, 0x85);
    EXPECT_EQ(MapperBytes3[1], 0x85);
    EXPECT_EQ(MapperBytes3[2], 0);
}

TEST_F(VrcBoards, Vrc7StateOfTheOlderLayoutRestoresFromTheBankLists) {
    ASSERT_NE(session.Load(Image(85)), nullptr);
    for (int i = 0; i < 8; i++) iNESCHRBankList[i] = (uint16_t)(0x100 + 20 + i);
    PRGBankList[0] = 7;
    PRGBankList[1] = 8;
    PRGBankList[2] = 9;
    iNESMirroring = 0x11;  // one screen, page 1: 17 - 14 = 3
    ASSERT_NE(GameStateRestore, nullptr);
    GameStateRestore(7199);
    EXPECT_EQ(SeenPrg(), (Prg{7, 8, 9, 31}));
    EXPECT_EQ(SeenChr(), (Chr{20, 21, 22, 23, 24, 25, 26, 27}));
    EXPECT_EQ(romimage::Mirroring(), "1111");
    EXPECT_EQ(MapperBytes3[0], 20);
    EXPECT_EQ(MapperBytes2[3], 3);
}

// ---------------------------------------------------------------------------
// The IRQ counter, one CPU cycle at a time through the board's MapIRQHook.

struct IrqCase {
    const char* what;
    int mapper;
    std::vector<Step> writes;
    std::vector<int> raised;  // CPU cycles after the writes at which the IRQ rises
};

// The cycles (counted from 1) within limit at which the cartridge IRQ rises;
// the line is dropped at once after each, as a handler would.
std::vector<int> RaisedAt(int limit) {
    std::vector<int> at;
    for (int cycle = 1; cycle <= limit; cycle++) {
        MapIRQHook(1);
        if (X.interrupts & ZAMO_IQEXT) {
            at.push_back(cycle);
            X6502_IRQEnd(ZAMO_IQEXT);
        }
    }
    return at;
}

TEST_F(VrcBoards, IrqCounterStepsOncePerScanlineOfCpuCycles) {
    // Latch 0xFF: one count to the IRQ; a count every 341/3 cycles (mapper 21:
    // 455/4), the remainder carried.
    const std::vector<int> third = {114, 228, 341, 455, 569, 682};
    const std::vector<int> quarter = {114, 228, 342, 455, 569, 683};
    const IrqCase cases[] = {
        {"25 latch FF", 25, {{0xF000, 0xF}, {0xF002, 0xF}, {0xF001, 2}}, third},
        {"23 latch FF", 23, {{0xF000, 0xF}, {0xF001, 0xF}, {0xF002, 2}}, third},
        {"21 latch FF", 21, {{0xF000, 0xF}, {0xF002, 0xF}, {0xF004, 2}}, quarter},
        {"21 through A6/A7", 21, {{0xF000, 0xF}, {0xF040, 0xF}, {0xF080, 2}}, quarter},
        {"24 latch FF", 24, {{0xF000, 0xFF}, {0xF001, 2}}, third},
        {"26 latch FF", 26, {{0xF000, 0xFF}, {0xF002, 2}}, third},
        {"85 latch FF", 85, {{0xE010, 0xFF}, {0xF000, 2}}, third},
        {"85 latch FF through line 3", 85, {{0xE008, 0xFF}, {0xF000, 2}}, third},
        // Latch 0xFE: two counts per IRQ.
        {"25 latch FE", 25, {{0xF000, 0xE}, {0xF002, 0xF}, {0xF001, 2}}, {228, 455, 682}},
        // The latch is 8 bits: the high write keeps its low nibble only.
        {"25 high nibble masked", 25, {{0xF000, 0xE}, {0xF002, 0xFF}, {0xF001, 2}}, {228, 455, 682}},
        {"23 high nibble masked", 23, {{0xF000, 0xE}, {0xF001, 0xFF}, {0xF002, 2}}, {228, 455, 682}},
        // Latch 0xF0 counts sixteen lines: 16 x 341/3 = 1818.67 cycles.
        {"24 latch F0", 24, {{0xF000, 0xF0}, {0xF001, 2}}, {1819, 3638}},
        // Disabled counters do not count; acknowledge restores the kept enable.
        {"25 disabled", 25, {{0xF000, 0xF}, {0xF002, 0xF}, {0xF001, 1}}, {}},
        {"25 acknowledge keeps it on", 25, {{0xF000, 0xF}, {0xF002, 0xF}, {0xF001, 3}, {0xF003, 0}}, third},
        {"25 acknowledge turns it off", 25, {{0xF000, 0xF}, {0xF002, 0xF}, {0xF001, 2}, {0xF003, 0}}, {}},
        {"24 acknowledge turns it off", 24, {{0xF000, 0xFF}, {0xF001, 2}, {0xF002, 0}}, {}},
        {"85 acknowledge keeps it on", 85, {{0xE010, 0xFF}, {0xF000, 3}, {0xF010, 0}}, third},
        {"85 acknowledge turns it off", 85, {{0xE010, 0xFF}, {0xF000, 2}, {0xF010, 0}}, {}},
        // Mappers 22 and 75 have no counter.
        {"22 has none", 22, {{0xF000, 0xF}, {0xF002, 0xF}, {0xF001, 2}}, {}},
    };
    for (const IrqCase& c : cases) {
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr) << c.what;
        boardcases::Apply(c.writes);
        X.interrupts = 0;
        if (!MapIRQHook) {
            EXPECT_TRUE(c.raised.empty()) << c.what;
            continue;
        }
        const int limit = c.raised.empty() ? 2000 : c.raised.back();
        EXPECT_EQ(RaisedAt(limit), c.raised) << c.what;
    }
}

TEST_F(VrcBoards, IrqStaysRaisedUntilAControlOrAcknowledgeWrite) {
    struct Drop {
        int mapper;
        std::vector<Step> arm;
        Step drop;
    };
    const Drop drops[] = {
        {25, {{0xF000, 0xF}, {0xF002, 0xF}, {0xF001, 3}}, {0xF003, 0}},
        {25, {{0xF000, 0xF}, {0xF002, 0xF}, {0xF001, 3}}, {0xF001, 3}},
        {23, {{0xF000, 0xF}, {0xF001, 0xF}, {0xF002, 3}}, {0xF000, 0xF}},  // every IRQ register on 23
        {24, {{0xF000, 0xFF}, {0xF001, 3}}, {0xF002, 0}},
        {85, {{0xE010, 0xFF}, {0xF000, 3}}, {0xE010, 0xFF}},
    };
    for (const Drop& d : drops) {
        ASSERT_NE(session.Load(Image(d.mapper)), nullptr);
        for (const Step& s : d.arm) romimage::Write(s.A, s.V);
        X.interrupts = 0;
        MapIRQHook(120);
        EXPECT_TRUE(X.interrupts & ZAMO_IQEXT) << d.mapper;
        romimage::Write(0xC000 + 0x1000 * (d.mapper == 85), 0);  // a bank write drops nothing
        EXPECT_TRUE(X.interrupts & ZAMO_IQEXT) << d.mapper;
        romimage::Write(d.drop.A, d.drop.V);
        EXPECT_FALSE(X.interrupts & ZAMO_IQEXT) << d.mapper << " $" << std::hex << d.drop.A;
    }
    // Mapper 25's latch writes leave the line as it is.
    ASSERT_NE(session.Load(Image(25)), nullptr);
    romimage::Write(0xF001, 2);
    romimage::Write(0xF000, 0xF);
    romimage::Write(0xF002, 0xF);
    romimage::Write(0xF001, 2);
    X.interrupts = 0;
    MapIRQHook(120);
    romimage::Write(0xF000, 0);
    EXPECT_TRUE(X.interrupts & ZAMO_IQEXT);
}

TEST_F(VrcBoards, IrqCounterRidesInTheState) {
    ASSERT_NE(session.Load(Image(25)), nullptr);
    romimage::Write(0xF000, 0x0);
    romimage::Write(0xF002, 0xF);   // latch 0xF0
    romimage::Write(0xF001, 2);
    MapIRQHook(114 * 5);            // five counts: 0xF5
    const std::vector<uint8_t> state = romimage::SaveState();
    PowerNES();
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(iNESIRQCount, 0xF5);
    EXPECT_EQ(iNESIRQLatch, 0xF0);
    EXPECT_NE(iNESIRQa, 0);
    // A count beyond 8 bits from a state still counts as the low 8 bits.
    iNESIRQCount = 0x7FFFFFFF;
    X.interrupts = 0;
    MapIRQHook(114);
    EXPECT_TRUE(X.interrupts & ZAMO_IQEXT);
    EXPECT_EQ(iNESIRQCount, 0xF0);
}

// The counter under the running CPU (tests/asm/vrc_irq.s): mapper 25 with a
// latch of 236, so an IRQ every 20 counts (2273.33 CPU cycles); the handler
// writes $5000, which the test times.
std::vector<uint64_t> irqTimes;
void NoteIrq(uint32_t, uint8_t) { irqTimes.push_back(timestampbase + timestamp); }

TEST_F(VrcBoards, ProgramSeesAnIrqEveryTwentyCounts) {
    std::vector<uint8_t> image = testhost::ReadFile(ZAMO_ASM_DIR "/vrc_irq.bin");
    ASSERT_FALSE(image.empty());
    ASSERT_NE(session.Load(image), nullptr);
    SetWriteHandler(0x5000, 0x5000, NoteIrq);
    irqTimes.clear();
    uint8_t* frame;
    int32_t* sound;
    int32_t count;
    for (int f = 0; f < 20; f++) ZAMOI_Emulate(&frame, &sound, &count, 0);
    ASSERT_GE(irqTimes.size(), 200u);
    for (size_t i = 1; i < irqTimes.size(); i++) {
        const int64_t gap = (int64_t)(irqTimes[i] - irqTimes[i - 1]);
        EXPECT_NEAR(gap, 2273.3, 8) << "IRQ " << i;
    }
    const double mean = double(irqTimes.back() - irqTimes.front()) / (irqTimes.size() - 1);
    EXPECT_NEAR(mean, 20 * 341.0 / 3, 0.1);
}

}  // namespace
