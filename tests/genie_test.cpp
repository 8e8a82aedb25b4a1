// The Game Genie: reading its image, its screen at power-on, its registers
// and the read patches of its codes. The images are synthetic stand-ins of
// the right sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "testhost.h"

namespace {

// Program bytes count up from 0x40, pattern bytes down from 0xFF.
std::vector<uint8_t> Program() {
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (uint8_t)(0x40 + i * 7);
    return bytes;
}
std::vector<uint8_t> Patterns() {
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (uint8_t)(0xFF - i);
    return bytes;
}

std::vector<uint8_t> RawImage() {
    std::vector<uint8_t> image = Program();
    std::vector<uint8_t> patterns = Patterns();
    image.insert(image.end(), patterns.begin(), patterns.end());
    return image;
}

std::vector<uint8_t> INESImage() {
    std::vector<uint8_t> image = {'N', 'E', 'S', 0x1A, 1, 1};
    image.resize(16);
    std::vector<uint8_t> program = Program();
    image.insert(image.end(), program.begin(), program.end());
    image.resize(16 + 16384, 0xAA);
    std::vector<uint8_t> patterns = Patterns();
    image.insert(image.end(), patterns.begin(), patterns.end());
    image.resize(16 + 16384 + 8192, 0xBB);
    return image;
}

uint8_t gamePatterns[0x2000];
int gameReads;
uint8_t GameRead(uint32_t address) {
    gameReads++;
    return (uint8_t)(address >> 4);
}
int gameWrites;
void GameWrite(uint32_t, uint8_t) { gameWrites++; }

// What a board's power does: its handlers and its pattern pages.
void BoardPower() {
    SetReadHandler(0x8000, 0xFFFF, GameRead);
    SetWriteHandler(0x8000, 0xFFFF, GameWrite);
    for (int i = 0; i < 8; i++) VPageR[i] = gamePatterns;
}

// The steps of a power-on that touch the adapter, in their order.
void PowerOn() {
    GeniePower();
    ZAMO_ResetMemoryMap();
    BoardPower();
}

class GameGenie : public ::testing::Test {
protected:
    void SetUp() override {
        testhost::Clear();
        base = testhost::MakeTempDir("genie");
        ZAMOI_SetBaseDirectory(base.c_str());
        ZAMO_KillGenie();
        geniestage = 0;
        gameReads = gameWrites = 0;
        ZAMO_ResetMemoryMap();
    }
    void TearDown() override {
        CloseGenie();
        ZAMO_KillGenie();
        ZAMO_ResetMemoryMap();
        // The pages pointed into the freed image and the test's own buffer.
        for (int i = 0; i < 8; i++) VPage[i] = VPageG[i] = nullptr;
        testhost::RemoveTree(base);
    }
    void PutImage(const std::vector<uint8_t>& image) { ASSERT_TRUE(testhost::WriteFile(base + "/gg.rom", image)); }
    std::vector<uint8_t> Rom() { return std::vector<uint8_t>(GENIEROM, GENIEROM + GENIE_ROM_SIZE); }
    // Opens a raw image and powers on into the adapter's screen.
    void OpenAndPower() {
        PutImage(RawImage());
        OpenGenie();
        ASSERT_EQ(geniestage, 1);
        PowerOn();
    }
    std::string base;
};

TEST_F(GameGenie, RawAndINESImagesGiveTheSameRom) {
    PutImage(RawImage());
    ASSERT_EQ(RawImage().size(), 4352u);
    OpenGenie();
    ASSERT_NE(GENIEROM, nullptr);
    EXPECT_EQ(geniestage, 1);
    std::vector<uint8_t> fromRaw = Rom();
    std::vector<uint8_t> want = Program();
    for (int copy = 0; copy < 4; copy++) {
        std::vector<uint8_t> patterns = Patterns();
        want.insert(want.end(), patterns.begin(), patterns.end());
    }
    EXPECT_EQ(fromRaw, want);

    ZAMO_KillGenie();
    PutImage(INESImage());
    OpenGenie();
    ASSERT_NE(GENIEROM, nullptr);
    EXPECT_EQ(Rom(), want);
    EXPECT_TRUE(testhost::errors.empty());
}

TEST_F(GameGenie, MissingOrShortImagesAreReportedAndTheGameRunsAlone) {
    OpenGenie();
    EXPECT_EQ(GENIEROM, nullptr);
    EXPECT_EQ(geniestage, 0);
    std::vector<uint8_t> shortRaw = RawImage();
    shortRaw.pop_back();
    std::vector<uint8_t> shortINES = INESImage();
    shortINES.resize(16 + 4096 + 100);
    for (const auto& image : {shortRaw, shortINES, std::vector<uint8_t>(10, 'N')}) {
        PutImage(image);
        OpenGenie();
        EXPECT_EQ(GENIEROM, nullptr);
        EXPECT_EQ(geniestage, 0);
    }
    EXPECT_EQ(testhost::errors,
              (std::vector<std::string>{"Error opening Game Genie ROM image!", "Error reading from Game Genie ROM image!",
                                        "Error reading from Game Genie ROM image!",
                                        "Error reading from Game Genie ROM image!"}));
    PowerOn();
    EXPECT_EQ(ARead[0x8000], GameRead);
}

TEST_F(GameGenie, ScreenShowsTheAdapterWhileTheGameMapsAside) {
    OpenAndPower();
    EXPECT_EQ(ARead[0x8000](0x8000), 0x40);
    EXPECT_EQ(ARead[0xF001](0xF001), 0x47) << "the program is mirrored";
    EXPECT_EQ(gameReads, 0);
    for (uint32_t a : {0x0000u, 0x0100u, 0x0400u, 0x1FFFu})
        EXPECT_EQ(VPage[a >> 10][a], (uint8_t)(0xFF - (a & 0xFF))) << a;
    EXPECT_EQ(VPageG[3], gamePatterns);
    BWrite[0x9000](0x9000, 0x12);  // beyond the registers: ignored
    EXPECT_EQ(gameWrites, 0);
}

TEST_F(GameGenie, StartCommandMapsTheGameAndPatchesEnabledCodes) {
    OpenAndPower();
    const uint8_t registers[][2] = {
        {0x01, 0x12}, {0x02, 0x34}, {0x03, 0x29}, {0x04, 0xE0},  // code 0 at 0x9234, compare
        {0x05, 0x20}, {0x06, 0x00}, {0x03 + 4, 0x77}, {0x08, 0xE1},  // code 1 at 0xA000, no compare
        {0x09, 0x40}, {0x0A, 0x01}, {0x0B, 0x00}, {0x0C, 0xE2},  // code 2 at 0xC001, disabled
    };
    for (auto& r : registers) BWrite[0x8000 + r[0]](0x8000 + r[0], r[1]);
    EXPECT_EQ(genieaddr[0], 0x9234);
    EXPECT_EQ(genieaddr[1], 0xA000);
    // NOT 0x34: codes 0 and 1 enabled, code 1 without comparing.
    BWrite[0x8000](0x8000, 0xCB);
    EXPECT_EQ(modcon, 0x34);
    BWrite[0x8000](0x8000, 0x00);
    EXPECT_EQ(geniestage, 2);
    EXPECT_EQ(VPageR, VPage);
    EXPECT_EQ(VPage[5], gamePatterns);
    EXPECT_EQ(ARead[0x8000], GameRead);
    EXPECT_EQ(ARead[0x9234], GenieFix1);
    EXPECT_EQ(ARead[0xA000], GenieFix2);
    EXPECT_EQ(ARead[0xC001], GameRead);
    gameReads = 0;
    EXPECT_EQ(ARead[0x9234](0x9234), 0x23) << "0x23 differs from the compare byte 0x29";
    EXPECT_EQ(ARead[0xA000](0xA000), 0xE1);
    EXPECT_EQ(gameReads, 2) << "patches read through the game's handler";
    EXPECT_EQ(ARead[0x8000](0x8000), 0x00);
}

TEST_F(GameGenie, ComparingCodeReplacesOnlyAMatchingByte) {
    OpenAndPower();
    // Three compared codes; high byte 0x12 keeps the address above 0x8000.
    const uint8_t codes[3][4] = {{0x12, 0x34, 0x23, 0xA0}, {0x12, 0x35, 0x00, 0xA1}, {0x12, 0x34, 0xA0, 0xA2}};
    for (int n = 0; n < 3; n++)
        for (int k = 0; k < 4; k++) BWrite[0x8001 + n * 4 + k](0x8001 + n * 4 + k, codes[n][k]);
    BWrite[0x8000](0x8000, 0x8F);
    BWrite[0x8000](0x8000, 0x00);
    EXPECT_EQ(ARead[0x9235](0x9235), 0x23) << "code 1 compares with 0, the game gives 0x23";
    // Codes 0 and 2 share 0x9234: the later patch reads through the earlier one.
    EXPECT_EQ(ARead[0x9234], GenieFix3);
    EXPECT_EQ(ARead[0x9234](0x9234), 0xA2);
}

TEST_F(GameGenie, PowerOnAgainReturnsToTheScreenWithCodesCleared) {
    OpenAndPower();
    BWrite[0x8001](0x8001, 0x12);
    BWrite[0x8000](0x8000, 0xEF);
    BWrite[0x8000](0x8000, 0x00);
    ASSERT_EQ(geniestage, 2);
    PowerOn();
    EXPECT_EQ(geniestage, 1);
    EXPECT_EQ(modcon, 0);
    for (int n = 0; n < 3; n++) {
        EXPECT_EQ(genieaddr[n], 0xFFFF);
        EXPECT_EQ(geniech[n], 0xFF);
        EXPECT_EQ(genieval[n], 0xFF);
    }
    EXPECT_EQ(ARead[0x8000], GenieRead);
    // A second power-on while still on the screen keeps the adapter in front.
    PowerOn();
    EXPECT_EQ(ARead[0xFFFC], GenieRead);
    BWrite[0x8000](0x8000, 0x00);
    EXPECT_EQ(ARead[0x92FF], GameRead);
    EXPECT_EQ(ARead[0xFFFC], GameRead);
}

TEST_F(GameGenie, SavingAStateOnTheScreenIsRefused) {
    OpenAndPower();
    ZAMOSS_Save((base + "/x.zms").c_str());
    EXPECT_TRUE(testhost::ReadFile(base + "/x.zms").empty());
}

TEST_F(GameGenie, CloseReturnsToStageZeroAndKeepsTheImage) {
    OpenAndPower();
    CloseGenie();
    EXPECT_EQ(geniestage, 0);
    EXPECT_EQ(VPageR, VPage);
    EXPECT_EQ(RWWrap, 0);
    EXPECT_EQ(ARead[0x8000], GameRead);
    remove((base + "/gg.rom").c_str());
    OpenGenie();  // the image stays in memory across games
    EXPECT_EQ(geniestage, 1);
    EXPECT_TRUE(testhost::errors.empty());
}

}  // namespace
