// The VS arcade variant: recognition of every known game by its MD5 prefix
// and what each row configures, the picture chip's swapped registers and
// identification, the protection chips' answers, DIP switches and coin read
// through the ports, crossed controls, the DIP panel and the state fields.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "memory.h"
#include "palette.h"
#include "ppu.h"
#include "romimage.h"
#include "testhost.h"
#include "vsuni.h"
#include "x6502.h"

namespace {

struct Row {
    const char* name;
    uint32_t word0, word1;
    int mapper, mirroring, ppu, options, dip;
};

// The known games as the cabinet's MD5 prefixes, split into the two
// big-endian words the loader passes.
const Row Rows[] = {
    {"Baseball", 0x691d4200u, 0xea42be45u, 99, 2, 1, 0, 0},
    {"Battle City", 0x8540949du, 0x74c4d0ebu, 99, 2, 1, 0, 0},
    {"Battle City(Bootleg)", 0x8093cbe7u, 0x137ac031u, 99, 2, 1, 0, 0},
    {"Clu Clu Land", 0x1b812321u, 0x8f62b1eeu, 99, 2, 4, 0x02, 0},
    {"Dr Mario", 0xe1af09c4u, 0x77dc0081u, 1, 0, 3, 0x02, 0},
    {"Duck Hunt", 0x47735d1eu, 0x5f1205bbu, 99, 2, 5, 0x01, 0},
    {"Excitebike", 0x3dcd1401u, 0xbcafde77u, 99, 2, 3, 0, 0},
    {"Excitebike (J)", 0x7ea51c9du, 0x007375f0u, 99, 2, 4, 0, 0},
    {"Freedom Force", 0xed96436bu, 0xd1b5e688u, 4, 0, 1, 0x01, 0},
    {"Stroke and Match Golf", 0x61232560u, 0x6e82bc66u, 99, 2, 2, 0x12, 0x01},
    {"Goonies", 0x3b0085c4u, 0xff29098eu, 151, 1, 3, 0, 0},
    {"Gradius", 0x50687ae6u, 0x3bdad976u, 151, 1, 1, 0x02, 0},
    {"Gumshoe", 0xb8500780u, 0xbf69ce29u, 99, 2, 8, 0x01, 0},
    {"Hogan's Alley", 0xd78b7f0bu, 0xb621fb45u, 99, 2, 1, 0x01, 0},
    {"Ice Climber", 0xd21e9995u, 0x13435e2au, 99, 2, 4, 0x02, 0},
    {"Ladies Golf", 0x781b24beu, 0x57ef6785u, 99, 2, 2, 0x12, 0x01},
    {"Mach Rider", 0x01567261u, 0x8af06441u, 99, 2, 2, 0, 0},
    {"Mach Rider (J)", 0xa625afb3u, 0x99811a8au, 99, 2, 1, 0, 0},
    {"Mighty Bomb Jack", 0xe6a89f48u, 0x73fac37bu, 0, 2, 7, 0, 0},
    {"Ninja Jajamaru Kun", 0xb26a2c31u, 0x474099c0u, 99, 2, 6, 0x02, 0},
    {"Pinball", 0xc5f49d3du, 0xe7f2e9b8u, 99, 2, 1, 0x10, 0x01},
    {"Pinball (J)", 0x66ab1a38u, 0x28cc901cu, 99, 2, 5, 0x10, 0x01},
    {"Platoon", 0x160f2373u, 0x51c19f1fu, 68, 1, 1, 0, 0},
    {"RBI Baseball", 0x6a02d345u, 0x812938afu, 4, 1, 1, 0x02, 0},
    {"Soccer", 0xd4e7a905u, 0x8780eda3u, 99, 2, 3, 0x02, 0},
    {"Star Luster", 0x8360e134u, 0xb316d94cu, 99, 2, 5, 0, 0},
    {"Stroke and Match Golf (J)", 0x869bb83eu, 0x02509747u, 99, 2, 5, 0x12, 0x01},
    {"Super Sky Kid", 0x78d04c1du, 0xd4ec0101u, 4, 1, 5, 0x12, 0x20},
    {"Super Xevious", 0x2d396247u, 0xcf58f9fau, 206, 0, 1, 0, 0},
    {"Tetris", 0x531a5e8eu, 0xea4ce157u, 99, 2, 5, 0x10, 0x20},
    {"Top Gun", 0xf1dea36eu, 0x6a7b531du, 2, 0, 9, 0, 0},
    {"VS Castlevania", 0x92fd6909u, 0xc81305b9u, 2, 1, 2, 0, 0},
    {"VS Slalom", 0x4889b5a5u, 0x0a623215u, 0, 1, 2, 0, 0},
    {"VS Super Mario Bros", 0x39d8cfa7u, 0x88e20b6cu, 99, 2, 4, 0, 0},
    {"VS TKO Boxing", 0x6e1ee061u, 0x71d8ce3au, 4, 1, 3, 0x10, 0},
};

constexpr uint8_t TKOAnswers[32] = {
    0x3C, 0xA1, 0x5E, 0x07, 0xD2, 0x69, 0x14, 0xFB, 0x80, 0x2D, 0xC6, 0x53, 0x9A, 0x41, 0xE8, 0x35,
    0x7F, 0x0C, 0xB4, 0x62, 0x1D, 0xF0, 0x8B, 0x26, 0xC9, 0x57, 0x3A, 0xE1, 0x44, 0x9F, 0x12, 0x6D,
};
constexpr uint8_t RBIAnswers[32] = {
    0xB5, 0x18, 0x6E, 0xC3, 0x29, 0x94, 0x0F, 0x7A, 0xE6, 0x51, 0xAC, 0x33, 0xD8, 0x0B, 0x87, 0x4E,
    0x20, 0xF9, 0x65, 0x9C, 0x3E, 0xD1, 0x72, 0x08, 0xBD, 0x46, 0xEA, 0x1F, 0x83, 0x5C, 0x27, 0xC0,
};

const Row& Find(const char* name) {
    for (const Row& row : Rows)
        if (strcmp(row.name, name) == 0) return row;
    return Rows[0];
}

uint8_t Read(uint32_t A) { return ARead[A](A); }
void Write(uint32_t A, uint8_t V) { BWrite[A](A, V); }

struct VsUni : ::testing::Test {
    uint32_t pads0 = 0, pads1 = 0;
    int32_t mapper = -1;
    uint8_t mirroring = 0xEE;

    void SetUp() override {
        ASSERT_EQ(ZAMOI_Initialize(), 1);
        ZAMOGameInfo = (GameInfo*)calloc(1, sizeof(GameInfo));
        ZAMOGameInfo->kind = GIT_CART;
        ZAMOGameInfo->portDevice[0] = ZAMOGameInfo->portDevice[1] = -1;
        ZAMOGameInfo->expansionDevice = -1;
        pale = 0;
        vsdip = 0;
        coinon = 0;
        DIPS = 0;
        zamoindbg = 0;
        ZAMO_ResetMemoryMap();
        testhost::Clear();
    }
    void TearDown() override {
        ZAMO_VSUniCheck(0, 0, &mapper, &mirroring);  // forget the game
        free(ZAMOGameInfo);
        ZAMOGameInfo = nullptr;
        pale = 0;
        vsdip = 0;
        coinon = 0;
        DIPS = 0;
        zamoindbg = 0;
        ZAMOI_SetInput(0, 0, nullptr, 0);
        ZAMOI_SetInput(1, 0, nullptr, 0);
        ZAMO_ResetMemoryMap();
    }
    // Recognises the game and powers the parts a VS game's power-on reaches.
    void PowerGame(const char* name) {
        const Row& row = Find(name);
        ZAMO_VSUniCheck(row.word0, row.word1, &mapper, &mirroring);
        ASSERT_EQ(ZAMOGameInfo->kind, GIT_VSUNI);
        ZAMO_ResetMemoryMap();
        ZAMOI_SetInput(0, 1, &pads0, 0);
        ZAMOI_SetInput(1, 1, &pads1, 0);
        InitializeInput();
        ZAMOPPU_Power();
        ZAMO_VSUniPower();
    }
};

TEST_F(VsUni, EveryKnownGameIsRecognisedWithItsMapperMirroringPaletteDevicesAndSwitches) {
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.name);
        ZAMOGameInfo->kind = GIT_CART;
        pale = 0;
        vsdip = 0x5A;
        mapper = 1234;
        mirroring = 0xEE;
        ZAMO_VSUniCheck(row.word0, row.word1, &mapper, &mirroring);
        EXPECT_EQ(mapper, row.mapper);
        EXPECT_EQ(mirroring, row.mirroring);
        EXPECT_EQ(pale, row.ppu < 5 ? row.ppu : 0);
        EXPECT_EQ(ZAMOGameInfo->kind, GIT_VSUNI);
        EXPECT_EQ(ZAMOGameInfo->specialHardware, 3);
        EXPECT_EQ(ZAMOGameInfo->expansionDevice, 0);
        EXPECT_EQ(ZAMOGameInfo->portDevice[0], (row.options & 1) ? 2 : 1);
        EXPECT_EQ(ZAMOGameInfo->portDevice[1], (row.options & 1) ? 0 : 1);
        EXPECT_EQ(vsdip, (row.options & 0x10) ? row.dip : 0);
        ASSERT_NE(curvs, nullptr);
        EXPECT_STREQ(curvs->name, row.name);
        EXPECT_EQ(curvs->options, row.options);
        EXPECT_EQ(curppu, row.ppu);
        const uint8_t md5[8] = {(uint8_t)(row.word0 >> 24), (uint8_t)(row.word0 >> 16), (uint8_t)(row.word0 >> 8),
                                (uint8_t)row.word0,         (uint8_t)(row.word1 >> 24), (uint8_t)(row.word1 >> 16),
                                (uint8_t)(row.word1 >> 8),  (uint8_t)row.word1};
        EXPECT_EQ(memcmp(curmd5, md5, 8), 0);
    }
    int count = 0;
    while (VSUniGames[count].name) count++;
    EXPECT_EQ(count, (int)(sizeof Rows / sizeof Rows[0]));
}

TEST_F(VsUni, UnknownDigestChangesNothing) {
    const Row& known = Find("Tetris");
    const uint32_t misses[][2] = {{0, 0}, {known.word0, known.word1 ^ 1}, {known.word0 ^ 0x80000000u, known.word1},
                                  {known.word1, known.word0}};
    for (const auto& miss : misses) {
        vsdip = 0x5A;
        pale = 3;
        mapper = 77;
        mirroring = 1;
        ZAMO_VSUniCheck(miss[0], miss[1], &mapper, &mirroring);
        EXPECT_EQ(mapper, 77);
        EXPECT_EQ(mirroring, 1);
        EXPECT_EQ(pale, 3);
        EXPECT_EQ(vsdip, 0x5A);
        EXPECT_EQ(ZAMOGameInfo->kind, GIT_CART);
        EXPECT_EQ(ZAMOGameInfo->specialHardware, 0);
        EXPECT_EQ(ZAMOGameInfo->portDevice[0], -1);
        EXPECT_EQ(curvs, nullptr);
    }
}

TEST_F(VsUni, ImageNotInTheTableLoadsAsOrdinaryCartridgeWithOpenBusPorts) {
    romimage::Session session;
    GameInfo* game = session.Load(romimage::Spec{});
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->kind, GIT_CART);
    EXPECT_EQ(game->specialHardware, 0);
    X.dataBus = 0xFF;
    EXPECT_EQ(Read(0x4016) & 0xC0, 0xC0);  // the VS port reads do not drive open bus
    X.dataBus = 0x00;
    EXPECT_EQ(Read(0x5E01), 0x00);         // no protection chip
}

TEST_F(VsUni, ProtectionSequenceRewindsAtFirstRegisterAndWrapsAfter32Bytes) {
    struct Case {
        const char* game;
        const uint8_t* answers;
    } cases[] = {{"VS TKO Boxing", TKOAnswers}, {"RBI Baseball", RBIAnswers}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        PowerGame(c.game);
        for (int i = 0; i < 5; i++) Read(0x5E01);
        X.dataBus = 0x6B;
        EXPECT_EQ(Read(0x5E00), 0x6B);  // rewinds and answers with the data bus
        for (int i = 0; i < 32; i++) ASSERT_EQ(Read(0x5E01), c.answers[i]) << i;
        EXPECT_EQ(Read(0x5E01), c.answers[0]);
        EXPECT_EQ(Read(0x5E01), c.answers[1]);
        // The debugger reads without moving the position or rewinding.
        zamoindbg = 1;
        EXPECT_EQ(Read(0x5E01), c.answers[2]);
        EXPECT_EQ(Read(0x5E01), c.answers[2]);
        Read(0x5E00);
        zamoindbg = 0;
        EXPECT_EQ(Read(0x5E01), c.answers[2]);
        // A power cycle starts the sequence again.
        PowerGame(c.game);
        EXPECT_EQ(Read(0x5E01), c.answers[0]);
    }
}

TEST_F(VsUni, GamesWithoutProtectionChipLeaveItsRegistersOpen) {
    PowerGame("Tetris");
    X.dataBus = 0x21;
    EXPECT_EQ(Read(0x5E01), 0x21);
}

TEST_F(VsUni, SuperXeviousBoardAnswers) {
    PowerGame("Super Xevious");
    X.dataBus = 0x4C;
    EXPECT_EQ(Read(0x54FF), 0x05);
    EXPECT_EQ(Read(0x5678), 1);
    EXPECT_EQ(Read(0x578F), 0xD1);
    EXPECT_EQ(Read(0x5567), 0x3E);  // flips the select
    EXPECT_EQ(Read(0x5678), 0);
    EXPECT_EQ(Read(0x578F), 0x89);
    EXPECT_EQ(Read(0x5567), 0x37);  // and back
    EXPECT_EQ(Read(0x5678), 1);
    EXPECT_EQ(Read(0x578F), 0xD1);
    zamoindbg = 1;
    EXPECT_EQ(Read(0x5567), 0x3E);  // what a read would give, without flipping
    EXPECT_EQ(Read(0x5678), 1);
    zamoindbg = 0;
    for (uint32_t A : {0x5400u, 0x5566u, 0x5568u, 0x5677u, 0x57FFu}) EXPECT_EQ(Read(A), 0x4C) << std::hex << A;
}

TEST_F(VsUni, ChipIdentificationFillsTheLowSixBitsOfTheStatusRegister) {
    struct Case {
        const char* game;
        int id;  // -1: the status register is the console's own
    } cases[] = {{"Mighty Bomb Jack", 0x3D}, {"Gumshoe", 0x1C}, {"Top Gun", 0x1B},
                 {"Ninja Jajamaru Kun", -1}, {"Tetris", -1},     {"Baseball", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        PowerGame(c.game);
        PPU[2] = 0xE0;
        PPUGenLatch = 0x15;
        uint8_t first = Read(0x2002);
        uint8_t second = Read(0x2002);  // vertical blank was cleared by the first read
        if (c.id < 0) {
            EXPECT_EQ(ARead[0x2002], &A2002);
            continue;
        }
        EXPECT_EQ(first, 0xC0 | c.id);
        EXPECT_EQ(second, 0x40 | c.id);
        EXPECT_EQ(Read(0x200A) & 0xE0, 0x60);  // mirrors keep the console's register
    }
}

TEST_F(VsUni, ChipsSixToNineSwapControlAndMaskWritesAtTheirOwnAddressesOnly) {
    struct Case {
        const char* game;
        bool swapped;
    } cases[] = {{"Ninja Jajamaru Kun", true}, {"Mighty Bomb Jack", true}, {"Gumshoe", true},
                 {"Top Gun", true},            {"Tetris", false},          {"VS Castlevania", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        PowerGame(c.game);
        PPU[0] = PPU[1] = 0;
        Write(0x2000, 0x80);
        EXPECT_EQ(PPU[0], c.swapped ? 0x00 : 0x80);
        EXPECT_EQ(PPU[1], c.swapped ? 0x80 : 0x00);
        Write(0x2001, 0x88);
        EXPECT_EQ(PPU[0], c.swapped ? 0x88 : 0x80);
        EXPECT_EQ(PPU[1], c.swapped ? 0x80 : 0x88);
        PPU[0] = PPU[1] = 0;
        Write(0x2008, 0x04);  // a mirror of 0x2000
        Write(0x2009, 0x1E);  // a mirror of 0x2001
        EXPECT_EQ(PPU[0], 0x04);
        EXPECT_EQ(PPU[1], 0x1E);
    }
}

TEST_F(VsUni, RepeatedPowerOnKeepsTheChipHandlersWorking) {
    PowerGame("Top Gun");
    ZAMO_VSUniPower();  // again, over the handlers it installed
    PPU[0] = PPU[1] = 0;
    PPU[2] = 0x80;
    Write(0x2000, 0x1E);
    Write(0x2001, 0x80);
    EXPECT_EQ(PPU[0], 0x80);
    EXPECT_EQ(PPU[1], 0x1E);
    EXPECT_EQ(Read(0x2002), 0x80 | 0x1B);
}

TEST_F(VsUni, DipSwitchesToggleAndReadBackThroughThePorts) {
    PowerGame("Baseball");
    for (int n = 0; n < 8; n++) {
        SCOPED_TRACE(n);
        vsdip = 0;
        ZAMO_VSUniToggleDIP(n);
        EXPECT_EQ(vsdip, 1 << n);
        EXPECT_EQ(ZAMOI_VSUniGetDIPs(), 1 << n);
        uint8_t port0 = (uint8_t)((Read(0x4016) >> 3) & 3), port1 = (uint8_t)(Read(0x4017) & 0xFC);
        EXPECT_EQ(port0 | port1, 1 << n);
        ZAMO_VSUniToggleDIP(n);
        EXPECT_EQ(vsdip, 0);
    }
    for (int n : {8, 9, 31, -1}) ZAMO_VSUniToggleDIP(n);
    EXPECT_EQ(vsdip, 0);
    ZAMOI_VSUniSetDIP(5, 1);
    ZAMOI_VSUniSetDIP(5, 1);
    ZAMOI_VSUniSetDIP(0, 7);
    EXPECT_EQ(vsdip, 0x21);
    ZAMOI_VSUniSetDIP(5, 0);
    ZAMOI_VSUniSetDIP(3, 0);
    ZAMOI_VSUniSetDIP(8, 1);
    EXPECT_EQ(vsdip, 0x01);
    ZAMO_DoSimpleCommand(15);
    EXPECT_EQ(vsdip, 0x81);
}

TEST_F(VsUni, CoinReadsForSixFramesWhenInsertedInsideTheHandOverAndFiveBetweenFrames) {
    PowerGame("Baseball");
    auto framesWithCoin = [&](bool insideHandOver) {
        coinon = 0;
        int frames = 0;
        for (int f = 0; f < 12; f++) {
            if (f == 1 && !insideHandOver) ZAMO_VSUniCoin();  // a hot key between frames
            ZAMO_UpdateInput();
            if (f == 1 && insideHandOver) ZAMO_VSUniCoin();  // a command replayed by the movie
            if (Read(0x4016) & 4) frames++;
        }
        return frames;
    };
    EXPECT_EQ(framesWithCoin(false), 5);
    EXPECT_EQ(framesWithCoin(true), 6);
    ZAMO_VSUniCoin();
    PowerGame("Baseball");
    EXPECT_EQ(coinon, 0);  // power-on clears a pending coin
}

TEST_F(VsUni, CrossedControlsExchangeStickAndButtonsButNotSelectAndStart) {
    PowerGame("Ice Climber");
    uint8_t pad1 = 0x01, pad2 = 0x00;  // A on pad 1
    ZAMO_VSUniSwap(&pad1, &pad2);
    EXPECT_EQ(pad1, 0x00);
    EXPECT_EQ(pad2, 0x01);
    pad1 = 0x08;  // Start on pad 1
    pad2 = 0x00;
    ZAMO_VSUniSwap(&pad1, &pad2);
    EXPECT_EQ(pad1, 0x08);
    EXPECT_EQ(pad2, 0x00);
    pad1 = 0x96;  // Right, Up, Select, B
    pad2 = 0x69;  // Left, Down, Start, A
    ZAMO_VSUniSwap(&pad1, &pad2);
    EXPECT_EQ(pad1, 0x65);  // Left, Down, Select, A
    EXPECT_EQ(pad2, 0x9A);  // Right, Up, Start, B
    // Through the frame's hand-over.
    pads0 = 0x01 | 0x08;
    pads1 = 0;
    ZAMO_UpdateInput();
    EXPECT_EQ(joy[0], 0x08);
    EXPECT_EQ(joy[1], 0x01);

    PowerGame("Excitebike");  // controls not crossed
    pad1 = 0x96;
    pad2 = 0x69;
    ZAMO_VSUniSwap(&pad1, &pad2);
    EXPECT_EQ(pad1, 0x96);
    EXPECT_EQ(pad2, 0x69);
}

struct VsPanel : VsUni {
    std::vector<uint8_t> frame = std::vector<uint8_t>(256 * 240);
    void Fill() {
        for (size_t i = 0; i < frame.size(); i++) frame[i] = (uint8_t)(0x40 + (i * 7 + i / 256) % 37);
    }
    // Writes the frame as a PNG for a look: 0 black, 1 white, others grey.
    void Dump(const char* path) {
        const char* dir = getenv("ZAMO_VSUNI_DUMP");
        if (!dir) return;
        std::string name = std::string(dir) + "/" + path;
        FILE* f = fopen(name.c_str(), "wb");
        if (!f) return;
        fprintf(f, "P6\n256 240\n255\n");
        for (uint8_t p : frame) {
            uint8_t v = p == 0 ? 0 : p == 1 ? 255 : (uint8_t)(80 + (p & 31) * 2);
            uint8_t rgb[3] = {v, v, p == 1 ? (uint8_t)0 : v};
            fwrite(rgb, 1, 3, f);
        }
        fclose(f);
    }
};

TEST_F(VsPanel, PanelShowsEachSwitchKnobUpWhenOnAndDownWhenOff) {
    PowerGame("Baseball");
    Fill();
    std::vector<uint8_t> before = frame;
    ZAMO_VSUniDraw(frame.data());
    EXPECT_EQ(frame, before);  // hidden by default
    ZAMOI_VSUniToggleDIPView();
    vsdip = 0xA5;  // switches 0, 2, 5, 7 on
    ZAMO_VSUniDraw(frame.data());
    Dump("vsuni_panel.ppm");
    for (int row = 0; row < 240; row++)
        for (int col = 0; col < 256; col++) {
            uint8_t want = before[row * 256 + col];
            if (row >= 12 && row <= 35 && col >= 164 && col <= 235) {
                want = 0;
                int k = (col - 170) / 8, offset = (col - 170) % 8;
                if (col >= 170 && k < 8 && offset < 4 && row >= 16 && row <= 31) {
                    int knob = (vsdip & (1 << k)) ? 17 : 27;
                    want = (row >= knob && row < knob + 4) ? 0 : 1;
                }
            }
            ASSERT_EQ(frame[row * 256 + col], want) << row << "," << col;
        }
    EXPECT_EQ(crc32(0, frame.data(), frame.size()), 0x2D473F08u);
    ZAMOI_VSUniToggleDIPView();
    before = frame;
    ZAMO_VSUniDraw(frame.data());
    EXPECT_EQ(frame, before);
}

TEST_F(VsPanel, DrawnOverTheFrameAtItsEndForVsGamesOnly) {
    PowerGame("Baseball");
    ZAMOI_VSUniToggleDIPView();
    memset(XBuf, 0x30, 256 * 240);
    ZAMO_PutImage();
    EXPECT_EQ(XBuf[12 * 256 + 164], 0);
    EXPECT_EQ(XBuf[16 * 256 + 170], 1);
    ZAMOGameInfo->kind = GIT_CART;
    memset(XBuf, 0x30, 256 * 240);
    ZAMO_PutImage();
    EXPECT_EQ(XBuf[12 * 256 + 164], 0x30);
    ZAMOI_VSUniToggleDIPView();
}

TEST_F(VsUni, StateKeepsSwitchesCoinAndProtectionPosition) {
    romimage::Session session;
    ASSERT_NE(session.Load(romimage::Spec{}), nullptr);
    AddExState(ZAMOVSUNI_STATEINFO, SFNESTED, 0, nullptr);
    const Row& row = Find("RBI Baseball");
    ZAMO_VSUniCheck(row.word0, row.word1, &mapper, &mirroring);
    ZAMO_VSUniPower();
    vsdip = 0x93;
    coinon = 4;
    for (int i = 0; i < 7; i++) Read(0x5E01);
    std::vector<uint8_t> state = romimage::SaveState();
    auto fields = romimage::GameFields(state);
    EXPECT_EQ(fields["vsdp"], 1u);
    EXPECT_EQ(fields["vscn"], 1u);
    EXPECT_EQ(fields["vsin"], 1u);
    vsdip = 0;
    coinon = 0;
    Read(0x5E00);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(vsdip, 0x93);
    EXPECT_EQ(coinon, 4);
    EXPECT_EQ(Read(0x5E01), RBIAnswers[7]);
}

}  // namespace
