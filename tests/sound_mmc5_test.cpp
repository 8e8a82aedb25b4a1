// The MMC5's pulse channels and PCM register, measured from the levels they
// add to the sound unit's buffers at both qualities, and in the final output.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "boards/mmc5.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

constexpr int32_t kRate = 48000;

struct Mmc5Sound : ::testing::Test {
    // The chip as the board sets it up: registers cleared, renderers chosen
    // for the quality, the writer on 0x5000-0x5015.
    void Start(int32_t quality) {
        PowerOn(kRate, quality);
        MMC5Sound_Clear();
        Mapper5_ESI();
        SetWriteHandler(0x5000, 0x5015, Mapper5_SW);
        memset(Wave, 0, sizeof Wave);
        memset(WaveHi, 0, sizeof WaveHi);
    }
    void TearDown() override {
        FSettings.soundRate = 0;
        FSettings.soundQuality = 0;
        SetSoundVariables();
        memset(&GameExpSound, 0, sizeof GameExpSound);
        Quiet();
    }
    // The chip's levels up to CPU cycle `until`: one per CPU cycle at high
    // quality, one per output sample at low quality.
    std::vector<int32_t> Levels(int32_t quality, int32_t until) {
        timestamp = until;
        if (quality)
            GameExpSound.FillHQ();
        else
            GameExpSound.FillLQ(0);
        const int32_t* from = quality ? WaveHi : Wave;
        std::vector<int32_t> levels;
        for (uint32_t i = 0, n = quality ? (uint32_t)until : LQPosition() / 16; i < n; i++) levels.push_back(from[i]);
        return levels;
    }
    void Pulse(int channel, uint8_t dutyVolume, uint16_t period) {
        const uint32_t base = 0x5000 + channel * 4;
        Write(base, dutyVolume);
        Write(base + 2, (uint8_t)period);
        Write(base + 3, (uint8_t)(period >> 8));
    }
};

// Period 7 steps the duty every 16 cycles: a wave of 128 CPU cycles, high
// for 16, 32, 64 or 96 of them by the duty. The first step is one cycle long,
// as the counter starts at zero.
TEST_F(Mmc5Sound, PulseDutiesAtHighQuality) {
    const int highCycles[4] = {16, 32, 64, 96};
    for (int channel = 0; channel < 2; channel++)
        for (int duty = 0; duty < 4; duty++) {
            SCOPED_TRACE(testing::Message() << "pulse " << channel + 1 << " duty " << duty);
            Start(1);
            Pulse(channel, (uint8_t)(duty << 6 | 15), 7);
            const std::vector<int32_t> levels = Levels(1, 1 + 128 * 8);
            EXPECT_EQ(levels[0], 3840);
            for (int wave = 0; wave < 8; wave++) {
                const int start = 1 + wave * 128;
                for (int t = 0; t < 128; t++)
                    ASSERT_EQ(levels[start + t], t < highCycles[duty] - 16 || t >= 112 ? 3840 : 0)
                        << "cycle " << t << " of wave " << wave;
            }
        }
}

TEST_F(Mmc5Sound, PulseAtLowQualityAddsVolumeTimes256PerHighSample) {
    Start(0);
    Pulse(0, 0x80 | 15, 7);  // half duty
    const std::vector<int32_t> levels = Levels(0, 29781);
    ASSERT_GT(levels.size(), 790u);
    int64_t sum = 0;
    int32_t top = 0;
    for (int32_t level : levels) {
        sum += level;
        top = std::max(top, level);
        ASSERT_GE(level, 0);
    }
    EXPECT_LE(top, 3840);
    EXPECT_GT(top, 3000) << "a wave of 3.4 samples still has whole high samples";
    EXPECT_NEAR((double)sum / levels.size(), 1920.0, 20.0);

    // Volume 4: a quarter of the level.
    Start(0);
    Pulse(0, 0x80 | 4, 7);
    int64_t quiet = 0;
    for (int32_t level : Levels(0, 29781)) quiet += level;
    EXPECT_NEAR((double)quiet / sum, 4.0 / 15.0, 0.01);
}

TEST_F(Mmc5Sound, SilentPulses) {
    for (int quality : {0, 1}) {
        SCOPED_TRACE(quality);
        // Period 6 or below is silent whatever the volume.
        Start(quality);
        Pulse(0, 0x8F, 6);
        for (int32_t level : Levels(quality, 5000)) ASSERT_EQ(level, 0);
        // Without a write to the period's high byte the channel never runs.
        Start(quality);
        Write(0x5004, 0x8F);
        Write(0x5006, 0x40);
        for (int32_t level : Levels(quality, 5000)) ASSERT_EQ(level, 0);
        // 0x5015 bit 0 clear stops pulse 1 until its next high-byte write.
        Start(quality);
        Pulse(0, 0x8F, 0x40);
        Write(0x5015, 0x02);
        Write(0x5002, 0x50);
        for (int32_t level : Levels(quality, 5000)) ASSERT_EQ(level, 0);
        Write(0x5003, 0x00);
        int64_t sum = 0;
        for (int32_t level : Levels(quality, 10000)) sum += level;
        EXPECT_GT(sum, 0);
    }
}

TEST_F(Mmc5Sound, PcmAtBothQualities) {
    struct Case {
        uint8_t control, value;
        int32_t perSample;  // low quality, per output sample; high quality per cycle
    };
    const Case cases[] = {{0x00, 0x80, 4096}, {0x40, 0x80, 0}, {0x00, 0xFF, 8160}, {0x00, 0x00, 0}};
    for (const Case& c : cases)
        for (int quality : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "control " << (int)c.control << " value " << (int)c.value
                                            << " quality " << quality);
            Start(quality);
            Write(0x5010, c.control);
            Write(0x5011, c.value);
            const std::vector<int32_t> levels = Levels(quality, 3000);
            ASSERT_GT(levels.size(), 70u);
            for (int32_t level : levels) ASSERT_EQ(level, c.perSample);
        }
}

// A write renders the channel up to its own cycle first, so the time before
// a period change sounds at the old period.
TEST_F(Mmc5Sound, PeriodWritesTakeEffectFromTheirOwnCycle) {
    for (uint32_t address : {0x5002u, 0x5003u}) {
        SCOPED_TRACE(address);
        Start(1);
        Pulse(0, 0x8F, 7);
        const std::vector<int32_t> steady = Levels(1, 1000);
        Start(1);
        Pulse(0, 0x8F, 7);
        timestamp = 600;
        Write(address, address == 0x5003 ? 0x01 : 0x30);
        const std::vector<int32_t> changed = Levels(1, 1000);
        for (int t = 0; t < 600; t++) ASSERT_EQ(changed[t], steady[t]) << t;
        EXPECT_NE(changed, steady);
    }
}

// The chip's levels reach the final samples: a PCM step shows as a step of
// the output in proportion to the value, at both qualities.
TEST_F(Mmc5Sound, PcmStepReachesTheOutput) {
    for (int quality : {0, 1}) {
        SCOPED_TRACE(quality);
        int32_t steps[2];
        for (int k = 0; k < 2; k++) {
            Start(quality);
            for (int frame = 0; frame < 2; frame++) {
                timestamp = 29781;
                FlushEmulateSound();
                timestamp = 0;
            }
            const int32_t before = WaveFinal[100];
            Write(0x5011, k ? 0x80 : 0xFF);
            timestamp = 29781;
            ASSERT_GT(FlushEmulateSound(), 700);
            steps[k] = 0;
            for (int i = 0; i < 8; i++) steps[k] = std::max(steps[k], std::abs(WaveFinal[i] - before));
        }
        EXPECT_GT(steps[0], 300);
        EXPECT_NEAR((double)steps[1] / steps[0], 128.0 / 255.0, 0.05);
    }
}

}  // namespace
