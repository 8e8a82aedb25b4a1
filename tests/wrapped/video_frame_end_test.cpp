// The order of the end-of-frame pass for cartridge, VS and NSF games: when
// the snapshot is taken relative to each overlay, watched through
// linker-wrapped drawing calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "loaders.h"
#include "testhost.h"

namespace {

// Runs single end-of-frame passes for different kinds of game and compares the order of drawing
// calls and snapshot. The fixture starts the core with a blank game record, Frame sets its kind
// and runs one pass, and the linker wrappers log to this list before calling the real functions.
// Since whole lists are compared, a call that should not occur for a kind fails the test too.
std::vector<std::string> calls;

}  // namespace

#define WRAPPED(ret, name, mangled, params)             \
    ret real_##name params __asm__("__real_" mangled); \
    ret wrap_##name params __asm__("__wrap_" mangled); \
    ret wrap_##name params
// Logs the bare name only when the call draws into XBuf; another buffer gives an entry such as
// "DrawNSF elsewhere", which matches no expected list.
#define NOTE_DRAW(name, mangled)                                    \
    WRAPPED(void, name, mangled, (uint8_t * frame)) {               \
        calls.push_back(frame == XBuf ? #name : #name " elsewhere"); \
        real_##name(frame);                                         \
    }
NOTE_DRAW(DrawNSF, "_Z7DrawNSFPh")
NOTE_DRAW(ZAMO_VSUniDraw, "_Z14ZAMO_VSUniDrawPh")
NOTE_DRAW(ZAMO_DrawSaveStates, "_Z19ZAMO_DrawSaveStatesPh")
NOTE_DRAW(ZAMO_DrawMovies, "_Z15ZAMO_DrawMoviesPh")
NOTE_DRAW(ZAMO_DrawNTSCControlBars, "_Z24ZAMO_DrawNTSCControlBarsPh")
NOTE_DRAW(ZAMO_DrawInput, "_Z14ZAMO_DrawInputPh")
WRAPPED(char*, ZAMO_MakeFName, "_Z14ZAMO_MakeFNameiiPKc", (int32_t kind, int32_t id, const char* ext)) {
    // Stands for the snapshot in the log: its place among the drawing calls tells which of them
    // had already run when the file name was built.
    calls.push_back("snapshot name " + std::to_string(kind));
    return real_ZAMO_MakeFName(kind, id, ext);
}

namespace {

struct FrameEnd : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = testhost::StartCore("frameend");
        ASSERT_FALSE(dir.empty());
        ZAMOI_SetRenderedLines(8, 231, 0, 239);
        ZAMOGameInfo = (GameInfo*)calloc(1, sizeof(GameInfo));
        lastu = 0;
        howlong = 0;
        testhost::Clear();
        calls.clear();
    }
    void TearDown() override {
        free(ZAMOGameInfo);
        ZAMOGameInfo = nullptr;
        howlong = 0;
        lastu = 0;
        testhost::RemoveTree(dir);
    }
    // The snapshot is requested before the pass but carried out inside it, which is why its entry
    // can follow DrawNSF. The list is cleared before the request, so a name built too early would
    // show up at the front.
    std::vector<std::string> Frame(int32_t kind, bool snapshot) {
        ZAMOGameInfo->kind = kind;
        calls.clear();
        if (snapshot) ZAMOI_SaveSnapshot();
        ZAMO_PutImage();
        return calls;
    }
};

// The folder does not exist, so each snapshot builds one name and fails.
TEST_F(FrameEnd, CartridgeSnapshotComesBeforeEveryOverlay) {
    EXPECT_EQ(Frame(GIT_CART, true),
              (std::vector<std::string>{"snapshot name 2", "ZAMO_DrawSaveStates", "ZAMO_DrawMovies",
                                        "ZAMO_DrawNTSCControlBars", "ZAMO_DrawInput"}));
    EXPECT_STREQ(errmsg, "Error saving screen snapshot.");
    EXPECT_EQ(Frame(GIT_FDS, false), (std::vector<std::string>{"ZAMO_DrawSaveStates", "ZAMO_DrawMovies",
                                                               "ZAMO_DrawNTSCControlBars", "ZAMO_DrawInput"}));
}

TEST_F(FrameEnd, VsGameDrawsItsSwitchPanelFirst) {
    // The switch panel comes after the snapshot, so like the other overlays it is not in the saved
    // picture.
    EXPECT_EQ(Frame(GIT_VSUNI, true),
              (std::vector<std::string>{"snapshot name 2", "ZAMO_VSUniDraw", "ZAMO_DrawSaveStates", "ZAMO_DrawMovies",
                                        "ZAMO_DrawNTSCControlBars", "ZAMO_DrawInput"}));
}

TEST_F(FrameEnd, NsfSnapshotShowsThePlayerScreen) {
    // Here the player screen is the picture itself, so it is drawn before the snapshot, and of the
    // overlays only the input display follows.
    EXPECT_EQ(Frame(GIT_NSF, true), (std::vector<std::string>{"DrawNSF", "snapshot name 2", "ZAMO_DrawInput"}));
    EXPECT_EQ(dosnapsave, 0);
    EXPECT_EQ(howlong, 179);  // the result message shows from this frame on
}

}  // namespace
