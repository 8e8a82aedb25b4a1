// A 6502 program plays a square, a triangle and noise; the pitch and level
// measured from the output samples match what its register writes ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sound_fixture.h"
#include "testhost.h"

using namespace soundtest;

namespace {

std::vector<uint8_t> prg;
uint8_t PrgRead(uint32_t address) { return prg[address & 0x3FFF]; }


// Runs the tone program with the given choice for frames NTSC frames at
// 48000 Hz and returns the samples of all but the first ten.
std::vector<int32_t> PlayTone(uint8_t choice, int quality, int frames) {
    std::vector<uint8_t> image = testhost::ReadFile(std::string(ZAMO_ASM_DIR) + "/snd_tone.bin");
    EXPECT_GE(image.size(), 16u + 0x4000u);
    if (image.size() < 16 + 0x4000) return {};
    prg.assign(image.begin() + 16, image.begin() + 16 + 0x4000);

    PowerOn(48000, quality);
    memset(RAM, 0, sizeof RAM);
    RAM[0] = choice;
    SetReadHandler(0x8000, 0xFFFF, PrgRead);
    X6502_Power();

    std::vector<int32_t> samples;
    for (int f = 0; f < frames; f++) {
        X6502_Run(89342 - (f & 1));
        int32_t n = FlushEmulateSound();
        timestamp = 0;
        if (f >= 10) samples.insert(samples.end(), WaveFinal, WaveFinal + n);
    }
    return samples;
}

// The console's mixer at full scale (16384), times the output stage's 1.5.
double SquareLevel(int n) { return 95.52 / (8128.0 / n + 100) * 16384 * 1.5; }
double OtherLevel(int n) { return 163.67 / (24329.0 / n + 100) * 16384 * 1.5; }

struct Tone : ::testing::TestWithParam<int> {
    void TearDown() override { SoundOff(); }
};

TEST_P(Tone, SquarePitchAndLevel) {
    std::vector<int32_t> s = PlayTone(0, GetParam(), 30);
    ASSERT_FALSE(s.empty());
    EXPECT_NEAR(Pitch(s, 48000), kNtscClock / (16 * 254), 2.0);  // 440.4 Hz
    EXPECT_NEAR(TwoLevelHeight(s), SquareLevel(15), SquareLevel(15) * 0.05);
}

TEST_P(Tone, TrianglePitchAndLevel) {
    std::vector<int32_t> s = PlayTone(1, GetParam(), 30);
    ASSERT_FALSE(s.empty());
    EXPECT_NEAR(Pitch(s, 48000), kNtscClock / (32 * 254), 1.0);  // 220.2 Hz
    EXPECT_NEAR(PeakToPeak(s), OtherLevel(45), OtherLevel(45) * 0.05);
}

// Short-mode noise repeats every 93 clocks of its 1016-cycle period: a tone.
// It mixes on top of the silent triangle, which rests at level 15 (45 in the
// mixer's index), so its steps are those from 45 to 75.
TEST_P(Tone, ShortNoisePitchAndLevel) {
    std::vector<int32_t> s = PlayTone(2, GetParam(), 50);
    ASSERT_FALSE(s.empty());
    EXPECT_NEAR(Pitch(s, 48000, 2700), kNtscClock / (1016 * 93), 0.1);  // 18.94 Hz
    double step = OtherLevel(75) - OtherLevel(45);
    EXPECT_NEAR(StepHeight(s, 16), step, step * 0.05);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Tone, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return QualityName(info.param); });

}  // namespace
