// Mapper 69's square-tone chip measured from the output samples at both
// qualities: the three tones' pitch and level, the mixer (honoured at high
// quality only), the longest and shortest periods, and lazy rendering at
// register writes.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "nsf.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

constexpr int32_t kRate = 48000;

// The chip alone, as the NSF player sets it up, over a silent sound unit.
void PowerChip(int quality) {
    PowerOn(kRate, quality);
    NSFAY_Init();
}

void Reg(uint8_t r, uint8_t V) {
    Write(0xC000, r);
    Write(0xE000, V);
}

void Tone(int x, uint32_t period, uint8_t volume) {
    Reg((uint8_t)(2 * x), (uint8_t)period);
    Reg((uint8_t)(2 * x + 1), (uint8_t)(period >> 8));
    Reg((uint8_t)(8 + x), volume);
}

// A tone toggles every (period + 1) x 16 CPU cycles.
double ExpectedPitch(uint32_t period) { return kNtscClock / (32.0 * (period + 1)); }
// Volume x 96 per output sample or per CPU cycle, and the output stage's 1.5.
double ExpectedHeight(uint8_t volume) { return 1.5 * 96 * volume; }

struct Mapper69Sound : ::testing::TestWithParam<int> {
    void TearDown() override { SoundOff(); }
};

TEST_P(Mapper69Sound, ThreeTonesPitchAndLevel) {
    struct Case {
        std::vector<int> tones;
        uint32_t period;
        uint8_t volume;
    };
    const Case cases[] = {
        {{0}, 0xFD, 15}, {{1}, 0x1FC, 9}, {{2}, 0x7F, 4}, {{0, 1, 2}, 0xFD, 7},
        // Bits 4-7 of the high period register do not count.
        {{1}, 0xF0FD, 15},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.tones.size()) + " tones, first " + std::to_string(c.tones[0]) +
                                 ", period " + std::to_string(c.period);
        PowerChip(GetParam());
        for (int x : c.tones) Tone(x, c.period, c.volume);
        const std::vector<int32_t> s = FlushFrames(30, 10);
        ASSERT_FALSE(s.empty()) << name;
        EXPECT_NEAR(Pitch(s, kRate), ExpectedPitch(c.period & 0xFFF), 0.5) << name;
        const double height = c.tones.size() * ExpectedHeight(c.volume);
        EXPECT_NEAR(TwoLevelHeight(s), height, height * 0.05) << name;
    }
}

// Noise period and envelope registers are stored only.
TEST_P(Mapper69Sound, MixerSilencesATonesAtHighQualityOnly) {
    PowerChip(GetParam());
    const std::vector<int32_t> quiet = FlushFrames(20, 10);
    PowerChip(GetParam());
    Tone(0, 0xFD, 15);
    for (uint8_t r : {6, 11, 12, 13}) Reg(r, 0xFF);
    Reg(7, 0x01);
    const std::vector<int32_t> s = FlushFrames(20, 10);
    if (GetParam())
        EXPECT_EQ(s, quiet);
    else
        EXPECT_NEAR(TwoLevelHeight(s), ExpectedHeight(15), ExpectedHeight(15) * 0.05);
}

// Period 0xFFF: (0xFFF + 1) x 2^21 passes 32 bits in the low-quality counter;
// the tone still toggles every 65536 CPU cycles.
TEST_P(Mapper69Sound, LongestPeriodTogglesEvery65536Cycles) {
    PowerChip(GetParam());
    Tone(2, 0xFFF, 15);
    const std::vector<size_t> edges = Edges(FlushFrames(40, 2));
    ASSERT_GE(edges.size(), 10u);
    const double interval = 65536.0 * kRate / kNtscClock;
    for (size_t i = 1; i < edges.size(); i++)
        EXPECT_NEAR(double(edges[i] - edges[i - 1]), interval, 2.0) << i;
}

// Period 0 toggles every 16 CPU cycles, far above the output rate: at high
// quality its runs are exactly 16 cycles; at low quality every output sample
// gets about half the full level.
TEST_P(Mapper69Sound, ShortestPeriodTogglesEvery16Cycles) {
    PowerChip(GetParam());
    memset(Wave, 0, sizeof Wave);
    Tone(0, 0, 15);
    timestamp = 3000;
    if (GetParam()) {
        GameExpSound.FillHQ();
        std::vector<int> runs = {0};
        for (int32_t t = 1; t < 3000; t++) {
            const int32_t level = WaveHi[t] & 0xFFFF;
            ASSERT_TRUE(level == 0 || level == 1440) << t;
            if (level == (WaveHi[t - 1] & 0xFFFF))
                runs.back()++;
            else
                runs.push_back(1);
        }
        for (size_t i = 1; i + 1 < runs.size(); i++) EXPECT_EQ(runs[i], 16) << i;
    } else {
        GameExpSound.FillLQ(0);
        const int32_t whole = (int32_t)((3000 * kRate) / kNtscClock);
        for (int32_t i = 1; i < whole; i++) {
            EXPECT_GT(Wave[i], 1440 / 4) << i;
            EXPECT_LT(Wave[i], 1440 * 3 / 4) << i;
        }
        EXPECT_NEAR(std::accumulate(Wave + 1, Wave + whole, 0.0) / (whole - 1), 720, 720 * 0.02);
    }
    timestamp = 0;
    memset(Wave, 0, sizeof Wave);
    memset(WaveHi, 0, sizeof WaveHi);
}

// A write renders the affected tone up to its moment with the old registers:
// the volume set to 0 partway through a frame cuts the tone there.
TEST_P(Mapper69Sound, WriteRendersUpToNowFirst) {
    PowerChip(GetParam());
    Tone(1, 0x7F, 15);  // 437 Hz
    FlushFrames(10, 10);
    const SplitFrame s = FrameSplitAt(15000, [] { Reg(9, 0); });
    EXPECT_NEAR(StepHeight(s.before, 4), ExpectedHeight(15), ExpectedHeight(15) * 0.05);
    EXPECT_LT(LargestChange(s.after, 4), ExpectedHeight(15) * 0.05);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Mapper69Sound, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return QualityName(info.param); });

}  // namespace
