// The game life cycle: settings defaults, failed loads, frame rates.
#include <gtest/gtest.h>

#include "driver.h"
#include "testhost.h"

namespace {

// The recorded messages are cleared after the initialization, so a test can compare the whole of
// testhost::messages with what its own calls produced.
struct LifeCycle : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(ZAMOI_Initialize(), 1);
        testhost::Clear();
    }
    // Runs after tests that loaded nothing as well, so closing with no game open has to stay
    // harmless.
    void TearDown() override { ZAMOI_CloseGame(); }
};

TEST_F(LifeCycle, InitializeSetsSettingDefaults) {
    EXPECT_EQ(FSettings.soundVolume, 100);
    EXPECT_EQ(FSettings.userFirstLine[0], 8);
    EXPECT_EQ(FSettings.userFirstLine[1], 0);
    EXPECT_EQ(FSettings.userLastLine[0], 231);
    EXPECT_EQ(FSettings.userLastLine[1], 239);
    EXPECT_EQ(FSettings.firstLine, 0);
    EXPECT_EQ(FSettings.lastLine, 0);
    EXPECT_EQ(FSettings.soundRate, 0);
}

TEST_F(LifeCycle, LoadOfMissingFileReportsAndLeavesNoGame) {
    EXPECT_EQ(ZAMOI_LoadGame("/nonexistent/game.nes"), nullptr);
    EXPECT_EQ(testhost::messages, "Loading /nonexistent/game.nes...\n\n");
    ASSERT_EQ(testhost::errors.size(), 1u);
    EXPECT_EQ(testhost::errors[0], "Error opening \"/nonexistent/game.nes\"!");
    EXPECT_EQ(ZAMOGameInfo, nullptr);
    ZAMOI_CloseGame();  // nothing to close
    EXPECT_EQ(ZAMOGameInfo, nullptr);
}

// No game is loaded here: the rate depends on the PAL flag as it stands at the moment of the call.
TEST_F(LifeCycle, DesiredFrameRateFollowsPal) {
    PAL = 1;
    EXPECT_EQ(ZAMOI_GetDesiredFPS(), 838977920);
    PAL = 0;
    EXPECT_EQ(ZAMOI_GetDesiredFPS(), 1008307711);
}

TEST_F(LifeCycle, RenderedLinesFollowVideoSystem) {
    PAL = 0;
    ZAMOI_SetRenderedLines(8, 231, 0, 239);
    // Neither -1 is a possible answer, so the checks below also prove that both outputs were
    // written.
    int32_t first = -1, last = -1;
    EXPECT_EQ(ZAMOI_GetCurrentVidSystem(&first, &last), 0);
    EXPECT_EQ(first, 8);
    EXPECT_EQ(last, 231);
    EXPECT_EQ(ZAMOI_GetCurrentVidSystem(nullptr, nullptr), 0);
}

TEST(CoreHelpers, MemoryRandPattern) {
    uint8_t buf[16];
    ZAMO_MemoryRand(buf, sizeof buf);
    const uint8_t want[16] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(memcmp(buf, want, 16), 0);
}

TEST(CoreHelpers, MemmoveHandlesOverlap) {
    struct Case { int dest, src, len; };
    // With {4, 0, 16} a plain ascending copy would overwrite source bytes 4 to 15 before reading
    // them. {1, 0, 13} and {0, 3, 9} add odd offsets and lengths, and {8, 8, 8} copies a block
    // onto itself.
    const Case cases[] = {{0, 4, 16}, {4, 0, 16}, {1, 0, 13}, {0, 3, 9}, {8, 8, 8}};
    for (const Case& c : cases) {
        alignas(4) uint8_t buf[32], want[32];
        // Each byte holds its own index, so a misplaced byte shows up. Comparing all 32 bytes also
        // catches writes outside the destination range.
        for (int i = 0; i < 32; i++) buf[i] = want[i] = (uint8_t)i;
        memmove(want + c.dest, want + c.src, c.len);
        ZAMO_memmove(buf + c.dest, buf + c.src, c.len);
        EXPECT_EQ(memcmp(buf, want, 32), 0) << c.dest << " " << c.src << " " << c.len;
    }
}

TEST(CoreHelpers, PrintfCutsAtBuffer) {
    testhost::Clear();
    std::string longText(5000, 'x');
    ZAMO_printf("%s", longText.c_str());
    // 2047 characters are what a 2048-byte buffer holds beside its terminating zero; the other
    // 2953 are dropped.
    EXPECT_EQ(testhost::messages.size(), 2047u);
}

}  // namespace
