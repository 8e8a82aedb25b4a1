// The VRC6's pulses and sawtooth, played by an NSF of our own that declares
// the chip: pitch and level measured from the output samples against the
// channels' formulas, on both rendering paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/oldboard.h"
#include "nsf_chip_tune.h"
#include "romimage.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

constexpr double kNtscClock = 1789772.7272;
// A channel level of 1 at the output: 192 per CPU cycle (12 per sixteenth of
// a sample), times the output stage's 1.5.
constexpr double kUnit = 192 * 1.5;

struct Vrc6Sound : ::testing::TestWithParam<int> {};

TEST_P(Vrc6Sound, PulseOnePitchAndLevel) {
    const std::vector<int32_t> s = chiptune::Play(chiptune::kVRC6, 0, GetParam(), 30);
    ASSERT_GT(s.size(), 20000u);
    EXPECT_NEAR(Pitch(s, 48000), kNtscClock / (16 * 254), 1.0);  // 440.4 Hz: 16 steps of period + 1
    EXPECT_NEAR(TwoLevelHeight(s), 15 * kUnit, 15 * kUnit * 0.05);
}

TEST_P(Vrc6Sound, PulseTwoPitchAndLevel) {
    const std::vector<int32_t> s = chiptune::Play(chiptune::kVRC6, 1, GetParam(), 30);
    ASSERT_GT(s.size(), 20000u);
    EXPECT_NEAR(Pitch(s, 48000), kNtscClock / (16 * 510), 0.5);  // 219.3 Hz
    EXPECT_NEAR(TwoLevelHeight(s), 10 * kUnit, 10 * kUnit * 0.05);
}

TEST_P(Vrc6Sound, SawtoothPitchAndLevel) {
    const std::vector<int32_t> s = chiptune::Play(chiptune::kVRC6, 2, GetParam(), 30);
    ASSERT_GT(s.size(), 20000u);
    // Seven steps of 2 x (period + 1) cycles; levels 0 to 6 x 32, top five of eight bits.
    EXPECT_NEAR(Pitch(s, 48000), kNtscClock / (14 * 384), 0.7);  // 332.9 Hz
    // The drop back to level 0 is the largest step; the high-quality path's
    // filter rings around it, so its height is measured across a few samples.
    EXPECT_NEAR(StepHeight(s, 4), 24 * kUnit, 24 * kUnit * 0.05);
}

TEST_P(Vrc6Sound, AllChannelsTogetherStayWithinTheOutput) {
    const std::vector<int32_t> s = chiptune::Play(chiptune::kVRC6, 3, GetParam(), 30);
    ASSERT_GT(s.size(), 20000u);
    EXPECT_GT(PeakToPeak(s), 20 * kUnit);
    EXPECT_LT(PeakToPeak(s), 65535);
}

// Any change to the renderers shows here: all three channels, their periods
// changed at every frame.
TEST_P(Vrc6Sound, GoldenChecksumOfAllChannels) {
    const std::vector<int32_t> s = chiptune::Play(chiptune::kVRC6, 3, GetParam(), 60);
    ASSERT_GT(s.size(), 47900u);
    const uint32_t golden[2] = {0x3688dba6u, 0x99d26f16u};
    EXPECT_EQ(Checksum(s), golden[GetParam()]) << std::hex << Checksum(s);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Vrc6Sound, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::string("HighQuality") : std::string("LowQuality");
                         });

// With sound off the board keeps what is written and renders nothing.
TEST(Vrc6SoundOff, RegistersAreKeptAndNothingRenders) {
    romimage::Session session;
    romimage::Spec spec;
    spec.mapper = 24;
    ASSERT_NE(session.Load(spec), nullptr);
    romimage::Write(0x9000, 0x8F);
    romimage::Write(0x9002, 0x80);
    romimage::Write(0xB000, 0x3F);
    EXPECT_EQ(MapperBytes2[0], 0x8F);
    EXPECT_EQ(MapperBytes2[2], 0x80);
    EXPECT_EQ(MapperBytes3[0], 0x3F);
    uint8_t* frame;
    int32_t* sound;
    int32_t count = -1;
    ZAMOI_Emulate(&frame, &sound, &count, 0);
    EXPECT_EQ(count, 0);
}

}  // namespace
