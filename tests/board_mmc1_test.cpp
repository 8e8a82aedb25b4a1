// MMC1 boards: the serial port, its reset write and the writes it ignores,
// PRG and CHR modes, the 512 KB outer bank, work RAM, the 16 KB images,
// mapper 105's timer, the UNIF boards and a state round trip.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "boards/mmc1.h"
#include "driver.h"
#include "boards/boards.h"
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

// One write to the serial port, two CPU cycles after the previous one.
void Poke(uint32_t A, uint8_t V) {
    // The step of two cycles matters because the board ignores a write that comes one cycle after
    // a reset write. With a smaller step, a load following a reset would lose its first bit.
    timestamp += 2;
    romimage::Write(A, V);
}
// Loads a 5-bit register, low bit first.
void Serial(uint32_t A, uint8_t value) {
    // The value 6 goes out as 0, 1, 1, 0, 0, and bits above bit 4 are dropped. The five writes
    // fill one register only if no bits are pending beforehand; leftovers from earlier Poke calls
    // would shift the value and leave bits over.
    for (int i = 0; i < 5; i++) Poke(A, (value >> i) & 1);
}

// The sizes count 16 KB PRG and 8 KB CHR units, so the defaults give PRG banks 0 to 15 and 4 KB
// CHR banks 0 to 31. A chr8 of 0 builds an image without CHR ROM.
Spec Image(int mapper, int prg16 = 16, int chr8 = 16) {
    Spec spec;
    spec.mapper = mapper;
    spec.prg16 = prg16;
    spec.chr8 = chr8;
    return spec;
}

struct Mmc1 : ::testing::Test {
    romimage::Session session;
};

TEST_F(Mmc1, PowerOnFixesLastBankInFourKilobyteChrMode) {
    ASSERT_NE(session.Load(Image(1)), nullptr);
    EXPECT_TRUE(testhost::errors.empty());
    EXPECT_EQ(SeenPrg(), P16(0, 15));
    EXPECT_EQ(SeenChr(), C4(0, 0));
    EXPECT_EQ(romimage::Mirroring(), "0011");
}

TEST_F(Mmc1, FiveWritesLoadARegister) {
    ASSERT_NE(session.Load(Image(1)), nullptr);
    // Sent low bit first, these bits make the value 1. Four of them must leave the banks alone,
    // since the register changes as a whole on the fifth.
    const uint8_t bits[5] = {1, 0, 0, 0, 0};
    for (int i = 0; i < 4; i++) {
        Poke(0xE000, bits[i]);
        EXPECT_EQ(SeenPrg(), P16(0, 15)) << "nothing changes before the fifth bit";
    }
    Poke(0xE000, bits[4]);
    EXPECT_EQ(SeenPrg(), P16(1, 15));
    // Only bit 0 of each write counts, and the register is chosen by the
    // address of the fifth write.
    Poke(0x8000, 0x7E);
    // Together with the 0 taken from 0x7E, the bits are 0, 1, 0, 0, 0, which is 2. If the first
    // address decided, the 2 would land in the control register and switch to 32 KB mode instead.
    Poke(0x8000, 0x01);
    Poke(0x8000, 0x00);
    Poke(0x8000, 0x00);
    Poke(0xFFFF, 0x00);
    EXPECT_EQ(SeenPrg(), P16(2, 15));
}

TEST_F(Mmc1, PrgModes) {
    struct Case {
        uint8_t control, prg;
        Prg want;
    };
    // Control bits 2 and 3 choose the mode. Values 0 and 1 map a 32 KB pair and ignore the bank's
    // low bit, so 5 gives 4 and 5; 2 fixes bank 0 at 0x8000; 3 fixes the last bank at 0xC000. In
    // the last case 0x1F selects bank 15, because bit 4 is not part of the bank number.
    const Case cases[] = {
        {0x03, 5, P16(4, 5)},   {0x07, 5, P16(4, 5)},   {0x03, 14, P16(14, 15)},
        {0x0B, 5, P16(0, 5)},   {0x0F, 5, P16(5, 15)},  {0x0F, 0x1F, P16(15, 15)},
    };
    for (const Case& c : cases) {
        // Loading again for each case starts it from power-on registers, so no mode or bank
        // carries over from the case before.
        ASSERT_NE(session.Load(Image(1)), nullptr);
        Serial(0x8000, c.control);
        Serial(0xE000, c.prg);
        EXPECT_EQ(SeenPrg(), c.want) << (int)c.control << " " << (int)c.prg;
    }
}

TEST_F(Mmc1, ChrModesAndMirroring) {
    ASSERT_NE(session.Load(Image(1)), nullptr);
    Serial(0x8000, 0x1C);
    Serial(0xA000, 5);
    Serial(0xC000, 7);
    EXPECT_EQ(SeenChr(), C4(5, 7));
    // Clearing control bit 4 re-maps CHR from the values already held, with no new bank write: 5
    // without its low bit is the 4 KB pair 4 and 5, which is 8 KB bank 2.
    Serial(0x8000, 0x0C);
    EXPECT_EQ(SeenChr(), C8(2)) << "8 KB mode ignores bit 0 and the second register";
    // Indexed by the low two control bits: one screen from either table, then vertical, then
    // horizontal. Each digit names the table seen in one of the four slots.
    const char* slots[4] = {"0000", "1111", "0101", "0011"};
    for (uint8_t m = 0; m < 4; m++) {
        Serial(0x8000, 0x0C | m);
        EXPECT_EQ(romimage::Mirroring(), slots[m]);
    }
}

TEST_F(Mmc1, ResetWriteClearsShiftAndFixesLastBank) {
    ASSERT_NE(session.Load(Image(1)), nullptr);
    Serial(0x8000, 0x00);  // 32 KB mode
    Serial(0xE000, 4);
    EXPECT_EQ(SeenPrg(), P16(4, 5));
    // These two bits stay pending in the shift register. If the reset below failed to drop them,
    // the later load of 2 would arrive as 1, 1, 0, 1, 0 and select bank 11.
    Poke(0xE000, 1);
    Poke(0xE000, 1);
    Poke(0xC000, 0x80);
    // The reset takes effect at once: PRG leaves 32 KB mode for the fixed last bank, while the PRG
    // register keeps its 4.
    EXPECT_EQ(SeenPrg(), P16(4, 15));
    Serial(0xE000, 2);  // the two bits before the reset are gone
    EXPECT_EQ(SeenPrg(), P16(2, 15));
}

TEST_F(Mmc1, WritesRightAfterResetWriteAreIgnored) {
    ASSERT_NE(session.Load(Image(1)), nullptr);
    // A large base makes the test fail if the board compares timestamp alone instead of its sum
    // with timestampbase.
    timestampbase = 1000000;  // the running count is what matters
    Poke(0x8000, 0x80);
    timestamp += 1;  // the second write of a read-modify-write instruction
    // This write also has bit 7 set, but must not count as a second reset. If it did, the ignored
    // period would start again and swallow the write one cycle later, which carries the first bit
    // of the value 3.
    romimage::Write(0x8000, 0x81);
    romimage::Write(0xE000, 0x01);  // same cycle: ignored too
    timestamp += 1;
    romimage::Write(0xE000, 0x01);  // two cycles after the reset: taken
    Poke(0xE000, 1);
    Poke(0xE000, 0);
    Poke(0xE000, 0);
    Poke(0xE000, 0);
    EXPECT_EQ(SeenPrg(), P16(3, 15));

    // A reset write during a frame is remembered across the frame boundary.
    Poke(0x8000, 0x80);
    // Moving the elapsed cycles into the base and setting timestamp to 1 puts the sum exactly one
    // cycle after the reset write. If the two zeros below were taken, the load of 6 would complete
    // early as 0, 0, 0, 1, 1, which is 0x18.
    timestampbase += (uint32_t)timestamp;
    timestamp = 1;
    romimage::Write(0xE000, 0x00);
    romimage::Write(0xE000, 0x00);  // still one cycle after the reset: ignored
    Serial(0xE000, 6);
    EXPECT_EQ(SeenPrg(), P16(6, 15));
}

TEST_F(Mmc1, OuterBankOf512KImages) {
    ASSERT_NE(session.Load(Image(1, 32, 0)), nullptr);
    EXPECT_EQ(SeenPrg(), P16(0, 15));
    // Bit 4 of CHR register 0 selects the 256 KB half for both windows, so the fixed bank moves
    // from 15 to 31 as well. The PRG register then counts within that half: 3 becomes 16 + 3 = 19.
    Serial(0xA000, 0x10);
    EXPECT_EQ(SeenPrg(), P16(16, 31));
    Serial(0xE000, 3);
    EXPECT_EQ(SeenPrg(), P16(19, 31));
    Serial(0x8000, 0x00);
    EXPECT_EQ(SeenPrg(), P16(18, 19));
    Serial(0xA000, 0x00);
    EXPECT_EQ(SeenPrg(), P16(2, 3));
}

TEST_F(Mmc1, WorkRamAnswersUnlessDisabled) {
    for (int mapper : {1, 155}) {
        ASSERT_NE(session.Load(Image(mapper)), nullptr);
        romimage::Write(0x6000, 0x42);
        EXPECT_EQ(romimage::Read(0x6000), 0x42);
        Serial(0xE000, 0x10);
        EXPECT_EQ(SeenPrg(), P16(0, 15)) << "the disable bit is not a bank bit";
        // A read with nothing mapped returns the last bus value, so a value that differs from the
        // stored 0x42 tells open bus from RAM.
        X.dataBus = 0xAB;
        romimage::Write(0x7000, 0x55);
        if (mapper == 1) {
            EXPECT_EQ(romimage::Read(0x6000), 0xAB) << "open bus";
        } else {
            EXPECT_EQ(romimage::Read(0x6000), 0x42) << "mapper 155 cannot disable it";
        }
        Serial(0xE000, 0x00);
        EXPECT_EQ(romimage::Read(0x6000), 0x42);
        // The 0x55 was written while bit 4 was set. Mapper 1 dropped it and the cell still holds
        // zero, while on mapper 155 it reached the RAM.
        EXPECT_EQ(romimage::Read(0x7000), mapper == 1 ? 0x00 : 0x55);
    }
}

TEST_F(Mmc1, BatteryBackedWorkRamIsSavedAndLoaded) {
    Spec spec = Image(1);
    spec.flags6 = 2;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(iNESCart.SaveGameLen[0], 8192u);
    romimage::Write(0x6000, 0x42);
    romimage::Write(0x7FFF, 0x24);
    PowerNES();
    EXPECT_EQ(romimage::Read(0x6000), 0x42) << "battery RAM survives a power cycle";
    // Closing the game writes the save file, so this must come before the file is read. The second
    // load then has to bring the contents back from disk.
    ZAMOI_CloseGame();
    std::vector<uint8_t> saved = testhost::ReadFile(session.SaveFile());
    ASSERT_EQ(saved.size(), 8192u);
    EXPECT_EQ(saved[0], 0x42);
    EXPECT_EQ(saved[0x1FFF], 0x24);
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(romimage::Read(0x7FFF), 0x24);
}

TEST_F(Mmc1, ListedImagesGetSixteenKilobytesOfWorkRam) {
    Spec spec = Image(1);
    spec.flags6 = 2;
    std::vector<uint8_t> image = romimage::Build(spec);
    // The checksum is what makes this a listed image: the same spec without it, loaded at the end
    // of the test, gets 8 KB.
    romimage::ForceCRC32(image, 0x2B11E0B0);
    ASSERT_NE(session.Load(image), nullptr);
    EXPECT_NE(testhost::messages.find(
                  " Mapper:  1\n Mirroring: Horizontal\n Battery-backed.\n"
                  " >8KB external WRAM present.  Use UNIF if you hack the ROM image.\n\n"),
              std::string::npos)
        << testhost::messages;
    EXPECT_EQ(romimage::GameFields(romimage::SaveState()).at("WRAM"), 16384u);

    // 4 KB CHR mode (as at power): bit 4 of CHR register 0 picks the RAM half.
    romimage::Write(0x6000, 0x11);
    Serial(0xA000, 0x10);
    romimage::Write(0x6000, 0x22);
    Serial(0xA000, 0x00);
    EXPECT_EQ(romimage::Read(0x6000), 0x11);
    // 8 KB CHR mode: bit 3.
    Serial(0x8000, 0x0C);
    Serial(0xA000, 0x08);
    EXPECT_EQ(romimage::Read(0x6000), 0x22);

    ZAMOI_CloseGame();
    std::vector<uint8_t> saved = testhost::ReadFile(session.SaveFile());
    ASSERT_EQ(saved.size(), 8192u);
    EXPECT_EQ(saved[0], 0x22) << "the second half is the battery-backed one";

    ASSERT_NE(session.Load(image), nullptr);
    // The first half held 0x11 before the close, but it is not in the save file and starts at zero
    // again. The second half returns with its 0x22.
    EXPECT_EQ(romimage::Read(0x6000), 0x00);
    Serial(0xA000, 0x10);
    EXPECT_EQ(romimage::Read(0x6000), 0x22);

    // Other images keep 8 KB and print nothing about it.
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(testhost::messages.find(">8KB"), std::string::npos);
    EXPECT_EQ(romimage::GameFields(romimage::SaveState()).at("WRAM"), 8192u);
}

TEST_F(Mmc1, Mapper155StateRoundTrip) {
    ASSERT_NE(session.Load(Image(155)), nullptr);
    Serial(0x8000, 0x0A);  // 8 KB CHR, first bank fixed, vertical
    Serial(0xA000, 0x06);
    // Bit 4 is set on purpose: after the state load the RAM must still answer, so the restore path
    // has to ignore the bit on mapper 155 just as the write path does.
    Serial(0xE000, 0x15);  // bank 5, work RAM "disabled"
    romimage::Write(0x6000, 0x31);
    const std::vector<uint8_t> state = romimage::SaveState();
    PowerNES();
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), P16(0, 5));
    EXPECT_EQ(SeenChr(), C8(3));
    EXPECT_EQ(romimage::Mirroring(), "0101");
    EXPECT_EQ(romimage::Read(0x6000), 0x31);
}

TEST_F(Mmc1, StateRoundTripRestoresRegisters) {
    Spec spec = Image(1);
    std::vector<uint8_t> image = romimage::Build(spec);
    romimage::ForceCRC32(image, 0x4642DDA6);
    ASSERT_NE(session.Load(image), nullptr);
    Serial(0x8000, 0x1E);  // 4 KB CHR, last bank fixed, vertical
    Serial(0xA000, 0x13);  // CHR 19, and the second work-RAM half
    Serial(0xC000, 9);
    Serial(0xE000, 6);
    romimage::Write(0x6000, 0x77);
    const std::vector<uint8_t> state = romimage::SaveState();
    const auto fields = romimage::GameFields(state);
    // The field sizes are part of the state layout, so changing the type behind either one shows
    // up here.
    EXPECT_EQ(fields.at("DREG"), 4u);
    EXPECT_EQ(fields.at("LRST"), 8u);

    PowerNES();
    Serial(0x8000, 0x01);
    // Power-on selects the first RAM half again, which was not written. The 0x77 seen after the
    // load therefore needs the half select restored as well as the RAM contents.
    EXPECT_EQ(romimage::Read(0x6000), 0x00);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), P16(6, 15));
    EXPECT_EQ(SeenChr(), C4(19, 9));
    EXPECT_EQ(romimage::Mirroring(), "0101");
    EXPECT_EQ(romimage::Read(0x6000), 0x77);
}

TEST_F(Mmc1, ChrRamBoardOfTheLoader) {
    ASSERT_NE(session.Load(Image(1, 16, 0)), nullptr);
    Serial(0xA000, 1);
    // There is no tagged CHR ROM to recognise here, so the test compares the page pointer itself:
    // 4 KB bank 1 starts 0x1000 bytes into the CHR memory.
    EXPECT_EQ(VPage[0] + 0, VROM + 0x1000);
    EXPECT_EQ(PPUCHRRAM, 0xFF);
}

TEST_F(Mmc1, Mapper105BanksThroughItsChrRegister) {
    ASSERT_NE(session.Load(Image(105, 16, 2)), nullptr);
    EXPECT_EQ(SeenPrg(), P16(0, 1));
    EXPECT_EQ(SeenChr(), C8(0));
    // In 8 KB CHR mode the second hook call carries CHR register 0 too; in
    // 4 KB mode CHR register 1 would have the last word.
    Serial(0x8000, 0x0E);
    // With bit 3 clear, bits 1 and 2 choose the 32 KB bank: 4 gives bank 2, which is 16 KB pages 4
    // and 5. With bit 3 set, the PRG register counts from page 8, so 3 gives page 11 and the fixed
    // page is 15.
    Serial(0xA000, 0x04);  // 32 KB bank 2 of the first 128 KB
    EXPECT_EQ(SeenPrg(), P16(4, 5));
    Serial(0xA000, 0x08);  // MMC1 banking within the second 128 KB
    EXPECT_EQ(SeenPrg(), P16(8, 15));
    Serial(0xE000, 3);
    EXPECT_EQ(SeenPrg(), P16(11, 15));
    Serial(0xC000, 0x1F);
    EXPECT_EQ(SeenChr(), C8(0)) << "the pattern memory never moves";

    const std::vector<uint8_t> state = romimage::SaveState();
    PowerNES();
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), P16(11, 15));
}

TEST_F(Mmc1, Mapper105TimerFiresAndIsHeldByBit4) {
    ASSERT_NE(session.Load(Image(105, 16, 1)), nullptr);
    ASSERT_NE(MapIRQHook, nullptr);
    // The timer runs from power-on and fires at a total of 0x22000000 cycles. This call stops one
    // cycle short and the next one completes it.
    MapIRQHook(0x21FFFFFF);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
    MapIRQHook(1);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, ZAMO_IQEXT);

    Serial(0x8000, 0x0E);
    Serial(0xA000, 0x10);  // hold and clear
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
    // This is more than a full period, so it shows that the held timer does not count. After the
    // release, 0x21000000 + 0x01000000 is again exactly one period, which shows that counting
    // restarted from zero.
    MapIRQHook(0x30000000);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
    Serial(0xA000, 0x00);
    MapIRQHook(0x21000000);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
    MapIRQHook(0x01000000);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, ZAMO_IQEXT);
}

// The UNIF boards, set up as the UNIF loader does: chips registered, then the
// initialiser, then Power.
TEST(Mmc1Unif, BoardsHaveTheirWorkRamChrRamAndBattery) {
    struct Case {
        const char* name;
        void (*init)(CartBoardInfo*);
        bool wram, chrRam, battery;
        // The size of the WRAM field expected in a saved state, with 0 meaning that the field is
        // absent.
        uint32_t wramBytes;
    };
    const Case cases[] = {
        {"SAROM", SAROM_Init, true, false, true, 8192},   {"SBROM", SBROM_Init, false, false, false, 0},
        {"SCROM", SCROM_Init, false, false, false, 0},    {"SEROM", SEROM_Init, false, false, false, 0},
        {"SGROM", SGROM_Init, false, true, false, 0},     {"SKROM", SKROM_Init, true, false, true, 8192},
        {"SLROM", SLROM_Init, false, false, false, 0},    {"SL1ROM", SL1ROM_Init, false, false, false, 0},
        {"SNROM", SNROM_Init, true, true, true, 8192},    {"SOROM", SOROM_Init, true, true, true, 16384},
        {"SHROM", SHROM_Init, false, false, false, 0},    {"SFROM", SFROM_Init, false, false, false, 0},
        {"SL2ROM", SL2ROM_Init, false, false, false, 0},
    };
    ASSERT_EQ(ZAMOI_Initialize(), 1);
    std::vector<uint8_t> prg(256 * 1024), chr(64 * 1024);
    for (uint32_t i = 0; i < prg.size(); i++) prg[i] = romimage::PrgTag(i);
    for (uint32_t i = 0; i < chr.size(); i++) chr[i] = romimage::ChrTag(i);
    for (const Case& c : cases) {
        // The mapping, state list and memory map are shared by the whole process, so they are
        // cleared before each board; otherwise a field or handler of the previous one could make
        // this one pass.
        ResetCartMapping();
        ResetExState(nullptr, nullptr);
        ZAMO_ResetMemoryMap();
        SetupCartPRGMapping(0, prg.data(), (uint32_t)prg.size(), 0);
        // A CHR RAM board gets no CHR chip here, so its initialiser has to provide the memory,
        // which shows up as the CHRR field below.
        if (!c.chrRam) SetupCartCHRMapping(0, chr.data(), (uint32_t)chr.size(), 0);
        CartBoardInfo info{};
        // The battery flag is set for all the boards, so a null SaveGame shows that a board
        // without battery RAM disregards it. The structure starts zeroed, so a non-null pointer
        // was set by the initialiser.
        info.battery = 1;
        c.init(&info);
        ASSERT_NE(info.Power, nullptr) << c.name;
        info.Power();

        EXPECT_EQ(info.SaveGame[0] != nullptr, c.battery) << c.name;
        if (c.battery) {
            // This holds for SOROM too: of its 16 KB of work RAM, 8 KB is saved.
            EXPECT_EQ(info.SaveGameLen[0], 8192u) << c.name;
        }
        X.dataBus = 0xEE;
        romimage::Write(0x6000, 0x42);
        EXPECT_EQ(romimage::Read(0x6000), c.wram ? 0x42 : 0xEE) << c.name;
        const auto fields = romimage::GameFields(romimage::SaveState());
        EXPECT_EQ(fields.count("WRAM") ? fields.at("WRAM") : 0u, c.wramBytes) << c.name;
        EXPECT_EQ(fields.count("CHRR") == 1, c.chrRam) << c.name;
        EXPECT_EQ(SeenPrg(), P16(0, 15)) << c.name;
        Serial(0xE000, 3);
        EXPECT_EQ(SeenPrg(), P16(3, 15)) << c.name;
        if (c.chrRam) {
            EXPECT_EQ(PPUCHRRAM, 0xFF) << c.name;
        } else {
            Serial(0xA000, 5);
            EXPECT_EQ(SeenChr(), C4(5, 0)) << c.name;
        }
        const std::vector<uint8_t> state = romimage::SaveState();
        // Power puts the PRG register back to 0, which the next line confirms, so bank 3 can
        // reappear only through the state load.
        info.Power();
        EXPECT_EQ(SeenPrg(), P16(0, 15)) << c.name;
        ASSERT_EQ(romimage::LoadState(state), 1) << c.name;
        EXPECT_EQ(SeenPrg(), P16(3, 15)) << c.name << " after a state load";
        if (!c.chrRam) {
            EXPECT_EQ(SeenChr(), C4(5, 0)) << c.name << " after a state load";
        }
        if (c.wram) {
            EXPECT_EQ(romimage::Read(0x6000), 0x42) << c.name << " after a state load";
        }
        ASSERT_NE(info.Close, nullptr);
        info.Close();
    }
    // No Session cleans up after this test, so it clears the shared state itself. The restore hook
    // goes too, so that a later state load cannot call into a board that is already closed.
    ResetExState(nullptr, nullptr);
    ResetCartMapping();
    GameStateRestore = nullptr;
}

}  // namespace

namespace {

// A real program: the CPU's read-modify-write timing against the serial port.
TEST(Mmc1Program, ReadModifyWriteResetsOnlyOnce) {
    romimage::Session session;
    ASSERT_NE(ZAMOI_LoadGame(ZAMO_ASM_DIR "/mmc1_rmw.bin"), nullptr);
    for (int frame = 0; frame < 3; frame++) {
        uint8_t* picture;
        int32_t* sound;
        int32_t count;
        ZAMOI_Emulate(&picture, &sound, &count, 0);
    }
    // The program's end marker is checked first, because the result at 0x6000 means nothing if
    // three frames were not enough to finish.
    EXPECT_EQ(romimage::Read(0x6001), 0xA5) << "the program finished";
    EXPECT_EQ(romimage::Read(0x6000), 3);
}

}  // namespace
