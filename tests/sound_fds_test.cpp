// The disk system's wavetable channel on a bare sound unit: the wavetable's
// write mode, pitch and level measured from the output samples on both
// paths, the modulator's bend of the phase, and the envelopes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fds.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

constexpr double kNtscClock = 1789772.7272;
constexpr int kFrameCycles = 29780;

// Half the table at the top, half at the bottom.
void LoadSquareWave() {
    Write(0x4089, 0x80);
    for (int i = 0; i < 64; i++) Write(0x4040 + i, i < 32 ? 63 : 0);
}

// Direct volume gain, master volume, modulation off, frequency F.
void Tone(uint16_t F, uint8_t gain, uint8_t master) {
    Write(0x4089, master);
    Write(0x4080, 0x80 | gain);
    Write(0x4087, 0x80);
    Write(0x4082, F & 0xFF);
    Write(0x4083, F >> 8);
}

// One frame's cycles and its flush.
int32_t Frame() {
    Cycles(kFrameCycles);
    const int32_t n = FlushEmulateSound();
    timestamp = 0;
    return n;
}

std::vector<int32_t> Play(int frames) {
    std::vector<int32_t> samples;
    for (int f = 0; f < frames; f++) {
        const int32_t n = Frame();
        if (f >= 5) samples.insert(samples.end(), WaveFinal, WaveFinal + n);
    }
    return samples;
}

// Brings the channel to its rendering position with one flushed frame.
void Start(int quality) {
    PowerOn(48000, quality);
    FDSSoundReset();
    Frame();
}

// Renders up to now through a write to 0x4081, which holds nothing.
void RenderNow() { Write(0x4081, 0); }

struct FdsSound : ::testing::TestWithParam<int> {
    void TearDown() override {
        FSettings.soundRate = 0;
        FSettings.soundQuality = 0;
        Quiet();
    }
};

TEST_P(FdsSound, PitchFollowsTheFrequencyRegister) {
    Start(GetParam());
    LoadSquareWave();
    for (uint16_t F : {0x3F0, 0x180}) {
        SCOPED_TRACE(F);
        Tone(F, 32, 0);
        // A full pass of the table is 2^25 of phase, F x 8 per CPU cycle.
        EXPECT_NEAR(Pitch(Play(30), 48000), kNtscClock * F / (1 << 22), 0.5);
    }
}

// The level is gain x 4 x sample over master volume + 2; a gain above 32
// sounds as 32.
TEST_P(FdsSound, LevelFollowsGainAndMasterVolume) {
    Start(GetParam());
    LoadSquareWave();
    // Each level is measured once the output's DC blocking has settled.
    Tone(0x3F0, 32, 0);
    Play(20);
    const double full = PeakToPeak(Play(20));
    ASSERT_GT(full, 3000);
    struct Case {
        uint8_t gain, master;
        double ratio;
    };
    const Case cases[] = {{63, 0, 1.0}, {16, 0, 0.5}, {32, 1, 2.0 / 3}, {32, 2, 0.5}, {32, 3, 0.4}, {0, 0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gain) + " " + std::to_string(c.master));
        Tone(0x3F0, c.gain, c.master);
        Play(20);
        EXPECT_NEAR(PeakToPeak(Play(20)) / full, c.ratio, 0.02);
    }
    Write(0x4080, 0x80 | 63);
    X.dataBus = 0xC0;
    EXPECT_EQ(Read(0x4090), 0xC0 | 63);
}

// The table takes writes only in write mode, and the channel is silent
// while that lasts.
TEST_P(FdsSound, WavetableWriteMode) {
    Start(GetParam());
    LoadSquareWave();
    X.dataBus = 0x80;
    EXPECT_EQ(Read(0x4040), 0x80 | 63);
    EXPECT_EQ(Read(0x407F), 0x80);
    Write(0x4041, 0xC5);
    EXPECT_EQ(Read(0x4041), 0x80 | 5);
    Tone(0x3F0, 32, 0);
    Write(0x4041, 7);
    EXPECT_EQ(Read(0x4041), 0x80 | 5);
    ASSERT_GT(PeakToPeak(Play(10)), 3000);
    Write(0x4089, 0x80);
    Play(5);
    EXPECT_LT(PeakToPeak(Play(10)), 50);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, FdsSound, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::string("HighQuality") : std::string("LowQuality");
                         });

// On the high-quality path a tick is two CPU cycles, so 256 cycles are
// sixteen groups of eight ticks, each adding F x the modulator's multiplier
// to the phase: 128 without a bend, 128 + d with d = delta x gain x 2
// limited to 127, and 0 below -128.
TEST(FdsModulator, BendsThePhaseByTheTableEntry) {
    struct Case {
        const char* what;
        uint8_t entry, gain;
        uint32_t multiplier;
    };
    const Case cases[] = {
        {"modulation off", 0xFF, 0, 128}, {"entry 0", 0, 40, 128},   {"entry 4 is 0 too", 4, 63, 128},
        {"+1", 1, 16, 160},               {"+2", 2, 10, 168},        {"+3 limited", 3, 63, 255},
        {"-1", 7, 16, 96},                {"-2", 6, 20, 48},         {"-3 to nothing", 5, 63, 0},
    };
    constexpr uint32_t F = 0x10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(1);
        LoadSquareWave();
        Tone(F, 32, 0);
        if (c.entry != 0xFF) {
            Write(0x4084, 0x80 | c.gain);
            Write(0x4087, 0x00);  // modulation on at frequency 0: entry 0 throughout
            Write(0x4088, c.entry);
        }
        Cycles(64);
        RenderNow();
        const uint32_t before = (uint32_t)fdso.phase;
        Cycles(256);
        RenderNow();
        EXPECT_EQ(((uint32_t)fdso.phase - before) & 0x1FFFFFF, 16 * F * c.multiplier);
        FSettings.soundRate = 0;
        Quiet();
    }
}

TEST(FdsModulator, TableFillsInOrderFromItsStart) {
    Start(1);
    Write(0x4087, 0x80);
    for (int i = 0; i < 33; i++) Write(0x4088, (uint8_t)(i + 1));
    EXPECT_EQ(fdso.modtable[0], 1);  // the 33rd write wrapped onto entry 0 with 33 & 7
    EXPECT_EQ(fdso.modtable[1], 2);
    EXPECT_EQ(fdso.modtable[31], 32 & 7);
    EXPECT_EQ(fdso.soundregs[5], 1);
    Write(0x4087, 0x80);
    EXPECT_EQ(fdso.soundregs[5], 0);
    FSettings.soundRate = 0;
    Quiet();
}

// Each envelope step comes 3 x 0x408A ticks after the last; a gain moves once
// per speed + 1 steps, within 0-63; 0x4083 bit 6 stops both envelopes and
// bit 7 of an envelope's register stops it; 0x408A = 0 steps every tick.
TEST(FdsEnvelope, StepsAtTheSpeedsSet) {
    struct Case {
        const char* what;
        uint8_t speed408A, frequencyHigh;
        uint8_t start, volume, modulation;  // gains set directly, then the envelopes
        int cycles;
        uint8_t gain0, gain1;
    };
    const Case cases[] = {
        {"every tick", 0, 0x00, 20, 0x40, 0x00, 20, 30, 10},
        {"within 0-63", 0, 0x00, 20, 0x40, 0x00, 400, 63, 0},
        {"3 x 2 ticks, speed 1", 2, 0x00, 20, 0x41, 0x40, 240, 30, 40},
        {"halted", 0, 0x40, 20, 0x40, 0x00, 200, 20, 20},
        {"stopped by bit 7", 0, 0x00, 20, 0xA0, 0x40, 20, 32, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 0x408A is set first: while it is 0 the envelope clock runs behind
        // by one tick per tick, which a later speed takes as long to make up.
        PowerOn(48000, 1);
        FDSSoundReset();
        Write(0x408A, c.speed408A);
        Frame();
        Write(0x4083, c.frequencyHigh);
        Write(0x4080, 0x80 | c.start);
        Write(0x4084, 0x80 | c.start);
        Write(0x4080, c.volume);
        Write(0x4084, c.modulation);
        Cycles(c.cycles);
        RenderNow();
        const bool exact0 = c.gain0 == 63 || c.gain0 == 0 || c.gain0 == c.start || (c.volume & 0x80);
        const bool exact1 = c.gain1 == 63 || c.gain1 == 0 || c.gain1 == c.start;
        EXPECT_NEAR(fdso.gain[0], c.gain0, exact0 ? 0 : 1);
        EXPECT_NEAR(fdso.gain[1], c.gain1, exact1 ? 0 : 1);
        X.dataBus = 0x40;
        EXPECT_EQ(Read(0x4090), 0x40 | fdso.gain[0]);
        EXPECT_EQ(Read(0x4092), 0x40 | fdso.gain[1]);
        EXPECT_EQ(Read(0x4091), 0x40);
        FSettings.soundRate = 0;
        Quiet();
    }
}

}  // namespace
