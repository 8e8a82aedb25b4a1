// The cartridge board interface: iNESPower's defaults and state chunks, the
// recording helpers, the generic state restore, bmap attachment.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "driver.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "romimage.h"
#include "testhost.h"

namespace {

using romimage::Spec;

// Every test gets a fresh session, but several games loaded within one test share it.
struct BoardInterface : ::testing::Test {
    romimage::Session session;
};

// Keeps the chunk names and drops their sizes, so that a whole set can be compared at once.
std::set<std::string> Tags(const std::map<std::string, uint32_t>& fields) {
    std::set<std::string> tags;
    for (const auto& f : fields) tags.insert(f.first);
    return tags;
}

TEST_F(BoardInterface, PowerDefaultsOfOlderBoards) {
    Spec spec;
    spec.mapper = 2;
    spec.prg16 = 8;
    spec.chr8 = 2;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(GameStateRestore, iNESStateRestore);
    EXPECT_EQ(romimage::PrgBankAt(0x8000), 0);
    EXPECT_EQ(romimage::PrgBankAt(0xA000), 1);
    // Eight 16 KB banks make sixteen of 8 KB, so the last two are 14 and 15. The list records them
    // as 0xFE and 0xFF, counted from the end: 0xFE modulo 16 is 14.
    EXPECT_EQ(romimage::PrgBankAt(0xC000), 14);
    EXPECT_EQ(romimage::PrgBankAt(0xE000), 15);
    EXPECT_EQ(PRGBankList[0], 0);
    EXPECT_EQ(PRGBankList[1], 1);
    EXPECT_EQ(PRGBankList[2], 0xFE);
    EXPECT_EQ(PRGBankList[3], 0xFF);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(romimage::ChrBankAt(i * 0x400), i);
        EXPECT_EQ(iNESCHRBankList[i], i);
    }
    // Work RAM at 0x6000 goes straight to the scratch block.
    romimage::Write(0x6123, 0x77);
    EXPECT_EQ(MapperWRAM[0x123], 0x77);
    EXPECT_EQ(romimage::Read(0x6123), 0x77);
}

TEST_F(BoardInterface, MapperZeroNeedsNoBoardAndCHRRAMIsScratch) {
    Spec spec;
    spec.chr8 = 0;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_TRUE(testhost::errors.empty());
    // A VPage entry is biased by the address of its page, so the address is added back before
    // comparing: page 7 starts at 0x1C00.
    EXPECT_EQ(VPage[0] + 0, MapperCHRRAM);
    EXPECT_EQ(VPage[7] + 0x1C00, MapperCHRRAM + 0x1C00);
    // One bit for each 1 KB pattern page; all eight are set as writable.
    EXPECT_EQ(PPUCHRRAM, 0xFF);
}

TEST_F(BoardInterface, StateChunksFollowMapperAndHeader) {
    struct Case {
        int mapper;
        int chr8;
        uint8_t flags6;
        std::set<std::string> tags;
    };
    // The chunks of the recorded banks, mirroring and IRQ fields. In the cases below, mappers 0,
    // 1, 13 and 96 are expected to save none of these.
    const std::set<std::string> standard = {"MPBY", "MIRR", "IRQC", "IQL1", "IRQA", "PBL", "CBL0", "CBL1",
                                            "CBL2", "CBL3", "CBL4", "CBL5", "CBL6", "CBL7"};
    // Takes its set by value, so merging the standard tags in leaves both the caller's set and the
    // standard one unchanged.
    auto with = [&](std::set<std::string> extra) {
        extra.insert(standard.begin(), standard.end());
        return extra;
    };
    // CHRR is expected where chr8 is 0, except for mapper 96, which has MEXR instead. EXNR follows
    // bit 3 of flags6, or mapper 99 by itself.
    const Case cases[] = {
        {0, 1, 0, {"WRAM"}},
        {0, 0, 0, {"WRAM", "CHRR"}},
        {0, 1, 8, {"WRAM", "EXNR"}},
        {2, 0, 0, with({"WRAM", "CHRR", "LATC"})},
        {3, 1, 0, with({"WRAM", "LATC"})},
        {34, 1, 0, with({"WRAM"})},
        {13, 0, 0, {"WRAM", "CHRR", "LATC"}},
        {96, 0, 0, {"WRAM", "MEXR", "LATC", "LAVA"}},
        {99, 1, 0, with({"WRAM", "EXNR"})},  // four screens from the mapper alone
        {1, 0, 8, {"CHRR", "EXNR", "WRAM", "DREG", "LRST"}},
        {1, 1, 0, {"WRAM", "DREG", "LRST"}},
    };
    for (const Case& c : cases) {
        Spec spec;
        spec.mapper = c.mapper;
        spec.chr8 = c.chr8;
        spec.flags6 = c.flags6;
        // The cases share one session, so a chunk left registered by the game before would show up
        // here as an extra tag.
        ASSERT_NE(session.Load(spec), nullptr);
        const auto fields = romimage::GameFields(romimage::SaveState());
        EXPECT_EQ(Tags(fields), c.tags) << "mapper " << c.mapper;
        // Sizes are checked only for chunks that are present; a missing one has already failed the
        // comparison of tags.
        if (fields.count("CHRR")) {
            EXPECT_EQ(fields.at("CHRR"), c.mapper == 13 ? 16384u : 8192u);
        }
        if (fields.count("MEXR")) {
            EXPECT_EQ(fields.at("MEXR"), 32768u);
        }
        if (fields.count("EXNR")) {
            EXPECT_EQ(fields.at("EXNR"), 2048u);
        }
        if (fields.count("MPBY")) {
            EXPECT_EQ(fields.at("MPBY"), 32u);
        }
    }
}

TEST_F(BoardInterface, RecordingHelpersMapAndRecord) {
    Spec spec;
    spec.mapper = 2;
    spec.prg16 = 8;
    spec.chr8 = 4;
    ASSERT_NE(session.Load(spec), nullptr);

    // The list has entries for 0x8000 to 0xFFFF only, so a bank at 0x6000 is mapped but must leave
    // all four as power-on set them.
    ROM_BANK8(0x6000, 5);
    EXPECT_EQ(CartBR(0x6000), 5) << "mapped, through the page table";
    EXPECT_EQ(PRGBankList[0], 0);
    EXPECT_EQ(PRGBankList[1], 1);
    EXPECT_EQ(PRGBankList[2], 0xFE);
    EXPECT_EQ(PRGBankList[3], 0xFF);

    // Banks are recorded in 8 KB units whatever the helper's size: 16 KB bank 3 becomes 6 and 7,
    // and 32 KB bank 2 below becomes 8 to 11.
    ROM_BANK16(0xC000, 3);
    EXPECT_EQ(PRGBankList[2], 6);
    EXPECT_EQ(PRGBankList[3], 7);
    EXPECT_EQ(romimage::PrgBankAt(0xE000), 7);
    ROM_BANK8(0xA000, 9);
    EXPECT_EQ(PRGBankList[1], 9);
    ROM_BANK32(2);
    for (int i = 0; i < 4; i++) EXPECT_EQ(PRGBankList[i], 8 + i);

    // CHR is recorded in 1 KB units: 8 KB bank 2 gives 16 to 23. Each smaller helper then
    // overwrites only its own entries, so the order of these calls decides the final map.
    VROM_BANK8(2);
    for (int i = 0; i < 8; i++) EXPECT_EQ(iNESCHRBankList[i], 16 + i);
    VROM_BANK4(0x1000, 3);
    for (int i = 0; i < 4; i++) EXPECT_EQ(iNESCHRBankList[4 + i], 12 + i);
    VROM_BANK2(0x0800, 5);
    EXPECT_EQ(iNESCHRBankList[2], 10);
    EXPECT_EQ(iNESCHRBankList[3], 11);
    VROM_BANK1(0x0400, 30);
    EXPECT_EQ(iNESCHRBankList[1], 30);
    EXPECT_EQ(romimage::ChrBankAt(0x0400), 30);
    EXPECT_EQ(romimage::ChrBankAt(0x0800), 10);
    // Still from the 4 KB call: bank 3 starts at 12, and 0x1C00 is its fourth page.
    EXPECT_EQ(romimage::ChrBankAt(0x1C00), 15);
}

TEST_F(BoardInterface, ChrRamPageHelpersSetPagesAndWriteBits) {
    Spec spec;
    spec.mapper = 2;
    spec.chr8 = 0;
    ASSERT_NE(session.Load(spec), nullptr);
    // Cleared so that the write bits set by each helper can be seen.
    PPUCHRRAM = 0;
    // 13 & 7 is 5, and the wrapped number is what gets recorded. Address 0x0C00 is page 3, hence
    // bit 3, 0x08.
    VRAM_BANK1(0x0C00, 13);  // page 13 & 7
    EXPECT_EQ(VPage[3] + 0x0C00, MapperCHRRAM + 5 * 0x400);
    EXPECT_EQ(PPUCHRRAM, 0x08);
    EXPECT_EQ(iNESCHRBankList[3], 5);
    VRAM_BANK4(0x1000, 1);
    EXPECT_EQ(VPage[4] + 0x1000, MapperCHRRAM + 0x1000);
    EXPECT_EQ(VPage[7] + 0x1C00, MapperCHRRAM + 0x1C00);
    // Pages 4 to 7 add 0xF0 to the 0x08 already there; earlier bits are kept.
    EXPECT_EQ(PPUCHRRAM, 0xF8);
    EXPECT_EQ(iNESCHRBankList[7], 7);
}

TEST_F(BoardInterface, MirroringHelpers) {
    Spec spec;
    spec.mapper = 2;
    ASSERT_NE(session.Load(spec), nullptr);
    // MIRROR_SET records the inverse of its argument, while MIRROR_SET2 records it as given. In
    // the strings, each digit is the memory page seen by one of the four name tables.
    MIRROR_SET(0);
    EXPECT_EQ(iNESMirroring, 1);
    EXPECT_EQ(romimage::Mirroring(), "0101");
    MIRROR_SET(1);
    EXPECT_EQ(iNESMirroring, 0);
    EXPECT_EQ(romimage::Mirroring(), "0011");
    MIRROR_SET2(1);
    EXPECT_EQ(iNESMirroring, 1);
    EXPECT_EQ(romimage::Mirroring(), "0101");
    // Only the lowest bit counts: 7 selects page 1, recorded as 0x10 + 1.
    onemir(7);
    EXPECT_EQ(iNESMirroring, 0x11);
    EXPECT_EQ(romimage::Mirroring(), "1111");
    onemir(0);
    EXPECT_EQ(iNESMirroring, 0x10);
    EXPECT_EQ(romimage::Mirroring(), "0000");

    // With four-screen wiring the helpers must change neither the recorded code, 2, nor the map.
    spec.flags6 = 8;
    ASSERT_NE(session.Load(spec), nullptr);
    MIRROR_SET(0);
    MIRROR_SET2(0);
    onemir(1);
    EXPECT_EQ(iNESMirroring, 2);
    EXPECT_EQ(romimage::Mirroring(), "0123");
}

TEST_F(BoardInterface, GenericRestoreMapsRecordedBanksAgain) {
    Spec spec;
    spec.mapper = 66;
    spec.prg16 = 8;
    spec.chr8 = 4;
    ASSERT_NE(session.Load(spec), nullptr);
    romimage::Write(0x8000, 0x13);  // PRG 32 KB bank 1, CHR 8 KB bank 3
    MapperWRAM[0x10] = 0x55;
    const std::vector<uint8_t> state = romimage::SaveState();
    // Powering on again and clearing the RAM byte undo what was saved, so a restore that did
    // nothing would fail the checks below.
    PowerNES();
    MapperWRAM[0x10] = 0;
    EXPECT_EQ(romimage::PrgBankAt(0x8000), 0);
    ASSERT_EQ(romimage::LoadState(state), 1);
    // 32 KB bank 1 covers 8 KB banks 4 to 7, and 8 KB CHR bank 3 covers 1 KB banks 24 to 31.
    EXPECT_EQ(romimage::PrgBankAt(0x8000), 4);
    EXPECT_EQ(romimage::PrgBankAt(0xE000), 7);
    EXPECT_EQ(romimage::ChrBankAt(0x0000), 24);
    EXPECT_EQ(romimage::ChrBankAt(0x1C00), 31);
    EXPECT_EQ(MapperWRAM[0x10], 0x55);
}

TEST_F(BoardInterface, NewerBoardGetsChrRamAndRunsItsInitialiserOnce) {
    Spec spec;
    spec.mapper = 1;
    spec.chr8 = 0;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_NE(iNESCart.Power, iNESPower);
    EXPECT_NE(iNESCart.Power, nullptr);
    // With no CHR in the image, the board's 8 KB of RAM is reached through VROM, although
    // VROM_size stays 0.
    EXPECT_EQ(CHRptr[0], VROM);
    EXPECT_EQ(CHRsize[0], 8192u);
    EXPECT_EQ(CHRram[0], 1);
    EXPECT_EQ(VROM_size, 0u);
    EXPECT_EQ(VPage[0] + 0, VROM);
    EXPECT_EQ(PPUCHRRAM, 0xFF);
}

TEST_F(BoardInterface, LoadClearsHooksOfAnEarlierOlderBoard) {
    Spec spec;
    spec.mapper = 185;
    ASSERT_NE(session.Load(spec), nullptr);
    // Shows that the older board did set a hook; otherwise the null check after the second load
    // would prove nothing.
    EXPECT_NE(MapStateRestore, nullptr);
    spec.mapper = 1;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(MapStateRestore, nullptr);
    EXPECT_EQ(MapperReset, nullptr);
    EXPECT_EQ(MapClose, nullptr);
}

TEST_F(BoardInterface, SoftResetKeepsBanks) {
    Spec spec;
    spec.mapper = 2;
    spec.prg16 = 8;
    ASSERT_NE(session.Load(spec), nullptr);
    romimage::Write(0x8000, 3);
    ResetNES();
    // The write chose 16 KB bank 3, which starts at 8 KB bank 6; a return to the power-on banks
    // would show 0.
    EXPECT_EQ(romimage::PrgBankAt(0x8000), 6);
}

}  // namespace

namespace {

// The saved mirroring code of a state is patched; the game's four-screen
// wiring is what the cartridge has, whatever the state says.
TEST(BoardInterfaceState, StateCannotChangeFourScreenWiring) {
    romimage::Session session;
    auto patchMirr = [](std::vector<uint8_t>& state, uint8_t code) {
        // A match needs the tag and a length of 1, four bytes each, so the value is at offset 8.
        // The loop's bound keeps that offset inside the state.
        for (size_t i = 16; i + 9 < state.size(); i++) {
            if (!memcmp(&state[i], "MIRR", 4) && romimage::Le32(&state[i + 4]) == 1) state[i + 8] = code;
        }
    };
    Spec spec;
    spec.mapper = 93;
    ASSERT_NE(session.Load(spec), nullptr);
    std::vector<uint8_t> state = romimage::SaveState();
    // First direction: a state claiming four screens is loaded into a game without them. The load
    // succeeds, but the code does not become 2.
    patchMirr(state, 2);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(iNESMirroring, 0);
    romimage::Write(0x8000, 0x00);  // MIRROR_SET(0): vertical still works
    EXPECT_EQ(romimage::Mirroring(), "0101");

    // The other direction: a four-screen game is given a state with code 1 and must keep its own
    // wiring.
    spec.flags6 = 8;
    ASSERT_NE(session.Load(spec), nullptr);
    state = romimage::SaveState();
    patchMirr(state, 1);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(iNESMirroring, 2);
    EXPECT_EQ(romimage::Mirroring(), "0123");
}

}  // namespace
