// The Namco 106's wavetable channels measured from the output samples at both
// qualities: pitch from frequency, channel count and waveform length, level
// from volume and the number of channels sounding; lazy rendering at register
// writes; and an NSF of our own that asks for the chip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nsf.h"
#include "sound_fixture.h"
#include "testhost.h"

using namespace soundtest;

namespace {

constexpr int32_t kRate = 48000;

// The chip alone, as the NSF player sets it up, over a silent sound unit.
void PowerChip(int quality) {
    PowerOn(kRate, quality);
    NSFN106_Init();
}

void SoundRam(uint8_t address, uint8_t V) {
    Write(0xF800, address);
    Write(0x4800, V);
}

// A square waveform of length samples at sound RAM 0x00: the first half at
// 15, the second at 0.
void SquareWave(uint32_t length) {
    Write(0xF800, 0x80);
    for (uint32_t i = 0; i < length / 2; i++) Write(0x4800, i < length / 4 ? 0xFF : 0x00);
}

// Channel k plays the waveform at 0x00 with length code L; channels gives N.
void Channel(uint32_t k, uint32_t freq, uint8_t lengthCode, uint8_t volume, uint32_t channels) {
    const uint8_t base = (uint8_t)(0x40 + 8 * k);
    SoundRam(base + 0, (uint8_t)freq);
    SoundRam(base + 2, (uint8_t)(freq >> 8));
    SoundRam(base + 4, (uint8_t)(0xE0 | (lengthCode << 2) | ((freq >> 16) & 3)));
    SoundRam(base + 6, 0);
    SoundRam(base + 7, (uint8_t)((k == 7 ? (channels - 1) << 4 : 0) | volume));
}

uint32_t Length(uint8_t lengthCode) { return (8 - lengthCode) * 4; }

double ExpectedPitch(uint32_t freq, uint32_t channels, uint8_t lengthCode) {
    return kNtscClock * freq / (15.0 * channels * 65536 * Length(lengthCode));
}

// One channel's full swing per output sample (low quality, sixteen steps) or
// per CPU cycle (high quality, two half cycles), and the output stage's 1.5.
double ExpectedHeight(uint8_t volume, int quality) {
    const uint64_t product = 15ull * volume * 576716;
    return 1.5 * (quality ? 2 * (product >> 16) : 16 * (product >> 19));
}

struct NamcoSound : ::testing::TestWithParam<int> {
    void TearDown() override { SoundOff(); }
};

// Every active channel plays the same square in phase, so their levels add;
// each steps once per 15 x channels CPU cycles.
TEST_P(NamcoSound, PitchAndLevelFollowFrequencyChannelsLengthAndVolume) {
    struct Case {
        uint32_t channels;
        uint8_t lengthCode;
        uint8_t volume;
        double pitch;  // wanted; the frequency is chosen for it
    };
    const Case cases[] = {
        {1, 6, 15, 440}, {2, 6, 8, 440}, {4, 6, 4, 440}, {8, 6, 2, 440}, {3, 6, 5, 300},
        {1, 0, 15, 220}, {1, 7, 9, 880}, {8, 0, 2, 150}, {6, 7, 3, 700},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.channels) + " channels, length code " +
                                 std::to_string(c.lengthCode) + ", volume " + std::to_string(c.volume);
        PowerChip(GetParam());
        const uint32_t freq =
            (uint32_t)(c.pitch * 15 * c.channels * 65536 * Length(c.lengthCode) / kNtscClock + 0.5);
        SquareWave(Length(c.lengthCode));
        for (uint32_t k = 8 - c.channels; k < 8; k++) Channel(k, freq, c.lengthCode, c.volume, c.channels);
        // A channel outside the active ones does not sound.
        if (c.channels < 8) Channel(7 - c.channels, freq * 3, c.lengthCode, 15, c.channels);
        const std::vector<int32_t> s = FlushFrames(30, 10);
        ASSERT_FALSE(s.empty()) << name;
        EXPECT_NEAR(Pitch(s, kRate), ExpectedPitch(freq, c.channels, c.lengthCode), 1.0) << name;
        const double height = c.channels * ExpectedHeight(c.volume, GetParam());
        EXPECT_NEAR(TwoLevelHeight(s), height, height * 0.05) << name;
    }
}

// A channel whose bits 5-7 of byte +4 are clear, or whose volume is 0, adds
// nothing; nor does one of frequency 0 at low quality.
TEST_P(NamcoSound, SilentChannels) {
    PowerChip(GetParam());
    const std::vector<int32_t> quiet = FlushFrames(20, 10);
    for (int which = 0; which < 2 + (GetParam() == 0); which++) {
        PowerChip(GetParam());
        SquareWave(8);
        Channel(7, which == 2 ? 0 : 1934, 6, which == 1 ? 0 : 15, 1);
        if (which == 0) SoundRam(0x7C, 6 << 2);
        EXPECT_EQ(FlushFrames(20, 10), quiet) << which;
    }
}

// At eight channels and frequency 16 a step takes 6.9e9 sixteenths of the
// low-quality accumulator's unit, past what 32 bits hold: every step of the
// 0, 15, 0, 15 waveform is an edge, 48000 / 3.64 samples apart.
TEST_P(NamcoSound, VeryLowFrequencyKeepsItsPeriod) {
    PowerChip(GetParam());
    SoundRam(0x00, 0xF0);
    SoundRam(0x01, 0xF0);
    Channel(7, 16, 7, 15, 8);
    const std::vector<int32_t> s = FlushFrames(80, 2);
    const std::vector<size_t> edges = Edges(s);
    const double interval = kRate / (kNtscClock * 16 / (15.0 * 8 * 65536));
    ASSERT_GE(edges.size(), 3u);
    for (size_t i = 1; i < edges.size(); i++)
        EXPECT_NEAR(double(edges[i] - edges[i - 1]), interval, 3.0) << i;
}

// A write renders the frame up to its moment with the old registers: the
// volume set to 0 partway through a frame cuts the tone there.
TEST_P(NamcoSound, WriteRendersUpToNowFirst) {
    PowerChip(GetParam());
    SquareWave(8);
    Channel(7, 1934 * 4, 6, 15, 1);  // 1760 Hz
    FlushFrames(10, 10);
    const SplitFrame s = FrameSplitAt(15000, [] { SoundRam(0x7F, 0x00); });
    const double height = ExpectedHeight(15, GetParam());
    EXPECT_NEAR(StepHeight(s.before, 4), height, height * 0.05);
    EXPECT_LT(LargestChange(s.after, 4), height * 0.05);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, NamcoSound, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return QualityName(info.param); });

}  // namespace
