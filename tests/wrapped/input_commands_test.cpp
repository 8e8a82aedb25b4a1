// The simple commands as the host issues them, with and without a movie
// playing, and the order of the per-frame input hand-over, watched through
// linker-wrapped calls into the movie recorder, the disk drive and the VS
// cabinet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "loaders.h"
#include "testhost.h"

namespace {

// One log for the board and the wrapped units, so the order between them can be compared.
std::vector<std::string> calls;
bool moviePlaying = false;
// What the movie recorder does with the pads while the test plays one.
uint8_t moviePads[4];
bool replacePads = false;
// Zero issues nothing; any other value is run as a command in the middle of the input hand-over.
int commandDuringAddJoy = 0;

void FakeBoard(int32_t code) { calls.push_back("board(" + std::to_string(code) + ")"); }

std::string Pads(const uint8_t* pads) {
    char text[32];
    snprintf(text, sizeof text, "%02X %02X %02X %02X", pads[0], pads[1], pads[2], pads[3]);
    return text;
}

}  // namespace

// Declares both labels and ends in an open function header, so the braces after each use become
// the wrapper's body. The mangled name brings its own leading underscore, which gives labels such
// as __real__Z14.
#define WRAPPED(ret, name, mangled, params)             \
    ret real_##name params __asm__("__real_" mangled); \
    ret wrap_##name params __asm__("__wrap_" mangled); \
    ret wrap_##name params

// The real recorder is not asked, so playback can be simulated without a movie file.
WRAPPED(int32_t, ZAMOMOV_IsPlaying, "_Z17ZAMOMOV_IsPlayingv", (void)) { return moviePlaying ? 1 : 0; }
WRAPPED(void, ZAMOMOV_AddCommand, "_Z18ZAMOMOV_AddCommandi", (int32_t command)) {
    calls.push_back("movie command " + std::to_string(command));
    real_ZAMOMOV_AddCommand(command);
}
WRAPPED(void, ZAMOMOV_AddJoy, "_Z14ZAMOMOV_AddJoyPh", (uint8_t * pads)) {
    // Logged before the pads are replaced: the entry shows what the host supplied and the coin
    // counter as it stands at this point of the hand-over.
    calls.push_back("movie pads " + Pads(pads) + " coin " + std::to_string(coinon));
    if (replacePads)
        for (int i = 0; i < 4; i++) pads[i] = moviePads[i];
    if (commandDuringAddJoy) ZAMO_DoSimpleCommand(commandDuringAddJoy);
}
// The disk wrappers only log and do not call through, so no disk image is needed.
WRAPPED(void, ZAMO_FDSInsert, "_Z14ZAMO_FDSInserti", (int32_t side)) {
    calls.push_back("disk insert " + std::to_string(side));
}
WRAPPED(void, ZAMO_FDSEject, "_Z13ZAMO_FDSEjectv", (void)) { calls.push_back("disk eject"); }
WRAPPED(void, ZAMO_FDSSelect, "_Z14ZAMO_FDSSelectv", (void)) { calls.push_back("disk select"); }
WRAPPED(void, ZAMO_VSUniSwap, "_Z14ZAMO_VSUniSwapPhS_", (uint8_t * pad1, uint8_t * pad2)) {
    // Only two pads are passed in; the zeros fill the four-pad text. Nothing is swapped, so joy
    // keeps the values the movie step left.
    uint8_t both[4] = {*pad1, *pad2, 0, 0};
    calls.push_back("swap " + Pads(both));
}

namespace {

struct Commands : ::testing::Test {
    // All four pads in one word, lowest byte first: 0x04030201 is logged as 01 02 03 04. Both
    // ports point here.
    uint32_t pads = 0;
    void SetUp() override {
        ASSERT_EQ(ZAMOI_Initialize(), 1);
        ZAMOGameInfo = (GameInfo*)calloc(1, sizeof(GameInfo));
        ZAMOGameInfo->kind = GIT_CART;
        GameInterface = FakeBoard;
        ZAMO_ResetMemoryMap();
        ZAMOI_SetInput(0, 1, &pads, 0);
        ZAMOI_SetInput(1, 1, &pads, 0);
        // Tests that change the game's kind afterwards call this again.
        InitializeInput();
        moviePlaying = false;
        replacePads = false;
        commandDuringAddJoy = 0;
        vsdip = 0;
        coinon = 0;
        // Cleared near the end so that calls made by the set-up itself do not appear in a test's
        // log.
        calls.clear();
        testhost::Clear();
    }
    void TearDown() override {
        free(ZAMOGameInfo);
        ZAMOGameInfo = nullptr;
        GameInterface = nullptr;
        moviePlaying = false;
        // The ports hold a pointer into this fixture, so they are detached before it is destroyed.
        ZAMOI_SetInput(0, 0, nullptr, 0);
        ZAMOI_SetInput(1, 0, nullptr, 0);
        ZAMO_ResetMemoryMap();
        vsdip = 0;
        coinon = 0;
    }
    void IssueEveryHotKeyCommand() {
        ZAMOI_ResetNES();
        ZAMOI_PowerNES();
        ZAMOI_VSUniCoin();
        ZAMOI_VSUniToggleDIP(5);
        ZAMOI_FDSInsert();
        ZAMOI_FDSSelect();
        ZAMOI_FDSEject();
    }
};

TEST_F(Commands, RunAtOnceWithoutAMovie) {
    IssueEveryHotKeyCommand();
    // Reset and power note themselves for a recording movie; coin, DIP and disk do not.
    EXPECT_EQ(calls, (std::vector<std::string>{"movie command 1", "board(1)", "movie command 2", "board(2)",
                                               "disk insert -1", "disk select", "disk eject"}));
    // A coin starts the counter at 6, which the VS hand-over counts down once a frame.
    EXPECT_EQ(coinon, 6);
    // DIP switch 5 toggles bit 5: 1 << 5 is 0x20.
    EXPECT_EQ(vsdip, 0x20);
}

TEST_F(Commands, DoNothingWhileAMoviePlays) {
    moviePlaying = true;
    IssueEveryHotKeyCommand();
    // The numbers follow the order of the hot keys: 7 is the coin, 13 is DIP switch 5 (8 + 5),
    // then 24, 26 and 25 are disk insert, select and eject.
    EXPECT_EQ(calls, (std::vector<std::string>{"movie command 1", "movie command 2", "movie command 7",
                                               "movie command 13", "movie command 24", "movie command 26",
                                               "movie command 25"}));
    EXPECT_EQ(coinon, 0);
    EXPECT_EQ(vsdip, 0);
    // The queue entry routes any command the same way.
    ZAMO_QSimpleCommand(1);
    // The log still holds the seven earlier entries, so only the newest is compared.
    EXPECT_EQ(calls.back(), "movie command 1");
    moviePlaying = false;
    calls.clear();
    ZAMO_QSimpleCommand(25);
    EXPECT_EQ(calls, (std::vector<std::string>{"disk eject"}));
}

TEST_F(Commands, HandOverCountsTheCoinThenFeedsTheMovieThenCrossesVsPads) {
    ZAMOGameInfo->kind = GIT_VSUNI;
    InitializeInput();
    coinon = 3;
    pads = 0x04030201;
    replacePads = true;
    moviePads[0] = 0xA1;
    moviePads[1] = 0xB2;
    moviePads[2] = 0xC3;
    moviePads[3] = 0xD4;
    ZAMO_UpdateInput();
    // The counter has already gone from 3 to 2 when the movie sees the pads, and the swap gets the
    // bytes the movie put in.
    EXPECT_EQ(calls, (std::vector<std::string>{"movie pads 01 02 03 04 coin 2", "swap A1 B2 00 00"}));
    EXPECT_EQ(joy[0], 0xA1);
    EXPECT_EQ(joy[3], 0xD4);
}

TEST_F(Commands, CartridgeHandOverNeitherCountsCoinsNorSwaps) {
    coinon = 3;
    pads = 0x44332211;
    ZAMO_UpdateInput();
    EXPECT_EQ(calls, (std::vector<std::string>{"movie pads 11 22 33 44 coin 3"}));
}

TEST_F(Commands, CoinFromMoviePlaybackReadsAsInsertedForSixFrames) {
    ZAMOGameInfo->kind = GIT_VSUNI;
    InitializeInput();
    // The coin arrives after the first frame's countdown, so that frame reads 6, the next 5, and
    // the sixth still reads 1. The seventh reads 0.
    commandDuringAddJoy = 7;
    int frames = 0;
    // Ten frames, so a coin that lasted too long would be noticed as well.
    for (int i = 0; i < 10; i++) {
        ZAMO_UpdateInput();
        commandDuringAddJoy = 0;
        if (ARead[0x4016](0x4016) & 4) frames++;
    }
    EXPECT_EQ(frames, 6);
}

}  // namespace
