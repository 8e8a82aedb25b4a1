// The MMC3 core through mapper 4: register decode, what each write re-maps,
// the fixed pages, the default wrapper's masks, power-on and soft reset, work
// RAM and the MMC6, the state fields, and the line counter: event sequences,
// the per-game double clocks, and a program whose IRQ handler shows the
// lines where the IRQs land.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "boards/mmc3.h"
#include "driver.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "mmc3_view.h"
#include "romimage.h"
#include "testhost.h"
#include "x6502.h"

namespace {

using mmc3view::Chr;
using mmc3view::Prg;
using mmc3view::SeenChr;
using mmc3view::SeenPrg;
using romimage::Read;
using romimage::Spec;
using romimage::Write;

// The defaults give 64 PRG pages of 8 KB and 256 CHR pages of 1 KB. Of flags6, the tests use 1 for
// vertical mirroring, 2 for the battery, 4 for the trainer and 8 for four screens.
Spec Image(int prg16 = 32, int chr8 = 32, uint8_t flags6 = 0) {
    Spec spec;
    spec.mapper = 4;
    spec.prg16 = prg16;
    spec.chr8 = chr8;
    spec.flags6 = flags6;
    return spec;
}

// The whole index goes to the bank-select register, mode bits included, so Bank(6, v) also clears
// both modes. A test that needs them passes for example 0xC0 | 6.
void Bank(uint8_t index, uint8_t value) {
    Write(0x8000, index);
    Write(0x8001, value);
}

// Looks at the cartridge's bit of the processor's interrupt word; whether an interrupt was taken
// plays no part.
bool IrqRaised() { return (X.interrupts & ZAMO_IQEXT) != 0; }

// Loading is left to the tests, since many need an image of their own or several in a row.
struct Mmc3 : ::testing::Test {
    romimage::Session session;
};

TEST_F(Mmc3, PowerOnMapsTheDefaultRegistersUnderTheHeaderMirroring) {
    ASSERT_NE(session.Load(Image()), nullptr);
    EXPECT_TRUE(testhost::errors.empty());
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 62, 63}));
    EXPECT_EQ(SeenChr(), (Chr{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(romimage::Mirroring(), "0011");
    // The chip's bit is the inverse of the header's: header bit 0 clear gives A000B = 1, and set
    // gives 0.
    EXPECT_EQ(A000B, 1) << "the header's horizontal mirroring as the chip's bit";
    EXPECT_EQ(MMC3_cmd, 0);
    EXPECT_EQ(IRQa | IRQLatch | IRQCount, 0);

    ASSERT_NE(session.Load(Image(32, 32, 1)), nullptr);
    EXPECT_EQ(romimage::Mirroring(), "0101");
    EXPECT_EQ(A000B, 0);
    ASSERT_NE(session.Load(Image(32, 32, 8)), nullptr);
    EXPECT_EQ(romimage::Mirroring(), "0123") << "four-screen stays";
    // Four-screen boards have no mirroring to switch, so the write must not disturb the layout.
    Write(0xA000, 1);
    EXPECT_EQ(romimage::Mirroring(), "0123");
}

TEST_F(Mmc3, RegistersAreDecodedOnAddressBits13To15AndBit0) {
    enum Check { MIRRORING, RAMCONTROL, LATCH, RELOAD, ENABLE };
    struct Case {
        uint32_t selectAt, dataAt;  // bank select and bank data, R6 = 0x25
        uint32_t A;
        uint8_t V;
        Check check;
        int want;
    };
    // The bank select and data addresses are mirrors as well: 0x8F72 is even and acts as 0x8000,
    // 0x8A13 is odd and acts as 0x8001. For MIRRORING, want 1 stands for "0101" and 0 for "0011".
    const Case cases[] = {
        {0x8000, 0x8001, 0xA000, 1, MIRRORING, 0},   {0x9FFE, 0x9FFF, 0xBFFE, 1, MIRRORING, 0},
        {0x8F72, 0x8A13, 0xA2C4, 0, MIRRORING, 1},   {0x8000, 0x8001, 0xA001, 0x80, RAMCONTROL, 0x80},
        {0x8000, 0x8001, 0xBFFF, 0x40, RAMCONTROL, 0x40}, {0x8000, 0x8001, 0xDFFE, 0x33, LATCH, 0x33},
        {0x8000, 0x8001, 0xC3F3, 0x00, RELOAD, 1},   {0x8000, 0x8001, 0xF001, 0x00, ENABLE, 1},
        {0x8000, 0x8001, 0xFFFF, 0x00, ENABLE, 1},   {0x8000, 0x8001, 0xE7FE, 0x00, ENABLE, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NE(session.Load(Image()), nullptr);
        Write(c.selectAt, 6);
        Write(c.dataAt, 0x25);
        EXPECT_EQ(SeenPrg()[0], 0x25) << std::hex << c.selectAt << " " << c.dataAt;
        // IRQa is 0 from power-on, so it is set first; otherwise a write that did nothing would
        // pass as a disable.
        if (c.check == ENABLE && c.want == 0) Write(0xE001, 0);
        Write(c.A, c.V);
        switch (c.check) {
            case MIRRORING: EXPECT_EQ(romimage::Mirroring(), c.want ? "0101" : "0011") << std::hex << c.A; break;
            case RAMCONTROL:
                EXPECT_EQ(A001B, c.want) << std::hex << c.A;
                EXPECT_EQ(romimage::Mirroring(), "0011") << "the RAM control is not the mirroring";
                break;
            case LATCH: EXPECT_EQ(IRQLatch, c.want) << std::hex << c.A; break;
            case RELOAD:
                EXPECT_EQ(IRQReload, c.want) << std::hex << c.A;
                EXPECT_EQ(IRQCount, 0) << "the counter itself is not touched";
                break;
            case ENABLE: EXPECT_EQ(IRQa, c.want) << std::hex << c.A; break;
        }
    }
}

// Spies on the wrappers, passing every call on to the default ones.
std::vector<std::pair<uint32_t, int>> prgCalls, chrCalls;
// Notes the arguments as the core passes them, before the default wrapper masks the page, and then
// lets the mapping happen.
void SpyPrg(uint32_t A, uint8_t V) {
    prgCalls.emplace_back(A, V);
    GENPWRAP(A, V);
}
void SpyChr(uint32_t A, uint8_t V) {
    chrCalls.emplace_back(A, V);
    GENCWRAP(A, V);
}
using Calls = std::vector<std::pair<uint32_t, int>>;

TEST_F(Mmc3, BankDataRemapsOnlyThePagesOfItsRegister) {
    struct Case {
        uint8_t mode;  // bank-select bits 6 and 7
        uint8_t index, value;
        Calls prg, chr;
    };
    // R0 and R1 map two pages and drop bit 0 of their value: 0x13 gives 0x12 and then 0x13. Select
    // bit 7 flips address bit 12, so R1 moves from 0x0800 to 0x1800 and R3 from 0x1400 to 0x0400.
    // Bit 6 moves R6 from 0x8000 to 0xC000 and leaves R7 at 0xA000.
    const Case cases[] = {
        {0x00, 0, 0x13, {}, {{0x0000, 0x12}, {0x0400, 0x13}}},
        {0x00, 1, 0x20, {}, {{0x0800, 0x20}, {0x0C00, 0x21}}},
        {0x00, 2, 0x31, {}, {{0x1000, 0x31}}},
        {0x00, 5, 0x32, {}, {{0x1C00, 0x32}}},
        {0x80, 0, 0x13, {}, {{0x1000, 0x12}, {0x1400, 0x13}}},
        {0x80, 1, 0x13, {}, {{0x1800, 0x12}, {0x1C00, 0x13}}},
        {0x80, 3, 0x44, {}, {{0x0400, 0x44}}},
        {0x80, 4, 0x45, {}, {{0x0800, 0x45}}},
        {0x00, 6, 0x09, {{0x8000, 0x09}}, {}},
        {0x40, 6, 0x09, {{0xC000, 0x09}}, {}},
        {0xC0, 7, 0x0A, {{0xA000, 0x0A}}, {}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(session.Load(Image()), nullptr);
        Write(0x8000, c.mode);
        // The spies go in after the load and after the mode write, so neither the power-on mapping
        // nor the mode change is recorded.
        pwrap = SpyPrg;
        cwrap = SpyChr;
        prgCalls.clear();
        chrCalls.clear();
        Write(0x8000, c.mode | c.index);
        EXPECT_TRUE(prgCalls.empty() && chrCalls.empty()) << "the same modes re-map nothing";
        Write(0x8001, c.value);
        EXPECT_EQ(prgCalls, c.prg) << (int)c.mode << " R" << (int)c.index;
        EXPECT_EQ(chrCalls, c.chr) << (int)c.mode << " R" << (int)c.index;
        // The register keeps the value as written: for 0x13 bit 0 is still there, although the
        // mapping dropped it.
        EXPECT_EQ(DRegBuf[c.index], c.value);
    }
}

TEST_F(Mmc3, ModeBitsRemapWhatTheyChangeWithTheFixedPagesAsFEAndFF) {
    ASSERT_NE(session.Load(Image()), nullptr);
    Bank(6, 0x21);
    Bank(7, 0x22);
    // The registers get 0x30 to 0x35. R1's 0x31 loses its low bit, which is why 0x30 and 0x31 turn
    // up twice in the CHR lists below.
    for (uint8_t r = 0; r < 6; r++) Bank(r, 0x30 + r);
    pwrap = SpyPrg;
    cwrap = SpyChr;
    // The lists fix the order of the calls too, which matters to a wrapper that remembers the last
    // page it was given. The fixed pages arrive as 0xFE and 0xFF and are cut to the chip later.
    const Calls prgNormal = {{0x8000, 0x21}, {0xC000, 0xFE}, {0xA000, 0x22}, {0xE000, 0xFF}};
    const Calls prgSwapped = {{0xC000, 0x21}, {0x8000, 0xFE}, {0xA000, 0x22}, {0xE000, 0xFF}};
    const Calls chrNormal = {{0x0000, 0x30}, {0x0400, 0x31}, {0x0800, 0x30}, {0x0C00, 0x31},
                             {0x1000, 0x32}, {0x1400, 0x33}, {0x1800, 0x34}, {0x1C00, 0x35}};
    const Calls chrSwapped = {{0x1000, 0x30}, {0x1400, 0x31}, {0x1800, 0x30}, {0x1C00, 0x31},
                              {0x0000, 0x32}, {0x0400, 0x33}, {0x0800, 0x34}, {0x0C00, 0x35}};
    struct Step {
        uint8_t value;
        Calls prg, chr;
    };
    // The steps build on each other, as the core compares a new select value with the one before.
    // 0x40 to 0x47 changes the index alone and maps nothing, 0x47 to 0xC0 flips the CHR mode, and
    // 0xC0 to 0x05 flips both.
    const Step steps[] = {
        {0x40, prgSwapped, {}},  {0x47, {}, {}},         {0xC0, {}, chrSwapped},
        {0x05, prgNormal, chrNormal}, {0x80, {}, chrSwapped}, {0x00, {}, chrNormal},
    };
    for (const Step& s : steps) {
        prgCalls.clear();
        chrCalls.clear();
        Write(0x8000, s.value);
        EXPECT_EQ(prgCalls, s.prg) << std::hex << (int)s.value;
        EXPECT_EQ(chrCalls, s.chr) << std::hex << (int)s.value;
        EXPECT_EQ(MMC3_cmd, s.value);
    }
    EXPECT_EQ(SeenPrg(), (Prg{0x21, 0x22, 62, 63}));
    Write(0x8000, 0x40);
    EXPECT_EQ(SeenPrg(), (Prg{62, 0x22, 0x21, 63}));
}

TEST_F(Mmc3, DefaultWrapperTakesSixPrgBitsAndTheChipWrapsTheRest) {
    ASSERT_NE(session.Load(Image(64, 32)), nullptr);  // 1 MB: 128 pages
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 62, 63})) << "the fixed pages are the last of 512 KB";
    // The wrapper masks with 0x3F: 0xFF and 0x7F both become 63, although this chip has 128 pages
    // and could have told them apart.
    Bank(6, 0xFF);
    Bank(7, 0x7F);
    EXPECT_EQ(SeenPrg(), (Prg{63, 63, 62, 63}));
    Bank(0, 0x13);
    EXPECT_EQ(SeenChr(), (Chr{0x12, 0x13, 2, 3, 4, 5, 6, 7}));
    Bank(2, 0xFF);
    EXPECT_EQ(SeenChr()[4], 0xFF) << "CHR pages take all 8 bits";

    ASSERT_NE(session.Load(Image(2, 1)), nullptr);  // 32 KB PRG, 8 KB CHR
    // The masked fixed pages 62 and 63 wrap again in a chip of 4 pages: 62 & 3 = 2 and 63 & 3 = 3.
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 2, 3}));
    // 0x0D & 3 = 1 in the four PRG pages, and 0x0B & 7 = 3 in the eight CHR pages.
    Bank(6, 0x0D);
    Bank(2, 0x0B);
    EXPECT_EQ(SeenPrg()[0], 1);
    EXPECT_EQ(SeenChr()[4], 3);
}

TEST_F(Mmc3, WorkRamSurvivesSoftResetAndIsClearedAtPowerUnlessBatteryBacked) {
    ASSERT_NE(session.Load(Image()), nullptr);
    EXPECT_EQ(iNESCart.SaveGame[0], nullptr);
    Write(0x6000, 0x42);
    Write(0x7FFF, 0x24);
    Write(0xA001, 0x00);  // the chip's RAM protection is not emulated
    Write(0x6001, 0x43);
    EXPECT_EQ(Read(0x6001), 0x43);
    ResetNES();
    EXPECT_EQ(Read(0x6000), 0x42);
    EXPECT_EQ(Read(0x7FFF), 0x24);
    PowerNES();
    EXPECT_EQ(Read(0x6000), 0x00);
    EXPECT_EQ(Read(0x7FFF), 0x00);

    ASSERT_NE(session.Load(Image(32, 32, 2)), nullptr);
    ASSERT_EQ(iNESCart.SaveGameLen[0], 8192u);
    // The save entry points at the work RAM itself, so closing the game writes out what the
    // program last stored.
    EXPECT_EQ(iNESCart.SaveGame[0], WRAM);
    Write(0x6000, 0x42);
    Write(0x7FFF, 0x24);
    PowerNES();
    EXPECT_EQ(Read(0x6000), 0x42);
    // Closing must write the save file before it gives up the work RAM; both effects are checked
    // here.
    ZAMOI_CloseGame();
    EXPECT_EQ(WRAM, nullptr);
    std::vector<uint8_t> saved = testhost::ReadFile(session.SaveFile());
    ASSERT_EQ(saved.size(), 8192u);
    EXPECT_EQ(saved[0], 0x42);
    EXPECT_EQ(saved[0x1FFF], 0x24);
    // A new load of the same image fills the work RAM from that file.
    ASSERT_NE(session.Load(Image(32, 32, 2)), nullptr);
    EXPECT_EQ(Read(0x7FFF), 0x24);
}

TEST_F(Mmc3, TrainerLandsInTheWorkRam) {
    Spec spec = Image(32, 32, 4);
    spec.trainerFill = 0x6B;
    ASSERT_NE(session.Load(spec), nullptr);
    // The trainer is 512 bytes at 0x7000-0x71FF, which is offset 0x1000 in the work RAM. The next
    // byte, at 0x7200, stays clear.
    EXPECT_EQ(Read(0x7000), 0x6B);
    EXPECT_EQ(Read(0x71FF), 0x6B);
    EXPECT_EQ(Read(0x7200), 0x00);
    Write(0x7000, 0x01);
    EXPECT_EQ(Read(0x7000), 0x01) << "the trainer's bytes are work RAM like the rest";
    EXPECT_EQ(WRAM[0x1000], 0x01);
}

TEST_F(Mmc3, SoftResetRestoresRegistersOnly) {
    ASSERT_NE(session.Load(Image()), nullptr);
    Write(0x8000, 0xC0);
    Bank(6, 0x11);
    Bank(0, 0x20);
    Write(0xA000, 0);  // vertical
    Write(0xA001, 0x80);
    // With latch 1 the first clock loads 1 and the second brings the counter to 0 and raises the
    // IRQ.
    Write(0xC000, 1);
    Write(0xE001, 0);
    GameHBIRQHook();
    GameHBIRQHook();
    ASSERT_TRUE(IrqRaised());
    Write(0xC001, 0);
    Write(0x6000, 0x99);
    // Calls the board's own reset directly instead of ResetNES, so what is checked next is the
    // work of the board alone.
    GameInterface(1);
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 62, 63}));
    EXPECT_EQ(SeenChr(), (Chr{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(MMC3_cmd, 0);
    EXPECT_EQ(IRQa | IRQLatch | IRQCount, 0);
    // The header asks for horizontal mirroring, so "0101" shows that the game's last choice is
    // kept and not reset to the header's.
    EXPECT_EQ(romimage::Mirroring(), "0101");
    EXPECT_EQ(A000B, 0);
    EXPECT_EQ(A001B, 0x80);
    EXPECT_EQ(IRQReload, 1);
    EXPECT_TRUE(IrqRaised()) << "a raised IRQ is not acknowledged";
    EXPECT_EQ(Read(0x6000), 0x99);
}

TEST_F(Mmc3, StateHoldsWorkRamAndTheCoreRegistersInOrder) {
    // The order is checked as well as the names. WRAM stands before these, and the loader's CHRR,
    // where there is one, before both.
    const std::vector<std::string> regs = {"REGS", "RMOD", "CMD", "A000", "A001", "IRQR", "IRQC", "IRQL", "IRQA"};
    ASSERT_NE(session.Load(Image()), nullptr);
    std::vector<uint8_t> state = romimage::SaveState();
    std::vector<std::string> want = {"WRAM"};
    want.insert(want.end(), regs.begin(), regs.end());
    EXPECT_EQ(mmc3view::FieldOrder(state), want);
    const auto sizes = romimage::GameFields(state);
    EXPECT_EQ(sizes.at("WRAM"), 8192u);
    EXPECT_EQ(sizes.at("REGS"), 8u);
    // Starts at 1 because REGS, the first entry, holds the eight bank registers and is not a
    // single byte.
    for (size_t i = 1; i < regs.size(); i++) EXPECT_EQ(sizes.at(regs[i]), 1u) << regs[i];

    // Without CHR ROM the loader's CHR RAM comes first; the core adds none.
    ASSERT_NE(session.Load(Image(32, 0)), nullptr);
    want.insert(want.begin(), "CHRR");
    EXPECT_EQ(mmc3view::FieldOrder(romimage::SaveState()), want);
}

TEST_F(Mmc3, StateRoundTripRestoresBanksMirroringCounterAndWorkRam) {
    ASSERT_NE(session.Load(Image()), nullptr);
    const uint8_t modes = 0xC0;
    // The modes go along with the index; a bare 6 would clear them and the state would be taken in
    // the plain layout.
    Bank(modes | 6, 0x15);
    Bank(modes | 7, 0x16);
    Bank(modes | 1, 0x41);
    Bank(modes | 5, 0x77);
    Write(0xA000, 0);
    Write(0xA001, 0xC0);
    // The first of the two clocks below loads 9 and the second counts down to 8, so the state
    // catches the counter in mid-count.
    Write(0xC000, 9);
    Write(0xC001, 0);
    Write(0xE001, 0);
    GameHBIRQHook();
    GameHBIRQHook();
    Write(0x6123, 0x5C);
    const Prg prg = SeenPrg();
    const Chr chr = SeenChr();
    const std::vector<uint8_t> state = romimage::SaveState();

    PowerNES();
    Write(0xA000, 1);
    // If power-on and the mirroring write had left the same pages, the comparison after the load
    // would prove nothing.
    ASSERT_NE(SeenPrg(), prg);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), prg);
    EXPECT_EQ(SeenChr(), chr);
    EXPECT_EQ(prg, (Prg{62, 0x16, 0x15, 63}));
    // With the CHR mode set, R2 to R5 come first: 4, 5 and 6 from power-on, then 0x77. R0 still
    // gives 0 and 1, and R1's 0x41 gives 0x40 and 0x41.
    EXPECT_EQ(chr, (Chr{4, 5, 6, 0x77, 0, 1, 0x40, 0x41}));
    EXPECT_EQ(romimage::Mirroring(), "0101");
    EXPECT_EQ(A001B, 0xC0);
    EXPECT_EQ(IRQLatch, 9);
    EXPECT_EQ(IRQCount, 8);
    EXPECT_EQ(IRQa, 1);
    EXPECT_EQ(Read(0x6123), 0x5C);
}

TEST_F(Mmc3, LowGManImagesGetNoWorkRamAndANotice) {
    for (uint32_t crc : {0x93991433u, 0xAF65AA84u}) {
        std::vector<uint8_t> image = romimage::Build(Image(8, 16, 2));
        // The generated image is changed until it has the wanted CRC-32, the value by which the
        // loader recognizes the game.
        romimage::ForceCRC32(image, crc);
        ASSERT_NE(session.Load(image), nullptr);
        EXPECT_NE(testhost::messages.find(
                      " Battery-backed.\nLow-G-Man can not work normally in the iNES format.\nThis game has been "
                      "recognized by its CRC32 value, and the appropriate changes will be made so it will run.\nIf "
                      "you wish to hack this game, you should use the UNIF format for your hack.\n\n\n"),
                  std::string::npos)
            << testhost::messages;
        X.dataBus = 0xA5;
        Write(0x6000, 0x11);
        EXPECT_EQ(Read(0x6000), 0xA5) << "open bus";
        EXPECT_EQ(romimage::GameFields(romimage::SaveState()).count("WRAM"), 0u);
        // The header sets the battery flag, but with no work RAM there is nothing to save.
        EXPECT_EQ(iNESCart.SaveGameLen[0], 0u);
    }
    // The same image without the forced checksum gets no notice, so neither the sizes nor the
    // header flags trigger it.
    ASSERT_NE(session.Load(Image(8, 16, 2)), nullptr);
    EXPECT_EQ(testhost::messages.find("Low-G-Man"), std::string::npos);
}

TEST(Mmc6, OneKilobyteAnswersAtEveryKilobyteFrom7000) {
    ASSERT_EQ(ZAMOI_Initialize(), 1);
    {
        // The inner block ends this board's life before the second one is set up, as both use the
        // same global work RAM and handlers. The last argument 0 leaves the battery out.
        mmc3view::UnifBoard plain(HKROM_Init, 512 * 1024, 512 * 1024, 0);
        EXPECT_EQ(plain.info.SaveGame[0], nullptr);
        Write(0x7000, 0x5A);
        plain.info.Power();
        EXPECT_EQ(Read(0x7400), 0x00) << "without a battery it is cleared at power-on";
    }
    mmc3view::UnifBoard board(HKROM_Init, 512 * 1024, 512 * 1024);
    ASSERT_EQ(board.info.SaveGame[0], WRAM);
    EXPECT_EQ(board.info.SaveGameLen[0], 1024u);
    Write(0x7000, 0x5A);
    // 0x7BFF & 0x3FF = 0x3FF, the last byte of the 1 KB. It is written through the third copy and
    // must appear at the end of all four.
    Write(0x7BFF, 0x3C);
    for (uint32_t A : {0x7000u, 0x7400u, 0x7800u, 0x7C00u}) {
        EXPECT_EQ(Read(A), 0x5A) << std::hex << A;
        EXPECT_EQ(Read(A + 0x3FF), 0x3C) << std::hex << A;
    }
    X.dataBus = 0xE7;
    Write(0x6000, 0x01);
    EXPECT_EQ(Read(0x6000), 0xE7) << "0x6000-0x6FFF keep the console's open bus";
    EXPECT_EQ(Read(0x6FFF), 0xE7);
    EXPECT_EQ(romimage::GameFields(romimage::SaveState()).at("WRAM"), 1024u);
    board.info.Power();
    EXPECT_EQ(Read(0x7000), 0x5A) << "battery-backed: kept over power-on";
}

// ---------------------------------------------------------------------------
// The line counter.

struct Mmc3Irq : ::testing::Test {
    romimage::Session session;
    // Loads the default image so that a test can use the counter at once. Tests that run several
    // rounds load again for each, to start from a counter of 0.
    void SetUp() override { ASSERT_NE(session.Load(Image()), nullptr); }
};

// Events: "Ln" latch n, "R" reload (0xC001), "D" acknowledge and disable
// (0xE000), "E" enable (0xE001); a clock is "c" (IRQ not raised after it) or
// "i" (raised after it), optionally followed by "=n", the counter after it.
void RunEvents(const std::string& events) {
    size_t pos = 0;
    int step = 0;
    while (pos < events.size()) {
        const char kind = events[pos++];
        if (kind == ' ') continue;
        step++;
        // Stays -1 when the event has no number; a clock then checks the IRQ state but not the
        // counter.
        int number = -1;
        if (pos < events.size() && (events[pos] == '=' || isdigit((unsigned char)events[pos]))) {
            if (events[pos] == '=') pos++;
            number = 0;
            while (pos < events.size() && isdigit((unsigned char)events[pos])) number = number * 10 + events[pos++] - '0';
        }
        switch (kind) {
            case 'L': Write(0xC000, (uint8_t)number); break;
            // The value is arbitrary. These three registers act on the address alone, and the
            // nonzero 0x55 would show up if a handler stored it.
            case 'R': Write(0xC001, 0x55); break;
            case 'D': Write(0xE000, 0x55); break;
            case 'E': Write(0xE001, 0x55); break;
            case 'c':
            case 'i':
                GameHBIRQHook();
                // The line is compared after each clock, so an IRQ that comes early or is not held
                // fails at the very step named in the message.
                EXPECT_EQ(IrqRaised(), kind == 'i') << events << " at step " << step;
                if (number >= 0) {
                    EXPECT_EQ(IRQCount, number) << events << " at step " << step;
                }
                break;
            default: FAIL() << "bad event " << kind;
        }
    }
}

TEST_F(Mmc3Irq, EventSequences) {
    const char* const sequences[] = {
        // Latch N from a counter at 0: loaded on the first clock, IRQ on the
        // (N+1)-th, held until 0xE000, then every N+1 clocks.
        "L3 E c=3 c=2 c=1 i=0 i=3 D c=2 E c=1 i=0 D E c=3 c=2 c=1 i=0",
        "L1 E c=1 i=0 D E c=1 i=0",
        // Latch 0: a pending reload on a running counter gives one IRQ, and
        // the counter at 0 then keeps reloading 0 without any.
        "L2 E c=2 L0 R i=0 D E c=0 c=0 c=0 R c=0",
        "L0 E c=0 c=0 R c=0 c=0",
        // A reload asked while the counter is 0 is the same as none.
        "L4 E R c=4 c=3 c=2",
        "L4 E c=4 R c=4 R c=4 c=3",
        // A pending reload in mid-count takes the new latch on the next clock.
        "L5 E c=5 c=4 L2 R c=2 c=1 i=0",
        // A new latch alone waits for the counter to reach 0.
        "L5 E c=5 L2 c=4 c=3 c=2 c=1 i=0 D E c=2 c=1 i=0",
        // Disabled: the counter keeps counting, no IRQ, and enabling after it
        // reached 0 raises nothing.
        "L2 c=2 c=1 c=0 c=2 c=1 c=0 E c=2",
        "L2 E c=2 D c=1 c=0 E c=2 c=1 i=0",
        // 0xE000 lowers a raised IRQ at once.
        "L1 E c i D c E i=0 i=1 D c=0",
    };
    for (const char* events : sequences) {
        // A new load resets counter, latch, reload flag and IRQ line; without it a sequence would
        // inherit the end of the one before.
        ASSERT_NE(session.Load(Image()), nullptr);
        RunEvents(events);
    }
}

TEST_F(Mmc3Irq, LatchNFiresOnTheNPlusFirstClockAndEveryNPlusOneAfter) {
    // Latch 0 is left out because it does not repeat: as the sequences above show, a counter at
    // rest on 0 raises nothing.
    for (int latch : {1, 2, 17, 200, 255}) {
        ASSERT_NE(session.Load(Image()), nullptr);
        Write(0xC000, (uint8_t)latch);
        Write(0xE001, 0);
        for (int round = 0; round < 3; round++) {
            int clocks = 0;
            // The longest period is 255 + 1 = 256 clocks, so the limit of 300 is reached only by a
            // counter that fails to fire.
            while (!IrqRaised() && clocks < 300) {
                GameHBIRQHook();
                clocks++;
            }
            // One clock loads N and N more count it down to 0. Later rounds start from a counter
            // at 0 too, so they take the same number.
            EXPECT_EQ(clocks, latch + 1) << "latch " << latch << " round " << round;
            // Disabling lowers the line and enabling arms it again. No clock falls between them,
            // so the count is not disturbed.
            Write(0xE000, 0);
            Write(0xE001, 0);
        }
    }
}

TEST_F(Mmc3Irq, TwoImagesClockTwiceOnOneLine) {
    struct Case {
        uint32_t crc;
        void (*hook)(void);
        int doubleLine;
    };
    // The hook is chosen by the image's CRC-32. The last row has a checksum without a special
    // hook, and -1 matches no line, so it counts once everywhere.
    const Case cases[] = {
        {0x5104833E, MMC3_hb_KickMasterHack, 238},
        {0xFCD772EB, MMC3_hb_PALStarWarsHack, 240},
        {0x12345678, MMC3_hb, -1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = romimage::Build(Image(8, 16));
        romimage::ForceCRC32(image, c.crc);
        ASSERT_NE(session.Load(image), nullptr);
        EXPECT_EQ(GameHBIRQHook, c.hook) << std::hex << c.crc;
        Write(0xC000, 100);
        Write(0xE001, 0);
        scanline = 0;
        GameHBIRQHook();
        ASSERT_EQ(IRQCount, 100);
        // Covers both double lines and their neighbours, so a hook that is one line off is caught.
        for (int line : {0, 237, 238, 239, 240}) {
            scanline = line;
            const int before = IRQCount;
            GameHBIRQHook();
            EXPECT_EQ(before - IRQCount, line == c.doubleLine ? 2 : 1) << std::hex << c.crc << " line " << std::dec << line;
        }
        // The double clock is two whole clocks: the first may fire, the
        // second reload.
        if (c.doubleLine >= 0) {
            // With the reload pending, the first half of the double clock loads 1 and the second
            // counts to 0 and fires, all in one call.
            Write(0xC000, 1);
            Write(0xC001, 0);
            scanline = c.doubleLine;
            GameHBIRQHook();
            EXPECT_TRUE(IrqRaised());
            EXPECT_EQ(IRQCount, 0);
            Write(0xE000, 0);
            Write(0xE001, 0);
            GameHBIRQHook();
            EXPECT_EQ(IRQCount, 0) << "reloaded 1, then down to 0 again";
            EXPECT_TRUE(IrqRaised());
        }
        // scanline is a global that outlives the round, so it is not left on a double line.
        scanline = 240;
    }
}

TEST(Mmc3IrqUnif, UnifBoardsKeepThePlainCounter) {
    ASSERT_EQ(ZAMOI_Initialize(), 1);
    mmc3view::UnifBoard board(TLROM_Init, 512 * 1024, 256 * 1024);
    EXPECT_EQ(GameHBIRQHook, MMC3_hb);
}

// ---------------------------------------------------------------------------
// The counter under a running picture (tests/asm/mmc3_irq.s): latch 20, a
// reload asked in every vertical blank, and frames cycling through
// background on, rendering off, and both pattern tables at 0x1000.

std::vector<int> irqLines, clockLines;
// Installed on 0x5000, which the program's IRQ handler writes to. The address and value do not
// matter, only the moment of the write.
void NoteLine(uint32_t, uint8_t) { irqLines.push_back(scanline); }
void (*boardCounter)(void);
// Records the line before passing the clock on, so the list shows when the counter was clocked
// whether or not it fired.
void NoteClock(void) {
    clockLines.push_back(scanline);
    boardCounter();
}

// Per frame after the program's set-up: the lines of its IRQs, and the
// `scanline` of each counter clock when clocks is given.
std::vector<std::vector<int>> RunFrames(int frames, int& firstMode,
                                        std::vector<std::vector<int>>* clocks = nullptr) {
    SetWriteHandler(0x5000, 0x5000, NoteLine);
    // The board's hook is kept before it is replaced. NoteClock calls through this pointer, so the
    // two assignments cannot change places.
    boardCounter = GameHBIRQHook;
    GameHBIRQHook = NoteClock;
    std::vector<std::vector<int>> lines;
    firstMode = -1;
    for (int f = 0; f < frames; f++) {
        irqLines.clear();
        clockLines.clear();
        uint8_t* frame;
        int32_t* sound;
        int32_t count;
        ZAMOI_Emulate(&frame, &sound, &count, 0);
        // Frames are dropped until the program's count in RAM[0] reaches 3. RAM[1] after the first
        // kept frame becomes firstMode, from which the caller works out the mode of the later
        // ones.
        if (RAM[0] >= 3) {
            if (firstMode < 0) firstMode = RAM[1];
            lines.push_back(irqLines);
            if (clocks) clocks->push_back(clockLines);
        }
    }
    // If NoteClock stayed installed, another call on the same game would save it as boardCounter,
    // and it would then call itself without end.
    GameHBIRQHook = boardCounter;
    return lines;
}

std::vector<int> Every21From(int first) {
    // Latch 20 gives one IRQ in 21 lines. From 19 the list runs 19, 40, 61 and so on up to 229;
    // the next, 250, is below the picture.
    std::vector<int> lines;
    for (int line = first; line < 240; line += 21) lines.push_back(line);
    return lines;
}

TEST(Mmc3IrqProgram, IrqsLandEveryLatchPlusOneLinesOnlyWhileTheCounterIsClocked) {
    romimage::Session session;
    std::vector<uint8_t> image = testhost::ReadFile(ZAMO_ASM_DIR "/mmc3_irq.bin");
    ASSERT_FALSE(image.empty());
    ASSERT_NE(session.Load(image), nullptr);
    int mode = 0;
    std::vector<std::vector<int>> clocks;
    const auto frames = RunFrames(12, mode, &clocks);
    // Six frames show each of the three modes at least twice.
    ASSERT_GE(frames.size(), 6u);
    // One clock on the pre-render line (240 still), then one per visible line.
    std::vector<int> renderedLines = {240};
    for (int line = 0; line < 240; line++) renderedLines.push_back(line);
    const std::vector<int> clocked = Every21From(19);
    EXPECT_EQ(clocked.front(), 19);
    EXPECT_EQ(clocked.back(), 229);
    for (size_t f = 0; f < frames.size(); f++) {
        // The program moves to the next mode every frame. Mode 0 has the background on; in the
        // other two the counter gets no clocks at all, so the clock list must be empty as well as
        // the IRQ list.
        const int m = (mode + (int)f) % 3;
        if (m == 0) {
            EXPECT_EQ(frames[f], clocked) << "frame " << f;
            EXPECT_EQ(clocks[f], renderedLines) << "frame " << f;
        } else {
            EXPECT_TRUE(frames[f].empty()) << "frame " << f << " mode " << m;
            EXPECT_TRUE(clocks[f].empty()) << "frame " << f << " mode " << m;
        }
    }

    // The image with the second counter's CRC-32 clocks twice on the
    // pre-render line: every IRQ of the frame comes one line earlier.
    romimage::ForceCRC32(image, 0xFCD772EB);
    ASSERT_NE(session.Load(image), nullptr);
    // No clock lists are asked for here: the hook is still called once per line, and the second
    // clock happens inside it where NoteClock cannot see it.
    const auto doubled = RunFrames(12, mode);
    ASSERT_GE(doubled.size(), 6u);
    for (size_t f = 0; f < doubled.size(); f++)
        if ((mode + (int)f) % 3 == 0) {
            EXPECT_EQ(doubled[f], Every21From(18)) << "frame " << f;
        }
}

}  // namespace
