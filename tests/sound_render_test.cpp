// Rendering the sound unit's channels at the output rate, and the hooks of
// extra sound chips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sound_fixture.h"
#include "testhost.h"

using namespace soundtest;

namespace {

// Frame lengths of NTSC: 89342 dots, one dot less on every other frame, three
// dots per CPU cycle.
struct FrameClock {
    int64_t dots = 0, cycles = 0;
    int frame = 0;
    int32_t Next() {
        dots += 89342 - (frame & 1);
        frame++;
        int64_t now = dots / 3;
        int32_t n = (int32_t)(now - cycles);
        cycles = now;
        return n;
    }
};

int32_t RunFrame(int32_t cycles) {
    timestamp = cycles;
    int32_t n = FlushEmulateSound();
    timestamp = 0;
    return n;
}

void PlaySquare(uint8_t volume = 0x3F) {
    Write(0x4015, 0x01);
    Write(0x4000, volume);  // duty 0, constant volume
    Write(0x4002, 0xFD);
    Write(0x4003, 0x08);  // period 0xFD: 440 Hz
}

struct Render : ::testing::Test {
    void TearDown() override {
        FSettings.soundRate = 0;
        FSettings.soundQuality = 0;
        SetSoundVariables();
        memset(&GameExpSound, 0, sizeof GameExpSound);
        Quiet();
    }
};

TEST_F(Render, TimeConversionAt48000) {
    PowerOn(48000);
    EXPECT_EQ(soundtsinc, 152727u);
    EXPECT_EQ(nesincsize, 305454);
    PowerOn(48000, 0, 1);
    EXPECT_EQ(soundtsinc, 141875u);
    EXPECT_EQ(nesincsize, 283751);
    EXPECT_EQ(fhinc, 399024);
    PowerOn(44100);
    EXPECT_EQ(soundtsinc, 117294545454ull / (44100 * 16));
    EXPECT_EQ(fhinc, 357960);
}

// 48000 Hz on NTSC is 37.287 CPU cycles per sample, so frames alternate
// between 798 and 799 samples and none of the remainder is lost.
// The position is a product with a reciprocal: the same as the quotient
// at every rate and system, over a frame's times and far past them.
TEST_F(Render, PositionIsTheExactQuotient) {
    for (uint8_t pal : {0, 1}) {
        for (int32_t rate : {8000, 11025, 22050, 32000, 44100, 48000, 96000}) {
            PowerOn(rate, 0, pal);
            soundtsoffs = 0;
            for (int64_t t = 0; t < (1ll << 31); t = t < 600000 ? t + 1 : t * 3 + 7) {
                timestamp = (int32_t)t;
                const uint64_t want = std::min<uint64_t>(((uint64_t)t << 16) / soundtsinc, SOUND_WAVE_SIZE * 16 - 1);
                ASSERT_EQ(LQPosition(), want) << rate << " " << (int)pal << " " << t;
            }
            timestamp = 0;
        }
    }
}

// A square's step positions are quotients by the step per position, taken
// as a product with its reciprocal: the same as the quotient at every rate
// and system, on both sides of every multiple and up to 2^33.
TEST_F(Render, SquareStepQuotientIsExact) {
    for (uint8_t pal : {0, 1}) {
        for (int32_t rate : {8000, 11025, 22050, 32000, 44100, 48000, 96000}) {
            PowerOn(rate, 0, pal);
            const uint64_t step = (uint64_t)nesincsize;
            for (uint64_t x = 0; x < (1ull << 33); x = x < 100000 ? x + 1 : x * 3 + 5) {
                ASSERT_EQ(StepQuotient(x), x / step) << rate << " " << (int)pal << " " << x;
                const uint64_t multiple = x / step * step;
                for (uint64_t y : {multiple - 1, multiple, multiple + step - 1}) {
                    if (y < (1ull << 33)) {
                        ASSERT_EQ(StepQuotient(y), y / step) << rate << " " << (int)pal << " " << y;
                    }
                }
            }
            const uint64_t top = (1ull << 33) - 1, last = top / step * step;
            for (uint64_t y : {last - 1, last, top})
                ASSERT_EQ(StepQuotient(y), y / step) << rate << " " << (int)pal << " " << y;
        }
    }
}

TEST_F(Render, FramesAt48000NtscCarryTheRemainder) {
    for (int quality : {0, 1, 2}) {
        PowerOn(48000, quality);
        PlaySquare();
        FrameClock clock;
        int64_t samples = 0;
        int counts[2] = {0, 0};
        // The high-quality path's first frame also fills the filter's history.
        if (quality) RunFrame(clock.Next());
        int64_t start = clock.cycles;
        for (int f = 0; f < 120; f++) {
            int32_t n = RunFrame(clock.Next());
            ASSERT_TRUE(n == 798 || n == 799) << "quality " << quality << " frame " << f << ": " << n;
            counts[n - 798]++;
            samples += n;
        }
        // Dropping the unfinished sample of each frame would lose 60.
        double expected = (clock.cycles - start) * 48000.0 / 1789772.7272;
        EXPECT_NEAR((double)samples, expected, 8.0) << "quality " << quality;
        EXPECT_GT(counts[0], 0);
        EXPECT_GT(counts[1], 0);
    }
}

TEST_F(Render, HighQualityKeepsItsFilterHistory) {
    PowerOn(48000, 1);
    RunFrame(29781);
    EXPECT_EQ(soundtsoffs, 485);
    RunFrame(100);
    EXPECT_EQ(soundtsoffs, 485);
    PowerOn(44100, 2);
    RunFrame(29781);
    EXPECT_EQ(soundtsoffs, 1025);
    // A rate outside the three tabled ones decimates with its own ratio.
    PowerOn(22050, 1);
    RunFrame(29781);
    EXPECT_NEAR(RunFrame(29781), 29781 * 22050.0 / 1789772.7272, 2.0);
}

TEST_F(Render, HighestRateOnPalFitsTheBuffers) {
    for (int quality : {0, 1, 2}) {
        PowerOn(96000, quality, 1);
        PlaySquare();
        RunFrame(33248);
        int32_t n = RunFrame(33248);
        EXPECT_NEAR(n, 33248 * 96000.0 / 1662607.125, 2.0) << quality;
        for (int i = 0; i < n; i++) ASSERT_TRUE(WaveFinal[i] >= -32768 && WaveFinal[i] <= 32767);
    }
}

TEST_F(Render, EmptyFrameProducesNothingAndKeepsTheCount) {
    PowerOn(48000);
    int32_t n = RunFrame(29781);
    EXPECT_EQ(RunFrame(0), 0);
    EXPECT_EQ(inbuf, n);
    int32_t* buffer = nullptr;
    EXPECT_EQ(GetSoundBuffer(&buffer), n);
    EXPECT_EQ(buffer, WaveFinal);
}

TEST_F(Render, RateZeroProducesNothing) {
    PowerOn(0);
    PlaySquare();
    soundtsoffs = 7;
    EXPECT_EQ(RunFrame(29781), 0);
    EXPECT_EQ(inbuf, 0);
    EXPECT_EQ(soundtsoffs, 0);
}

TEST_F(Render, OutOfRangeRatesTurnSoundOff) {
    PowerOn(0);
    for (int32_t rate : {1, 7999, 96001, 2000000000, -48000}) {
        testhost::Clear();
        ZAMOI_Sound(rate);
        EXPECT_EQ(FSettings.soundRate, 0) << rate;
        ASSERT_EQ(testhost::errors.size(), 1u) << rate;
        EXPECT_EQ(testhost::errors[0], "Sound rate " + std::to_string(rate) +
                                           " Hz is outside 8000 to 96000 Hz; sound is off.");
        EXPECT_EQ(RunFrame(29781), 0);
    }
    for (int32_t rate : {8000, 96000}) {
        testhost::Clear();
        ZAMOI_Sound(rate);
        EXPECT_EQ(FSettings.soundRate, rate);
        EXPECT_TRUE(testhost::errors.empty());
        EXPECT_GT(RunFrame(29781), 0);
    }
    ZAMOI_Sound(0);
    EXPECT_EQ(FSettings.soundRate, 0);
}

TEST_F(Render, VolumeZeroSilencesBothPaths) {
    for (int quality : {0, 1, 2}) {
        PowerOn(48000, quality);
        ZAMOI_SetSoundVolume(0);
        PlaySquare();
        for (int f = 0; f < 3; f++) {
            int32_t n = RunFrame(29781);
            for (int i = 0; i < n; i++) ASSERT_EQ(WaveFinal[i], 0) << quality;
        }
        ZAMOI_SetSoundVolume(100);
    }
}

// The mean of the upper half of the samples less that of the lower half: the
// height of a square wave, little moved by edge ringing and DC-blocking droop.
double SquareHeight(const int32_t* samples, int32_t n) {
    std::vector<int32_t> v(samples, samples + n);
    std::sort(v.begin(), v.end());
    double lo = 0, hi = 0;
    for (int32_t i = 0; i < n / 2; i++) lo += v[i], hi += v[n - 1 - i];
    return (hi - lo) / (n / 2);
}

TEST_F(Render, SquareIsHeardAtTheSameLevelOnBothPaths) {
    for (int quality : {0, 1, 2}) {
        PowerOn(48000, quality);
        PlaySquare(0xBF);  // duty 50%
        RunFrame(29781);
        int32_t n = RunFrame(29781);
        // Level 15 through the mixer, times 1.5: about 3650.
        EXPECT_NEAR(SquareHeight(WaveFinal, n), 3650, 250) << quality;
    }
}

TEST_F(Render, TriangleStopsOnLowPeriodsOnlyAtLowQuality) {
    for (int quality : {0, 1}) {
        PowerOn(48000, quality);
        Write(0x4015, 0x04);
        Write(0x4008, 0xFF);
        Write(0x400A, 0x02);
        Write(0x400B, 0x08);
        ClockHalfFrame();  // loads the linear counter
        int32_t before = tristep;
        RunFrame(2000);
        if (quality == 0)
            EXPECT_EQ(tristep, before);
        else
            EXPECT_GT(tristep - before, 500);
    }
}

// At period 0 the high-quality triangle steps every cycle; its step count
// wraps instead of overflowing, and the level keeps following the low bits.
TEST_F(Render, HighQualityTriangleStepWrapsWithoutOverflow) {
    PowerOn(48000, 1);
    Write(0x4015, 0x04);
    Write(0x4008, 0xFF);
    Write(0x400A, 0x00);
    Write(0x400B, 0x08);
    ClockHalfFrame();
    tristep = INT32_MAX - 4;
    RunFrame(40);
    EXPECT_EQ((uint32_t)tristep & 31, ((uint32_t)INT32_MAX - 4 + 40) & 31);
    EXPECT_LT(tristep, 0);
}

TEST_F(Render, RateChangeRestartsRenderingAndRederivesSampleRate) {
    PowerOn(48000);
    Write(0x4010, 0x0F);
    EXPECT_EQ(DMCPeriod, 54);
    PAL = 1;
    ZAMOI_Sound(44100);
    EXPECT_EQ(DMCPeriod, 50);
    // Rendering starts over from position 0 of the frame.
    EXPECT_NEAR(RunFrame(29781), 29781 * 44100.0 / 1662607.125, 1.5);
    PAL = 0;
}

uint8_t SampleBytes(uint32_t address) { return (uint8_t)(address * 0x9D + (address >> 3)); }

// Powers on at rate with the sample channel reading SampleBytes, its bit
// count and shift register cleared (power-on keeps them), so that every run
// starts from the same place.
void PowerOnWithSample(int32_t rate) {
    PowerOn(rate);
    DMCBitCount = 0;
    DMCShift = 0;
    SetReadHandler(0x8000, 0xFFFF, SampleBytes);
}

// A sounding triangle and noise, and a sample from 0x8000 playing with
// 0x4010 set to format, at level 0x40.
void WriteTriangleNoiseSample(uint8_t format) {
    Write(0x4008, 0xFF);
    Write(0x400A, 0x30);
    Write(0x400B, 0x08);
    Write(0x400C, 0x3C);
    Write(0x400E, 0x02);
    Write(0x400F, 0x08);
    Write(0x4011, 0x40);
    Write(0x4010, format);
    Write(0x4012, 0x00);
    Write(0x4013, 0x03);
}

// Plays every channel of the unit through the CPU hook, a cycle at a time,
// for three frames at the given rate and low quality, with register writes
// along the way; after each span of cycles of renderEvery (0: never) the
// channels also render up to the present. With frameSteps, the frame
// counter's steps change what the channels sound as well: decaying volumes,
// a sweep, a length counter and the linear counter running out.
std::vector<int32_t> PlayAllChannels(int32_t rate, int32_t renderEvery, bool frameSteps) {
    PowerOnWithSample(rate);
    Write(0x4015, 0x1F);
    Write(0x4000, 0xBF);
    Write(0x4002, 0x40);
    Write(0x4003, 0x08);
    Write(0x4004, 0x78);
    Write(0x4006, 0x90);
    Write(0x4007, 0x09);
    WriteTriangleNoiseSample(0x4E);  // looping, a fast rate
    Write(0x4015, 0x1F);
    if (frameSteps) {
        Write(0x4000, 0x9F);
        Write(0x4003, 0x18);  // runs out at the second half frame
        Write(0x4005, 0x91);  // the period rises by half at every other half frame
        Write(0x4008, 0x06);
        Write(0x400B, 0x08);  // runs out after six steps
        Write(0x400C, 0x00);  // decaying at every step
    }
    std::vector<int32_t> samples;
    int32_t sinceRender = 0;
    for (int frame = 0; frame < 3; frame++) {
        for (int32_t cycle = 0; cycle < 29781; cycle++) {
            // Set rather than counted: the cycles a sample fetch steals are
            // not run here, and would put the clock past the frame's end.
            timestamp = cycle + 1;
            ZAMO_SoundCPUHook(1);
            timestamp = cycle + 1;
            if (renderEvery && ++sinceRender == renderEvery) {
                sinceRender = 0;
                DoSQ1();
                DoTriangle();
            }
            if (cycle == 9000) Write(0x400E, 0x85);  // short noise sequence
            if (cycle == 15000) Write(0x4011, 0x7E);  // a direct load near the top
            if (cycle == 21000) Write(0x400C, 0x30);  // the noise falls silent
            if (cycle == 25000) Write(0x400A, 0x02);  // the triangle stops
        }
        EndFrame(&samples);
    }
    return samples;
}

// The renderers run lazily, in runs between the changes of their channels,
// and the sample channel's level changes wait for the next render; rendering
// at every cycle or only when something changes must give the same samples,
// at rates where a channel steps at most once per position and where it
// steps several times. A frame step renders only before it changes what a
// channel sounds, so the changes it makes must each come at the step.
TEST_F(Render, LowQualitySamplesDoNotDependOnWhenChannelsRender) {
    for (bool frameSteps : {false, true}) {
        for (int32_t rate : {48000, 8000, 96000}) {
            const std::vector<int32_t> lazy = PlayAllChannels(rate, 0, frameSteps);
            for (int32_t every : {1, 7, 160}) {
                const std::vector<int32_t> eager = PlayAllChannels(rate, every, frameSteps);
                ASSERT_EQ(eager.size(), lazy.size()) << rate << " " << every;
                EXPECT_TRUE(eager == lazy) << rate << " " << every << " " << frameSteps;
            }
        }
    }
}

// A register write that changes nothing its renderer reads leaves the
// render owed; whatever then changes what the channels sound without
// rendering them must first render them up to where the owed render would
// have. Against a render at every write that renders, with the tone
// channels playing, with and without a sample (whose changes, waiting,
// make renders of their own), and writes that change what they sound among
// the unchanged ones:
// after unchanged writes, a sweep write that mutes or unmutes a
// square (its period plus itself overflows unless negated), a reset, a
// state load with other periods, a change of rate, and a period written to
// a square that a state left sounding but disabled.
enum class AfterUnchanged { Sweep, Reset, StateLoad, RateChange, DisabledWrite };

std::vector<int32_t> PlayUnchangedWrites(AfterUnchanged after, bool sample, bool renderEveryWrite) {
    const uint8_t channels = sample ? 0x1F : 0x0F;
    PowerOnWithSample(48000);
    // Writes to a sweep, or of the period's top to a disabled square, never
    // render.
    auto write = [&](uint32_t address, uint8_t value) {
        const uint32_t reg = address & 3;
        if (renderEveryWrite && address >= 0x4008)
            DoTriangle();
        else if (renderEveryWrite && reg != 1 && (reg != 3 || (EnabledChannels >> (address >> 2 & 1)) & 1))
            DoSQ1();
        Write(address, value);
    };
    auto start = [&] {
        Write(0x4015, 0x0F);
        write(0x4000, 0xBA);  // half duty, constant volume 10
        write(0x4001, 0x08);  // negating: sounds at any period
        write(0x4002, 0x20);
        write(0x4003, 0x0D);  // period 0x520
        write(0x4004, 0x7C);
        write(0x4006, 0x90);
        write(0x4007, 0x08);
        WriteTriangleNoiseSample(0x4E);  // looping, a fast rate
        Write(0x4015, channels);
    };
    start();
    std::vector<int32_t> samples;
    for (int frame = 0; frame < 3; frame++) {
        for (int32_t cycle = 1; cycle <= 29781; cycle++) {
            timestamp = cycle;
            ZAMO_SoundCPUHook(1);
            timestamp = cycle;
            if (cycle % 1000 == 0) {
                for (uint32_t address : {0x4000, 0x4006, 0x400A, 0x400B, 0x400C, 0x400E, 0x400F})
                    write(address, PSG[address & 15]);
            }
            // Writes that change what is heard: periods, and lengths
            // reloaded after the channel enable cleared them.
            if (cycle % 4000 == 1500) {
                write(0x400A, PSG[10] ^ 0x04);
                write(0x4002, PSG[2] ^ 0x10);
            }
            if (cycle % 4000 == 1600) write(0x4004, PSG[4] ^ 0x40);
            if (cycle % 4000 == 1700) write(0x400E, PSG[14] ^ 0x01);
            if (cycle % 4000 == 1900) write(0x400C, PSG[12] ^ 0x01);
            if (cycle % 4000 == 3300) Write(0x4015, channels & 0x13);
            if (cycle % 4000 == 3400) Write(0x4015, channels);
            if (cycle % 4000 == 3500) write(0x400F, PSG[15]);
            if (cycle % 4000 == 3600) write(0x400B, PSG[11]);
            if (cycle % 4000 != 2500) continue;
            switch (after) {
            case AfterUnchanged::Sweep:
                write(0x4001, PSG[1] ^ 0x08);
                break;
            case AfterUnchanged::Reset:
                ZAMOSND_Reset();
                start();
                break;
            case AfterUnchanged::StateLoad:
                ZAMOSND_PreLoadState();
                curfreq[0] ^= 0x100;
                PSG[10] ^= 0x10;
                PSG[14] ^= 0x01;
                ZAMOSND_LoadState(0);
                break;
            case AfterUnchanged::RateChange:
                ZAMOI_Sound(cycle % 8000 == 2500 ? 44100 : 48000);
                break;
            case AfterUnchanged::DisabledWrite:
                EnabledChannels &= ~1;
                write(0x4003, PSG[3] ^ 0x01);
                break;
            }
        }
        EndFrame(&samples);
    }
    return samples;
}

TEST_F(Render, UnchangedWritesSoundAsARenderAtEachWrite) {
    for (bool sample : {true, false}) {
        for (AfterUnchanged after : {AfterUnchanged::Sweep, AfterUnchanged::Reset, AfterUnchanged::StateLoad,
                                     AfterUnchanged::RateChange, AfterUnchanged::DisabledWrite}) {
            const std::vector<int32_t> owed = PlayUnchangedWrites(after, sample, false);
            const std::vector<int32_t> eager = PlayUnchangedWrites(after, sample, true);
            ASSERT_EQ(owed.size(), eager.size()) << (int)after << " " << sample;
            EXPECT_TRUE(owed == eager) << (int)after << " " << sample;
        }
    }
}

// The triangle, the noise and the sample channel through hand-overs of 100
// cycles, for three frames at 48000 Hz. A frame step renders the channels
// before the sample changes of its own hand-over queue, so that they hold
// from where it rendered to; with stepsRender, a silent square's decaying
// volume makes every step render, and otherwise none changes anything.
std::vector<int32_t> PlaySampleInLongHandOvers(bool stepsRender) {
    PowerOnWithSample(48000);
    Write(0x4015, 0x0C);
    WriteTriangleNoiseSample(0x4F);  // looping, the fastest rate
    Write(0x4015, 0x1C);
    if (stepsRender) {
        Write(0x4000, 0x80);
        Write(0x4003, 0x08);
    }
    std::vector<int32_t> samples;
    for (int frame = 0; frame < 3; frame++) {
        for (int32_t cycle = 100; cycle <= 29700; cycle += 100) {
            timestamp = cycle;
            ZAMO_SoundCPUHook(100);
            timestamp = cycle;
        }
        EndFrame(&samples);
    }
    return samples;
}

TEST_F(Render, SampleChangesBesideAFrameStepHoldFromItWhetherItRendersOrNot) {
    EXPECT_TRUE(PlaySampleInLongHandOvers(false) == PlaySampleInLongHandOvers(true));
}

// The low-quality noise finds its steps from a table made once a period and
// rate. Against counting its timer down (step j after the next one lies
// (j * full - behind) / step positions on, rounded up), at every period, at
// rates where steps are shorter and longer than a position or land on whole
// positions (35441 Hz, period 101), and at the shortfalls where a step's
// position rounds the other way: the positions, the shortfall left after a
// step, and how many of a block's steps lie within a reach.
TEST_F(Render, NoiseStepTableFollowsTheTimer) {
    const int64_t periods[] = {2, 4, 8, 16, 32, 48, 64, 80, 101, 127, 190, 254, 381, 508, 1017, 2034};
    auto ceilDiv = [](int64_t x, int64_t d) { return x >= 0 ? (x + d - 1) / d : -(-x / d); };
    for (int32_t rate : {8000, 35441, 44100, 48000, 96000}) {
        PowerOn(rate);
        const int64_t step = nesincsize;
        for (int64_t period : periods) {
            const int64_t full = period << 18;
            const StepTable& table = NoiseStepsFor((int32_t)full, (int32_t)step);
            std::vector<int64_t> behinds = {0, 1, step / 2, step - 1, step};
            for (int64_t j = 1; j <= NOISE_BLOCK_MAX; j++)
                for (int64_t b = (j * full) % step - 1; b <= (j * full) % step + 1; b++)
                    if (b >= 0 && b <= step) behinds.push_back(b);
            for (int64_t behind : behinds) {
                auto at = [&](int64_t j) { return j ? ceilDiv(j * full - behind, step) : 0; };
                const std::string where = std::to_string(rate) + " " + std::to_string(period) + " " +
                                          std::to_string(behind);
                for (int j = 0; j <= NOISE_BLOCK_MAX; j++) {
                    ASSERT_EQ(NoiseStepOffset(table, j, (int32_t)behind), at(j)) << where << " step " << j;
                    if (j) {
                        ASSERT_EQ(NoiseBehindAfter(table, j, (int32_t)behind),
                                  at(j) * step - (j * full - behind))
                            << where << " step " << j;
                    }
                }
                for (uint32_t most : {18u, 28u}) {
                    std::vector<int64_t> reaches = {0, 1, at(most) + 5, 40960};
                    for (uint32_t j = 0; j <= most; j++)
                        for (int64_t r = at(j) - 1; r <= at(j) + 1; r++)
                            if (r >= 0) reaches.push_back(r);
                    for (int64_t reach : reaches) {
                        uint32_t within = 0;
                        while (within < most && at(within) <= reach) within++;
                        ASSERT_EQ(NoiseStepsWithin(table, (uint32_t)reach, (int32_t)behind, most), within)
                            << where << " reach " << reach << " of " << most;
                    }
                }
            }
        }
    }
}

// The low-quality triangle finds its steps from a table as the noise does,
// counting each afresh from every twenty-eighth. Against counting its timer
// down position by position (each step reloading the count, several at one
// position where a step adds less than a position takes off), at short and
// long periods, at rates with positions longer and shorter than a cycle,
// and from counts that put the first step at once, a position on, or past a
// whole period (as after the period falls): the positions of a hundred
// steps, and the count where they end.
TEST_F(Render, TriangleStepsFollowTheTimer) {
    for (int32_t rate : {8000, 35441, 44100, 48000, 96000}) {
        PowerOn(rate);
        const int32_t step = nesincsize;
        for (int32_t period : {5, 6, 49, 101, 1000, 2048}) {
            const int32_t full = period << 17;
            const uint32_t end = (uint32_t)((int64_t)100 * full / step) + 3;
            for (int32_t start : {0, 1, step - 1, step, step + 1, full, full + 1, 3 * full}) {
                std::vector<uint32_t> expected;
                int32_t count = start;
                for (uint32_t p = 1; p <= end; p++)
                    for (count -= step; count <= 0; count += full) expected.push_back(p);
                std::vector<uint32_t> at(expected.size() + 1);
                int32_t left = start;
                const uint32_t steps = TriangleStepsUpTo(full, step, end, left, at.data(), (uint32_t)at.size());
                const std::string where =
                    std::to_string(rate) + " " + std::to_string(period) + " " + std::to_string(start);
                ASSERT_EQ(steps, expected.size()) << where;
                at.resize(steps);
                EXPECT_EQ(at, expected) << where;
                EXPECT_EQ(left, count) << where;
            }
        }
    }
}

// A silent noise steps its register all at once, by jumps of powers of two;
// a sounding one steps it in blocks. Over the same spans, in both sequences,
// at a short and a long period, the register ends the same either way.
uint16_t NoiseRegisterAfter(uint8_t volume, uint8_t periodAndMode, const std::vector<int32_t>& spans) {
    PowerOn(48000);
    Write(0x4015, 0x08);
    Write(0x400C, 0x30 | volume);  // constant volume, length counter halted
    Write(0x400E, periodAndMode);
    Write(0x400F, 0x08);
    for (int32_t span : spans) {
        Cycles(span);
        DoNoise();
    }
    return nreg;
}

TEST_F(Render, SilentNoiseStepsItsRegisterAsASoundingOne) {
    const std::vector<int32_t> spans = {1, 37, 250, 3001, 12000, 14000};
    for (uint8_t periodAndMode : {0x00, 0x04, 0x0D, 0x80, 0x83, 0x8B}) {
        for (size_t n = 1; n <= spans.size(); n++) {
            const std::vector<int32_t> first(spans.begin(), spans.begin() + n);
            EXPECT_EQ(NoiseRegisterAfter(0, periodAndMode, first), NoiseRegisterAfter(15, periodAndMode, first))
                << "period and mode " << (int)periodAndMode << " after " << n << " spans";
        }
    }
}

// ---- Extra sound chips ------------------------------------------------------------

std::vector<std::string> events;
int32_t chipPosition;  // where the test chip has rendered to
int32_t fillLQArg = -1, resyncArg = -1, postCount = -1;
int32_t* postBuffer;
bool squareSeenByFillLQ;

uint32_t LQPositionNow() {
    return (uint32_t)(((uint32_t)(soundtsoffs + timestamp) << 16) / soundtsinc);
}

void ChipFillLQ(int32_t count) {
    events.push_back("FillLQ");
    fillLQArg = count;
    uint32_t end = LQPositionNow();
    squareSeenByFillLQ = Wave[0] != 0;
    for (uint32_t p = (uint32_t)chipPosition; p < end; p++) Wave[p >> 4] += 100;
    chipPosition = count;
}
void ChipFillPostFilter(int32_t* buffer, int32_t count) {
    events.push_back("FillPostFilter");
    postBuffer = buffer;
    postCount = count;
}
void ChipFillHQ(void) {
    events.push_back("FillHQ");
    int32_t end = soundtsoffs + timestamp;
    for (int32_t v = chipPosition; v < end; v++) WaveHi[v] += 2000;
    chipPosition = end;
}
void ChipResyncHQ(int32_t kept) {
    events.push_back("ResyncHQ");
    resyncArg = kept;
    chipPosition = kept;
}
void ChipSettingsChanged(void) { events.push_back("SettingsChanged"); }
void ChipShutdown(void) { events.push_back("Shutdown"); }

void InstallChip() {
    events.clear();
    chipPosition = 0;
    GameExpSound = {ChipFillLQ, ChipFillPostFilter, ChipFillHQ, ChipResyncHQ, ChipSettingsChanged,
                    ChipShutdown};
}

TEST_F(Render, ChipHooksOnTheLowQualityPath) {
    PowerOn(48000);
    InstallChip();
    PlaySquare();
    timestamp = 29781;
    uint32_t end = LQPositionNow();
    int32_t n = FlushEmulateSound();
    timestamp = 0;
    EXPECT_EQ(events, (std::vector<std::string>{"FillLQ"}));
    EXPECT_EQ(fillLQArg, (int32_t)(end & 15));
    EXPECT_EQ(n, (int32_t)(end >> 4));
    EXPECT_TRUE(squareSeenByFillLQ);  // the channels were rendered first

    // The chip's constant level, alone, comes out as a decaying step of the
    // opposite sign.
    PowerOn(48000);
    InstallChip();
    RunFrame(29781);
    EXPECT_LT(WaveFinal[0], -1000);
    EXPECT_LT(WaveFinal[0], WaveFinal[700]);
}

TEST_F(Render, ChipHooksOnTheHighQualityPath) {
    PowerOn(48000, 1);
    InstallChip();
    int32_t n = RunFrame(29781);
    EXPECT_EQ(events, (std::vector<std::string>{"FillHQ", "FillPostFilter", "ResyncHQ"}));
    EXPECT_EQ(postBuffer, WaveFinal);
    EXPECT_EQ(postCount, n);
    EXPECT_EQ(resyncArg, 485);
    EXPECT_EQ(chipPosition, 485);
    // Its level reached the output, through the mixing of bits 0-15.
    bool heard = false;
    for (int i = 0; i < n; i++) heard |= WaveFinal[i] < -100;
    EXPECT_TRUE(heard);
}

TEST_F(Render, SettingsChangedOnlyWithSoundOn) {
    PowerOn(0);
    InstallChip();
    ZAMOI_Sound(0);
    EXPECT_TRUE(events.empty());
    ZAMOI_Sound(48000);
    ZAMOI_SetSoundQuality(2);
    EXPECT_EQ(events, (std::vector<std::string>{"SettingsChanged", "SettingsChanged"}));
}

TEST_F(Render, ShutdownRunsWhenTheNextGameLoads) {
    ASSERT_EQ(ZAMOI_Initialize(), 1);
    InstallChip();
    testhost::Clear();
    EXPECT_EQ(ZAMOI_LoadGame("/nonexistent/next.nes"), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"Shutdown"}));
    EXPECT_EQ(GameExpSound.FillLQ, nullptr);
    EXPECT_EQ(GameExpSound.Shutdown, nullptr);
    EXPECT_EQ(GameExpSound.SettingsChanged, nullptr);
}

}  // namespace
