// The mouse-driven devices and the mats, keyboards and other expansion
// devices as a game reads them through 0x4016 and 0x4017: strobe and read
// sequences against the host's buffers, the light guns' sensing over drawn
// rows, the pointer images, and a Zapper program aimed at a white box.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/devices.h"
#include "devices/lightgun.h"
#include "driver.h"
#include "palette.h"
#include "testhost.h"
#include "vsuni.h"

namespace {

uint8_t Read(uint32_t address) { return ARead[address](address); }
void Write(uint32_t address, uint8_t value) { BWrite[address](address, value); }
void Strobe() {
    Write(0x4016, 1);
    Write(0x4016, 0);
}
std::vector<int> Reads(uint32_t address, int count, uint8_t mask) {
    std::vector<int> out;
    for (int i = 0; i < count; i++) out.push_back(Read(address) & mask);
    return out;
}

// Port types and expansion types as the host numbers them.
enum { PORT_NONE = 0, PORT_ZAPPER = 2, PORT_POWERPADA = 3, PORT_POWERPADB = 4, PORT_ARKANOID = 5 };
enum {
    EXP_NONE = 0, EXP_ARKANOID = 1, EXP_SHADOW = 2, EXP_FKB = 4, EXP_HYPERSHOT = 5, EXP_MAHJONG = 6,
    EXP_QUIZKING = 7, EXP_FTRAINERA = 8, EXP_FTRAINERB = 9, EXP_OEKAKIDS = 10, EXP_BWORLD = 11, EXP_TOPRIDER = 12,
};

struct Devices : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(ZAMOI_Initialize(), 1);
        ZAMOGameInfo = (GameInfo*)calloc(1, sizeof(GameInfo));
        ZAMOGameInfo->kind = GIT_CART;
        zamoindbg = 0;
        ZAMO_ResetMemoryMap();
        ZAMOI_SetInput(0, PORT_NONE, nullptr, 0);
        ZAMOI_SetInput(1, PORT_NONE, nullptr, 0);
        ZAMOI_SetInputFC(EXP_NONE, nullptr, 0);
        InitializeInput();
        X.dataBus = 0;
        testhost::Clear();
    }
    void TearDown() override {
        free(ZAMOGameInfo);
        ZAMOGameInfo = nullptr;
        zamoindbg = 0;
        ZAMOI_SetInput(0, PORT_NONE, nullptr, 0);
        ZAMOI_SetInput(1, PORT_NONE, nullptr, 0);
        ZAMOI_SetInputFC(EXP_NONE, nullptr, 0);
        ZAMO_ResetMemoryMap();
    }
};

TEST_F(Devices, PowerPadSidesNumberTheButtonsDifferently) {
    struct Case {
        int type;
        uint32_t host;
        std::vector<int> reads;  // bits 3 and 4 of ten reads after a strobe
    };
    const Case cases[] = {
        {PORT_POWERPADA, 0x001, {0x10, 0, 0, 0, 0x10, 0x10, 0x10, 0x10, 0x18, 0x18}},
        {PORT_POWERPADB, 0x001, {0, 0x08, 0, 0, 0x10, 0x10, 0x10, 0x10, 0x18, 0x18}},
        {PORT_POWERPADA, 0x020, {0, 0, 0, 0, 0x10, 0x10, 0x10, 0x18, 0x18, 0x18}},  // host 5: pad bit 7
        {PORT_POWERPADB, 0x800, {0, 0, 0x10, 0, 0x10, 0x10, 0x10, 0x10, 0x18, 0x18}},  // host 11: pad bit 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        uint32_t host = c.host;
        ZAMOI_SetInput(1, c.type, &host, 0);
        ZAMO_UpdateInput();
        Strobe();
        EXPECT_EQ(Reads(0x4017, 10, 0x18), c.reads);
    }
}

TEST_F(Devices, TwoPowerPadsFollowTheSidePluggedLast) {
    uint32_t host0 = 1, host1 = 1;
    ZAMOI_SetInput(0, PORT_POWERPADA, &host0, 0);
    ZAMOI_SetInput(1, PORT_POWERPADB, &host1, 0);
    ZAMO_UpdateInput();
    Strobe();
    EXPECT_EQ(Reads(0x4016, 2, 0x18), (std::vector<int>{0, 0x08})) << "side B's order on port 0 too";
    EXPECT_EQ(Reads(0x4017, 2, 0x18), (std::vector<int>{0, 0x08}));
}

TEST_F(Devices, FamilyTrainerPresentsOneRowInverted) {
    struct Case {
        int type;
        uint32_t host;
        uint8_t write;
        uint8_t bits;  // bits 1-4 of 0x4017
    };
    const Case cases[] = {
        {EXP_FTRAINERA, 0x000, 0x06, 0x1E},  // nothing pressed: all set
        {EXP_FTRAINERA, 0x900, 0x06, 0x0C},  // buttons 8 and 11 of row 8-11
        {EXP_FTRAINERA, 0x100, 0x06, 0x1C},
        {EXP_FTRAINERB, 0x100, 0x06, 0x0E},  // side B: the row's order reversed
        {EXP_FTRAINERA, 0x010, 0x05, 0x1C},  // bit 1 clear: buttons 4-7
        {EXP_FTRAINERA, 0x001, 0x03, 0x1C},  // bit 2 clear: buttons 0-3
        {EXP_FTRAINERA, 0xFFF, 0x07, 0x1E},  // no row chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.host << " " << (int)c.write);
        uint32_t host = c.host;
        ZAMOI_SetInputFC(c.type, &host, 0);
        ZAMO_UpdateInput();
        Write(0x4016, c.write);
        EXPECT_EQ(Read(0x4017) & 0x1E, c.bits);
        EXPECT_EQ(Read(0x4016) & 0x1E, 0) << "0x4016 is passed through";
    }
}

TEST_F(Devices, MahjongSendsAGroupMostSignificantBitFirst) {
    uint32_t host = (1u << 13) | (1u << 9) | 0xA5 | (0x7Fu << 14);
    ZAMOI_SetInputFC(EXP_MAHJONG, &host, 0);
    ZAMO_UpdateInput();
    struct Case {
        uint8_t write;
        std::vector<int> bits;
    };
    const Case cases[] = {
        {0x02, {0, 0, 2, 0, 0, 0, 2, 0}},  // host bits 13 down to 8 after two zeros
        {0x04, {2, 0, 2, 0, 0, 2, 0, 2}},  // host bits 7 down to 0
        {0x06, {0, 2, 2, 2, 2, 2, 2, 2}},  // host bits 20 down to 14 after one zero
        {0x00, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Write(0x4016, c.write);
        EXPECT_EQ(Reads(0x4017, 8, 0x02), c.bits) << (int)c.write;
    }
}

TEST_F(Devices, FamilyKeyboardMatrixRowsAndHalves) {
    uint8_t keys[72] = {};
    ZAMOI_SetInputFC(EXP_FKB, keys, 0);
    keys[8 - 1] = 1;   // key 8: row 0, half 0, bit 1
    keys[22 - 1] = 1;  // key 22: row 0, half 1, bit 4
    keys[7 - 1] = 1;   // key 7: row 1, half 0, bit 1
    keys[67 - 1] = 1;  // key 67: row 8, half 1, bit 4
    ZAMO_UpdateInput();
    Strobe();
    EXPECT_EQ(Read(0x4017) & 0x1E, 0x1C) << "row 0, half 0";
    Write(0x4016, 0x02);
    EXPECT_EQ(Read(0x4017) & 0x1E, 0x0E) << "row 0, half 1";
    Write(0x4016, 0x04);  // bit 2 set after bit 1: next row, half 0
    EXPECT_EQ(Read(0x4017) & 0x1E, 0x1C) << "row 1, half 0";
    for (int row = 2; row <= 8; row++) {
        Write(0x4016, 0x02);
        Write(0x4016, 0x04);
    }
    Write(0x4016, 0x02);  // row 8, half 1
    EXPECT_EQ(Read(0x4017) & 0x1E, 0x0E);
    Write(0x4016, 0x04);  // the ninth advance wraps to row 0
    EXPECT_EQ(Read(0x4017) & 0x1E, 0x1C);
    Write(0x4016, 0x06);  // bit 1 still set: no advance
    EXPECT_EQ(Read(0x4017) & 0x1E, 0x0E) << "row 0, half 1";
}

TEST_F(Devices, HyperShotQuizKingAndTopRiderShiftTheirButtons) {
    uint8_t hyper = 0x05;
    ZAMOI_SetInputFC(EXP_HYPERSHOT, &hyper, 0);
    ZAMO_UpdateInput();
    Strobe();
    EXPECT_EQ(Reads(0x4017, 2, 0x1E), (std::vector<int>{0x0A, 0x0A})) << "latched until the next strobe";

    uint8_t quiz = 1u << 4;
    ZAMOI_SetInputFC(EXP_QUIZKING, &quiz, 0);
    ZAMO_UpdateInput();
    Write(0x4016, 0x05);  // mode bit set, strobe high
    Write(0x4016, 0x04);
    EXPECT_EQ(Reads(0x4017, 3, 0x1C), (std::vector<int>{0, 0x08, 0x14})) << "buzzers 0-2, 3-5, fill 0x28";

    uint8_t bike = 0x81;
    ZAMOI_SetInputFC(EXP_TOPRIDER, &bike, 0);
    ZAMO_UpdateInput();
    testhost::Clear();
    Strobe();
    EXPECT_EQ(testhost::messages, "Write: 01\nWrite: 00\n");
    EXPECT_EQ(Reads(0x4017, 9, 0x08), (std::vector<int>{8, 0, 0, 0, 0, 0, 0, 8, 8}));
}

TEST_F(Devices, BarcodeWorldSendsTheRecordOnce) {
    uint8_t buffer[15] = {1};
    memcpy(buffer + 1, "4901234567894", 13);
    ZAMOI_SetInputFC(EXP_BWORLD, buffer, 0);
    ZAMO_UpdateInput();
    EXPECT_EQ(buffer[0], 0) << "the code is taken once";
    std::vector<int> bits = Reads(0x4017, 201, 0x04);
    EXPECT_EQ(bits[0], 4) << "lead-in";
    const char record[] = "4901234567894SUNSOFT";
    for (int byte = 0; byte < 20; byte++) {
        SCOPED_TRACE(byte);
        const int at = 1 + byte * 10;
        EXPECT_EQ(bits[at], 4) << "start";
        for (int b = 0; b < 8; b++) EXPECT_EQ(bits[at + 1 + b], ((record[byte] >> b) & 1) ? 0 : 4) << b;
        EXPECT_EQ(bits[at + 9], 0) << "stop";
    }
    // '0' is 0x30: bits 0, 0, 0, 0, 1, 1, 0, 0 on the line as set x4, clear x2, set x2.
    const int zero = 1 + 2 * 10 + 1;
    EXPECT_EQ(std::vector<int>(bits.begin() + zero, bits.begin() + zero + 8),
              (std::vector<int>{4, 4, 4, 4, 0, 0, 4, 4}));
    X.dataBus = 0;
    EXPECT_EQ(Read(0x4017), 0) << "used up: reads pass through";
    ZAMO_UpdateInput();
    EXPECT_EQ(Read(0x4017), 0) << "no new code";
}

TEST_F(Devices, ArkanoidPaddleSendsItsInvertedPosition) {
    struct Case {
        int32_t x;
        uint8_t value;
    };
    for (const Case& c : {Case{0, 0x9D}, Case{120, (uint8_t)~170}, Case{240, 0x0D}, Case{400, 0x0D}}) {
        SCOPED_TRACE(c.x);
        int32_t mouse[3] = {c.x, 0, 1};
        ZAMOI_SetInput(0, PORT_ARKANOID, mouse, 0);
        ZAMO_UpdateInput();
        Strobe();
        std::vector<int> expected;
        for (int b = 7; b >= 0; b--) expected.push_back((((c.value >> b) & 1) << 4) | 0x08);
        expected.push_back(0x18);
        EXPECT_EQ(Reads(0x4016, 9, 0x18), expected);

        ZAMOI_SetInput(0, PORT_NONE, nullptr, 0);
        ZAMOI_SetInputFC(EXP_ARKANOID, mouse, 0);
        ZAMO_UpdateInput();
        Strobe();
        EXPECT_EQ(Read(0x4016) & 2, 2) << "the button on 0x4016";
        std::vector<int> fc;
        for (int b = 7; b >= 0; b--) fc.push_back(((c.value >> b) & 1) << 1);
        fc.push_back(2);
        EXPECT_EQ(Reads(0x4017, 9, 0x02), fc);
        ZAMOI_SetInputFC(EXP_NONE, nullptr, 0);
    }
}

// The tablet's 18 bits after a latch, one per rising edge of bit 1, read
// back from bit 3 (inverted on the line).
uint32_t ReadTablet() {
    Write(0x4016, 0);  // latch
    uint32_t word = 0;
    for (int i = 0; i < 18; i++) {
        Write(0x4016, 1);
        Write(0x4016, 3);
        word = (word << 1) | ((Read(0x4017) & 8) ? 0 : 1);
    }
    return word;
}

TEST_F(Devices, OekaKidsSendsPenPositionAndFlags) {
    struct Case {
        int32_t x, y, buttons;
        uint32_t vx, vy, flags;
    };
    const Case cases[] = {
        {100, 120, 0, 101, 116, 2},  // below line 48
        {100, 120, 1, 101, 116, 3},
        {0, 20, 1, 8, 9, 3},  // above line 48 with the pen down
        {0, 20, 0, 8, 9, 0},
        {255, 0, 0, 247, 0, 0},  // the Y value stops at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.buttons);
        int32_t mouse[3] = {c.x, c.y, c.buttons};
        ZAMOI_SetInputFC(EXP_OEKAKIDS, mouse, 0);
        ZAMO_UpdateInput();
        EXPECT_EQ(ReadTablet(), (c.vx << 10) | (c.vy << 2) | c.flags);
    }
    Write(0x4016, 1);  // bit 1 clear
    EXPECT_EQ(Read(0x4017) & 0x0C, 4);
}

TEST_F(Devices, PointerCoordinatesFarOffThePictureAreSafe) {
    int32_t mouse[3] = {INT32_MIN, INT32_MAX, 0};
    ZAMOI_SetInput(0, PORT_ZAPPER, mouse, 1);
    ZAMOI_SetInputFC(EXP_SHADOW, mouse, 1);
    ZAMO_UpdateInput();
    uint8_t row[256];
    memset(row, 0x30, sizeof row);
    for (int32_t line : {0, 239}) {
        scanline = line;
        InputScanlineHook(nullptr, nullptr, 0, 0);
        InputScanlineHook(row, nullptr, 0, 256);
    }
    scanline = 0;
    std::vector<uint8_t> frame(256 * 240, 0x85);
    ZAMO_DrawInput(frame.data());
    EXPECT_EQ(frame, std::vector<uint8_t>(256 * 240, 0x85));
    timestampbase = 100000;
    EXPECT_EQ(Read(0x4016) & 0x08, 0x08) << "no light far off the picture";
    timestampbase = 0;
}

TEST_F(Devices, ZapperTriggerHoldsForFiveFramesFromThePress) {
    int32_t mouse[3] = {0, 0, 0};
    ZAMOI_SetInput(0, PORT_ZAPPER, mouse, 0);
    std::vector<int> trigger;
    for (int frame = 0; frame < 9; frame++) {
        mouse[2] = frame >= 2 ? 1 : 0;  // pressed from frame 2 on, held
        ZAMO_UpdateInput();
        trigger.push_back(Read(0x4016) & 0x10);
    }
    EXPECT_EQ(trigger, (std::vector<int>{0, 0, 0x10, 0x10, 0x10, 0x10, 0x10, 0, 0}));
}

TEST_F(Devices, VsZapperAnswersSerially) {
    ZAMOGameInfo->kind = GIT_VSUNI;
    int32_t mouse[3] = {0, 0, 1};
    ZAMOI_SetInput(0, PORT_ZAPPER, mouse, 0);
    InitializeInput();  // the cabinet's port handlers
    ZAMO_UpdateInput();
    timestampbase = 100000;  // long after any light
    Strobe();
    EXPECT_EQ(Reads(0x4016, 10, 1), (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 1, 0, 0})) << "no light, trigger";
    timestampbase = 0;
    ZAMOGameInfo->kind = GIT_CART;
}

TEST_F(Devices, FreedomForceGetsTheVsZapperItAsksFor) {
    int32_t mapper = 4;
    uint8_t mirroring = 0;
    ZAMO_VSUniCheck(0xed96436bu, 0xd1b5e688u, &mapper, &mirroring);
    ASSERT_EQ(ZAMOGameInfo->kind, GIT_VSUNI);
    int32_t mouse[3] = {0, 0, 1};
    ZAMOI_SetInput(0, ZAMOGameInfo->portDevice[0], mouse, 0);
    InitializeInput();
    ZAMO_UpdateInput();
    Strobe();
    const std::vector<int> bits = Reads(0x4016, 8, 1);
    EXPECT_EQ(bits[4], 1) << "the VS Zapper's mark";
    EXPECT_EQ(bits[7], 1) << "the trigger";
    ZAMO_VSUniCheck(0, 0, &mapper, &mirroring);  // forget the game
}

// Light sensing over rows handed over as the renderer does.
struct GunSensing : ::testing::Test {
    uint8_t row[256] = {};
    uint8_t sprites[256];
    ZD gun{};
    const PaletteEntry* savedPalette = palo;
    void SetUp() override {
        memset(row, 0x0F, sizeof row);          // black
        memset(sprites, 0x80, sizeof sprites);  // transparent
        palo = palette;
        timestampbase = 1000;
        gun.x = 100;
        gun.y = 50;
        gun.lastHit = 0;
        scanline = 50;
    }
    void TearDown() override {
        scanline = 0;
        palo = savedPalette;
        timestampbase = 0;
    }
    bool Hit(uint8_t* spriteRow) {
        gun.lastHit = 0;
        GunSense(&gun, nullptr, nullptr, 0, 0);
        GunSense(&gun, row, spriteRow, 0, 256);
        return gun.lastHit != 0;
    }
};

TEST_F(GunSensing, BrightPixelsNearTheAimAreSeenAtTheirTime) {
    row[103] = 0x30;  // white, 3 pixels right of the aim
    GunSense(&gun, nullptr, nullptr, 0, 0);
    GunSense(&gun, row, nullptr, 480, 100);
    EXPECT_EQ(gun.lastHit, 0u) << "not drawn yet";
    GunSense(&gun, row, nullptr, 480, 256);
    EXPECT_EQ(gun.lastHit, (480 + (103 + 16) * 16) / 48 + 1000u);
    row[103] = 0x0F;
    row[105] = 0x30;  // 5 pixels away
    EXPECT_FALSE(Hit(nullptr));
    row[105] = 0x0F;
    row[98] = 0x10;  // grey: its brightness in the palette decides
    const PaletteEntry& grey = palette[0x10];
    EXPECT_EQ(Hit(nullptr), grey.r + grey.g + grey.b >= 300);
    row[98] = 0x0F;
    row[100] = 0x30;
    scanline = 55;
    EXPECT_FALSE(Hit(nullptr)) << "5 lines below the aim";
    scanline = 46;
    EXPECT_TRUE(Hit(nullptr));
    palo = nullptr;
    EXPECT_FALSE(Hit(nullptr)) << "no palette: nothing is sensed";
}

TEST_F(GunSensing, SpritesInFrontAreSensedAndThoseBehindAreNot) {
    row[100] = 0x0F;  // black background
    sprites[100] = 0x30;
    EXPECT_TRUE(Hit(sprites)) << "a sprite in front";
    sprites[100] = 0x70;  // behind the background
    EXPECT_FALSE(Hit(sprites)) << "behind an opaque background";
    row[100] = 0x4F;  // the background's bit 6: transparent there
    EXPECT_TRUE(Hit(sprites));
    row[100] = 0x30;
    sprites[100] = 0x0F;  // a black sprite in front of white
    EXPECT_FALSE(Hit(sprites));
}

TEST(PointerImages, GunSightAndCursorAreDrawnClippedToThePicture) {
    std::vector<uint8_t> frame(256 * 240, 0x85);
    ZAMO_DrawGunSight(frame.data(), 100, 100);
    EXPECT_EQ(frame[93 * 256 + 99], 0) << "top of the sight, k";
    EXPECT_EQ(frame[94 * 256 + 99], 1) << "w";
    EXPECT_EQ(frame[99 * 256 + 93], 0) << "left arm";
    EXPECT_EQ(frame[99 * 256 + 99], 0xBF - 0x05) << "the centre inverts";
    EXPECT_EQ(frame[97 * 256 + 99], 0x85) << "the gap";
    ZAMO_DrawGunSight(frame.data(), 2, 238);  // partly off the picture
    EXPECT_EQ(frame[237 * 256 + 4], 1) << "the right arm";
    ZAMO_DrawCursor(frame.data(), 250, 230);
    EXPECT_EQ(frame[230 * 256 + 250], 0x80);
    EXPECT_EQ(frame[232 * 256 + 251], 0x81);
    std::vector<uint8_t> before = frame;
    ZAMO_DrawCursor(frame.data(), 256, 0);
    ZAMO_DrawCursor(frame.data(), 0, 240);
    for (int32_t far : {INT32_MIN, -100000, 100000, INT32_MAX}) {
        ZAMO_DrawCursor(frame.data(), far, far);
        ZAMO_DrawGunSight(frame.data(), far, 5);
        ZAMO_DrawGunSight(frame.data(), 5, far);
    }
    EXPECT_EQ(frame, before) << "outside the picture nothing is drawn";
}

// A program that polls the Zapper every frame over a white box on black.
struct ZapperProgram : ::testing::Test {
    std::string dir;
    int32_t mouse[3] = {0, 0, 0};
    void SetUp() override {
        dir = testhost::StartCore("zap");
        ASSERT_FALSE(dir.empty());
        ASSERT_NE(ZAMOI_LoadGame(ZAMO_ASM_DIR "/zapper_box.bin"), nullptr);
        ZAMOI_SetInput(0, PORT_ZAPPER, mouse, 1);
        ZAMOI_SetInput(1, PORT_NONE, nullptr, 0);
    }
    void TearDown() override {
        ZAMOI_CloseGame();
        ZAMOI_SetInput(0, PORT_NONE, nullptr, 0);
        testhost::RemoveTree(dir);
    }
    // Runs frames until the program has polled n more times.
    uint8_t* Frames(int n) {
        uint8_t* frame = nullptr;
        int32_t* sound;
        int32_t count;
        const uint8_t start = RAM[0x302];
        for (int i = 0; i < 60 && (uint8_t)(RAM[0x302] - start) < n; i++) ZAMOI_Emulate(&frame, &sound, &count, 0);
        EXPECT_GE((uint8_t)(RAM[0x302] - start), n) << "the program stopped polling";
        return frame;
    }
};

TEST_F(ZapperProgram, SeesTheWhiteBoxAndNotTheBlack) {
    struct Case {
        int32_t x, y, buttons;
        int light, trigger;
    };
    const Case cases[] = {
        {128, 120, 0, 1, 0},  // inside the box
        {40, 40, 0, 0, 0},    // on black
        {128, 120, 2, 0, 1},  // right button: off the screen, trigger pulled
        {161, 120, 0, 1, 0},  // 2 pixels right of the box: still within reach
        {170, 120, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.buttons);
        mouse[0] = c.x;
        mouse[1] = c.y;
        mouse[2] = 0;
        Frames(3);  // let the trigger of an earlier case run out
        mouse[2] = c.buttons;
        Frames(2);
        EXPECT_EQ(RAM[0x300], c.light);
        EXPECT_EQ(RAM[0x301], c.trigger);
    }
    uint8_t* frame = Frames(1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame[113 * 256 + 169], 0) << "the gun sight is drawn at the aim";
}

}  // namespace

namespace {

// The public Arkanoid controller demo, played by a script: the paddle in
// port 2, its button pressed to choose it, then the knob turned.
struct VausDemo : ::testing::Test {
    std::string dir;
    int32_t mouse[3] = {0, 0, 0};
    uint32_t pads = 0;
    void SetUp() override {
        dir = testhost::StartCore("vaus");
        ASSERT_FALSE(dir.empty());
        ASSERT_NE(ZAMOI_LoadGame(ZAMO_TESTROMS "/input/vaus-test/vaus-test.nes"), nullptr);
        ZAMOI_SetInput(0, 1, &pads, 0);
        ZAMOI_SetInput(1, PORT_ARKANOID, mouse, 0);
    }
    void TearDown() override {
        ZAMOI_CloseGame();
        ZAMOI_SetInput(0, PORT_NONE, nullptr, 0);
        ZAMOI_SetInput(1, PORT_NONE, nullptr, 0);
        testhost::RemoveTree(dir);
    }
    void Frames(int n) {
        uint8_t* frame;
        int32_t* sound;
        int32_t count;
        for (int i = 0; i < n; i++) ZAMOI_Emulate(&frame, &sound, &count, 0);
    }
};

TEST_F(VausDemo, FindsTheControllerInPort2AndFollowsTheKnob) {
    Frames(30);
    mouse[0] = 120;
    mouse[2] = 1;  // the paddle's button
    Frames(10);
    mouse[2] = 0;
    Frames(10);
    EXPECT_EQ(RAM[0x19], 3) << "control type: NES Arkanoid controller";
    std::vector<int> knob;
    for (int32_t x : {0, 60, 120, 180, 240}) {
        mouse[0] = x;
        Frames(5);
        knob.push_back(RAM[0x1C]);
    }
    // The program shows the knob inverted, so that it grows to the right:
    // the paddle's value, 98 + x * 144 / 240.
    EXPECT_EQ(knob, (std::vector<int>{98, 134, 170, 206, 242}));
}

}  // namespace
