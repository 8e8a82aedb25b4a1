// The VRC7's FM synthesizer: its tables against their formulas, the envelope
// phases as properties of the output, the instruments, a golden checksum of
// an NSF of our own on both rendering paths, and the board's handling of a
// missing synthesizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boards/vrc7_fm.h"
#include "nsf_chip_tune.h"
#include "romimage.h"
#include "sound_fixture.h"

using namespace soundtest;
using namespace vrc7fm;

namespace {

struct Synth {
    OPLL* opll = OPLL_new(VRC7_CLOCK, 48000);
    ~Synth() { OPLL_delete(opll); }
    void Write(uint32_t reg, uint32_t data) { OPLL_writeReg(opll, reg, data); }
    // Samples without the constant moocow adds.
    std::vector<int32_t> Render(int count) {
        std::vector<int32_t> buffer(count, 0);
        moocow(opll, buffer.data(), count, 0);
        for (int32_t& v : buffer) v -= 32768;
        return buffer;
    }
    void UserPatch(const uint8_t (&bytes)[8]) {
        for (uint32_t i = 0; i < 8; i++) Write(i, bytes[i]);
    }
    // Channel c on an instrument and volume, F-number 256, block 4, keyed on.
    void Note(int c, int instrument, int volume = 0) {
        Write(0x10 + c, 0x00);
        Write(0x30 + c, (uint32_t)(instrument << 4 | volume));
        Write(0x20 + c, 0x19);
    }
};

// The largest level of each block of n samples.
std::vector<int> Envelope(const std::vector<int32_t>& s, size_t n) {
    std::vector<int> env;
    for (size_t i = 0; i + n <= s.size(); i += n) {
        int peak = 0;
        for (size_t k = i; k < i + n; k++) peak = std::max(peak, std::abs(s[k]));
        env.push_back(peak);
    }
    return env;
}

TEST(Vrc7Tables, SpotValuesFollowTheirFormulas) {
    Synth synth;
    ASSERT_NE(synth.opll, nullptr);
    EXPECT_EQ(pmtable[0], 256);
    EXPECT_EQ(pmtable[64], 258);  // 256 x 2^(13.75 / 1200)
    EXPECT_EQ(pmtable[192], 253);
    EXPECT_EQ(amtable[0], 6);
    EXPECT_EQ(amtable[64], 12);
    EXPECT_EQ(amtable[192], 0);
    EXPECT_EQ(DB2LIN_TABLE[0], 2047);
    EXPECT_EQ(DB2LIN_TABLE[1], 2003);
    EXPECT_EQ(DB2LIN_TABLE[255], 8);
    EXPECT_EQ(DB2LIN_TABLE[256], 0);
    EXPECT_EQ(DB2LIN_TABLE[511], 0);
    EXPECT_EQ(DB2LIN_TABLE[512], -2047);
    EXPECT_EQ(DB2LIN_TABLE[513], -2003);
    EXPECT_EQ(AR_ADJUST_TABLE[0], 128);
    EXPECT_EQ(AR_ADJUST_TABLE[1], 127);
    EXPECT_EQ(AR_ADJUST_TABLE[64], 17);
    EXPECT_EQ(AR_ADJUST_TABLE[127], 0);
    EXPECT_EQ(fullsintable[0], 255);
    EXPECT_EQ(fullsintable[64], 16);  // sin 45 degrees: 3.01 dB
    EXPECT_EQ(fullsintable[127], 0);
    EXPECT_EQ(fullsintable[128], fullsintable[127]);
    EXPECT_EQ(fullsintable[255], 255);
    EXPECT_EQ(fullsintable[256 + 64], 16 + 512);
    EXPECT_EQ(halfsintable[64], 16);
    EXPECT_EQ(halfsintable[300], 255);
    EXPECT_EQ(tllTable[0][7][10][3], 20u);
    EXPECT_EQ(tllTable[15][7][0][3], 112u);   // 42 / 0.375
    EXPECT_EQ(tllTable[15][7][10][1], 46u);   // (42 >> 2) / 0.375 + 20
    EXPECT_EQ(tllTable[15][7][10][0], 20u);
    EXPECT_EQ(tllTable[8][1][0][3], 0u);      // 36 - 36 is not above 0
    EXPECT_EQ(rksTable[1][7][1], 15u);
    EXPECT_EQ(rksTable[0][5][0], 2u);
    EXPECT_EQ(rksTable[1][5][0], 2u);
    EXPECT_EQ(dphaseTable[256][4][1], 2121u);  // 2048 at the chip's rate
    EXPECT_EQ(dphaseTable[511][7][15], (uint32_t)(((511 * 30) << 7 >> 2) * 3579545.0 / 72 / 48000 + 0.5));
    EXPECT_EQ(dphaseARTable[0][5], 0u);
    EXPECT_EQ(dphaseARTable[15][5], 0u);
    EXPECT_EQ(dphaseARTable[1][0], 50u);
    EXPECT_EQ(dphaseDRTable[0][9], 0u);
    EXPECT_EQ(dphaseDRTable[1][0], 4u);
    EXPECT_EQ(pm_dphase, 9u);
    EXPECT_EQ(am_dphase, 5u);
    EXPECT_EQ(default_inst[0][0], 0x03);
    EXPECT_EQ(default_inst[14][7], 0x17);
}

// Modulator silent, carrier a sine at multiple 1; attack, decay, sustain
// level and release rate as given, sustained tone.
void SineInstrument(uint8_t (&patch)[8], int ar, int dr, int sl, int rr, bool sustained) {
    const uint8_t type = sustained ? 0x20 : 0x00;
    const uint8_t bytes[8] = {(uint8_t)(type), (uint8_t)(type | 1), 0x3F, 0x00,
                              0xF0, (uint8_t)(ar << 4 | dr), 0x00, (uint8_t)(sl << 4 | rr)};
    memcpy(patch, bytes, 8);
}

TEST(Vrc7Envelope, AttackDecaySustainAndRelease) {
    Synth synth;
    uint8_t patch[8];
    SineInstrument(patch, 6, 5, 4, 5, true);
    synth.UserPatch(patch);
    synth.Note(0, 0);
    const std::vector<int> rising = Envelope(synth.Render(48000), 480);  // 10 ms blocks
    const auto peak = std::max_element(rising.begin(), rising.end());
    const size_t top = (size_t)(peak - rising.begin());
    // Attack: from silence up to full level.
    EXPECT_LT(rising[0], *peak / 4);
    EXPECT_GT(*peak, 1900);
    for (size_t i = 1; i <= top; i++) EXPECT_GE(rising[i] + 8, rising[i - 1]) << "attack block " << i;
    // Decay to sustain level 4 (12 dB down), then held there.
    ASSERT_LT(top + 10, rising.size());
    const int held = rising.back();
    EXPECT_NEAR(held, *peak * std::pow(10.0, -12.0 / 20), *peak * 0.04);
    for (size_t i = top + 1; i < rising.size(); i++) EXPECT_LE(rising[i], rising[i - 1] + 8) << "decay block " << i;
    EXPECT_NEAR(rising[rising.size() - 20], held, 8);

    // Key off: the carrier releases to silence, then the channel drops out.
    synth.Write(0x20, 0x09);
    const std::vector<int32_t> after = synth.Render(96000);
    const std::vector<int> falling = Envelope(after, 480);
    EXPECT_LT(falling[2], held);
    for (size_t i = 1; i < falling.size(); i++) EXPECT_LE(falling[i], falling[i - 1] + 8);
    EXPECT_EQ(falling.back(), 0);
    EXPECT_EQ(synth.opll->operators[1].egMode, EG_FINISH);
    EXPECT_NE(synth.opll->operators[0].egMode, EG_RELEASE) << "the modulator keeps its envelope";
}

TEST(Vrc7Envelope, PercussiveToneKeepsFallingAfterItsDecay) {
    Synth synth;
    uint8_t patch[8];
    SineInstrument(patch, 15, 4, 2, 4, false);
    synth.UserPatch(patch);
    synth.Note(0, 0);
    const std::vector<int> env = Envelope(synth.Render(96000), 4800);
    EXPECT_GT(env[0], 1900) << "attack rate 15 reaches full level at once";
    for (size_t i = 1; i < env.size(); i++) EXPECT_LE(env[i], env[i - 1]) << i;
    EXPECT_LT(env.back(), env[0] * std::pow(10.0, -6.0 / 20)) << "no holding at the sustain level";
}

TEST(Vrc7Envelope, AttackRateZeroStaysSilentAndRateFifteenIsFullAtOnce) {
    for (int ar : {0, 15}) {
        Synth synth;
        uint8_t patch[8];
        SineInstrument(patch, ar, 0, 0, 0, true);
        synth.UserPatch(patch);
        synth.Note(0, 0);
        const std::vector<int32_t> s = synth.Render(4800);
        const int peak = Envelope(s, s.size())[0];
        if (ar == 0) {
            EXPECT_EQ(peak, 0);
            EXPECT_EQ(synth.opll->operators[1].egMode, EG_ATTACK);
        } else {
            EXPECT_GT(std::abs(s[3]) + std::abs(s[4]) + std::abs(s[5]), 0);
            EXPECT_GT(peak, 2000);
        }
    }
}

TEST(Vrc7Keys, KeyOnTwiceRestartsNothingAndKeyOffThenOnRestarts) {
    Synth synth;
    synth.Note(0, 3);
    synth.Render(1000);
    const uint32_t phase = synth.opll->operators[1].phase;
    const uint32_t mode = synth.opll->operators[1].egMode;
    synth.Write(0x20, 0x19);
    EXPECT_EQ(synth.opll->operators[1].phase, phase);
    EXPECT_EQ(synth.opll->operators[1].egMode, mode);
    synth.Write(0x20, 0x09);
    synth.Write(0x20, 0x19);
    for (int op : {0, 1}) {
        EXPECT_EQ(synth.opll->operators[op].phase, 0u);
        EXPECT_EQ(synth.opll->operators[op].egMode, EG_ATTACK);
    }
}

TEST(Vrc7Instruments, FifteenBuiltInAndTheUserInstrumentThatCopiesThem) {
    std::vector<uint32_t> sums;
    for (int n = 1; n <= 15; n++) {
        Synth builtIn;
        builtIn.Note(0, n);
        const std::vector<int32_t> a = builtIn.Render(6000);
        EXPECT_GT(PeakToPeak(a), 200) << "instrument " << n;
        sums.push_back(Checksum(a));

        // The user instrument set to the same bytes sounds the same.
        Synth user;
        user.UserPatch(default_inst[n - 1]);
        user.Note(0, 0);
        EXPECT_EQ(user.Render(6000), a) << "instrument " << n;
    }
    std::sort(sums.begin(), sums.end());
    EXPECT_EQ(std::unique(sums.begin(), sums.end()), sums.end()) << "every instrument sounds different";
}

TEST(Vrc7Registers, UserPatchWritesReachOnlyChannelsOnInstrumentZero) {
    Synth synth;
    synth.Note(0, 0);
    synth.Note(1, 5);
    const OPLL_Operator before = synth.opll->operators[3];
    synth.Write(0x02, 0x15);
    synth.Write(0x05, 0xA7);
    EXPECT_EQ(synth.opll->operators[0].tl, 0x15);
    EXPECT_EQ(synth.opll->operators[1].ar, 0xA);
    EXPECT_EQ(synth.opll->operators[3].ar, before.ar);
    EXPECT_EQ(synth.opll->operators[3].egStep, before.egStep);
}

TEST(Vrc7Registers, MissingRegistersChangeNothing) {
    Synth a, b;
    for (Synth* s : {&a, &b}) {
        s->Note(0, 2);
        s->Note(5, 7);
    }
    for (uint32_t reg : {0x0Eu, 0x16u, 0x17u, 0x18u, 0x26u, 0x28u, 0x36u, 0x38u, 0x08u, 0x0Fu, 0x3Fu}) b.Write(reg, 0xFF);
    EXPECT_EQ(a.Render(4000), b.Render(4000));
}

TEST(Vrc7Output, SilentSumAddsTheConstantAndSettleChannelsAreTiny) {
    Synth synth;
    std::vector<int32_t> buffer(64, 5);
    moocow(synth.opll, buffer.data(), 64, 1);
    for (int32_t v : buffer) EXPECT_EQ(v, 5 + (32768 << 1));
    moocow(synth.opll, buffer.data(), 0, 1);
    moocow(nullptr, buffer.data(), 64, 1);
    EXPECT_EQ(buffer[0], 5 + (32768 << 1));
    // Never keyed on, but with an F-number: a tiny level unless muted.
    synth.Write(0x10, 0x80);
    const std::vector<int32_t> settle = synth.Render(2000);
    EXPECT_GT(PeakToPeak(settle), 0);
    EXPECT_LT(PeakToPeak(settle), 40);
    EXPECT_EQ(OPLL_setMask(synth.opll, 1), 0u);
    EXPECT_EQ(PeakToPeak(synth.Render(2000)), 0);
    EXPECT_EQ(OPLL_toggleMask(synth.opll, 1), 1u);
    EXPECT_EQ(OPLL_setMask(nullptr, 1), 0u);
    OPLL_reset(nullptr);
}

// Blocks of samples take the envelopes, vibrato and tremolo over runs of
// samples in closed form; stepwise, one sample at a time, takes every step.
// Through attacks, decays, holds, releases to silence, vibrato, tremolo,
// feedback and a muted channel, blocks of any length must give the same
// samples and states.
TEST(Vrc7Output, BlocksOfAnyLengthGiveTheSamplesOfSingleSteps) {
    Synth blocks, single;
    struct Step {
        uint32_t reg, data;
        int samples;  // rendered after the write
    };
    const Step script[] = {
        {0x00, 0xE2, 0},   {0x01, 0xE1, 0},    {0x02, 0x18, 0},   {0x03, 0x07, 0},    {0x04, 0xF4, 0},
        {0x05, 0x93, 0},   {0x06, 0x24, 0},    {0x07, 0x37, 0},   {0x10, 0x40, 0},    {0x30, 0x00, 0},
        {0x20, 0x17, 257}, {0x11, 0x90, 0},    {0x31, 0xB2, 0},   {0x21, 0x19, 1},    {0x12, 0xE0, 0},
        {0x32, 0x30, 0},   {0x22, 0x1B, 1000}, {0x13, 0x20, 0},   {0x33, 0x65, 0},    {0x23, 0x15, 255},
        {0x14, 0x70, 0},   {0x34, 0xD0, 0},    {0x24, 0x1D, 256}, {0x20, 0x07, 3000}, {0x15, 0xC8, 0},
        {0x35, 0x8F, 0},   {0x25, 0x3F, 700},  {0x21, 0x09, 9000}, {0x22, 0x0B, 20000}, {0x20, 0x17, 511},
        {0x10, 0x7F, 4099},
    };
    // Channel 3 muted.
    OPLL_setMask(blocks.opll, 0x08);
    OPLL_setMask(single.opll, 0x08);
    for (const Step& step : script) {
        blocks.Write(step.reg, step.data);
        single.Write(step.reg, step.data);
        if (!step.samples) continue;
        const std::vector<int32_t> a = blocks.Render(step.samples);
        stepwise = true;
        for (int i = 0; i < step.samples; i++) {
            const int32_t b = OPLL_calc(single.opll);
            if (a[i] != b) {
                stepwise = false;
                FAIL() << "sample " << i << " after the write of " << std::hex << step.reg;
            }
        }
        stepwise = false;
        // A finished carrier's envelope stops where it finished; the rest of
        // its channel rests until a key-on restarts it, from the end of the
        // block in which it finished.
        for (int op = 0; op < 12; op++) {
            const OPLL_Operator& x = blocks.opll->operators[op];
            const OPLL_Operator& y = single.opll->operators[op];
            const bool resting = single.opll->operators[op | 1].egMode == EG_FINISH;
            if (resting && !(op & 1)) continue;
            EXPECT_EQ(x.egMode, y.egMode) << "operator " << op;
            EXPECT_EQ(x.egPhase, y.egPhase) << "operator " << op;
            if (resting) continue;
            EXPECT_EQ(x.egOut, y.egOut) << "operator " << op;
            EXPECT_EQ(x.phase, y.phase) << "operator " << op;
            EXPECT_EQ(x.feedback, y.feedback) << "operator " << op;
        }
    }
    EXPECT_EQ(blocks.opll->operators[3].egMode, EG_FINISH) << "a release ran to its end";
}

// ---------------------------------------------------------------------------
// Through an NSF of our own that declares the chip.

constexpr double kSineHz = 2121 * 48000.0 / (1 << 18);  // F-number 256, block 4, multiple 1

struct Vrc7Tune : ::testing::TestWithParam<int> {};

TEST_P(Vrc7Tune, SinePitchAndVolumeSteps) {
    const std::vector<int32_t> loud = chiptune::Play(chiptune::kVRC7, 4, GetParam(), 30);
    const std::vector<int32_t> soft = chiptune::Play(chiptune::kVRC7, 5, GetParam(), 30);
    ASSERT_GT(loud.size(), 20000u);
    ASSERT_GT(soft.size(), 20000u);
    EXPECT_NEAR(Pitch(loud, 48000), kSineHz, 0.5);  // 388.4 Hz
    // Full level 2047 a side, times 3 at the output (either path).
    EXPECT_NEAR(PeakToPeak(loud), 2 * 2047 * 3, 2 * 2047 * 3 * 0.04);
    EXPECT_NEAR(TwoLevelHeight(soft) / TwoLevelHeight(loud), 0.5, 0.02);  // volume 2: 6 dB
}

// Any change to the synthesizer shows here: six channels on built-in
// instruments, retuned at every frame.
TEST_P(Vrc7Tune, GoldenChecksumOfSixChannels) {
    const std::vector<int32_t> s = chiptune::Play(chiptune::kVRC7, 6, GetParam(), 60);
    ASSERT_GT(s.size(), 47900u);
    const uint32_t golden[2] = {0x68b23579u, 0xd0c44354u};
    EXPECT_EQ(Checksum(s), golden[GetParam()]) << std::hex << Checksum(s) << " over " << std::dec << s.size();
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Vrc7Tune, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::string("HighQuality") : std::string("LowQuality");
                         });

// Without a synthesizer (released, or never made) FM writes and the fill
// hooks are skipped; banking goes on.
TEST(Vrc7Board, WithoutASynthesizerFmWritesAreSkipped) {
    romimage::Session session;
    romimage::Spec spec;
    spec.mapper = 85;
    spec.prg16 = 16;
    ASSERT_NE(session.Load(spec), nullptr);
    ZAMOI_Sound(48000);
    ASSERT_NE(GameExpSound.Shutdown, nullptr);
    EXPECT_EQ(GameExpSound.FillLQ, nullptr) << "no fill before the first data write";
    GameExpSound.Shutdown();
    romimage::Write(0x9010, 0x30);
    romimage::Write(0x9030, 0x12);
    EXPECT_EQ(GameExpSound.FillLQ, nullptr);
    EXPECT_EQ(GameExpSound.FillPostFilter, nullptr);
    romimage::Write(0x8000, 3);
    EXPECT_EQ(romimage::PrgBankAt(0x8000), 3);
    uint8_t* frame;
    int32_t* sound;
    int32_t count;
    ZAMOI_Emulate(&frame, &sound, &count, 0);
    ZAMOI_SetSoundQuality(1);
    ZAMOI_Emulate(&frame, &sound, &count, 0);
    ZAMOI_SetSoundQuality(0);
    ZAMOI_Sound(0);
}

TEST(Vrc7Board, FmDataIsDroppedWhileSoundIsOffAndHeardAfterItsFirstWrite) {
    romimage::Session session;
    romimage::Spec spec;
    spec.mapper = 85;
    ASSERT_NE(session.Load(spec), nullptr);
    romimage::Write(0x9010, 0x30);
    romimage::Write(0x9030, 0x12);  // lost: sound is off
    EXPECT_EQ(GameExpSound.FillLQ, nullptr);
    ZAMOI_Sound(48000);
    romimage::Write(0x9038, 0x30);  // index through line 3
    romimage::Write(0x9018, 0x31);  // index too
    romimage::Write(0x9030, 0x45);
    EXPECT_NE(GameExpSound.FillLQ, nullptr);
    EXPECT_NE(GameExpSound.FillPostFilter, nullptr);
    ZAMOI_Sound(0);
}

}  // namespace
