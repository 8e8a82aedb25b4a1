// Pictures from the scanline renderer. Whole 6502 scenes of our own are
// compared with the checksums of frames that were looked at (their pictures
// are left in the build tree's artifacts folder); small pictures built
// directly in video memory check single rules pixel by pixel: mid-row
// register writes, sprite limits, flips, priority, sprite 0 hits, hidden
// layers, greyscale and the frame's emphasis choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "input.h"

#include "ppu_scene.h"
#include "testhost.h"

namespace {

using ppuscene::BareUnit;
using ppuscene::CycleAt;
using ppuscene::StandInCpu;

// ---- 6502 scenes --------------------------------------------------------

struct PpuScene : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = testhost::StartCore("ppu");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        ZAMOI_CloseGame();
        PPU_hook = nullptr;
        testhost::RemoveTree(dir);
    }
    uint32_t Render(const char* name, int frames) {
        EXPECT_NE(ZAMOI_LoadGame((std::string(ZAMO_ASM_DIR) + "/" + name + ".bin").c_str()), nullptr);
        ppuscene::RunFrames(frames);
        EXPECT_TRUE(ppuscene::WritePng(ppuscene::ArtifactPath(std::string(name) + ".png")));
        return ppuscene::FrameCrc();
    }
};

struct SceneCase {
    const char* name;
    int frames;
    uint32_t crc;
};

// Checked by eye: ppu_scene shows diagonal bands of four tiles in sixteen
// palettes, two balls, four arrows flipped each way and a yellow ball behind
// the background covering a blue one in front; ppu_split shows a red bar of
// 32 rows over bands scrolled 100 pixels left, the second name table's green
// frames from column 156, from row 30 on.
const SceneCase Scenes[] = {
    {"ppu_scene", 8, 0xECBA2AB9u},
    {"ppu_split", 10, 0xD6D42D01u},
};

TEST_F(PpuScene, ScenesDrawTheirPictures) {
    for (const SceneCase& c : Scenes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Render(c.name, c.frames), c.crc);
        // The picture stays the same from frame to frame.
        ppuscene::RunFrames(1);
        EXPECT_EQ(ppuscene::FrameCrc(), c.crc);
    }
}

TEST_F(PpuScene, BusWatchingFetchesDrawTheSamePicture) {
    for (const SceneCase& c : Scenes) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(ZAMOI_LoadGame((std::string(ZAMO_ASM_DIR) + "/" + c.name + ".bin").c_str()), nullptr);
        PPU_hook = [](uint32_t) {};
        ppuscene::RunFrames(c.frames);
        EXPECT_EQ(ppuscene::FrameCrc(), c.crc);
    }
}

// ---- pictures built in video memory -------------------------------------

constexpr uint8_t Backdrop = 0x8F, Bg1 = 0x91, Bg2 = 0xA2, Spr0 = 0xB0, Spr1 = 0x96, Spr2 = 0xAA;

struct PpuPicture : ::testing::Test {
    void SetUp() override {
        BareUnit::Setup();
        uint8_t* chr = BareUnit::chr;
        memset(chr + 0x10, 0xFF, 8);    // tile 1: colour 1
        memset(chr + 0x28, 0xFF, 8);    // tile 2: colour 2
        memset(chr + 0x40, 0xFF, 8);    // tile 4: colour 1, for sprites
        chr[0x70] = 0x80;               // tile 7: one pixel at its top left
        chr[0x1060] = 0x80;             // the same as the top of 8x16 tile 7
        const uint8_t pal[32] = {0x0F, 0x11, 0x22, 0x33, 0x0F, 0, 0, 0, 0x0F, 0, 0, 0, 0x0F, 0, 0, 0,
                                 0x0F, 0x30, 0x30, 0x30, 0x0F, 0x16, 0x16, 0x16, 0x0F, 0x2A, 0x2A, 0x2A};
        memcpy(PALRAM, pal, 32);
        memset(SPRAM, 0xFF, sizeof SPRAM);  // every sprite below the picture
        StandInCpu::Start();
    }
    void TearDown() override { BareUnit::Restore(); }

    static void FillTable(int table, uint8_t tile) {
        memset(NTARAM + table * 0x400, tile, 960);
        memset(NTARAM + table * 0x400 + 960, 0, 64);
    }
    static void Sprite(int n, uint8_t y, uint8_t tile, uint8_t attributes, uint8_t x) {
        SPRAM[4 * n] = y;
        SPRAM[4 * n + 1] = tile;
        SPRAM[4 * n + 2] = attributes;
        SPRAM[4 * n + 3] = x;
    }
    static uint8_t Px(int row, int x) { return XBuf[256 * row + x]; }
    // Reproducible noise, for pictures nobody drew by hand.
    static uint32_t Noise(uint32_t& seed) { return (seed = seed * 1103515245u + 12345u) >> 16; }
    static void FillNoise(uint8_t* bytes, size_t size, uint32_t& seed) {
        for (size_t i = 0; i < size; i++) bytes[i] = (uint8_t)Noise(seed);
    }
    // The checksum of an even frame with these actions, drawn with a board
    // watching the bus (which makes the renderer fetch by fetch) or not.
    static uint32_t FrameWith(std::vector<std::pair<int32_t, std::function<void()>>> actions, bool watched) {
        kook = 0;
        PPU_hook = nullptr;
        if (watched) PPU_hook = [](uint32_t) {};
        StandInCpu::Start(std::move(actions));
        StandInCpu::Frame();
        PPU_hook = nullptr;
        return ppuscene::FrameCrc();
    }
    static int Count(int row, uint8_t value) {
        int n = 0;
        for (int x = 0; x < 256; x++) n += Px(row, x) == value;
        return n;
    }
};

TEST_F(PpuPicture, SecondAddressWriteMidRowRedirectsTheRestOfTheRow) {
    FillTable(0, 1);
    FillTable(1, 2);
    PPU[1] = 0x0A;
    // At dot 130 of row 100: the same tile row of the second table, column 16.
    const uint32_t target = 0x2400 | ((100 / 8) << 5) | 16 | ((100 % 8) << 12);
    StandInCpu::Start({{CycleAt(100, 130), [] {
                            BareUnit::Write(0x2006, (uint8_t)(target >> 8));
                            BareUnit::Write(0x2006, (uint8_t)target);
                        }}});
    StandInCpu::Frame();
    EXPECT_EQ(Count(99, Bg1), 256);
    for (int x = 0; x < 128; x++) ASSERT_EQ(Px(100, x), Bg1) << x;
    for (int x = 128; x < 256; x++) ASSERT_EQ(Px(100, x), Bg2) << x;
    // The copies come from the new address now: the second table from column
    // 16, then the first table's columns 0-15.
    for (int row : {101, 239}) {
        for (int x = 0; x < 256; x++) ASSERT_EQ(Px(row, x), x < 128 ? Bg2 : Bg1) << row << "," << x;
    }
}

TEST_F(PpuPicture, FineScrollWriteMidRowActsAtOnceAndCoarseScrollNextRow) {
    for (int i = 0; i < 960; i++) NTARAM[i] = NTARAM[0x400 + i] = (i & 1) ? 2 : 1;
    PPU[1] = 0x0A;
    StandInCpu::Start({{CycleAt(100, 130), [] { BareUnit::Write(0x2005, 0x0B); }}});
    StandInCpu::Frame();
    auto column = [](int x) { return (x / 8) & 1 ? Bg2 : Bg1; };
    for (int x = 0; x < 256; x++) ASSERT_EQ(Px(99, x), column(x)) << x;
    for (int x = 0; x < 112; x++) ASSERT_EQ(Px(100, x), column(x)) << x;
    for (int x = 112; x < 256; x++) ASSERT_EQ(Px(100, x), column(x + 3)) << x;
    for (int x = 0; x < 256; x++) ASSERT_EQ(Px(101, x), column(x + 11)) << x;

    // Back to no fine scroll at dot 202 of row 120: pixels from 184 on unshifted.
    ZAMOPPU_Reset();
    ppudead = 0;
    XOffset = 0;
    PPU[1] = 0x0A;
    StandInCpu::Start({{CycleAt(120, 130), [] { BareUnit::Write(0x2005, 0x03); }},
                       {CycleAt(120, 202), [] {
                            BareUnit::Read(0x2002);
                            BareUnit::Write(0x2005, 0x00);
                        }}});
    StandInCpu::Frame();
    for (int x = 0; x < 256; x++) {
        int shift = x >= 112 && x < 184 ? 3 : 0;
        ASSERT_EQ(Px(120, x), column(x + shift)) << x;
    }
    for (int x = 0; x < 256; x++) ASSERT_EQ(Px(121, x), column(x)) << x;
}

TEST_F(PpuPicture, NinthSpriteOnARowIsDroppedUnlessTheLimitIsOff) {
    struct Case {
        int sprites, limit, drawn;
        bool overflow;
    };
    const Case cases[] = {{8, 8, 64, false}, {9, 8, 64, true}, {9, 64, 72, true}, {20, 64, 160, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sprites << " sprites, limit " << c.limit);
        memset(SPRAM, 0xFF, sizeof SPRAM);
        for (int i = 0; i < c.sprites; i++) Sprite(i, 49, 4, 0, (uint8_t)(8 + 12 * i));
        FillTable(0, 0);
        PPU[1] = 0x1E;
        maxsprites = c.limit;
        StandInCpu::Frame();
        EXPECT_EQ(Count(50, Spr0), c.drawn);
        EXPECT_EQ(Count(57, Spr0), c.drawn);
        EXPECT_EQ(Count(49, Spr0) + Count(58, Spr0), 0);
        EXPECT_EQ((PPU[2] & 0x20) != 0, c.overflow);
    }
}

TEST_F(PpuPicture, LowerSpriteWinsEvenBehindTheBackground) {
    // Column 15 (pixels 120-127) opaque, column 16 transparent.
    FillTable(0, 0);
    for (int row = 0; row < 30; row++) NTARAM[row * 32 + 15] = 1;
    Sprite(0, 99, 4, 0x21, 124);  // behind, palette 1
    Sprite(1, 99, 4, 0x02, 124);  // in front, palette 2
    Sprite(2, 109, 4, 0x02, 124);  // in front alone
    PPU[1] = 0x1E;
    StandInCpu::Frame();
    for (int x = 124; x < 128; x++) EXPECT_EQ(Px(100, x), Bg1) << x;
    for (int x = 128; x < 132; x++) EXPECT_EQ(Px(100, x), Spr1) << x;
    EXPECT_EQ(Count(100, Spr2), 0);
    for (int x = 124; x < 132; x++) EXPECT_EQ(Px(110, x), Spr2) << x;
}

TEST_F(PpuPicture, FlipsAndTallSpritesPlaceTheirPixels) {
    struct Case {
        const char* what;
        uint8_t ctrl, attributes;
        int dy, dx;  // of the one opaque pixel from (Y + 1, X)
    };
    const Case cases[] = {
        {"8x8", 0x00, 0x00, 0, 0},          {"8x8 horizontal flip", 0x00, 0x40, 0, 7},
        {"8x8 vertical flip", 0x00, 0x80, 7, 0}, {"8x8 both flips", 0x00, 0xC0, 7, 7},
        {"8x16", 0x20, 0x00, 0, 0},         {"8x16 vertical flip", 0x20, 0x80, 15, 0},
        {"8x16 both flips", 0x20, 0xC0, 15, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memset(XBuf, 0, 256 * 240);
        FillTable(0, 0);
        memset(SPRAM, 0xFF, sizeof SPRAM);
        Sprite(5, 59, 7, c.attributes, 80);
        PPU[0] = c.ctrl;
        PPU[1] = 0x1E;
        StandInCpu::Frame();
        int found = 0;
        for (int row = 50; row < 90; row++) {
            for (int x = 70; x < 100; x++) {
                if (Px(row, x) != Spr0) continue;
                found++;
                EXPECT_EQ(row, 60 + c.dy);
                EXPECT_EQ(x, 80 + c.dx);
            }
        }
        EXPECT_EQ(found, 1);
    }
}

TEST_F(PpuPicture, SpriteZeroHitNeedsAnOpaqueShownBackground) {
    struct Case {
        const char* what;
        uint8_t tile, mask, x;
        int hide;
        bool hit;
    };
    const Case cases[] = {
        {"over opaque background", 1, 0x1E, 40, 0, true},
        {"over backdrop", 0, 0x1E, 40, 0, false},
        {"left 8 pixels clipped", 1, 0x1C, 0, 0, false},
        {"left 8 pixels shown", 1, 0x1E, 0, 0, true},
        {"partly past the clip", 1, 0x1C, 4, 0, true},
        {"background off", 1, 0x16, 40, 0, false},
        {"sprites off", 1, 0x0E, 40, 0, false},
        {"background hidden by the user", 1, 0x1E, 40, 2, true},
        {"sprites hidden by the user", 1, 0x1E, 40, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FillTable(0, c.tile);
        memset(SPRAM, 0xFF, sizeof SPRAM);
        Sprite(0, 99, 4, 0, c.x);
        PPU[1] = c.mask;
        rendis = c.hide;
        StandInCpu::Frame();
        EXPECT_EQ((PPU[2] & 0x40) != 0, c.hit);
    }
}

TEST_F(PpuPicture, SpriteZeroBelowTheLastRowGivesNoHitOnTheNextFrame) {
    FillTable(0, 1);
    Sprite(0, 239, 4, 0, 40);
    PPU[1] = 0x1E;
    for (int frame = 0; frame < 3; frame++) {
        StandInCpu::Frame();
        EXPECT_EQ(PPU[2] & 0x40, 0) << "frame " << frame;
    }
}

// Which rows a sprite is on follows from its Y alone: a sprite whose other
// bytes change, or whose Y is written again unchanged, stays on its rows,
// and a Y changed at either place in sprite RAM's eight-byte words, directly
// between frames or through 0x2004 within one, moves its sprite.
TEST_F(PpuPicture, SpritesFollowTheirYWhicheverBytesChanged) {
    struct Step {
        const char* what;
        int sprite, byte;
        uint8_t value;
        bool midFrame;  // written through 0x2003/0x2004 on row 30
    };
    const Step steps[] = {
        {"both placed", -1, 0, 0, false},
        {"sprite 2 moved sideways", 2, 3, 100, false},
        {"sprite 3 given another palette", 3, 2, 1, false},
        {"sprite 2 moved down", 2, 0, 79, false},
        {"sprite 3 moved up", 3, 0, 19, false},
        {"sprite 3's Y written again", 3, 0, 19, false},
        {"sprite 1 brought in mid-frame", 1, 0, 139, true},
    };
    FillTable(0, 0);
    PPU[1] = 0x1E;
    Sprite(1, 0xFF, 4, 0, 150);
    Sprite(2, 49, 4, 0, 40);
    Sprite(3, 109, 4, 0, 60);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.midFrame) {
            const int sprite = step.sprite;
            const uint8_t value = step.value;
            StandInCpu::Start({{CycleAt(30, 100), [sprite, value] {
                                    BareUnit::Write(0x2003, (uint8_t)(4 * sprite));
                                    BareUnit::Write(0x2004, value);
                                }}});
        } else {
            if (step.sprite >= 0) SPRAM[4 * step.sprite + step.byte] = step.value;
            StandInCpu::Start();
        }
        memset(XBuf, 0, 256 * 240);
        StandInCpu::Frame();
        int shown = 0;
        for (int n = 1; n < 4; n++) {
            const int y = SPRAM[4 * n], x = SPRAM[4 * n + 3];
            if (y >= 239) continue;
            const uint8_t colour = (SPRAM[4 * n + 2] & 3) == 1 ? Spr1 : Spr0;
            for (int row = y + 1; row < y + 9; row++) EXPECT_EQ(Count(row, colour), 8) << "sprite " << n;
            EXPECT_EQ(Px(y + 1, x), colour) << "sprite " << n;
            shown += 64;
        }
        int total = 0;
        for (int row = 0; row < 240; row++) total += Count(row, Spr0) + Count(row, Spr1);
        EXPECT_EQ(total, shown);
    }
}

// Sprite RAM's other bytes and the sprite size and table, changed mid-frame,
// show from the next row's sprites on, whether a board watches the fetches
// or not. Written through 0x2004 while the picture is drawn, a byte lands at
// the low three bits of the address, so sprites 0 and 1 are the ones moved.
TEST_F(PpuPicture, SpritesFollowTheirOtherBytesAndTheModeChangedMidFrame) {
    memset(BareUnit::chr + 0x58, 0xFF, 8);  // tile 5: colour 2, as tile 4's lower half
    FillTable(0, 0);
    auto write = [](uint32_t address, uint8_t value) { return [address, value] { BareUnit::Write(address, value); }; };
    auto oam = [](uint8_t address, uint8_t value) {
        return [address, value] {
            BareUnit::Write(0x2003, address);
            BareUnit::Write(0x2004, value);
        };
    };
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "not watched");
        memset(SPRAM, 0xFF, sizeof SPRAM);
        Sprite(1, 49, 4, 0, 40);    // rows 50-57, moved to X 100 on row 52
        Sprite(0, 79, 4, 0, 60);    // rows 80-87, palette 1 from row 83
        Sprite(2, 119, 4, 0, 140);  // rows 120-127, table 0x1000 (blank there) from row 123
        Sprite(3, 159, 4, 0, 180);  // rows 160-175, 8x16 from row 163
        PPU[0] = 0x00;
        PPU[1] = 0x1E;
        memset(XBuf, 0, 256 * 240);
        FrameWith({{CycleAt(52, 100), oam(7, 100)},
                   {CycleAt(83, 100), oam(2, 1)},
                   {CycleAt(123, 100), write(0x2000, 0x08)},
                   {CycleAt(163, 100), write(0x2000, 0x20)}},
                  watched);
        for (int row = 50; row < 58; row++) {
            EXPECT_EQ(Count(row, Spr0), 8) << row;
            EXPECT_EQ(Px(row, row < 53 ? 40 : 100), Spr0) << row;
        }
        for (int row = 80; row < 88; row++) EXPECT_EQ(Count(row, row < 84 ? Spr0 : Spr1), 8) << row;
        for (int row = 120; row < 128; row++) EXPECT_EQ(Count(row, Spr0), row < 124 ? 8 : 0) << row;
        for (int row = 160; row < 176; row++) {
            EXPECT_EQ(Count(row, Spr0), row < 164 ? 0 : 8) << row;
            if (row >= 164) {
                EXPECT_EQ(Px(row, 180), Spr0) << row;
            }
        }
    }
}

// Random sprites (every attribute, X near both edges, rows full past the
// limit) over a random background, under the switches that change how they
// are found and how a row is finished: the pattern table, tall sprites, the
// left column, greyscale, emphasis, the hidden layers, the limit, and
// sprites switched off around the end of rows, so that a row finished
// without them leaves its sprite pixels to a later row. The
// checksums are those of the picture this renderer has always drawn; the row
// finishing gives them at each width it can work in.
TEST_F(PpuPicture, SpriteRowsFinishTheSameUnderEverySwitch) {
    struct Case {
        const char* what;
        uint8_t ctrl, mask;
        int hide, limit;
        bool switches;
        uint32_t crc;
    };
    const Case cases[] = {
        {"all shown", 0x00, 0x1E, 0, 8, false, 0xADC26D77u},
        {"left column clipped", 0x00, 0x18, 0, 8, false, 0x9AD7691Fu},
        {"sprites clipped, background shown", 0x00, 0x1A, 0, 64, false, 0x5CBC9663u},
        {"greyscale and all emphasis", 0x00, 0xFF, 0, 8, false, 0xFE0B0E39u},
        {"one emphasis, background hidden", 0x00, 0x5E, 2, 8, false, 0x1952875Cu},
        {"sprites hidden by the user", 0x00, 0x3E, 1, 8, false, 0x376C6B58u},
        {"sprites switched off and on", 0x00, 0x1E, 0, 8, true, 0x12DFD673u},
        {"second pattern table", 0x08, 0x1E, 0, 8, false, 0xD339E0D3u},
        {"tall sprites", 0x20, 0x1E, 0, 8, false, 0xAD86D80Fu},
        {"tall sprites, no limit", 0x28, 0x1E, 0, 64, false, 0x043E96C4u},
    };
    uint32_t seed = 777;
    auto next = [&seed] { return Noise(seed); };
    FillNoise(BareUnit::chr, sizeof BareUnit::chr, seed);
    FillNoise(NTARAM, sizeof NTARAM, seed);
    for (uint8_t& c : PALRAM) c = (uint8_t)(next() & 0x3F);
    for (int n = 0; n < 64; n++) {
        const uint8_t x = n < 8 ? (uint8_t)(n * 2) : n < 16 ? (uint8_t)(246 + n - 8) : (uint8_t)next();
        Sprite(n, (uint8_t)(n < 24 ? 100 + (n & 3) : next() % 232), (uint8_t)next(), (uint8_t)next(), x);
    }
    auto at = [](int32_t row, int32_t dot, uint8_t mask) {
        return std::make_pair(CycleAt(row, dot), std::function<void()>([mask] { BareUnit::Write(0x2001, mask); }));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PPU[0] = c.ctrl;
        PPU[1] = c.mask;
        rendis = c.hide;
        maxsprites = c.limit;
        if (c.switches) {
            StandInCpu::Start({at(103, 250, 0x0E), at(104, 200, 0x1E), at(106, 250, 0x0E), at(106, 290, 0x1E),
                               at(108, 300, 0x0E), at(109, 120, 0x1A), at(110, 260, 0x1E)});
        } else {
            StandInCpu::Start();
        }
        for (bool wide : {false, true}) {
            if (wide && !PPURender_WideRows(true)) continue;
            PPURender_WideRows(wide);
            SCOPED_TRACE(wide ? "wide" : "narrow");
            kook = 0;
            StandInCpu::Frame();
            EXPECT_EQ(ppuscene::FrameCrc(), c.crc);
        }
    }
    PPURender_WideRows(true);
}

TEST_F(PpuPicture, HiddenLayersKeepTheirPixelsOut) {
    FillTable(0, 1);
    Sprite(1, 99, 4, 0, 40);
    PPU[1] = 0x1E;
    rendis = 1;
    StandInCpu::Frame();
    EXPECT_EQ(Count(100, Bg1), 256);
    rendis = 2;
    StandInCpu::Frame();
    EXPECT_EQ(Count(100, Backdrop), 248);
    EXPECT_EQ(Count(100, Spr0), 8);
}

TEST_F(PpuPicture, BlankRowsShowTheBackdropUnderTheirEmphasis) {
    struct Case {
        uint8_t mask, pixel;
    };
    const Case cases[] = {{0x00, 0x8F}, {0x01, 0x8F}, {0x20, 0x4F}, {0xC0, 0x4F}, {0xE0, 0xCF}};
    FillTable(0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << (int)c.mask);
        PPU[1] = c.mask;
        StandInCpu::Frame();
        for (int i = 0; i < 256 * 240; i++) ASSERT_EQ(XBuf[i], c.pixel) << i;
    }
    // The odd-frame dot and the blank frame's hooks: see the timing tests.
}

TEST_F(PpuPicture, GreyscaleAndEmphasisMapEveryPixel) {
    FillTable(0, 3);  // colour 3 = 0x33 on background palette 0
    memset(BareUnit::chr + 0x30, 0xFF, 16);
    PALRAM[3] = 0x27;
    struct Case {
        uint8_t mask, pixel;
    };
    const Case cases[] = {{0x0A, 0xA7}, {0x0B, 0xA0}, {0x2A, 0x67}, {0xEA, 0xE7}, {0xEB, 0xE0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << (int)c.mask);
        PPU[1] = c.mask;
        StandInCpu::Frame();
        EXPECT_EQ(Count(120, c.pixel), 256);
    }
}

TEST_F(PpuPicture, FrameEmphasisIsTheOneOnMostRows) {
    struct Case {
        const char* what;
        uint8_t first, second;
        int switchRow;
        uint8_t chosen;
    };
    const Case cases[] = {
        {"3 on rows 0-99, 5 on the rest", 3, 5, 100, 5},
        {"equal rows of 2 and 4", 2, 4, 120, 2},
        {"only 7", 7, 7, 100, 1},  // no choice: what was chosen before stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lastd = 1;
        static uint8_t second;
        second = (uint8_t)(c.second << 5 | 0x0A);
        PPU[1] = (uint8_t)(c.first << 5 | 0x0A);
        StandInCpu::Start({{CycleAt(c.switchRow - 1, 300), [] { BareUnit::Write(0x2001, second); }}});
        StandInCpu::Frame();
        EXPECT_EQ(lastd, c.chosen);
    }
}

TEST_F(PpuPicture, PatternPagesWithoutMemoryDrawAsZeroBytes) {
    FillTable(0, 1);
    for (int i = 0; i < 8; i++) VPage[i] = nullptr;
    Sprite(0, 99, 4, 0, 40);
    PPU[1] = 0x1E;
    StandInCpu::Frame();
    EXPECT_EQ(Count(100, Backdrop), 256);
    EXPECT_EQ(PPU[2] & 0x40, 0);
}

TEST_F(PpuPicture, Mmc5ExtendedAttributesAndSplitScreen) {
    static uint8_t exram[0x400];
    static uint8_t vrom[0x2000];
    memset(vrom, 0, sizeof vrom);
    memset(vrom + 0x1000 + 0x10, 0xFF, 8);      // page 1, tile 1: colour 1
    memset(vrom + 0x1000 + 0x20 + 8, 0xFF, 8);  // page 1, tile 2: colour 2
    PALRAM[9] = 0x19;                           // palette 2, colour 1
    FillTable(0, 1);
    for (int i = 0; i < 8; i++) MMC5BGVPage[i] = MMC5SPRVPage[i] = VPage[i];
    MMC5Hack.on = 1;
    MMC5Hack.ExNTARAMPtr = exram;
    MMC5Hack.VROMPTR = vrom;
    MMC5Hack.VROMMask = 1;
    PPU[1] = 0x0A;

    // Extended attributes: palette 2 and CHR page 1 from each ExRAM byte.
    memset(exram, (2 << 6) | 1, sizeof exram);
    MMC5Hack.CHRMode = 1;
    MMC5Hack.SPMode = 0;
    StandInCpu::Frame();
    EXPECT_EQ(Count(50, 0x99), 256);

    // Split on the right from tile 16: ExRAM names, page 1 patterns.
    memset(exram, 2, 0x3C0);
    memset(exram + 0x3C0, 0, 0x40);
    MMC5Hack.CHRMode = 0;
    MMC5Hack.SPMode = 0x80 | 0x40 | 16;
    MMC5Hack.SPPage = 1;
    StandInCpu::Frame();
    for (int x = 0; x < 256; x++) ASSERT_EQ(Px(50, x), x < 128 ? Bg1 : Bg2) << x;
}

TEST_F(PpuPicture, LightSensingHookSeesEachRowAsItIsDrawn) {
    struct Call {
        uint8_t* row;
        uint8_t* sprites;
        uint32_t linestart;
        int32_t pixels;
    };
    static std::vector<Call> calls;
    calls.clear();
    InputScanlineHook = [](uint8_t* row, uint8_t* sprites, uint32_t linestart, int32_t pixels) {
        calls.push_back({row, sprites, linestart, pixels});
    };
    FillTable(0, 1);
    Sprite(0, 99, 4, 0, 40);
    PPU[1] = 0x1E;
    // A catch-up at dot 130 of row 50 draws that row up to pixel 112.
    StandInCpu::Start({{CycleAt(50, 130), [] { BareUnit::Read(0x2002); }}});
    StandInCpu::Frame();
    InputScanlineHook = nullptr;
    int starts = 0;
    for (const Call& c : calls) starts += c.row == nullptr;
    EXPECT_EQ(starts, 240);
    std::vector<int32_t> row50;
    uint32_t linestart = 0;
    for (const Call& c : calls) {
        if (c.row != XBuf + 256 * 50) continue;
        row50.push_back(c.pixels);
        linestart = c.linestart;
        EXPECT_EQ(c.sprites, nullptr);
    }
    EXPECT_EQ(row50, (std::vector<int32_t>{112, 256}));
    EXPECT_EQ(linestart, (uint32_t)(7486 + 50 * 341) * 16);
    // Row 100 carries the sprite pixels of that row.
    bool sprites = false;
    for (const Call& c : calls) sprites |= c.row == XBuf + 256 * 100 && c.sprites != nullptr;
    EXPECT_TRUE(sprites);
}

TEST_F(PpuPicture, BusWatcherSeesEveryFetch) {
    static int calls;
    calls = 0;
    FillTable(0, 1);
    PPU[1] = 0x1E;
    StandInCpu::Frame();
    const uint32_t plain = ppuscene::FrameCrc();
    PPU_hook = [](uint32_t) { calls++; };
    StandInCpu::Frame();
    EXPECT_EQ(ppuscene::FrameCrc(), plain);
    // Pre-render: 42 pairs and the address copy; each row: 34 fetches of
    // three addresses and a pair for each of the 8 empty sprite slots.
    EXPECT_EQ(calls, 84 + 1 + 240 * (34 * 3 + 16));
}

// A board that watches the bus sees, after 0x2000, the pattern address of
// each sprite row fetched (the MMC2 latches switch on them): row 0 of the
// top tile first, then down, or up when flipped vertically; an 8x16 sprite's
// bottom tile follows 16 bytes on. The background draws tile 0 from the
// second table, whose addresses these sprite rows never have.
TEST_F(PpuPicture, SpriteFetchesTellTheBoardEachRowsAddress) {
    struct Case {
        const char* what;
        uint8_t ctrl, tile, attributes;
        uint32_t top;  // row 0 of the top tile
        bool flipped;
    };
    const Case cases[] = {
        {"8x8", 0x10, 0x12, 0x00, 0x0120, false},
        {"8x8 flipped horizontally", 0x10, 0x12, 0x43, 0x0120, false},
        {"8x8 flipped vertically, second table", 0x18, 0x12, 0x80, 0x1120, true},
        {"8x16 from the second table", 0x30, 0x25, 0x00, 0x1240, false},
        {"8x16 flipped vertically", 0x30, 0x24, 0xC0, 0x0240, true},
    };
    static std::vector<uint32_t> seen;
    static uint32_t previous;
    FillTable(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memset(SPRAM, 0xFF, sizeof SPRAM);
        Sprite(9, 99, c.tile, c.attributes, 60);
        PPU[0] = c.ctrl;
        PPU[1] = 0x1E;
        seen.clear();
        previous = 0;
        PPU_hook = [](uint32_t a) {
            if (previous == 0x2000 && a != 0 && a < 0x2000 && (a & ~7u) != 0x1000) seen.push_back(a);
            previous = a;
        };
        StandInCpu::Frame();
        PPU_hook = nullptr;
        std::vector<uint32_t> expected;
        for (uint32_t t = 0; t < ((c.ctrl & 0x20) ? 16u : 8u); t++) expected.push_back(c.top + t + (t & 8));
        if (c.flipped) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);
    }
}

// Both pattern bytes of a sprite row come from the page mapped when the
// row's fetch began, even when the board switches it at that fetch: the new
// page shows from the next row on.
TEST_F(PpuPicture, BankSwitchedAtASpriteFetchShowsFromItsNextRow) {
    uint8_t* chr = BareUnit::chr;
    memset(chr + 0x40, 0xFF, 16);    // tile 4 of page 0: colour 3
    memset(chr + 0x1040, 0xFF, 8);   // tile 4 of page 4: colour 1
    memset(chr + 0x1048, 0x00, 8);
    PALRAM[0x11] = 0x11;
    PALRAM[0x12] = 0x12;
    PALRAM[0x13] = 0x13;
    FillTable(0, 0);
    Sprite(0, 99, 4, 0, 60);
    PPU[0] = 0x10;  // background from page 4 onwards, tile 0: blank
    PPU[1] = 0x1E;
    PPU_hook = [](uint32_t a) {
        if (a == 0x40) setchr1(0, 4);
    };
    StandInCpu::Frame();
    PPU_hook = nullptr;
    EXPECT_EQ(Count(100, 0x93), 8);
    for (int row = 101; row < 108; row++) EXPECT_EQ(Count(row, 0x91), 8) << row;
}

// A program polling 0x2002 every seven cycles, where no sprite 0 hit can
// come: its reads only note how far the row may be drawn (statusOnly), or
// each is followed by a catch-up, which draws the row two or three fetches
// at a time. With a palette byte and a pattern byte changed without a
// catch-up (after catching up the status reads, as such code must) and a
// fine scroll written mid-row, the picture is the one the fetch-by-fetch
// path (the one boards that watch the bus get) draws, however often it is
// caught up, and a data write mid-row lands where the fetches have reached;
// with the background, the left column and the whole of
// rendering switched mid-row as well, it is the picture this renderer has
// always drawn there.
TEST_F(PpuPicture, FrequentCatchUpsDrawTheSamePicture) {
    uint32_t seed = 12345;
    uint8_t chr[0x1000], names[0x800];
    FillNoise(chr, sizeof chr, seed);
    FillNoise(names, sizeof names, seed);
    const uint32_t changed = 0x10u * names[0x200] + 4;  // a pattern byte of row 100's tiles
    using Actions = std::vector<std::pair<int32_t, std::function<void()>>>;
    auto draw = [&](bool watched, bool switches, bool statusOnly = false) {
        Actions actions;
        for (int32_t cycle = CycleAt(0, 0); cycle < CycleAt(239, 340); cycle += 7) {
            actions.push_back({cycle, [statusOnly] {
                                   BareUnit::Read(0x2002);
                                   if (!statusOnly) ZAMOPPU_LineUpdate();
                               }});
        }
        auto at = [&actions](int32_t row, int32_t dot, std::function<void()> action) {
            actions.push_back({CycleAt(row, dot) + 3, std::move(action)});
        };
        auto uncaught = [&at](int32_t row, int32_t dot, std::function<void()> change) {
            at(row, dot, [change] {
                ZAMOPPU_CatchUpStatusReads();
                change();
            });
        };
        uncaught(80, 150, [] { PALRAM[5] = 0x21; });
        uncaught(81, 20, [] { PALRAM[0] = 0x30; });
        uncaught(100, 90, [changed] { BareUnit::chr[changed] ^= 0xFF; });
        at(200, 50, [] { BareUnit::Write(0x2005, 0x03); });
        if (!switches) {
            // A data write mid-row goes to the address the fetches have
            // reached by then, however far the row was drawn.
            at(140, 121, [] { BareUnit::Write(0x2007, 0x99); });
        }
        if (switches) {
            at(40, 100, [] { BareUnit::Write(0x2005, 0x0D); });
            at(41, 180, [] { BareUnit::Write(0x2005, 0x00); });
            at(120, 60, [] { BareUnit::Write(0x2001, 0x02); });
            at(120, 140, [] { BareUnit::Write(0x2001, 0x0A); });
            at(160, 70, [] { BareUnit::Write(0x2001, 0x0E); });
            at(160, 200, [] { BareUnit::Write(0x2001, 0x0A); });
        }
        std::stable_sort(actions.begin(), actions.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        memcpy(BareUnit::chr, chr, sizeof chr);
        memcpy(NTARAM, names, sizeof names);
        PALRAM[0] = 0x0F;
        PALRAM[5] = 0x05;
        XOffset = 0;
        TempAddr = 0;
        PPU[1] = 0x0A;
        return FrameWith(std::move(actions), watched);
    };
    const uint32_t plain = draw(false, false);
    EXPECT_EQ(draw(true, false), plain);
    EXPECT_EQ(draw(false, false, true), plain);
    EXPECT_EQ(draw(true, false, true), plain);
    EXPECT_EQ(draw(false, true), 0xDD9B5DC5u);
    EXPECT_EQ(draw(false, true, true), 0xDD9B5DC5u);
}

// Rows whose set-up comes late, as after a long instruction, a few cycles
// into the row's first fetches, followed by what may change those fetches:
// data writes (which step the address without a catch-up), a pattern byte
// changed by code that catches up only the status reads, status reads and
// a scroll write. The picture is the one the fetch-by-fetch path draws, and
// the one this renderer has always drawn there.
TEST_F(PpuPicture, LateRowSetUpsDrawTheSamePicture) {
    uint32_t seed = 4242;
    uint8_t chr[0x1000], names[0x800];
    FillNoise(chr, sizeof chr, seed);
    FillNoise(names, sizeof names, seed);
    using Actions = std::vector<std::pair<int32_t, std::function<void()>>>;
    auto draw = [&](bool watched) {
        Actions actions;
        for (int32_t row = 1; row < 240; row++) {
            const int32_t late = 3 + row % 5;  // 3-7 cycles past the set-up's dot
            actions.push_back({CycleAt(row, 0) - 1, [late] {
                                   timestamp += late;
                                   X.budget -= 48 * late;
                               }});
            const int32_t after = CycleAt(row, 0) + late + 1;
            switch (row % 6) {
                case 0: actions.push_back({after, [] { BareUnit::Write(0x2007, 0x55); }}); break;
                case 1: actions.push_back({after, [] { BareUnit::Read(0x2002); }}); break;
                case 2:
                    actions.push_back({after, [row] {
                                           ZAMOPPU_CatchUpStatusReads();
                                           BareUnit::chr[0x10u * NTARAM[(row / 8) * 32] + row % 8] ^= 0xFF;
                                       }});
                    break;
                case 3: actions.push_back({after, [] { BareUnit::Write(0x2005, (uint8_t)(XOffset ^ 5)); }}); break;
                default: break;
            }
        }
        memcpy(BareUnit::chr, chr, sizeof chr);
        memcpy(NTARAM, names, sizeof names);
        XOffset = 0;
        TempAddr = 0;
        vtoggle = 0;
        PPU[0] = 0;
        PPU[1] = 0x0A;
        return FrameWith(std::move(actions), watched);
    };
    const uint32_t plain = draw(false);
    EXPECT_EQ(draw(true), plain);
    EXPECT_EQ(plain, 0x44E779E0u);
}

}  // namespace
