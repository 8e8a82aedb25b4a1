// The orders in which the life cycle calls the units, loaders and board,
// watched through linker-wrapped calls, a test loader and a recording board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "loaders.h"
#include "testhost.h"

namespace {

// Only the life cycle's own calls count: what a unit calls in turn while it
// runs (a state check asking for file names, say) is not recorded.
std::vector<std::string> calls;
// Off during set-up and tear-down, whose initialising and closing calls are not part of any
// expected order.
bool recording = false;
// Above zero while a wrapped real function is running.
int depth = 0;
void Note(const std::string& name) {
    if (recording && depth == 0) calls.push_back(name);
}
// Declared in a wrapper after its Note, so the wrapper's own name is logged and anything called
// below it is not. The destructor lowers the depth on every way out, also when the wrapper returns
// a value.
struct Inside {
    Inside() { depth++; }
    ~Inside() { depth--; }
};

// What the test loader does: which loader accepts, and the kind it sets.
const char* acceptingLoader = "iNESLoad";
int32_t loadedKind = GIT_CART;
// GIV_USER means the image names no video system, so the user's setting decides.
int32_t loadedVideo = GIV_USER;
bool failMalloc = false;
// Only its address matters: the wrapped open hands it out, and the loaders and the wrapped close
// compare against it.
GameFile fakeFile;

// State the board sees at its power-on.
uint8_t ramAtBoardPower[8];
readfunc readAt5000AtBoardPower;
readfunc readAt0800AtBoardPower;

// The life cycle passes 1 on reset, 2 on power-on and 3 on close.
void FakeBoard(int32_t code) {
    Note("board(" + std::to_string(code) + ")");
    // The snapshot is taken inside the board's own power-on call, because later steps may change
    // RAM and handlers before a test can look.
    if (code == 2) {
        memcpy(ramAtBoardPower, RAM, sizeof ramAtBoardPower);
        readAt5000AtBoardPower = GetReadHandler(0x5000);
        readAt0800AtBoardPower = GetReadHandler(0x0800);
    }
}

// A refusing loader returns 0 and leaves the game info untouched, so the next loader is offered
// the file. The accepting one sets kind, video system and board, which the rest of the load
// depends on.
int32_t TestLoader(const char* name) {
    Note(name);
    if (strcmp(name, acceptingLoader) != 0) return 0;
    ZAMOGameInfo->kind = loadedKind;
    ZAMOGameInfo->videoSystem = loadedVideo;
    GameInterface = FakeBoard;
    return 1;
}

// Swapping empties the log, so each Take returns only what was called since the one before.
std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
}

}  // namespace

extern "C" {
// C linkage keeps these names unmangled, so no labels are needed as they are for the C++ functions
// below.
void* __real_malloc(size_t size);
void* __wrap_malloc(size_t size) { return failMalloc ? nullptr : __real_malloc(size); }
}

// The linker wraps the mangled names listed in lifecycle.wrap; these labels
// tie each wrapper and its pass-through to them.
#define WRAPPED(ret, name, mangled, params)             \
    ret real_##name params __asm__("__real_" mangled); \
    ret wrap_##name params __asm__("__wrap_" mangled); \
    ret wrap_##name params
// For functions without arguments or result: the log entry is the function's name turned into
// text, and the real function then runs with its inner calls muted.
#define PASS_VOID(name, mangled)          \
    WRAPPED(void, name, mangled, (void)) { \
        Note(#name);                       \
        Inside inside;                     \
        real_##name();                     \
    }
PASS_VOID(ZAMO_CheatResetRAM, "_Z18ZAMO_CheatResetRAMv")
PASS_VOID(GeniePower, "_Z10GeniePowerv")
PASS_VOID(InitializeInput, "_Z15InitializeInputv")
PASS_VOID(ZAMOSND_Power, "_Z13ZAMOSND_Powerv")
PASS_VOID(ZAMOPPU_Power, "_Z13ZAMOPPU_Powerv")
PASS_VOID(ZAMO_VSUniPower, "_Z15ZAMO_VSUniPowerv")
PASS_VOID(X6502_Power, "_Z11X6502_Powerv")
PASS_VOID(ZAMO_PowerCheats, "_Z16ZAMO_PowerCheatsv")
PASS_VOID(ZAMOSND_Reset, "_Z13ZAMOSND_Resetv")
PASS_VOID(ZAMOPPU_Reset, "_Z13ZAMOPPU_Resetv")
PASS_VOID(X6502_Reset, "_Z11X6502_Resetv")
PASS_VOID(SetSoundVariables, "_Z17SetSoundVariablesv")
PASS_VOID(OpenGenie, "_Z9OpenGeniev")
PASS_VOID(CloseGenie, "_Z10CloseGeniev")
PASS_VOID(ZAMOSS_CheckStates, "_Z18ZAMOSS_CheckStatesv")
PASS_VOID(ZAMOMOV_CheckMovies, "_Z19ZAMOMOV_CheckMoviesv")
PASS_VOID(ZAMO_LoadGamePalette, "_Z20ZAMO_LoadGamePalettev")
PASS_VOID(ZAMO_ResetPalette, "_Z17ZAMO_ResetPalettev")
PASS_VOID(ZAMO_ResetMessages, "_Z18ZAMO_ResetMessagesv")
PASS_VOID(ZAMO_UpdateInput, "_Z16ZAMO_UpdateInputv")
PASS_VOID(ZAMO_ApplyPeriodicCheats, "_Z24ZAMO_ApplyPeriodicCheatsv")
#undef PASS_VOID

WRAPPED(void, ZAMOMOV_AddCommand, "_Z18ZAMOMOV_AddCommandi", (int32_t command)) {
    Note("ZAMOMOV_AddCommand(" + std::to_string(command) + ")");
    Inside inside;
    real_ZAMOMOV_AddCommand(command);
}
WRAPPED(void, ZAMO_CheatAddRAM, "_Z16ZAMO_CheatAddRAMijPh", (int32_t kb, uint32_t address, uint8_t* buffer)) {
    // The address of the buffer differs from run to run, so the entry only says whether it is RAM.
    // Power-on gives "ZAMO_CheatAddRAM(2,0,RAM)".
    Note("ZAMO_CheatAddRAM(" + std::to_string(kb) + "," + std::to_string(address) +
         (buffer == RAM ? ",RAM)" : ",?)"));
    Inside inside;
    real_ZAMO_CheatAddRAM(kb, address, buffer);
}
WRAPPED(void, ZAMOPPU_SetVideoSystem, "_Z22ZAMOPPU_SetVideoSystemi", (int32_t pal)) {
    Note("ZAMOPPU_SetVideoSystem(" + std::to_string(pal) + ")");
    Inside inside;
    real_ZAMOPPU_SetVideoSystem(pal);
}
WRAPPED(void, ZAMO_LoadGameCheats, "_Z19ZAMO_LoadGameCheatsPKc", (const char* path)) {
    // A null path logs the bare name, so the expected lists also check that the life cycle passes
    // no path.
    Note(path ? "ZAMO_LoadGameCheats(path)" : "ZAMO_LoadGameCheats");
    Inside inside;
    real_ZAMO_LoadGameCheats(path);
}
WRAPPED(void, ZAMO_FlushGameCheats, "_Z20ZAMO_FlushGameCheatsPKc", (const char* path)) {
    Note(path ? "ZAMO_FlushGameCheats(path)" : "ZAMO_FlushGameCheats");
    Inside inside;
    real_ZAMO_FlushGameCheats(path);
}
WRAPPED(void, ResetExState, "_Z12ResetExStatePFvvES0_", (void (*pre)(void), void (*post)(void))) {
    // Either hook being set changes the entry. Closing a game is expected to log the plain form,
    // with both null.
    Note(pre || post ? "ResetExState(hooks)" : "ResetExState");
    Inside inside;
    real_ResetExState(pre, post);
}
// No frame is emulated. The wrapper sets the cycle count a frame would leave, so that a test can
// follow it into timestampbase.
WRAPPED(void, ZAMOPPU_Loop, "_Z12ZAMOPPU_Loopv", (void)) {
    Note("ZAMOPPU_Loop");
    timestamp = 29781;  // as if the frame had run
}
WRAPPED(int32_t, FlushEmulateSound, "_Z17FlushEmulateSoundv", (void)) {
    Note("FlushEmulateSound");
    // A fixed sample count that the test expects to get back from ZAMOI_Emulate.
    return 800;
}
WRAPPED(void, GetFileBase, "_Z11GetFileBasePKc", (const char* path)) {
    Note(std::string("GetFileBase(") + path + ")");
    Inside inside;
    real_GetFileBase(path);
}
WRAPPED(char*, ZAMO_MakeFName, "_Z14ZAMO_MakeFNameiiPKc", (int32_t kind, int32_t id, const char* ext)) {
    Note("ZAMO_MakeFName(" + std::to_string(kind) + ")");
    Inside inside;
    // The guard lives until the real function has returned, so calls made while building the name
    // stay out of the log.
    return real_ZAMO_MakeFName(kind, id, ext);
}
WRAPPED(GameFile*, ZAMO_fopen, "_Z10ZAMO_fopenPKcS0_S0_S0_", (const char* path, const char*, const char* mode, const char* ext)) {
    // No file is touched. A path containing "missing" fails to open; any other path yields
    // fakeFile. The entry also shows whether an extension was passed.
    Note(std::string("ZAMO_fopen(") + mode + (ext ? ",ext)" : ")"));
    return strstr(path, "missing") ? nullptr : &fakeFile;
}
WRAPPED(int32_t, ZAMO_fclose, "_Z11ZAMO_fcloseP8GameFile", (GameFile* file)) {
    // Closing any other pointer would log a question mark and break the expected order.
    Note(file == &fakeFile ? "ZAMO_fclose" : "ZAMO_fclose(?)");
    return 1;
}
// The file is compared first: a loader given any other file returns 0 without being logged. The
// real loaders are not called, so no image contents are needed.
WRAPPED(int32_t, iNESLoad, "_Z8iNESLoadPKcP8GameFile", (const char*, GameFile* file)) { return file == &fakeFile && TestLoader("iNESLoad"); }
WRAPPED(int32_t, NSFLoad, "_Z7NSFLoadP8GameFile", (GameFile* file)) { return file == &fakeFile && TestLoader("NSFLoad"); }
WRAPPED(int32_t, UNIFLoad, "_Z8UNIFLoadPKcP8GameFile", (const char*, GameFile* file)) { return file == &fakeFile && TestLoader("UNIFLoad"); }
WRAPPED(int32_t, FDSLoad, "_Z7FDSLoadPKcP8GameFile", (const char*, GameFile* file)) { return file == &fakeFile && TestLoader("FDSLoad"); }

namespace {

struct LifeCycleOrder : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(ZAMOI_Initialize(), 1);
        testhost::Clear();
        acceptingLoader = "iNESLoad";
        loadedKind = GIT_CART;
        loadedVideo = GIV_USER;
        calls.clear();
        // Switched on last, after the log is emptied, so a test's log starts with its own first
        // call.
        recording = true;
    }
    void TearDown() override {
        // Switched off before the close, which may run with or without a loaded game.
        recording = false;
        ZAMOI_CloseGame();
        FSettings.gameGenie = 0;
    }
};

// Cheat RAM is registered before the Genie powers up, the sound and picture units come before the
// board, and the processor follows the board. Changing the order in the power-on code means
// changing this list.
const std::vector<std::string> kPowerOn = {
    "ZAMOMOV_AddCommand(2)", "ZAMO_CheatResetRAM", "ZAMO_CheatAddRAM(2,0,RAM)", "GeniePower",
    "InitializeInput", "ZAMOSND_Power", "ZAMOPPU_Power", "board(2)", "X6502_Power", "ZAMO_PowerCheats",
};

// Flattens the parts into one list, so that the shared power-on sequence can sit in the middle of
// a longer one.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(LifeCycleOrder, LoadRunsItsStepsInOrder) {
    ASSERT_NE(ZAMOI_LoadGame("/games/smb.nes"), nullptr);
    // The whole log is compared, so an extra call fails as well as a missing one. The image is
    // closed before the video system is set, and states, movies, palette and cheats come only
    // after power-on.
    EXPECT_EQ(Take(), Join({{"GetFileBase(/games/smb.nes)", "ZAMO_MakeFName(8)", "ZAMO_fopen(rb)", "iNESLoad",
                             "ZAMO_fclose", "ZAMOPPU_SetVideoSystem(0)", "SetSoundVariables"},
                            kPowerOn,
                            {"ZAMOSS_CheckStates", "ZAMOMOV_CheckMovies", "ZAMO_LoadGamePalette",
                             "ZAMO_LoadGameCheats", "ZAMO_ResetPalette", "ZAMO_ResetMessages"}}));
    EXPECT_EQ(testhost::messages, "Loading /games/smb.nes...\n\n");
}

TEST_F(LifeCycleOrder, LoadersAreOfferedInFixedOrder) {
    // The last loader in line accepts, so the other three must be asked and refuse first.
    acceptingLoader = "FDSLoad";
    loadedKind = GIT_FDS;
    ASSERT_NE(ZAMOI_LoadGame("/games/zelda.fds"), nullptr);
    std::vector<std::string> seen = Take();
    // Entries 0 to 2 are GetFileBase, ZAMO_MakeFName and ZAMO_fopen, which leaves the four loaders
    // at 3 to 6.
    std::vector<std::string> loaders(seen.begin() + 3, seen.begin() + 7);
    EXPECT_EQ(loaders, (std::vector<std::string>{"iNESLoad", "NSFLoad", "UNIFLoad", "FDSLoad"}));
}

TEST_F(LifeCycleOrder, NoLoaderAcceptsLeavesNoGame) {
    // Matches no loader's name, so all four refuse.
    acceptingLoader = "none";
    EXPECT_EQ(ZAMOI_LoadGame("/games/junk.bin"), nullptr);
    // The file is closed although nobody accepted it, and no power-on follows.
    EXPECT_EQ(Take(), (std::vector<std::string>{"GetFileBase(/games/junk.bin)", "ZAMO_MakeFName(8)", "ZAMO_fopen(rb)",
                                                "iNESLoad", "NSFLoad", "UNIFLoad", "FDSLoad", "ZAMO_fclose"}));
    EXPECT_EQ(testhost::messages, "Loading /games/junk.bin...\n\n");
    ASSERT_EQ(testhost::errors.size(), 1u);
    EXPECT_EQ(testhost::errors[0], "An error occurred while loading the file.");
    EXPECT_EQ(ZAMOGameInfo, nullptr);
    // Without a game, power and reset still give their command to the movie recorder but go no
    // further, and closing logs nothing at all.
    PowerNES();
    ResetNES();
    ZAMOI_CloseGame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"ZAMOMOV_AddCommand(2)", "ZAMOMOV_AddCommand(1)"}));
}

TEST_F(LifeCycleOrder, PowerOnPreparesRamAndMapBeforeTheBoard) {
    ASSERT_NE(ZAMOI_LoadGame("/games/smb.nes"), nullptr);
    // RAM is filled with four bytes of 0x00 and four of 0xFF in turn; the first eight bytes show
    // one full round.
    const uint8_t pattern[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(memcmp(ramAtBoardPower, pattern, 8), 0);
    // At this moment 0x5000 has only the default handler, and 0x0800, just past the 2 KB of RAM,
    // already has the RAM mirror's. A board can therefore put its own handlers on top during
    // power-on.
    EXPECT_EQ(readAt5000AtBoardPower, &ANull);
    EXPECT_EQ(readAt0800AtBoardPower, &ARAMH);
    EXPECT_EQ(timestampbase, 0u);
}

TEST_F(LifeCycleOrder, ResetAndFrameAndClose) {
    ASSERT_NE(ZAMOI_LoadGame("/games/smb.nes"), nullptr);
    // Throws away the load's entries, so the next comparison starts at the reset.
    Take();
    ResetNES();
    // On reset the board comes first, ahead of the sound and picture units; on power-on it comes
    // after them.
    EXPECT_EQ(Take(), (std::vector<std::string>{"ZAMOMOV_AddCommand(1)", "board(1)", "ZAMOSND_Reset", "ZAMOPPU_Reset",
                                                "X6502_Reset"}));
    uint8_t* frame = nullptr;
    int32_t* sound = nullptr;
    int32_t count = 0;
    // Saved because the running total is checked by its growth over one frame.
    uint64_t before = timestampbase;
    ZAMOI_Emulate(&frame, &sound, &count, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"ZAMO_UpdateInput", "ZAMO_ApplyPeriodicCheats", "ZAMOPPU_Loop",
                                                "FlushEmulateSound"}));
    // The last argument of 1 skips the picture: the frame pointer comes back null, while the log
    // above shows the loop and the sound still ran.
    EXPECT_EQ(frame, nullptr);  // skipped, yet the frame ran
    EXPECT_EQ(sound, WaveFinal);
    EXPECT_EQ(count, 800);
    // The frame's 29781 cycles move into the running total and timestamp returns to 0, ready for
    // the next frame.
    EXPECT_EQ(timestampbase, before + 29781);
    EXPECT_EQ(timestamp, 0);
    ZAMOI_Emulate(&frame, &sound, &count, 0);
    EXPECT_EQ(frame, XBuf);
    Take();
    ZAMOI_CloseGame();
    // Cheats are flushed and the board gets its close code before the state hooks are reset; the
    // Genie is closed last.
    EXPECT_EQ(Take(), (std::vector<std::string>{"ZAMO_FlushGameCheats", "board(3)", "ResetExState", "CloseGenie"}));
    EXPECT_EQ(ZAMOGameInfo, nullptr);
}

TEST_F(LifeCycleOrder, NsfGameSkipsGeniePaletteAndCheats) {
    // Turned on although it must not open, so its absence comes from the kind of game and not from
    // the setting.
    FSettings.gameGenie = 1;
    acceptingLoader = "NSFLoad";
    loadedKind = GIT_NSF;
    ASSERT_NE(ZAMOI_LoadGame("/music/song.nsf"), nullptr);
    std::vector<std::string> seen = Take();
    for (const char* absent : {"OpenGenie", "ZAMO_LoadGamePalette", "ZAMO_LoadGameCheats"})
        EXPECT_EQ(std::count(seen.begin(), seen.end(), absent), 0) << absent;
    ZAMOI_CloseGame();
    seen = Take();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ZAMO_FlushGameCheats"), 0);
}

TEST_F(LifeCycleOrder, GameGenieOpensBeforePowerOnAndVsPowersAfterBoard) {
    FSettings.gameGenie = 1;
    loadedKind = GIT_VSUNI;
    ASSERT_NE(ZAMOI_LoadGame("/games/vs.nes"), nullptr);
    std::vector<std::string> seen = Take();
    // Gives a name's position in the log, so the checks below compare order without listing every
    // call.
    auto at = [&](const char* name) { return std::find(seen.begin(), seen.end(), name) - seen.begin(); };
    EXPECT_LT(at("SetSoundVariables"), at("OpenGenie"));
    EXPECT_LT(at("OpenGenie"), at("ZAMOMOV_AddCommand(2)"));
    // The exact distance of 1 leaves no room for another logged step between the board, the VS
    // unit and the processor.
    EXPECT_EQ(at("ZAMO_VSUniPower"), at("board(2)") + 1);
    EXPECT_EQ(at("X6502_Power"), at("ZAMO_VSUniPower") + 1);
}

TEST_F(LifeCycleOrder, SecondLoadClosesFirstAndClearsItsHooks) {
    ASSERT_NE(ZAMOI_LoadGame("/games/one.nes"), nullptr);
    // Stands for a hook that the first game's board installed. If it outlived the close, the
    // second game would run the first one's code.
    GameHBIRQHook2 = [] { Note("old hook"); };
    MapIRQHook = [](int32_t) {};
    Take();
    ASSERT_NE(ZAMOI_LoadGame("/games/two.nes"), nullptr);
    std::vector<std::string> seen = Take();
    // Stops the test before the copy below would read past the end of a short log.
    ASSERT_GE(seen.size(), 5u);
    // The first game's four closing steps are complete before the second file's name is even
    // looked at.
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5),
              (std::vector<std::string>{"ZAMO_FlushGameCheats", "board(3)", "ResetExState", "CloseGenie",
                                        "GetFileBase(/games/two.nes)"}));
    // Both hooks must be gone after the second load, since the test board sets neither.
    EXPECT_EQ(GameHBIRQHook2, nullptr);
    EXPECT_EQ(MapIRQHook, nullptr);
}

TEST_F(LifeCycleOrder, VideoSystemRule) {
    struct Case { int32_t game, user; uint8_t pal; };
    // The first two rows set the user's choice against the image's and the image wins: NTSC with
    // user 1 gives PAL 0. The GIV_USER rows take the user's value.
    const Case cases[] = {{GIV_NTSC, 1, 0}, {GIV_PAL, 0, 1}, {GIV_USER, 1, 1}, {GIV_USER, 0, 0}};
    for (const Case& c : cases) {
        loadedVideo = c.game;
        FSettings.userVideoSystem = c.user;
        ASSERT_NE(ZAMOI_LoadGame("/games/smb.nes"), nullptr);
        EXPECT_EQ(PAL, c.pal) << c.game << " " << c.user;
        // Asks for the opposite of the current choice. With {GIV_USER, 1} PAL falls from 1 to 0,
        // while {GIV_PAL, 0} stays at 1.
        ZAMOI_SetVidSystem(!c.user);  // only a game without a system of its own follows
        EXPECT_EQ(PAL, c.game == GIV_USER ? !c.user : c.pal);
        EXPECT_EQ(ZAMOI_GetDesiredFPS(), PAL ? 838977920 : 1008307711);
        // Closed in each round, so every row loads with no game present.
        ZAMOI_CloseGame();
    }
}

TEST_F(LifeCycleOrder, MissingImageReportsOpenError) {
    // The path contains "missing", so the wrapped open returns null and the load ends before any
    // loader is asked.
    EXPECT_EQ(ZAMOI_LoadGame("/games/missing.nes"), nullptr);
    ASSERT_EQ(testhost::errors.size(), 1u);
    EXPECT_EQ(testhost::errors[0], "Error opening \"/games/missing.nes\"!");
    EXPECT_EQ(ZAMOGameInfo, nullptr);
}

TEST(Allocation, MallocFailureReportsAndReturnsNull) {
    testhost::Clear();
    // Raised for this single call and lowered before the checks, which may need memory themselves.
    failMalloc = true;
    void* p = ZAMO_malloc(64);
    failMalloc = false;
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(testhost::errors.size(), 1u);
    EXPECT_EQ(testhost::errors[0], "Error allocating memory!");
}

TEST(AllocationDeathTest, GmallocFailureExitsWithStatusOne) {
    // This style starts the test program afresh for the child process, so the lines before
    // EXPECT_EXIT run there as well, including the echo setting.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    testhost::echo = true;
    // The statement runs in the child, so neither the hard exit nor the raised failMalloc reaches
    // the tests that follow. The text is matched against the child's standard error.
    EXPECT_EXIT(
        {
            failMalloc = true;
            ZAMO_gmalloc(64);
        },
        testing::ExitedWithCode(1), "Error allocating memory!  Doing a hard exit.");
}

}  // namespace
