// Replays every kept fuzz input (seeds and the inputs that once crashed)
// through the same harnesses the fuzz targets use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fds_image.h"
#include "genie.h"
#include "romimage.h"
#include "testhost.h"
#include "zamo.h"

#define ZAMO_FUZZ_ENTRY FuzzIps
#include "fuzz/ips_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY FuzzContainer
#include "fuzz/container_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY
// The targets that run a game share one base folder (fuzz/fuzzgame.h).
#define ZAMO_FUZZ_ENTRY FuzzNsf
#include "fuzz/nsf_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY FuzzMovie
#include "fuzz/movie_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY FuzzCheat
#include "fuzz/cheat_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY FuzzPalette
#include "fuzz/palette_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY FuzzGenie
#include "fuzz/genie_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY FuzzBoardState
#include "fuzz/boardstate_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY FuzzFds
#include "fuzz/fds_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY

namespace {

void Replay(const std::string& target, int (*harness)(const uint8_t*, size_t)) {
    std::vector<std::string> files = testhost::CorpusFiles(target);
    EXPECT_FALSE(files.empty()) << "no inputs kept for " << target;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> input = testhost::ReadFile(path);
        testhost::Clear();
        EXPECT_EQ(harness(input.data(), input.size()), 0);
    }
}

TEST(FuzzInputs, IpsPatcherSurvivesEveryKeptInput) { Replay("ips", FuzzIps); }
TEST(FuzzInputs, ContainerOpenerSurvivesEveryKeptInput) { Replay("container", FuzzContainer); }

// The game the targets load must not outlive the test.
struct FuzzGameInputs : ::testing::Test {
    void SetUp() override { ASSERT_EQ(ZAMOI_Initialize(), 1); }
    void TearDown() override {
        ZAMOI_CloseGame();
        ZAMOI_SetGameGenie(0);
        ZAMO_KillGenie();
    }
};

TEST_F(FuzzGameInputs, NsfLoaderSurvivesEveryKeptInput) { Replay("nsf", FuzzNsf); }
TEST_F(FuzzGameInputs, MovieReaderSurvivesEveryKeptInput) { Replay("movie", FuzzMovie); }
TEST_F(FuzzGameInputs, CheatFileReaderSurvivesEveryKeptInput) { Replay("cheat", FuzzCheat); }
TEST_F(FuzzGameInputs, GamePaletteReaderSurvivesEveryKeptInput) { Replay("palette", FuzzPalette); }
TEST_F(FuzzGameInputs, GenieImageReaderSurvivesEveryKeptInput) { Replay("genie", FuzzGenie); }
TEST_F(FuzzGameInputs, BoardStatesSurviveEveryKeptInput) { Replay("boardstate", FuzzBoardState); }

TEST(FuzzInputs, DiskLoaderSurvivesEveryKeptInput) {
    romimage::Session session;
    ASSERT_TRUE(fdsimage::InstallBIOS(session.dir));
    Replay("fds", FuzzFds);
    EXPECT_EQ(ZAMOGameInfo, nullptr);
    EXPECT_EQ(session.SaveFile(), "") << "a disk save was left behind";
}

}  // namespace
