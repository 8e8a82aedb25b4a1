// The Sachen and other unlicensed UNIF boards beyond their table rows: which
// addresses reach the registers, the protection reads, the outer registers
// that lock or widen, and the line counters.
#include <gtest/gtest.h>

#include <vector>

#include "boards/boards.h"
#include "cart.h"
#include "ppu.h"
#include "romimage.h"
#include "testhost.h"
#include "unif_image.h"
#include "x6502.h"
#include "zamo.h"

namespace {

using romimage::C8;
using romimage::P16;
using romimage::P32;
using romimage::Prg;
using romimage::Read;
using romimage::Write;

// Reads the four 8 KB windows at 0x8000, 0xA000, 0xC000 and 0xE000 and gives the bank seen in
// each. Later checks compare this with the expected layout in one go.
Prg SeenPrg() {
    Prg p;
    for (int i = 0; i < 4; i++) p[i] = romimage::PrgBankAt(0x8000 + i * 0x2000);
    return p;
}
// Counts in 1 KB banks, so 8 KB bank 3 shows up here as 3 * 8 = 24.
int ChrAt(uint32_t A) { return romimage::ChrBankAt(A); }
bool CartIrq() { return X.interrupts & ZAMO_IQEXT; }

// Runs the board's line hook for one rendered line.
void Line(int32_t line) {
    // The hook gets no argument, and some boards look at the line number themselves, so the global
    // has to be set first.
    scanline = line;
    GameHBIRQHook();
}

// Shares one loading path for boards that differ just in name and sizes. The helpers return void
// because the ASSERT macros need that.
struct Unlicensed : ::testing::Test {
    romimage::Session session;
    void Load(const unifimage::Image& image) {
        ASSERT_NE(session.Load(image.bytes, "game.unf"), nullptr);
        ASSERT_TRUE(testhost::errors.empty());
    }
    void Load(const char* board, uint32_t prg, uint32_t chr) { Load(unifimage::Game(board, prg, chr)); }
    // With the mirroring left to the board: without it the loader wires it.
    void LoadSwitched(const char* board, uint32_t prg, uint32_t chr) {
        // MIRR 5 hands the mirroring to the board, which tests that check register-driven
        // mirroring depend on.
        Load(unifimage::Game(board, prg, chr).Byte("MIRR", 5));
    }
};

TEST_F(Unlicensed, SachenExpansionRegistersAnswerOnlyWithAddressBit8) {
    struct Case {
        uint32_t address;
        bool reaches;
    };
    // 0x4100 and 0x5F00 have bit 8 set. 0x4200 has bit 9 instead, and 0x8000 lies outside the
    // register range.
    const Case cases[] = {{0x4100, true}, {0x5F00, true}, {0x4000, false}, {0x4200, false}, {0x8000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // A new load for each address puts the banks back to 0, so an earlier hit cannot pass for
        // a later one.
        Load("SA-72008", 65536, 32768);
        Write(c.address, 0x07);
        EXPECT_EQ(ChrAt(0), c.reaches ? 3 * 8 : 0);
        EXPECT_EQ(SeenPrg(), P32(c.reaches ? 1 : 0));
    }
}

TEST_F(Unlicensed, TcU01LoadsOnlyAt0x102ButEveryWriteMapsAgain) {
    Load("TC-U01-1.5M", 65536, 131072);
    // In 0x2C bit 2 gives PRG bank 1, and 0x2C >> 3 gives CHR bank 5.
    Write(0x4102, 0x2C);
    EXPECT_EQ(SeenPrg(), P32(1));
    EXPECT_EQ(ChrAt(0), 5 * 8);
    Write(0x8000, 0x00);
    // 0x4100 & 0x103 is 0x100, not 0x102, so 0xFF must not get into the latch.
    Write(0x4100, 0xFF);
    EXPECT_EQ(SeenPrg(), P32(1)) << "writes elsewhere in the range keep the latch";
    EXPECT_EQ(ChrAt(0), 5 * 8);
    Write(0x5F06, 0x00);  // 0x5F06 & 0x103 = 0x102
    EXPECT_EQ(SeenPrg(), P32(0));
}

TEST_F(Unlicensed, Sachen8259WithChrRamSwitchesOnlyPrgAndMirroring) {
    LoadSwitched("Sachen-8259A", 262144, 0);
    EXPECT_NE(PPUCHRRAM, 0);
    // Remembered before any register is written, so that a CHR switch would show as a changed
    // pointer.
    uint8_t* const pattern = &VPage[0][0];
    // Pairs of register number for 0x4100 and value for 0x4101. Register 5 picks PRG bank 2 and
    // register 7 the mirroring; the rest aim at CHR.
    const uint8_t writes[][2] = {{0, 5}, {1, 6}, {2, 7}, {3, 1}, {4, 7}, {5, 2}, {7, 2}};
    for (const auto& w : writes) {
        Write(0x4100, w[0]);
        Write(0x4101, w[1]);
    }
    EXPECT_EQ(SeenPrg(), P32(2));
    EXPECT_EQ(&VPage[0][0], pattern) << "the CHR registers have nothing to switch";
    EXPECT_EQ(romimage::Mirroring(), "0011") << "register 7 value 2: horizontal";
    struct Mode {
        uint8_t value;
        const char* slots;
    };
    // Bits 1 and 2 of register 7 choose the mirroring. Value 2 was checked above, and 0, 4 and 6
    // are the other three modes.
    for (const Mode& m : {Mode{0, "0001"}, Mode{4, "0101"}, Mode{6, "0000"}}) {
        Write(0x4100, 7);
        Write(0x4101, m.value);
        EXPECT_EQ(romimage::Mirroring(), m.slots) << (int)m.value;
    }
}

TEST_F(Unlicensed, Sachen74LS374NCommandZeroGoesBackToTheStartingBanks) {
    LoadSwitched("Sachen-74LS374N", 262144, 131072);
    // 0x4100 names the command and 0x4101 carries its data. Command 5 sets the PRG bank.
    Write(0x4100, 5);
    Write(0x4101, 6);
    Write(0x4100, 4);
    Write(0x4101, 2);  // CHR = (2 << 2) | 3 = 11
    Write(0x4100, 7);
    Write(0x4101, 1);
    EXPECT_EQ(SeenPrg(), P32(6));
    EXPECT_EQ(ChrAt(0), 11 * 8);
    EXPECT_EQ(romimage::Mirroring(), "0101");
    // Command 0 resets the banks whatever the data; 0xFF would otherwise select something else.
    // CHR returns to 3, not 0, the same low bits that made 11 above.
    Write(0x4100, 0);
    Write(0x4101, 0xFF);
    EXPECT_EQ(SeenPrg(), P32(0));
    EXPECT_EQ(ChrAt(0), 3 * 8);
}

TEST_F(Unlicensed, Unl8237NeedsACommandBeforeEachDataWrite) {
    Load("8237", 262144, 262144);
    Write(0xC000, 9);  // no command yet
    EXPECT_EQ(SeenPrg(), (Prg{0, 0, 30, 31}));
    // Command 2 selects the bank at 0x8000 on this board. One data write consumes it, so the 4
    // that follows is dropped and 9 stays.
    Write(0xA000, 2);
    Write(0xC000, 9);
    Write(0xC000, 4);  // the command is used up
    EXPECT_EQ(SeenPrg(), (Prg{9, 0, 30, 31}));
    // Bit 6 exchanges the windows at 0x8000 and 0xC000, moving bank 9 up and the fixed bank 30
    // down.
    Write(0xA000, 0x42);  // PRG swap
    EXPECT_EQ(SeenPrg(), (Prg{30, 0, 9, 31}));
    // Bit 7 takes PRG away from the normal bank registers: 0x83 shows 16 KB bank 3 in both halves.
    // 0xA4 also has bit 5, for 32 KB, and uses bank 4 >> 1 = 2.
    Write(0x5000, 0x83);
    EXPECT_EQ(SeenPrg(), P16(3, 3));
    Write(0x5000, 0xA4);
    EXPECT_EQ(SeenPrg(), P32(2));
}

TEST_F(Unlicensed, Unl8237LineCounterFiresWhenItReachesZero) {
    Load("8237", 262144, 262144);
    Write(0xF000, 3);
    Line(10);
    Line(11);
    EXPECT_FALSE(CartIrq());
    Line(12);
    EXPECT_TRUE(CartIrq());
    Line(13);  // stopped at zero
    // Clears the pending interrupt, so that the next line shows whether the counter at zero raises
    // it again.
    Write(0xE000, 0);
    EXPECT_FALSE(CartIrq());
    Line(14);
    EXPECT_FALSE(CartIrq());
}

TEST_F(Unlicensed, H2288ProtectionReadsBitZero) {
    Load("H2288", 262144, 262144);
    struct Case {
        uint32_t address;
        int bit0;
    };
    for (const Case& c : {Case{0x5100, 0}, Case{0x5101, 1}, Case{0x5000, 1}, Case{0x5F00, 0}, Case{0x5E01, 1}}) {
        // The protection drives just bit 0 and the rest comes from the data bus. 0xA4 has bit 0
        // clear, so the expected value is a plain OR.
        X.dataBus = 0xA4;
        EXPECT_EQ(Read(c.address), 0xA4 | c.bit0) << std::hex << c.address;
    }
    Write(0x5100, 0x55);  // writes there go nowhere
    X.dataBus = 0;
    EXPECT_EQ(Read(0x5100), 0);
}

TEST_F(Unlicensed, H2288KeepsItsBanksAndMirroringAcrossAStateLoad) {
    LoadSwitched("H2288", 262144, 262144);
    Write(0x8000, 0x44);  // PRG swap, register 4
    Write(0x8001, 5);
    Write(0x8000, 0xC0);  // PRG swap kept, CHR swap, register 0
    Write(0x8001, 3);
    Write(0xA000, 1);
    const Prg prg = SeenPrg();
    const int chr = ChrAt(0x1000);
    // Register 4 holds the bank that the swap moves to 0xC000, so 5 appears there and the fixed
    // bank 30 at 0x8000.
    EXPECT_EQ(prg, (Prg{30, 1, 5, 31}));
    EXPECT_EQ(chr, 6);
    const std::vector<uint8_t> state = romimage::SaveState();
    // Power cycling and setting the other mirroring undo what was saved, so the checks below pass
    // only if the state load restores it.
    PowerNES();
    Write(0xA000, 0);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), prg);
    EXPECT_EQ(ChrAt(0x1000), chr);
    EXPECT_EQ(romimage::Mirroring(), "0011");
}

TEST_F(Unlicensed, MaleeHasTheSecondPieceAt0x6000AndRamAt0x7000) {
    unifimage::Image image;
    image.Mapr("MARIO1-MALEE2").Prg(0, 32768).Chunk("PRG1", std::vector<uint8_t>(2048, 0x5C)).Chr(0, 8192);
    Load(image);
    EXPECT_EQ(Read(0x6000), 0x5C);
    EXPECT_EQ(Read(0x67FF), 0x5C);
    Write(0x7000, 0x12);
    Write(0x77FF, 0x34);
    EXPECT_EQ(Read(0x7000), 0x12);
    EXPECT_EQ(Read(0x77FF), 0x34);
    // The RAM is part of the state: the 0x12 saved here must replace the 0 written afterwards.
    const std::vector<uint8_t> state = romimage::SaveState();
    Write(0x7000, 0);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(Read(0x7000), 0x12);
}

TEST_F(Unlicensed, NovelLatchesTheAddressNotTheData) {
    Load("NovelDiamond9999999in1", 131072, 65536);
    // The data is 0xFF throughout, so differing banks can come only from the address. 0xFFF5 gives
    // PRG 5 & 3 = 1 and CHR 5 & 7 = 5.
    for (uint32_t A : {0x8006u, 0xFFF5u, 0x9003u}) {
        Write(A, 0xFF);
        EXPECT_EQ(SeenPrg(), P32(A & 3)) << std::hex << A;
        EXPECT_EQ(ChrAt(0), (int)(A & 7) * 8);
    }
}

TEST_F(Unlicensed, SupervisionOuterRegisterLocksItselfAndHidesTheMenu) {
    unifimage::Image image;
    image.Mapr("Supervision16in1").Prg(0, 262144).Prg(1, 262144).Prg(4, 32768).Byte("MIRR", 5);
    Load(image);
    Write(0x6000, 0x04);  // piece 1, lock clear: the menu stays
    EXPECT_EQ(SeenPrg(), P32(0));
    EXPECT_EQ(Read(0x6000), 0x0F) << "8 KB bank 0x0F of piece 1";
    Write(0x8000, 2);
    // 0x35 is 0x20 for horizontal, 0x10 for the lock, 0x04 for piece 1 and 0x01 for outer bank 8.
    // With inner value 2 that is 16 KB bank 10, seen as 20 and 21; the upper half stays at bank 8
    // + 7 = 15, seen as 30 and 31.
    Write(0x7FFF, 0x35);  // piece 1, outer 0x08, horizontal, locked
    EXPECT_EQ(SeenPrg(), (Prg{20, 21, 30, 31}));
    EXPECT_EQ(romimage::Mirroring(), "0011");
    Write(0x6000, 0x00);
    EXPECT_EQ(SeenPrg(), (Prg{20, 21, 30, 31})) << "the outer register is locked";
    // 8 + 5 = 13, so the 8 KB banks are 26 and 27.
    Write(0x8000, 5);
    EXPECT_EQ(SeenPrg(), (Prg{26, 27, 30, 31})) << "the inner one is not";
    PowerNES();
    Write(0x6000, 0x00);
    EXPECT_EQ(SeenPrg(), P32(0)) << "a power cycle unlocks it";
}

unifimage::Image Super24Image() {
    unifimage::Image image;
    image.Mapr("Super24in1SC03").Byte("MIRR", 5);
    // Five pieces of 32 KB hold just four 8 KB banks each, so larger bank numbers wrap within a
    // piece.
    for (int piece = 0; piece < 5; piece++) image.Prg(piece, 32768);
    image.Chr(0, 262144);
    return image;
}

TEST_F(Unlicensed, Super24RaisesOnLine238WhateverTheEnable) {
    Load(Super24Image());
    Write(0xE000, 0);  // disabled
    Line(237);
    EXPECT_FALSE(CartIrq());
    Line(238);
    EXPECT_TRUE(CartIrq());
}

TEST_F(Unlicensed, Super24CounterFiresPassingZeroAndThenWaitsForAReload) {
    Load(Super24Image());
    Write(0xC000, 2);
    Write(0xC001, 0);  // reload now
    Write(0xE001, 0);  // enable
    for (int line = 0; line < 2; line++) {
        Line(line);
        EXPECT_FALSE(CartIrq()) << line;
    }
    Line(2);  // 0 -> -1
    EXPECT_TRUE(CartIrq());
    Line(3);  // ends the reload mode that firing set
    Write(0xE000, 0);
    EXPECT_FALSE(CartIrq());
    Write(0xE001, 0);
    for (int line = 4; line < 20; line++) Line(line);
    EXPECT_FALSE(CartIrq()) << "a negative count stays until reloaded";
}

TEST_F(Unlicensed, Super24WindowWidthAndPlaceComeFromTheOuterRegisters) {
    Load(Super24Image());
    EXPECT_NE(PPUCHRRAM, 0) << "CHR RAM at power-on";
    // 0x13E is 4 * 0x40 + 0x3E. The 4 picks the fifth piece, and 0x3E wraps in its four banks to
    // 2.
    EXPECT_EQ(SeenPrg(), (Prg{2, 3, 2, 3})) << "banks 0x13E-0x13F: the fifth piece";
    Write(0x5FF0, 0x00);
    EXPECT_EQ(PPUCHRRAM, 0) << "CHR from ROM";
    Write(0x5FF1, 0x00);
    Write(0x8000, 6);
    Write(0x8001, 0x21);  // bank 0x21 of a 64-bank window: piece 0, bank 1 of 4
    EXPECT_EQ(SeenPrg(), (Prg{1, 1, 2, 3}));
    // The window now ends after bank 1, so the two fixed banks become 0 and 1, and 0x21 is cut to
    // its lowest bit, 1.
    Write(0x5FF0, 0x03);  // a window of two banks
    EXPECT_EQ(SeenPrg(), (Prg{1, 1, 0, 1}));
}

TEST_F(Unlicensed, Super24KeepsItsCommandAndMirroringAcrossAStateLoad) {
    Load(Super24Image());
    Write(0x5FF0, 0x00);
    Write(0x5FF1, 0x00);
    Write(0x8000, 6);
    Write(0x8001, 1);
    Write(0x8000, 0x40);  // PRG swap
    Write(0xA000, 1);
    const Prg swapped = SeenPrg();
    // The swap puts fixed bank 2 at 0x8000 and the chosen bank 1 at 0xC000; 0xA000 still has its
    // starting bank 1.
    EXPECT_EQ(swapped, (Prg{2, 1, 1, 3}));
    const std::vector<uint8_t> state = romimage::SaveState();
    Write(0x8000, 0x00);
    Write(0xA000, 0);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), swapped);
    EXPECT_EQ(romimage::Mirroring(), "0011");
}

}  // namespace
