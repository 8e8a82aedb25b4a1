// The sound unit's output filters: FIR tables, decimation, volume, DC
// removal, limiting and the low-pass stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sound_fixture.h"

using namespace soundtest;

namespace {

struct TableCase {
    const int32_t* half;
    int taps;
    int rate;
    double clock;
    double minus3dB;  // Hz
    double minus60dB;
};

constexpr double kNtsc = 1789772.7272, kPal = 1662607.125;

double ResponseDb(const std::vector<int32_t>& h, double f, double clock) {
    double re = 0, im = 0, sum = 0;
    for (size_t k = 0; k < h.size(); k++) {
        re += h[k] * std::cos(2 * M_PI * f / clock * k);
        im += h[k] * std::sin(2 * M_PI * f / clock * k);
        sum += h[k];
    }
    return 20 * std::log10(std::sqrt(re * re + im * im) / sum + 1e-12);
}

struct Filters : ::testing::Test {
    void SetUp() override { PowerOn(48000); }
    void TearDown() override {
        FSettings.soundRate = 0;
        FSettings.soundQuality = 0;
        FSettings.soundVolume = 100;
        FSettings.lowPass = 0;
        Quiet();
    }
};

TEST_F(Filters, CoefficientTablesAreLowPassesWithTheirResponses) {
    MakeFilters(48000);  // fills the tables
    const TableCase cases[] = {
        {C44100NTSC.data(), 484, 44100, kNtsc, 14800, 22050},
        {C44100PAL.data(), 484, 44100, kPal, 15700, 22050},
        {C48000NTSC.data(), 484, 48000, kNtsc, 17100, 24000},
        {C48000PAL.data(), 484, 48000, kPal, 17400, 24000},
        {C96000NTSC.data(), 484, 96000, kNtsc, 35800, 46500},
        {C96000PAL.data(), 484, 96000, kPal, 35500, 46500},
        {SQ2C44100NTSC.data(), 1024, 44100, kNtsc, 17700, 22050},
        {SQ2C44100PAL.data(), 1024, 44100, kPal, 18000, 22050},
        {SQ2C48000NTSC.data(), 1024, 48000, kNtsc, 19700, 24000},
        {SQ2C48000PAL.data(), 1024, 48000, kPal, 20000, 24000},
        {SQ2C96000NTSC.data(), 1024, 96000, kNtsc, 41000, 46500},
        {SQ2C96000PAL.data(), 1024, 96000, kPal, 39400, 46500},
    };
    for (const TableCase& c : cases) {
        int half = c.taps / 2;
        std::vector<int32_t> h(c.taps);
        int64_t sum = 0;
        for (int k = 0; k < half; k++) {
            h[k] = h[c.taps - 1 - k] = c.half[k];
            sum += 2 * (int64_t)c.half[k];
        }
        std::string name = std::to_string(c.taps) + " taps " + std::to_string(c.rate) +
                           (c.clock == kPal ? " PAL" : " NTSC");
        if (c.taps == 484) {
            EXPECT_TRUE(sum >= 1033562 && sum <= 1059474) << name << " sum " << sum;
        } else {
            EXPECT_TRUE(sum >= 1048100 && sum <= 1049008) << name << " sum " << sum;
        }
        for (int k = 0; k < half - 1; k++) ASSERT_LT(c.half[k], c.half[half - 1]) << name;
        EXPECT_LT(std::abs(c.half[0]), c.half[half - 1] / 50) << name;
        // The -3 dB point falls near its frequency, and from a little above
        // the -60 dB frequency on everything stays below it.
        EXPECT_GT(ResponseDb(h, c.minus3dB * 0.97, c.clock), -3.0) << name;
        EXPECT_LT(ResponseDb(h, c.minus3dB * 1.03, c.clock), -3.0) << name;
        for (double f = c.minus60dB * 1.08; f < c.minus60dB * 3; f += 250)
            ASSERT_LT(ResponseDb(h, f, c.clock), -58.0) << name << " at " << f;
        EXPECT_GT(ResponseDb(h, 1000, c.clock), -0.1) << name;
    }
}

TEST_F(Filters, RateChoosesTableAndDecimationStep) {
    struct Case {
        int rate, quality;
        const int32_t* table;
        uint8_t pal;
    };
    const Case cases[] = {{22050, 1, C44100NTSC.data(), 0}, {32000, 1, C44100NTSC.data(), 0},
                          {44100, 1, C44100PAL.data(), 1},  {48000, 1, C48000NTSC.data(), 0},
                          {96000, 1, C96000PAL.data(), 1},  {32000, 2, SQ2C44100NTSC.data(), 0},
                          {48000, 2, SQ2C48000PAL.data(), 1}, {96000, 2, SQ2C96000NTSC.data(), 0}};
    for (const Case& c : cases) {
        PowerOn(c.rate, c.quality, c.pal);
        int taps = c.quality == 2 ? 1024 : 484;
        const int32_t* h = c.quality == 2 ? sq2coeffs : coeffs;
        for (int k = 0; k < taps / 2; k++) {
            ASSERT_EQ(h[k], c.table[k]) << c.rate;
            ASSERT_EQ(h[taps - 1 - k], c.table[k]) << c.rate;
        }
        EXPECT_EQ(mrindex, (uint32_t)(taps + 1) << 16);
        EXPECT_EQ(mrratio, (int32_t)((c.pal ? 108960620544LL : 117294545454LL) / c.rate));
    }
}

TEST_F(Filters, LowQualityStageRemovesDcAndScalesByOneAndAHalf) {
    std::vector<int32_t> in(48000, 1000), out(48000);
    SexyFilter(in.data(), out.data(), (int32_t)in.size());
    EXPECT_NEAR(out[0], -1500, 10);  // a step, with the opposite sign
    EXPECT_GT(out[100], out[0]);
    EXPECT_LE(std::abs(out.back()), 2);  // and decays
    for (int32_t v : in) ASSERT_EQ(v, 0);  // the input is consumed
}

// The low-quality stage one sample at a time, straight from its formula,
// from the stages' levels a1 and a2; also counts the samples after which
// neither stage moved.
std::vector<int32_t> ReferenceLowQuality(const std::vector<int32_t>& x, int rate, int* still, int64_t a1 = 0,
                                         int64_t a2 = 0) {
    const int64_t v = (int64_t)FSettings.soundVolume * 65536 * 3 / 400 * 2;
    const int64_t m1 = 0x5E0000 / rate, m2 = 0x180000 / rate;
    std::vector<int32_t> out;
    *still = 0;
    for (int32_t xi : x) {
        const int64_t ino = (int64_t)xi * v;
        const int64_t move1 = ((ino - a1) * m1) >> 16;
        a1 += move1;
        const int64_t move2 = ((ino - a1 - a2) * m2) >> 16;
        a2 += move2;
        *still += !move1 && !move2;
        out.push_back((int32_t)std::clamp<int64_t>((a1 + a2 - ino) >> 16, -32768, 32767));
    }
    return out;
}

// Filters x as samples, and in with changes (x as level steps) the other
// way, each from the stages' levels a1 and a2 (cleared by default): both
// give want, the steps' sum comes back and every entry read is left clear.
void ExpectBothWaysGive(const std::vector<int32_t>& x, const std::vector<int32_t>& in,
                        const std::vector<int32_t>& changes, int32_t sum, const std::vector<int32_t>& want,
                        const std::string& what, int64_t a1 = 0, int64_t a2 = 0) {
    const int32_t n = (int32_t)x.size();
    const std::vector<int32_t> cleared(n, 0);
    std::vector<int32_t> out(n, -1), a = x;
    acc1 = a1;
    acc2 = a2;
    SexyFilter(a.data(), out.data(), n);
    EXPECT_EQ(out, want) << what;
    EXPECT_EQ(a, cleared) << what;
    std::vector<int32_t> b = in, c = changes;
    out.assign(n, -1);
    acc1 = a1;
    acc2 = a2;
    EXPECT_EQ(SexyFilterSteps(b.data(), c.data(), out.data(), n), sum) << what;
    EXPECT_EQ(out, want) << what << ", steps";
    EXPECT_EQ(b, cleared) << what;
    EXPECT_EQ(c, cleared) << what;
}

// Long still stretches (silence, a held level, a held step) between moving
// ones, given both as samples and as level steps: the stage's shortcut over
// still input must give the formula's every sample, at every rate's form.
TEST_F(Filters, LowQualityStageOverStillInputFollowsItsFormula) {
    const int32_t n = 120000;
    std::vector<int32_t> x(n), in(n), changes(n);
    int32_t level = 0;
    for (int32_t i = 0; i < n; i++) {
        if (i == 40000 || i == 90000) changes[i] = 45;    // a step held
        if (i == 70000 || i == 100000) changes[i] = -45;
        if (i >= 60000 && i < 62000) in[i] = (i / 7) % 5 * 300 - 600;  // a moving stretch
        if (i >= 10000 && i < 35000) in[i] = 700;  // a held level
        level += changes[i];
        x[i] = in[i] + level * 16;
    }
    for (int rate : {48000, 96000, 44100}) {
        PowerOn(rate);
        int still = 0;
        const std::vector<int32_t> want = ReferenceLowQuality(x, rate, &still);
        ASSERT_GT(still, n / 20) << rate;  // the stretches do reach a still state
        std::vector<int32_t> out(n), a = x;
        acc1 = acc2 = 0;
        SexyFilter(a.data(), out.data(), n);
        for (int32_t i = 0; i < n; i++) ASSERT_EQ(out[i], want[i]) << rate << " sample " << i;
        for (int32_t v : a) ASSERT_EQ(v, 0);
        std::vector<int32_t> b = in, c = changes;
        acc1 = acc2 = 0;
        EXPECT_EQ(SexyFilterSteps(b.data(), c.data(), out.data(), n), 0);
        for (int32_t i = 0; i < n; i++) ASSERT_EQ(out[i], want[i]) << rate << " sample " << i << ", steps";
        for (int32_t i = 0; i < n; i++) ASSERT_TRUE(!b[i] && !c[i]) << i;
    }
}

// A still stretch at the start of a call is taken several samples at a
// time: wherever it ends, in a group or at the call's end, and whether the
// input moves by a sample or by a level step, every sample follows the
// formula and every entry read is left clear.
TEST_F(Filters, StillStartEndingAtAnySampleFollowsItsFormula) {
    for (int32_t n = 1; n <= 13; n++) {
        for (int32_t end = 1; end <= n; end++) {
            std::vector<int32_t> x(n, 0), in(n, 0), changes(n, 0);
            if (end < n) {
                in[end] = 300;      // one sample moves
                changes[end] = 20;  // and the level steps up from there
                for (int32_t i = end; i < n; i++) x[i] = 20 * 16;
                x[end] += 300;
            }
            int still = 0;
            const std::vector<int32_t> want = ReferenceLowQuality(x, 48000, &still);
            ExpectBothWaysGive(x, in, changes, end < n ? 20 : 0, want, std::to_string(n) + " " + std::to_string(end));
            // In place, as the high-quality path filters its output.
            std::vector<int32_t> d = x;
            acc1 = acc2 = 0;
            SexyFilter(d.data(), d.data(), n);
            EXPECT_EQ(d, want) << n << " " << end << ", in place";
        }
    }
}

// Moving input near and past the limits, as samples and as level steps
// that change at every entry, over lengths that end anywhere within the
// stage's groups of samples: every output follows the formula exactly, the
// steps' sum comes back and every entry read is left clear.
TEST_F(Filters, MovingInputAcrossTheLimitsFollowsItsFormula) {
    uint32_t seed = 12345;
    auto next = [&seed](int32_t span) {
        seed = seed * 1103515245u + 12345u;
        return (int32_t)((seed >> 8) % (uint32_t)(2 * span + 1)) - span;
    };
    for (int rate : {48000, 96000, 44100}) {
        for (int32_t n : {1, 3, 4, 7, 8, 9, 12, 15, 16, 17, 31, 800}) {
            PowerOn(rate);
            FSettings.soundVolume = 1000;
            std::vector<int32_t> x(n), in(n), changes(n);
            int32_t level = 0, sum = 0;
            for (int32_t i = 0; i < n; i++) {
                in[i] = next(600);
                changes[i] = next(24) - (level > 100 ? 8 : level < -100 ? -8 : 0);
                level += changes[i];
                sum += changes[i];
                x[i] = in[i] + level * 16;
            }
            int still = 0;
            const std::vector<int32_t> want = ReferenceLowQuality(x, rate, &still);
            ExpectBothWaysGive(x, in, changes, sum, want, std::to_string(rate) + " " + std::to_string(n));
            if (n == 800) {
                EXPECT_NE(std::count(want.begin(), want.end(), 32767), 0) << rate;
                EXPECT_NE(std::count(want.begin(), want.end(), -32768), 0) << rate;
            }
        }
    }
    FSettings.soundVolume = 100;
}

// Outputs are limited several at a time where the inputs and the levels the
// stages start from keep them within a bound, and one by one elsewhere:
// inputs at the edges of that range, inputs past it from a sample within
// the call on, and levels past it at the start all follow the formula, at
// every rate's form.
TEST_F(Filters, InputsAndLevelsAtTheBoundOfTheGroupedLimitFollowTheFormula) {
    constexpr int64_t kBig = (int64_t)1 << 50;
    struct Case {
        const char* what;
        int32_t volume;
        int32_t high, low;  // the inputs from sample `from` on, taking turns
        int32_t from;
        int64_t a1, a2;  // the stages' levels at the start
    };
    const Case cases[] = {
        {"edges of the range", 100, (1 << 28) - 1, -(1 << 28), 0, 0, 0},
        {"edges, louder", 1000, (1 << 25) - 1, -(1 << 25), 40, 0, 0},
        {"edges, levels at theirs", 100, (1 << 28) - 1, -(1 << 28), 0, -((int64_t)1 << 45) + 1,
         -((int64_t)1 << 46) + 1},
        {"just past", 100, 1 << 28, -(1 << 28), 300, 0, 0},
        {"far past", 100, 2147480000, -2147480000, 37, 0, 0},
        {"far past, from the start", 100, 2147480000, -2147480000, 0, 0, 0},
        {"far past, louder", 1000, 200000000, -200000000, 21, 0, 0},
        {"first level past", 100, 0, 0, 800, kBig, 0},
        {"second level past", 100, 0, 0, 800, 0, -kBig},
    };
    uint32_t seed = 99;
    auto next = [&seed](int32_t span) {
        seed = seed * 1103515245u + 12345u;
        return (int32_t)((seed >> 8) % (uint32_t)(2 * span + 1)) - span;
    };
    for (int rate : {48000, 96000, 44100}) {
        for (const Case& c : cases) {
            PowerOn(rate);
            FSettings.soundVolume = c.volume;
            const int32_t n = 800;
            std::vector<int32_t> x(n), in(n), changes(n);
            int32_t level = 0, sum = 0;
            for (int32_t i = 0; i < n; i++) {
                changes[i] = next(20) - (level > 60 ? 6 : level < -60 ? -6 : 0);
                level += changes[i];
                sum += changes[i];
                x[i] = i < c.from ? next(3000) : i % 2 ? c.high : c.low;
                in[i] = x[i] - level * 16;
            }
            int still = 0;
            const std::vector<int32_t> want = ReferenceLowQuality(x, rate, &still, c.a1, c.a2);
            ExpectBothWaysGive(x, in, changes, sum, want, std::to_string(rate) + " " + c.what, c.a1, c.a2);
        }
    }
    FSettings.soundVolume = 100;
}

TEST_F(Filters, OutputIsLimitedToSixteenBits) {
    for (int quality : {0, 1}) {
        PowerOn(48000, quality);
        FSettings.soundVolume = 1000;
        std::vector<int32_t> in(2000), out(2000);
        for (size_t i = 0; i < in.size(); i++) in[i] = (i / 40) & 1 ? 2000000 : -2000000;
        SexyFilter(in.data(), out.data(), (int32_t)in.size());
        bool clipped = false;
        for (int32_t v : out) {
            ASSERT_TRUE(v >= -32768 && v <= 32767);
            clipped |= v == 32767 || v == -32768;
        }
        EXPECT_TRUE(clipped);
        FSettings.soundVolume = 100;
    }
}

TEST_F(Filters, HighQualityDecimatorGainAndKeptHistory) {
    for (int quality : {1, 2}) {
        PowerOn(48000, quality);
        std::vector<int32_t> in(29781 + 1025, 1000), out(SOUND_WAVE_SIZE);
        int32_t kept = 0;
        int32_t n = NeoFilterSound(in.data(), out.data(), 29781, &kept);
        EXPECT_EQ(kept, quality == 2 ? 1025 : 485);
        EXPECT_NEAR(n, (29781 - kept) * 48000.0 / kNtsc, 1.5);
        // Eight times the level through the filter, then 0.1875: 1.5 in all,
        // inverted by the DC-blocking stage.
        EXPECT_NEAR(out[0], -1500, 20) << quality;
        // The next frame continues where this one stopped.
        std::vector<int32_t> next(29781, 1000);
        int32_t m = NeoFilterSound(next.data(), out.data(), 29781, &kept);
        EXPECT_NEAR(m, (29781 - kept) * 48000.0 / kNtsc, 1.5);
    }
}

TEST_F(Filters, LowPassStageAveragesWithinRange) {
    std::vector<int32_t> step(64, 1000);
    SexyFilter2(step.data(), (int32_t)step.size());
    EXPECT_EQ(step[0], 125);
    EXPECT_NEAR(step.back(), 1000, 1);
    std::vector<int32_t> extremes(1000);
    for (size_t i = 0; i < extremes.size(); i++) extremes[i] = (i & 1) ? 32767 : -32768;
    SexyFilter2(extremes.data(), (int32_t)extremes.size());
    for (int32_t v : extremes) ASSERT_TRUE(v >= -32768 && v <= 32767);
}

TEST_F(Filters, LowPassActsOnlyOnTheHighQualityPath) {
    auto run = [](int quality, int lowPass) {
        PowerOn(48000, quality);
        FSettings.lowPass = lowPass;
        Write(0x4015, 0x01);
        Write(0x4000, 0xBF);
        Write(0x4002, 0x10);  // a high square: the low-pass stage shows on it
        Write(0x4003, 0x08);
        timestamp = 29781;
        int32_t n = FlushEmulateSound();
        timestamp = 0;
        return std::vector<int32_t>(WaveFinal, WaveFinal + n);
    };
    EXPECT_EQ(run(0, 0), run(0, 1));
    EXPECT_NE(run(1, 0), run(1, 1));
}

}  // namespace
