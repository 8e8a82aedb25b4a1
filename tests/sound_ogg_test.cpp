// The Ogg Vorbis test player, on a short file made with sox at test time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "oggplay.h"
#include "testhost.h"

namespace {

TEST(OggPlayer, DecodesStereoSamplesAndAsksForItsRate) {
    std::string dir = testhost::MakeTempDir("ogg");
    // Sox synthesises 0.1 s with 440 Hz on the left channel and 880 Hz on the right, so the two
    // can be told apart.
    std::string command = "sox -n -r 44100 -c 2 " + dir + "/test.ogg synth 0.1 sine 440 sine 880 2>/dev/null";
    if (system(command.c_str()) != 0) {
        testhost::RemoveTree(dir);
        GTEST_SKIP() << "sox cannot write Ogg Vorbis here";
    }
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The open call takes no path; it finds test.ogg in the current directory.
    ASSERT_EQ(chdir(dir.c_str()), 0);

    GameInfo info = {};
    GameInfo* saved = ZAMOGameInfo;
    ZAMOGameInfo = &info;
    int32_t opened = ZAMO_OggTestOpen();
    // Put back before any ASSERT can return early, which would leave the global pointing at a dead
    // local.
    ZAMOGameInfo = saved;
    EXPECT_EQ(chdir(old), 0);
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(info.streamRate, 44100);
    EXPECT_EQ(info.streamChannels, 2);

    // The nonzero filler shows up wherever a fill leaves a value unwritten. Counts are in stereo
    // pairs, so 8000 needs 16000 values.
    std::vector<int32_t> buffer(2 * 8000, 12345);
    EXPECT_EQ(ZAMO_OggTestFill(buffer.data(), 1000), 1000);
    int32_t peakLeft = 0, peakRight = 0, changes = 0;
    for (int i = 0; i < 1000; i++) {
        peakLeft = std::max(peakLeft, std::abs(buffer[2 * i]));
        peakRight = std::max(peakRight, std::abs(buffer[2 * i + 1]));
        ASSERT_TRUE(buffer[2 * i] >= -32768 && buffer[2 * i] <= 32767);
        // A sine changes sign twice per cycle: 1000 pairs at 44100 Hz give about 19 changes.
        if (i && (buffer[2 * i] < 0) != (buffer[2 * i - 2] < 0)) changes++;
    }
    EXPECT_GT(peakLeft, 10000);  // signed samples, sign-extended
    EXPECT_GT(peakRight, 10000);
    EXPECT_NEAR(changes, 2 * 440 * 1000 / 44100, 3);  // the left channel's 440 Hz

    // What the file no longer fills is silence.
    int32_t rest = ZAMO_OggTestFill(buffer.data(), 8000);
    // 0.1 s is 4410 pairs, of which 1000 are already taken.
    EXPECT_NEAR(rest, 4410 - 1000, 100);
    for (int i = 2 * rest; i < 2 * 8000; i++) ASSERT_EQ(buffer[i], 0);
    ZAMO_OggTestClose();

    ASSERT_EQ(chdir(dir.c_str()), 0);
    remove("test.ogg");
    EXPECT_EQ(ZAMO_OggTestOpen(), 0);  // no file
    EXPECT_EQ(chdir(old), 0);
    testhost::RemoveTree(dir);
}

}  // namespace
