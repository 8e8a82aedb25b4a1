// MMC5 boards: PRG modes over ROM and work RAM, the write-protection keys,
// the two CHR register sets in the four CHR modes, name-table sources and
// fill, ExRAM modes, the line IRQ and its status, the multiplier, work-RAM
// sizes of mapper 5 and the UNIF boards, CHR RAM for boards without CHR, and
// a state round trip.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "boards/boards.h"
#include "cart.h"
#include "driver.h"
#include "ines.h"
#include "ppu.h"
#include "romimage.h"
#include "testhost.h"
#include "unif_image.h"
#include "utils.h"
#include "video.h"
#include "x6502.h"

namespace {

using romimage::Chr;
using romimage::Prg;
using romimage::Spec;
using romimage::Write;

constexpr uint8_t OPEN = 0xEE;  // the open-bus value a test leaves on the bus

// What the CPU reads at 0x8000, 0xA000, 0xC000, 0xE000: a ROM bank's tag
// (0-15), a work-RAM page's tag (0xA0 + page) or the open-bus value.
Prg SeenPrg() {
    Prg p;
    for (int i = 0; i < 4; i++) {
        X.dataBus = OPEN;
        p[i] = romimage::Read(0x8000 + i * 0x2000);
    }
    return p;
}
Chr SeenChr(uint8_t* const* pages) {
    Chr c;
    for (uint32_t i = 0; i < 8; i++) c[i] = pages[i][i * 0x400];
    return c;
}

void Unlock() {
    Write(0x5102, 2);
    Write(0x5103, 1);
}

// Writes each work-RAM page's tag at its first byte through 0x6000, page n
// selected by the nth RAM bank given; then bank 0 is left at 0x6000.
void TagRamPages(std::initializer_list<uint8_t> banks) {
    Unlock();
    uint8_t tag = 0xA0;
    for (uint8_t bank : banks) {
        Write(0x5113, bank);
        Write(0x6000, tag++);
    }
    Write(0x5113, 0);
}

Spec Image(int prg16 = 8, int chr8 = 16) {
    Spec spec;
    spec.mapper = 5;
    spec.prg16 = prg16;
    spec.chr8 = chr8;
    return spec;
}

struct Mmc5 : ::testing::Test {
    romimage::Session session;
    void Load(const Spec& spec = Image()) { ASSERT_NE(session.Load(spec), nullptr); }
    void LoadWithCRC(uint32_t crc) {
        std::vector<uint8_t> image = romimage::Build(Image());
        romimage::ForceCRC32(image, crc);
        ASSERT_NE(session.Load(image), nullptr);
    }
};

TEST_F(Mmc5, PowerOnShowsTheFillPageAndLocksWorkRam) {
    Load();
    EXPECT_TRUE(testhost::errors.empty());
    EXPECT_EQ(SeenPrg(), (Prg{15, 15, 15, 15}));
    EXPECT_EQ(SeenChr(VPage), (Chr{127, 127, 127, 127, 127, 127, 127, 127}));
    for (int slot = 0; slot < 4; slot++) {
        EXPECT_EQ(vnapage[slot][0], 0xFF) << slot;
        EXPECT_EQ(vnapage[slot][0x3C0], 0xFF) << slot;
    }
    EXPECT_EQ(PPUNTARAM, 0) << "the fill page is not writable";
    EXPECT_EQ(MMC5Hack.on, 1);

    Write(0x5113, 0);
    Write(0x6000, 0x42);
    EXPECT_EQ(romimage::Read(0x6000), 0x00) << "locked, and zeroed at load";
    Unlock();
    Write(0x6000, 0x42);
    EXPECT_EQ(romimage::Read(0x6000), 0x42);
}

TEST_F(Mmc5, PrgModes) {
    struct Case {
        uint8_t mode;
        std::array<uint8_t, 4> banks;  // 0x5114-0x5117
        Prg want;
    };
    const Case cases[] = {
        // One 32 KB bank from R1 (not R3).
        {0, {0xFF, 0x84, 0xFF, 0x80}, {4, 5, 6, 7}},
        {1, {0xFF, 0x83, 0xFF, 0x85}, {2, 3, 4, 5}},
        {1, {0xFF, 0x01, 0xFF, 0xFF}, {0xA0, 0xA0, 14, 15}},
        {2, {0xFF, 0x82, 0x89, 0x8A}, {2, 3, 9, 10}},
        {2, {0xFF, 0x82, 0x02, 0x8A}, {2, 3, 0xA0, 10}},
        {3, {0x81, 0x82, 0x83, 0x04}, {1, 2, 3, 4}},
        // RAM bank 5 has no page with 8 KB: open bus.
        {3, {0x05, 0x00, 0x8C, 0x8D}, {OPEN, 0xA0, 12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << (int)c.mode << " case " << (&c - cases));
        Load();
        TagRamPages({0});
        Write(0x5100, c.mode);
        for (uint32_t i = 0; i < 4; i++) Write(0x5114 + i, c.banks[i]);
        EXPECT_EQ(SeenPrg(), c.want);
    }
}

TEST_F(Mmc5, WorkRamSizesAndBanks) {
    struct Case {
        uint32_t crc;  // 0: an unlisted image
        uint32_t bytes;
        std::array<int, 8> pageOfBank;  // -1: the slot is empty
        uint32_t batteryLength;
    };
    const Case cases[] = {
        {0, 8192, {0, 0, 0, 0, -1, -1, -1, -1}, 8192},
        {0x9C18762B, 16384, {0, 0, 0, 0, 1, 1, 1, 1}, 8192},
        {0x184C2124, 32768, {0, 1, 2, 3, -1, -1, -1, -1}, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        if (c.crc) {
            LoadWithCRC(c.crc);
            EXPECT_NE(testhost::messages.find(" >8KB external WRAM present.  Use UNIF if you hack the ROM image.\n"),
                      std::string::npos);
        } else {
            Load();
            EXPECT_EQ(testhost::messages.find(">8KB"), std::string::npos);
        }
        EXPECT_EQ(romimage::GameFields(romimage::SaveState()).at("WRAM"), c.bytes);
        // Tag each page through the bank that the table says selects it.
        Unlock();
        for (int bank = 7; bank >= 0; bank--) {
            Write(0x5113, (uint8_t)bank);
            Write(0x6000, (uint8_t)(0xA0 + bank));
        }
        for (int bank = 0; bank < 8; bank++) {
            Write(0x5113, (uint8_t)bank);
            X.dataBus = OPEN;
            const int page = c.pageOfBank[bank];
            int lowestBank = 0;
            while (c.pageOfBank[lowestBank] != page) lowestBank++;
            EXPECT_EQ(romimage::Read(0x6000), page < 0 ? OPEN : 0xA0 + lowestBank) << "bank " << bank;
        }
        EXPECT_EQ(iNESCart.SaveGameLen[0], 0u) << "no battery in the header";
        Spec battery = Image();
        battery.flags6 = 2;
        std::vector<uint8_t> image = romimage::Build(battery);
        if (c.crc) romimage::ForceCRC32(image, c.crc);
        ASSERT_NE(session.Load(image), nullptr);
        EXPECT_EQ(iNESCart.SaveGameLen[0], c.batteryLength);
    }
}

TEST_F(Mmc5, WriteProtectionKeys) {
    struct Case {
        uint8_t key1, key2;
        bool writable;
    };
    const Case cases[] = {{2, 1, true}, {0x06, 0x05, true}, {2, 0, false}, {3, 1, false}, {1, 2, false}};
    for (const Case& c : cases) {
        Load();
        Write(0x5102, c.key1);
        Write(0x5103, c.key2);
        Write(0x5113, 0);
        Write(0x5114, 0x00);  // RAM at 0x8000 too
        Write(0x6000, 0x42);
        Write(0x8001, 0x43);
        EXPECT_EQ(romimage::Read(0x6000), c.writable ? 0x42 : 0x00) << (int)c.key1 << " " << (int)c.key2;
        EXPECT_EQ(romimage::Read(0x8001), c.writable ? 0x43 : 0x00);
    }
    Load();
    Unlock();
    Write(0xE000, 0x55);
    EXPECT_EQ(romimage::Read(0xE000), 15) << "ROM slots are never written";
}

TEST_F(Mmc5, ChrSetsInEachMode) {
    struct Case {
        uint8_t mode;
        std::array<uint8_t, 8> a;  // 0x5120-0x5127
        std::array<uint8_t, 4> b;  // 0x5128-0x512B
        Chr wantA, wantB;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 3}, {0, 0, 0, 2}, romimage::C8(3), romimage::C8(2)},
        {1, {0, 0, 0, 5, 0, 0, 0, 9}, {0, 0, 0, 3}, romimage::C4(5, 9), romimage::C4(3, 3)},
        {2, {0, 1, 0, 2, 0, 3, 0, 4}, {0, 1, 0, 5}, {2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 10, 11, 2, 3, 10, 11}},
        {3, {10, 11, 12, 13, 14, 15, 16, 17}, {20, 21, 22, 23}, {10, 11, 12, 13, 14, 15, 16, 17},
         {20, 21, 22, 23, 20, 21, 22, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Load();
        Write(0x5101, c.mode);
        for (uint32_t i = 0; i < 4; i++) Write(0x5128 + i, c.b[i]);
        for (uint32_t i = 0; i < 8; i++) Write(0x5120 + i, c.a[i]);
        EXPECT_EQ(SeenChr(MMC5SPRVPage), c.wantA);
        EXPECT_EQ(SeenChr(MMC5BGVPage), c.wantB);
        EXPECT_EQ(SeenChr(VPage), c.wantA) << "set A was written last";
        Write(0x512B, c.b[3]);
        EXPECT_EQ(SeenChr(VPage), c.wantB) << "set B was written last";
        EXPECT_EQ(SeenChr(MMC5SPRVPage), c.wantA);
        // A mode change applies both sets, the one written last going last.
        Write(0x5101, c.mode);
        EXPECT_EQ(SeenChr(VPage), c.wantB);
    }
}

TEST_F(Mmc5, NameTableSourcesFillAndExRamModes) {
    Load();
    Write(0x5C00, 0x31);
    Write(0x5106, 0x42);
    Write(0x5107, 2);
    Write(0x5105, 0xE4);  // slots 0-3: the two name tables, ExRAM, fill
    EXPECT_EQ(vnapage[0], NTARAM);
    EXPECT_EQ(vnapage[1], NTARAM + 0x400);
    EXPECT_EQ(vnapage[2], MMC5Hack.ExNTARAMPtr);
    EXPECT_EQ(vnapage[2][0], 0x31);
    EXPECT_EQ(vnapage[3][0], 0x42);
    EXPECT_EQ(vnapage[3][959], 0x42);
    EXPECT_EQ(vnapage[3][0x3C0], 0xAA);
    EXPECT_EQ(vnapage[3][0x3FF], 0xAA);
    EXPECT_EQ(PPUNTARAM, 0x07);
    // The attribute fill value is not masked to two bits.
    Write(0x5107, 0x05);
    EXPECT_EQ(vnapage[3][0x3C0], (uint8_t)(5 | 5 << 2 | 5 << 4 | 5 << 6));

    for (uint8_t mode = 0; mode < 4; mode++) {
        Write(0x5104, mode);
        EXPECT_EQ(MMC5Hack.CHRMode, mode);
        Write(0x5FFF, (uint8_t)(0x50 + mode));
        EXPECT_EQ(romimage::Read(0x5FFF), mode == 3 ? 0x52 : 0x50 + mode) << "mode 3 is read-only";
    }
    // Split registers.
    Write(0x5200, 0xC5);
    Write(0x5201, 0x2F);
    Write(0x5202, 0xFF);
    EXPECT_EQ(MMC5Hack.SPMode, 0xC5);
    EXPECT_EQ(MMC5Hack.SPScroll, 0x2F >> 3);
    EXPECT_EQ(MMC5Hack.SPPage, 0x3F);
}

TEST_F(Mmc5, LineIrqAndStatus) {
    Load();
    ASSERT_NE(MMC5Hack.hb, nullptr);
    Write(0x5203, 100);
    Write(0x5204, 0x80);
    MMC5Hack.hb(240);
    for (int line = 0; line < 100; line++) MMC5Hack.hb(line);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
    MMC5Hack.hb(100);
    EXPECT_NE(X.interrupts & ZAMO_IQEXT, 0u) << "raised at the start of line 100";
    zamoindbg = 1;
    EXPECT_EQ(romimage::Read(0x5204), 0xC0) << "the debugger reads without clearing";
    zamoindbg = 0;
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u) << "but acknowledges";
    X6502_IRQBegin(ZAMO_IQEXT);
    EXPECT_EQ(romimage::Read(0x5204), 0xC0);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
    EXPECT_EQ(romimage::Read(0x5204), 0x40);
    for (int line = 101; line < 240; line++) MMC5Hack.hb(line);
    EXPECT_EQ(romimage::Read(0x5204), 0x00) << "cleared after the last line";
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);

    // Disabled: the status still shows the line.
    Write(0x5204, 0x00);
    MMC5Hack.hb(240);
    for (int line = 0; line <= 100; line++) MMC5Hack.hb(line);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
    EXPECT_EQ(romimage::Read(0x5204), 0xC0);
}

TEST_F(Mmc5, Multiplier) {
    Load();
    const uint8_t cases[][4] = {{0xFF, 0xFF, 0x01, 0xFE}, {3, 7, 21, 0}, {0x10, 0x10, 0x00, 0x01}};
    for (const auto& c : cases) {
        Write(0x5205, c[0]);
        Write(0x5206, c[1]);
        EXPECT_EQ(romimage::Read(0x5205), c[2]);
        EXPECT_EQ(romimage::Read(0x5206), c[3]);
    }
    X.dataBus = OPEN;
    EXPECT_EQ(romimage::Read(0x5207), OPEN);
}

TEST_F(Mmc5, UnifBoardsWorkRam) {
    struct Case {
        const char* name;
        uint32_t bytes;  // 0: none, 0x6000 is open bus
    };
    const Case cases[] = {{"EKROM", 8192}, {"ELROM", 0}, {"ETROM", 16384}, {"EWROM", 32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(session.Load(unifimage::Game(c.name, 131072, 131072).bytes, "game.unf"), nullptr);
        auto fields = romimage::GameFields(romimage::SaveState());
        EXPECT_EQ(fields.count("WRAM") ? fields["WRAM"] : 0u, c.bytes);
        Unlock();
        Write(0x5113, 0);
        Write(0x6000, 0x42);
        X.dataBus = OPEN;
        EXPECT_EQ(romimage::Read(0x6000), c.bytes ? 0x42 : OPEN);
    }
}

// ExRAM attributes and the split read patterns from CHR chip 0; a board
// without CHR ROM gets CHR RAM, so the renderer never reads through null.
TEST_F(Mmc5, BoardsWithoutChrGetChrRam) {
    Load(Image(8, 0));
    EXPECT_NE(MMC5Hack.VROMPTR, nullptr);
    EXPECT_EQ(MMC5Hack.VROMMask, 1u);
    ASSERT_NE(session.Load(unifimage::Game("EKROM", 131072, 0).bytes, "game.unf"), nullptr);
    EXPECT_NE(MMC5Hack.VROMPTR, nullptr);
    EXPECT_EQ(romimage::GameFields(romimage::SaveState()).at("CHRR"), 8192u);
    Write(0x5101, 3);
    Write(0x5120, 1);
    EXPECT_EQ(VPage[0] + 0, MMC5Hack.VROMPTR + 0x400);

    ZAMOI_CloseGame();
    EXPECT_EQ(MMC5Hack.on, 0) << "the close leaves the renderer nothing of the board";
    EXPECT_EQ(MMC5Hack.ExNTARAMPtr, nullptr);
    EXPECT_EQ(MMC5Hack.hb, nullptr);
}

TEST_F(Mmc5, StateRoundTrip) {
    LoadWithCRC(0x9C18762B);  // 16 KB of work RAM
    TagRamPages({0, 4});
    Write(0x5100, 2);
    Write(0x5101, 1);
    Write(0x5114, 0x80);
    Write(0x5115, 0x84);
    Write(0x5116, 0x05);  // RAM bank 5: the second page
    Write(0x5117, 0x8B);
    Write(0x5123, 6);
    Write(0x5127, 7);
    Write(0x512B, 9);
    Write(0x5105, 0x1B);  // slots: fill, ExRAM, second, first
    Write(0x5106, 0x12);
    Write(0x5107, 1);
    Write(0x5104, 1);
    Write(0x5C10, 0x77);
    Write(0x5200, 0x8A);
    Write(0x5201, 0x18);
    Write(0x5202, 3);
    Write(0x5203, 55);
    Write(0x5204, 0x80);
    const Prg prg = SeenPrg();
    EXPECT_EQ(prg, (Prg{4, 5, 0xA1, 11}));
    const std::vector<uint8_t> state = romimage::SaveState();
    const auto fields = romimage::GameFields(state);
    for (const char* tag : {"PRGB", "CHRA", "CHRB", "WRMP", "WRME", "ABMD", "IRQS", "IRQE", "CHRM", "NTAM", "NTFL",
                            "ATFL", "PSIZ", "VSIZ", "SDW0", "SDW1", "SDEV", "SDEN", "SDRU", "SDRW", "SDRC", "ERAM",
                            "SPLM", "SPLS", "SPLP"})
        EXPECT_EQ(fields.count(tag), 1u) << tag;
    EXPECT_EQ(fields.at("ERAM"), 1024u);

    PowerNES();
    Write(0x5104, 0);
    Write(0x5C10, 0);
    Write(0x5200, 0);
    EXPECT_NE(SeenPrg(), prg);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), prg);
    EXPECT_EQ(SeenChr(VPage), romimage::C4(9, 9)) << "set B was written last";
    EXPECT_EQ(SeenChr(MMC5SPRVPage), romimage::C4(6, 7));
    EXPECT_EQ(vnapage[0][0], 0x12);
    EXPECT_EQ(vnapage[0][0x3C0], 0x55);
    EXPECT_EQ(vnapage[1], MMC5Hack.ExNTARAMPtr);
    EXPECT_EQ(vnapage[2], NTARAM + 0x400);
    EXPECT_EQ(vnapage[3], NTARAM);
    EXPECT_EQ(romimage::Read(0x5C10), 0x77);
    EXPECT_EQ(MMC5Hack.CHRMode, 1);
    EXPECT_EQ(MMC5Hack.SPMode, 0x8A);
    EXPECT_EQ(MMC5Hack.SPScroll, 3);
    EXPECT_EQ(MMC5Hack.SPPage, 3);
    EXPECT_EQ(romimage::Read(0x6000), 0xA0);
}

// Bank numbers from a damaged state are masked to the chips.
TEST_F(Mmc5, DamagedStateBanksStayInsideTheChips) {
    Load(Image(8, 2));
    std::vector<uint8_t> state = romimage::SaveState();
    for (const romimage::GameField& f : romimage::GameFieldList(state))
        for (uint32_t i = 0; i < f.size && f.size <= 8; i++) state[f.offset + i] = 0xFF;
    ASSERT_EQ(romimage::LoadState(state), 1);
    for (int i = 0; i < 4; i++) EXPECT_LT(SeenPrg()[i], 16);
    for (int i = 0; i < 8; i++) {
        EXPECT_LT(SeenChr(VPage)[i], 16);
        EXPECT_LT(SeenChr(MMC5BGVPage)[i], 16);
        EXPECT_LT(SeenChr(MMC5SPRVPage)[i], 16);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Extended attributes, the split and a tall sprite under a running picture
// (tests/asm/mmc5_split.s): the scene of each frame is at 0x01.

namespace {

// All pixels of rows 8-231 between x0 and x1, but for the sprite's rows,
// have one colour.
bool Uniform(int x0, int x1) {
    const uint8_t first = XBuf[8 * 256 + x0];
    for (int y = 8; y < 232; y++)
        for (int x = x0; x < x1 && (y < 96 || y >= 120); x++)
            if (XBuf[y * 256 + x] != first) return false;
    return true;
}
// The sprite: its upper tile blank in both pages, its lower one solid colour
// 3 of sprite palette 1 only in page 1.
bool SpriteFromItsOwnSet() {
    constexpr uint8_t kSpriteColour = 0x80 | 0x0C;
    for (int y = 108; y < 116; y++)
        for (int x = 40; x < 48; x++)
            if (XBuf[y * 256 + x] != kSpriteColour) return false;
    for (int x = 40; x < 48; x++)
        if (XBuf[104 * 256 + x] == kSpriteColour) return false;
    return true;
}
uint8_t TilePixel(int row, int column) { return XBuf[(row * 8 + 3) * 256 + column * 8 + 3]; }

TEST(Mmc5SplitProgram, ExtendedAttributesSplitOnBothSidesAndTallSpritesFromTheirOwnSet) {
    romimage::Session session;
    std::vector<uint8_t> image = testhost::ReadFile(ZAMO_ASM_DIR "/mmc5_split.bin");
    ASSERT_FALSE(image.empty());
    ASSERT_NE(session.Load(image), nullptr);
    // Frame checksums of the four scenes, checked against the layout below.
    const uint32_t sums[4] = {0xC5FDFA22, 0x2119ADC6, 0x3D318656, 0x5923CB1C};
    int seen = 0;
    for (int f = 0; f < 24; f++) {
        uint8_t* frame;
        int32_t* sound;
        int32_t count;
        ZAMOI_Emulate(&frame, &sound, &count, 0);
        if (RAM[0] < 4) continue;  // still setting up
        const int scene = RAM[1];
        SCOPED_TRACE(testing::Message() << "frame " << f << " scene " << scene);
        seen |= 1 << scene;
        EXPECT_TRUE(SpriteFromItsOwnSet());
        switch (scene) {
            case 0:  // palette from the row, CHR page from the column
                EXPECT_FALSE(Uniform(0, 256));
                EXPECT_EQ(TilePixel(12, 0), TilePixel(12, 2));
                EXPECT_NE(TilePixel(12, 0), TilePixel(12, 1));
                EXPECT_NE(TilePixel(12, 0), TilePixel(13, 0));
                EXPECT_EQ(TilePixel(12, 0), TilePixel(16, 0));
                break;
            case 1:  // split left of column 12
                EXPECT_FALSE(Uniform(0, 96));
                EXPECT_TRUE(Uniform(96, 256));
                break;
            case 2:  // split from column 20 on
                EXPECT_TRUE(Uniform(0, 160));
                EXPECT_FALSE(Uniform(160, 256));
                break;
            case 3:  // extended attributes with the split: every column split
                EXPECT_EQ(TilePixel(5, 3), TilePixel(5, 23));
                EXPECT_FALSE(Uniform(96, 256));
                break;
        }
        EXPECT_EQ(CalcCRC32(0, XBuf, 256 * 240), sums[scene]);
    }
    EXPECT_EQ(seen, 0xF);
}

}  // namespace
