// The VRC7's FM synthesizer. Levels are kept as attenuations in steps of
// 0.1875 dB: a sine table gives the wave's attenuation at each phase, the
// envelope and total level add to it, and one table turns the sum into a
// linear level. Everything per sample is table lookup and integer arithmetic;
// the tables are shared by all objects and rebuilt when another clock or
// output rate asks for them.
#include "boards/vrc7_fm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vrc7fm {

int32_t pmtable[256];
int32_t amtable[256];
int16_t DB2LIN_TABLE[1024];
uint16_t AR_ADJUST_TABLE[128];
uint32_t tllTable[16][8][64][4];
uint32_t rksTable[2][8][2];
uint16_t fullsintable[512];
uint16_t halfsintable[512];
uint32_t dphaseTable[512][8][16];
uint32_t dphaseARTable[16][16];
uint32_t dphaseDRTable[16][16];
uint32_t pm_dphase, am_dphase;
bool stepwise = false;

// The VRC7's instruments 1-15, bytes in the order of registers 0x00-0x07.
const uint8_t default_inst[15][8] = {
    {0x03, 0x21, 0x04, 0x06, 0x8D, 0xF2, 0x42, 0x17}, {0x13, 0x41, 0x05, 0x0E, 0x99, 0x96, 0x63, 0x12},
    {0x31, 0x11, 0x10, 0x0A, 0xF0, 0x9C, 0x32, 0x02}, {0x21, 0x61, 0x1D, 0x07, 0x9F, 0x64, 0x20, 0x27},
    {0x22, 0x21, 0x1E, 0x06, 0xF0, 0x76, 0x08, 0x28}, {0x02, 0x01, 0x06, 0x00, 0xF0, 0xF2, 0x03, 0x95},
    {0x21, 0x61, 0x1C, 0x07, 0x82, 0x81, 0x16, 0x07}, {0x23, 0x21, 0x1A, 0x17, 0xEF, 0x82, 0x25, 0x15},
    {0x25, 0x11, 0x1F, 0x00, 0x86, 0x41, 0x20, 0x11}, {0x85, 0x01, 0x1F, 0x0F, 0xE4, 0xA2, 0x11, 0x12},
    {0x07, 0xC1, 0x2B, 0x45, 0xB4, 0xF1, 0x24, 0xF4}, {0x61, 0x23, 0x11, 0x06, 0x96, 0x96, 0x13, 0x16},
    {0x01, 0x02, 0xD3, 0x05, 0x82, 0xA2, 0x31, 0x51}, {0x61, 0x22, 0x0D, 0x02, 0xC3, 0x7F, 0x24, 0x05},
    {0x21, 0x62, 0x0E, 0x00, 0xA1, 0xA0, 0x44, 0x17},
};

}  // namespace vrc7fm

using namespace vrc7fm;

namespace {

// The clock and output rate the tables were last built for; no real call
// uses 0, so the first object builds every table.
uint32_t clk = 0;
uint32_t rate = 0;

const uint16_t* const waveform[2] = {fullsintable, halfsintable};

// Twice the chip's frequency multiples.
constexpr uint32_t multiTable[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// Twice the chip's key-scale attenuation in dB, by F-number high 4 bits.
constexpr double kltable[16] = {0,  18,    24, 27.75, 30,    32.25, 33.75, 35.25,
                                36, 37.5, 38.25, 39,  39.75, 40.5,  41.25, 42};
// Sustain levels as envelope phases.
constexpr uint32_t SL[16] = {0u << 18,  1u << 18,  2u << 18,  3u << 18, 4u << 18,  5u << 18,
                             6u << 18,  7u << 18,  8u << 18,  9u << 18, 10u << 18, 11u << 18,
                             12u << 18, 13u << 18, 14u << 18, 16u << 18};

constexpr uint32_t EG_PHASE_END = 1u << 22;

// Levels by waveform, attenuation (0-255) and phase: the wave's attenuation
// and the envelope's summed and turned into a level by one lookup; 255 is
// silence. Each row holds two periods, so that a phase within one period
// plus an offset within one reads the right level without wrapping.
constexpr uint32_t kRowLength = 1024;
int16_t levelTable[2 * 256 * kRowLength];

void MakeLevelTable(void) {
    for (uint32_t w = 0; w < 2; w++)
        for (uint32_t a = 0; a < 256; a++)
            for (uint32_t i = 0; i < kRowLength; i++)
                levelTable[(w * 256 + a) * kRowLength + i] = a < 255 ? DB2LIN_TABLE[waveform[w][i & 511] + a] : 0;
}

// The index in levelTable of a row of levels, or of the place in one of a
// phase.
typedef uint32_t LevelRow;

void MakeClockTables(void) {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 256; i++) {
        pmtable[i] = (int32_t)(256.0 * std::pow(2.0, 13.75 * std::sin(2.0 * pi * i / 256) / 1200.0));
        amtable[i] = (int32_t)((std::sin(2.0 * pi * i / 256) + 1.0) * 6.4);
    }
    pmtable[0] = 256;
    amtable[0] = 6;
    for (int i = 0; i < 256; i++) {
        DB2LIN_TABLE[i] = (int16_t)(2047.0 * std::pow(10.0, -i * 0.1875 / 20.0));
        DB2LIN_TABLE[256 + i] = 0;
    }
    for (int i = 0; i < 512; i++) DB2LIN_TABLE[512 + i] = (int16_t)-DB2LIN_TABLE[i];
    AR_ADJUST_TABLE[0] = 128;
    for (int i = 1; i < 128; i++) AR_ADJUST_TABLE[i] = (uint16_t)(int)(127.0 - 128.0 * std::log(i) / std::log(128.0));
    for (int f = 0; f < 16; f++)
        for (int b = 0; b < 8; b++)
            for (int t = 0; t < 64; t++)
                for (int k = 0; k < 4; k++) {
                    const int32_t tmp = (int32_t)(kltable[f] - 6.0 * (7 - b));
                    if (k == 0 || tmp <= 0)
                        tllTable[f][b][t][k] = (uint32_t)(t * 2);
                    else
                        tllTable[f][b][t][k] = (uint32_t)((tmp >> (3 - k)) / 0.375) + (uint32_t)(t * 2);
                }
    for (int f8 = 0; f8 < 2; f8++)
        for (int b = 0; b < 8; b++) {
            rksTable[f8][b][0] = (uint32_t)(b >> 1);
            rksTable[f8][b][1] = (uint32_t)(b * 2 + f8);
        }
    for (int i = 0; i < 128; i++) {
        const double s = std::sin(2.0 * pi * i / 512);
        fullsintable[i] = s == 0 ? 255 : (uint16_t)std::min(255, (int)(-20.0 * std::log10(s) / 0.1875));
    }
    for (int i = 0; i < 128; i++) fullsintable[255 - i] = fullsintable[i];
    for (int i = 0; i < 256; i++) fullsintable[256 + i] = (uint16_t)(fullsintable[i] + 512);
    for (int i = 0; i < 512; i++) halfsintable[i] = i < 256 ? fullsintable[i] : fullsintable[0];
    MakeLevelTable();
}

uint32_t RateAdjust(double x) {
    if (rate == 49716) return (uint32_t)x;
    return (uint32_t)(x * clk / 72 / rate + 0.5);
}

// The tables that depend on the output rate.
void internal_refresh(void) {
    for (uint32_t f = 0; f < 512; f++)
        for (uint32_t b = 0; b < 8; b++)
            for (uint32_t m = 0; m < 16; m++) dphaseTable[f][b][m] = RateAdjust(((f * multiTable[m]) << b) >> 2);
    for (uint32_t a = 0; a < 16; a++)
        for (uint32_t r = 0; r < 16; r++) {
            const uint32_t shiftAR = std::min<uint32_t>(a + (r >> 2), 15) + 1;
            dphaseARTable[a][r] = (a == 0 || a == 15) ? 0 : RateAdjust((3 * ((r & 3) + 4)) << shiftAR);
            const uint32_t shiftDR = std::min<uint32_t>(a + (r >> 2), 15);
            dphaseDRTable[a][r] = a == 0 ? 0 : RateAdjust(((r & 3) + 4) << (shiftDR - 1));
        }
    const double chipRate = (double)(clk / 72);
    pm_dphase = RateAdjust(6.4 * 65536 / chipRate);
    am_dphase = RateAdjust(3.7 * 65536 / chipRate);
}

// The rate-dependent tables built for another rate, the stored rate kept.
void RefreshFor(uint32_t tableRate, uint32_t storedRate) {
    rate = tableRate;
    internal_refresh();
    rate = storedRate;
}

OPLL_Operator& Modulator(OPLL* opll, int c) { return opll->operators[2 * c]; }
OPLL_Operator& Carrier(OPLL* opll, int c) { return opll->operators[2 * c + 1]; }

uint32_t PhaseStep(const OPLL_Operator& op) { return dphaseTable[op.fnum & 511][op.block & 7][op.multi & 15]; }
uint32_t TotalLevel(const OPLL_Operator& op) {
    return tllTable[(op.fnum >> 5) & 15][op.block & 7][(op.carrier ? op.volume : op.tl) & 63][op.ksl & 3];
}
uint32_t KeyRate(const OPLL_Operator& op) { return rksTable[(op.fnum >> 8) & 1][op.block & 7][op.ksr & 1]; }
uint32_t EgStep(const OPLL_Operator& op) {
    const uint32_t kr = op.keyRate & 15;
    switch (op.egMode) {
    case EG_ATTACK: return dphaseARTable[op.ar & 15][kr];
    case EG_DECAY: return dphaseDRTable[op.dr & 15][kr];
    case EG_SUSTAIN: return dphaseDRTable[op.rr & 15][kr];
    case EG_RELEASE:
        if (op.sustain) return dphaseDRTable[5][kr];
        return op.egType ? dphaseDRTable[op.rr & 15][kr] : dphaseDRTable[7][kr];
    default: return 0;
    }
}

// The five values derived from an operator's settings.
void UpdateAll(OPLL_Operator& op) {
    op.phaseStep = PhaseStep(op);
    op.totalLevel = TotalLevel(op);
    op.sineTable = waveform[op.wave & 1];
    op.keyRate = KeyRate(op);
    op.egStep = EgStep(op);
}

void setInstrument(OPLL* opll, int c, uint32_t n) {
    opll->patchNumber[c] = (int32_t)n;
    const uint8_t* b = n >= 1 && n <= 15 ? default_inst[n - 1] : opll->userPatch;
    OPLL_Operator& mod = Modulator(opll, c);
    OPLL_Operator& car = Carrier(opll, c);
    OPLL_Operator* ops[2] = {&mod, &car};
    for (int i = 0; i < 2; i++) {
        OPLL_Operator& op = *ops[i];
        op.am = (b[i] >> 7) & 1;
        op.vib = (b[i] >> 6) & 1;
        op.egType = (b[i] >> 5) & 1;
        op.ksr = (b[i] >> 4) & 1;
        op.multi = b[i] & 15;
        op.ar = (b[4 + i] >> 4) & 15;
        op.dr = b[4 + i] & 15;
        op.sl = (b[6 + i] >> 4) & 15;
        op.rr = b[6 + i] & 15;
    }
    mod.ksl = (b[2] >> 6) & 3;
    mod.tl = b[2] & 63;
    car.ksl = (b[3] >> 6) & 3;
    car.wave = (b[3] >> 4) & 1;
    mod.wave = (b[3] >> 3) & 1;
    mod.fb = b[3] & 7;
}

void KeyOn(OPLL* opll, int c) {
    for (int i = 2 * c; i < 2 * c + 2; i++) {
        OPLL_Operator& op = opll->operators[i];
        if (opll->keyFlags[i]) continue;
        op.phase = 0;
        op.egMode = EG_ATTACK;
        op.egPhase = 0;
    }
    opll->keyOn[c] = 1;
}

void KeyOff(OPLL* opll, int c) {
    OPLL_Operator& car = Carrier(opll, c);
    if (opll->keyFlags[2 * c + 1]) {
        if (car.egMode == EG_ATTACK) car.egPhase = (uint32_t)AR_ADJUST_TABLE[(car.egPhase >> 15) & 127] << 15;
        car.egMode = EG_RELEASE;
    }
    opll->keyOn[c] = 0;
}

// Samples computed at a time: each channel runs through a block of them, as
// the channels depend on each other only through the shared vibrato and
// tremolo.
constexpr int32_t kBlock = 256;

// Samples [from, to) of a phase that moves by step at each: each sample's
// sine table index added to its row of levels. Returns the phase after them.
// The 18-bit phase wraps as the 32-bit sum of its steps does.
uint32_t PhaseRun(uint32_t phase, uint32_t step, LevelRow* row, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; i++) {
        phase += step;
        row[i] += (phase >> 9) & 511;
    }
    return phase;
}

// An operator's phase over n samples: the sine table index of each added to
// its row of levels. With vibrato its step follows the block's vibrato
// factors pm, which hold over the runs of samples [pmRuns[r], pmRuns[r + 1]).
void PhaseBlock(OPLL_Operator& op, const int32_t* pm, const int32_t* pmRuns, int32_t runs, LevelRow* row,
                int32_t n) {
    uint32_t phase = op.phase;
    const uint32_t step = op.phaseStep;
    if (op.vib) {
        for (int32_t r = 0; r < runs; r++) {
            const int32_t from = pmRuns[r];
            phase = PhaseRun(phase, (uint32_t)((pm[from] * (int64_t)step) >> 8), row, from, pmRuns[r + 1]);
        }
    } else {
        phase = PhaseRun(phase, step, row, 0, n);
    }
    op.phase = phase & 0x3FFFF;
    op.pgOut = (phase >> 9) & 511;
}

// The tremolo of an operator without it.
constexpr int32_t kNoTremolo[kBlock] = {};

// The attenuation an envelope output e gives over a total level, with the
// tremolo's.
inline uint32_t EgOut(uint32_t totalLevel, uint32_t e, int32_t am) {
    return std::min<uint32_t>((e + totalLevel) * 2 + (uint32_t)am, 255);
}

// One sample of an operator's envelope: its output before the step.
uint32_t EnvelopeStep(OPLL_Operator& op) {
    const uint32_t keyRate = op.keyRate & 15;
    uint32_t e;
    switch (op.egMode) {
    case EG_ATTACK:
        e = AR_ADJUST_TABLE[(op.egPhase >> 15) & 127];
        op.egPhase += op.egStep;
        if ((op.egPhase & EG_PHASE_END) || op.ar == 15) {
            op.egPhase = 0;
            e = 0;
            op.egMode = EG_DECAY;
            op.egStep = dphaseDRTable[op.dr & 15][keyRate];
        }
        return e;
    case EG_DECAY:
        e = op.egPhase >> 15;
        op.egPhase += op.egStep;
        if (op.egPhase >= SL[op.sl & 15]) {
            op.egPhase = SL[op.sl & 15];
            if (op.egType) {
                op.egMode = EG_SUSHOLD;
                op.egStep = 0;
            } else {
                op.egMode = EG_SUSTAIN;
                op.egStep = dphaseDRTable[op.rr & 15][keyRate];
            }
        }
        return e;
    case EG_SUSHOLD:
        if (!op.egType) {
            op.egMode = EG_SUSTAIN;
            op.egStep = dphaseDRTable[op.rr & 15][keyRate];
        }
        return op.egPhase >> 15;
    case EG_SUSTAIN:
    case EG_RELEASE:
        e = op.egPhase >> 15;
        op.egPhase += op.egStep;
        if (e > 127) {
            op.egMode = EG_FINISH;
            e = 127;
        }
        return e;
    default: return 127;  // settle and finished
    }
}

constexpr int32_t kForever = INT32_MAX;

// How many of the next samples an operator's envelope passes in its present
// mode, the sample that changes the mode not counted. Over them its output
// follows from the phase in closed form.
int32_t SteadySamples(const OPLL_Operator& op) {
    if (stepwise) return 0;
    const uint32_t phase = op.egPhase, step = op.egStep;
    switch (op.egMode) {
    case EG_ATTACK:  // until a step reaches bit 22
        if (op.ar == 15 || phase >= EG_PHASE_END) return 0;
        return step ? (int32_t)((EG_PHASE_END - 1 - phase) / step) : kForever;
    case EG_DECAY: {  // until a step reaches the sustain level
        const uint32_t level = SL[op.sl & 15];
        if (phase + step >= level) return 0;
        return step ? (int32_t)((level - 1 - phase) / step) : kForever;
    }
    case EG_SUSHOLD: return op.egType ? kForever : 0;
    case EG_SUSTAIN:
    case EG_RELEASE:  // until a sample starts past attenuation 127
        if (phase >= EG_PHASE_END) return 0;
        return step ? (int32_t)((EG_PHASE_END - 1 - phase) / step) + 1 : kForever;
    default: return kForever;  // settle and finished hold 127
    }
}

// The rows of count steady samples from sample `from` on.
void SteadyRows(OPLL_Operator& op, const int32_t* am, LevelRow levels, LevelRow* row, int32_t from,
                int32_t count) {
    // In locals: the rows written could alias them for the compiler.
    uint32_t phase = op.egPhase;
    const uint32_t step = op.egStep, tl = op.totalLevel;
    LevelRow* const out = row + from;
    am += from;
    switch (op.egMode) {
    case EG_ATTACK:
        for (int32_t j = 0; j < count; j++) {
            out[j] = levels + kRowLength * EgOut(tl, AR_ADJUST_TABLE[(phase >> 15) & 127], am[j]);
            phase += step;
        }
        op.egPhase = phase;
        break;
    case EG_DECAY:
    case EG_SUSTAIN:
    case EG_RELEASE:
        for (int32_t j = 0; j < count; j++) {
            out[j] = levels + kRowLength * EgOut(tl, phase >> 15, am[j]);
            phase += step;
        }
        op.egPhase = phase;
        break;
    default: {  // settle, sustain hold and finished hold their output
        const uint32_t e = op.egMode == EG_SUSHOLD ? phase >> 15 : 127;
        if (!op.am) {
            std::fill(out, out + count, levels + kRowLength * EgOut(tl, e, 0));
            break;
        }
        for (int32_t j = 0; j < count; j++) out[j] = levels + kRowLength * EgOut(tl, e, am[j]);
        break;
    }
    }
}

// An operator's envelope over n samples: the row of levels of each into row.
// Returns the first sample at whose end it is finished, n when none is.
int32_t EnvelopeBlock(OPLL_Operator& op, const int32_t* tremolo, LevelRow* row, int32_t n) {
    const int32_t* const am = op.am ? tremolo : kNoTremolo;
    const LevelRow levels = op.sineTable == halfsintable ? 256 * kRowLength : 0;
    int32_t finishedAt = n;
    for (int32_t i = 0; i < n; i++) {
        if (op.egMode == EG_FINISH && finishedAt == n) finishedAt = i;
        const int32_t steady = std::min(SteadySamples(op), n - i);
        SteadyRows(op, am, levels, row, i, steady);
        i += steady;
        if (i == n) break;
        row[i] = levels + kRowLength * EgOut(op.totalLevel, EnvelopeStep(op), am[i]);
        if (op.egMode == EG_FINISH && finishedAt == n) finishedAt = i;
    }
    op.egOut = (uint32_t)(row[n - 1] - levels) / kRowLength;
    return finishedAt;
}

// A heard channel's block: the place of each sample's phase in its
// operators' rows of levels.
struct ChannelWork {
    OPLL_Operator* mod;
    OPLL_Operator* car;
    int32_t heard;  // samples before its carrier finished
    LevelRow modLevels[kBlock], carLevels[kBlock];
};

// One sample of K channels, their modulators feeding back on themselves or
// not: returns their summed output. Each channel keeps its modulator's last
// output, the sum of its last two (the feedback) and its carrier's last
// output.
template <int K, bool feedback>
inline int32_t GroupSample(const ChannelWork* work, int32_t i, int32_t* modOut, int32_t* twice, int32_t* carOut,
                           const int32_t* tShift) {
    int32_t out = 0;
    for (int k = 0; k < K; k++) {
        const ChannelWork& w = work[k];
        const uint32_t fbTerm = feedback ? (uint32_t)(twice[k] >> tShift[k]) & 511 : 0;
        const int32_t m = levelTable[w.modLevels[i] + fbTerm];
        twice[k] = m + modOut[k];
        modOut[k] = m;
        const int32_t c = levelTable[w.carLevels[i] + ((uint32_t)(twice[k] >> 1) & 511)];
        out += (c + carOut[k]) >> 1;
        carOut[k] = c;
    }
    return out;
}

// The outputs of K channels over samples [from, to), added into sum. A
// modulator feeding back on itself makes its channel's samples a chain; the
// channels' chains are independent, so they run side by side.
template <int K, bool feedback>
void GroupOutput(ChannelWork* work, int32_t* sum, int32_t from, int32_t to) {
    if (from >= to) return;
    int32_t modOut[K], twice[K], carOut[K], carPrev[K], tShift[K];
    for (int k = 0; k < K; k++) {
        const OPLL_Operator& mod = *work[k].mod;
        modOut[k] = mod.output[0];
        // The modulator's phase moves by (feedback >> 1) >> (7 - fb),
        // feedback being half the sum of its last two outputs.
        twice[k] = mod.feedback * 2;
        tShift[k] = 9 - (mod.fb & 7);
        carOut[k] = work[k].car->output[0];
    }
    for (int32_t i = from; i < to - 1; i++)
        sum[i] += GroupSample<K, feedback>(work, i, modOut, twice, carOut, tShift);
    for (int k = 0; k < K; k++) carPrev[k] = carOut[k];
    sum[to - 1] += GroupSample<K, feedback>(work, to - 1, modOut, twice, carOut, tShift);
    for (int k = 0; k < K; k++) {
        OPLL_Operator& mod = *work[k].mod;
        mod.output[1] = twice[k] - modOut[k];
        mod.output[0] = modOut[k];
        mod.feedback = twice[k] >> 1;
        work[k].car->output[0] = carOut[k];
        work[k].car->output[1] = carPrev[k];
    }
}

// Channels heard together, at most kGroup.
constexpr int32_t kGroup = 3;

// The outputs of count prepared channels, side by side as long as all are
// heard, then each alone.
template <bool feedback>
void HearGroup(ChannelWork* work, int32_t count, int32_t* sum) {
    int32_t together = kBlock;
    for (int32_t k = 0; k < count; k++) together = std::min(together, work[k].heard);
    switch (count) {
    case 3: GroupOutput<3, feedback>(work, sum, 0, together); break;
    case 2: GroupOutput<2, feedback>(work, sum, 0, together); break;
    default: GroupOutput<1, feedback>(work, sum, 0, together); break;
    }
    for (int32_t k = 0; k < count; k++) GroupOutput<1, feedback>(&work[k], sum, together, work[k].heard);
}

// The channels whose modulators have feedback or not, over n samples, added
// into sum.
template <bool feedback>
void ChannelsBlock(OPLL* opll, const int32_t* pm, const int32_t* pmRuns, int32_t runs, const int32_t* am,
                   int32_t* sum, int32_t n) {
    ChannelWork work[kGroup];
    int32_t grouped = 0;
    for (int c = 0; c < 6; c++) {
        OPLL_Operator& mod = Modulator(opll, c);
        OPLL_Operator& car = Carrier(opll, c);
        if (car.egMode == EG_FINISH || (mod.fb != 0) != feedback) continue;
        ChannelWork& w = work[grouped];
        EnvelopeBlock(mod, am, w.modLevels, n);
        PhaseBlock(mod, pm, pmRuns, runs, w.modLevels, n);
        w.heard = EnvelopeBlock(car, am, w.carLevels, n);
        PhaseBlock(car, pm, pmRuns, runs, w.carLevels, n);
        if ((opll->muteMask >> c) & 1) continue;
        w.mod = &mod;
        w.car = &car;
        if (++grouped == kGroup) {
            HearGroup<feedback>(work, grouped, sum);
            grouped = 0;
        }
    }
    if (grouped) HearGroup<feedback>(work, grouped, sum);
}

// n samples of the vibrato or the tremolo into level: for each, table[its
// 16-bit phase >> 8], the phase one step on from the last; phase becomes the
// last one's. The index holds over runs of samples, each filled at once.
// runs, when given, gets the first sample of each run of one level; returns
// their count.
int32_t LfoBlock(const int32_t* table, uint32_t step, uint32_t& phase, int32_t* level, int32_t n, int32_t* runs) {
    int32_t count = 0;
    uint32_t p = phase;
    for (int32_t i = 0; i < n;) {
        p = (p + step) & 0xFFFF;
        // The samples from this one on that keep its index.
        const int32_t same = step ? (int32_t)((255 - (p & 255)) / step) + 1 : kForever;
        const int32_t length = stepwise ? 1 : std::min(same, n - i);
        const int32_t v = table[p >> 8];
        if (runs && (stepwise || i == 0 || v != level[i - 1])) runs[count++] = i;
        std::fill(level + i, level + i + length, v);
        p += (uint32_t)(length - 1) * step;
        i += length;
    }
    phase = p;
    return count;
}

// n samples (at most kBlock) at the rate the tables were built for: the sum
// of the six channels, at most 6 x 2047 either way. Each channel's operators
// step, then the modulator's output bends the carrier's phase. A muted
// channel, or one whose carrier has finished, adds nothing and keeps its
// operators' outputs; a finished carrier stays so until the next key-on,
// which restarts both operators, so such a channel's operators need not step
// meanwhile.
void SampleBlock(OPLL* opll, int32_t* sum, int32_t n) {
    int32_t pm[kBlock], am[kBlock], pmRuns[kBlock + 1];
    std::fill(sum, sum + n, 0);
    const int32_t runs = LfoBlock(pmtable, pm_dphase, opll->pmPhase, pm, n, pmRuns);
    pmRuns[runs] = n;
    LfoBlock(amtable, am_dphase, opll->amPhase, am, n, nullptr);
    opll->amLevel = am[n - 1];
    opll->pmLevel = pm[n - 1];
    ChannelsBlock<true>(opll, pm, pmRuns, runs, am, sum, n);
    ChannelsBlock<false>(opll, pm, pmRuns, runs, am, sum, n);
}

int16_t CalcSample(OPLL* opll) {
    int32_t sum;
    SampleBlock(opll, &sum, 1);
    return (int16_t)sum;
}

}  // namespace

OPLL* OPLL_new(uint32_t clock, uint32_t outRate) {
    // The tables divide by both.
    if (clock < 72 || outRate == 0) return nullptr;
    if (clock != clk) {
        clk = clock;
        MakeClockTables();
        rate = 0;  // the rate tables follow the clock too
    }
    if (outRate != rate) {
        rate = outRate;
        internal_refresh();
    }
    OPLL* opll = (OPLL*)calloc(1, sizeof(OPLL));
    if (!opll) return nullptr;
    opll->muteMask = 0;
    OPLL_reset(opll);
    return opll;
}

void OPLL_delete(OPLL* opll) { free(opll); }

void OPLL_reset(OPLL* opll) {
    if (!opll) return;
    opll->regLatch = 0;
    opll->lastSample = 0;
    opll->pmPhase = opll->amPhase = 0;
    opll->muteMask = 0;
    for (int i = 0; i < 12; i++) {
        OPLL_Operator& op = opll->operators[i];
        op.carrier = i & 1;
        op.sineTable = fullsintable;
        op.phase = op.phaseStep = 0;
        op.output[0] = op.output[1] = 0;
        op.feedback = 0;
        op.egMode = EG_SETTLE;
        op.egStep = op.keyRate = op.totalLevel = op.sustain = 0;
        op.fnum = op.block = op.volume = op.pgOut = op.egOut = 0;
        op.egPhase = EG_PHASE_END;
    }
    for (int32_t& k : opll->keyOn) k = 0;
    for (uint32_t reg = 0; reg < 0x40; reg++) OPLL_writeReg(opll, reg, 0);
    opll->outStep = (uint32_t)((1u << 31) / rate);
    opll->chipTime = 0;
    opll->chipStep = (uint32_t)((1u << 31) / (clk / 72));
}

void OPLL_writeReg(OPLL* opll, uint32_t reg, uint32_t data) {
    reg &= 0x3F;
    data &= 0xFF;
    if (reg <= 0x07) {
        opll->userPatch[reg] = (uint8_t)data;
        for (int c = 0; c < 6; c++) {
            if (opll->patchNumber[c] != 0) continue;
            setInstrument(opll, c, 0);
            OPLL_Operator& mod = Modulator(opll, c);
            OPLL_Operator& car = Carrier(opll, c);
            switch (reg) {
            case 0x00:
            case 0x01: {
                OPLL_Operator& op = reg == 0 ? mod : car;
                op.phaseStep = PhaseStep(op);
                op.keyRate = KeyRate(op);
                op.egStep = EgStep(op);
                break;
            }
            case 0x02: mod.totalLevel = TotalLevel(mod); break;
            case 0x03:
                mod.sineTable = waveform[mod.wave & 1];
                car.sineTable = waveform[car.wave & 1];
                break;
            case 0x04:
            case 0x06: mod.egStep = EgStep(mod); break;
            case 0x05:
            case 0x07: car.egStep = EgStep(car); break;
            }
        }
        return;
    }
    const int c = (int)(reg & 0x0F);
    if (c > 5) return;
    OPLL_Operator& mod = Modulator(opll, c);
    OPLL_Operator& car = Carrier(opll, c);
    switch (reg & 0xF0) {
    case 0x10:
        opll->fnumLow[c] = (uint8_t)data;
        mod.fnum = car.fnum = data + (opll->blockKey[c] & 1) * 256;
        break;
    case 0x20:
        opll->blockKey[c] = (uint8_t)data;
        car.sustain = (data >> 5) & 1;
        mod.fnum = car.fnum = opll->fnumLow[c] + (data & 1) * 256;
        mod.block = car.block = (data >> 1) & 7;
        if (data & 0x10)
            KeyOn(opll, c);
        else
            KeyOff(opll, c);
        break;
    case 0x30:
        opll->instVol[c] = (uint8_t)data;
        setInstrument(opll, c, data >> 4);
        car.volume = (data & 15) * 4;
        break;
    default: return;
    }
    UpdateAll(mod);
    UpdateAll(car);
    if ((reg & 0xF0) == 0x20)
        for (int i = 0; i < 12; i++) opll->keyFlags[i] = opll->blockKey[i / 2] & 0x10;
}

void moocow(OPLL* opll, int32_t* buffer, int32_t count, int32_t shift) {
    if (!opll) return;
    int32_t sum[kBlock];
    for (int32_t done = 0; done < count; done += kBlock) {
        const int32_t n = std::min(kBlock, count - done);
        SampleBlock(opll, sum, n);
        for (int32_t i = 0; i < n; i++) buffer[done + i] += ((int32_t)(int16_t)sum[i] + 32768) << shift;
    }
}

void OPLL_set_rate(OPLL* opll, uint32_t outRate) {
    if (outRate == 0) return;
    RefreshFor(opll && opll->interpolate ? 49716 : outRate, outRate);
}

void OPLL_writeIO(OPLL* opll, uint32_t port, uint32_t value) {
    if (port & 1)
        OPLL_writeReg(opll, opll->regLatch, value);
    else
        opll->regLatch = value;
}

int16_t OPLL_calc(OPLL* opll) {
    if (!opll->interpolate) return CalcSample(opll);
    while (opll->outStep > opll->chipTime) {
        opll->chipTime += opll->chipStep;
        opll->prevSample = opll->nextSample;
        opll->nextSample = CalcSample(opll);
    }
    opll->chipTime -= opll->outStep;
    opll->lastSample = (int16_t)(((double)opll->nextSample * (opll->chipStep - opll->chipTime) +
                                  (double)opll->prevSample * opll->chipTime) /
                                 opll->chipStep);
    return (int16_t)opll->lastSample;
}

void OPLL_set_quality(OPLL* opll, uint32_t q) {
    opll->interpolate = q;
    RefreshFor(q ? 49716 : rate, rate);
}

void OPLL_forceRefresh(OPLL* opll) {
    if (!opll) return;
    for (OPLL_Operator& op : opll->operators) UpdateAll(op);
}

uint32_t OPLL_setMask(OPLL* opll, uint32_t mask) {
    if (!opll) return 0;
    const uint32_t old = opll->muteMask;
    opll->muteMask = mask;
    return old;
}

uint32_t OPLL_toggleMask(OPLL* opll, uint32_t bits) {
    if (!opll) return 0;
    const uint32_t old = opll->muteMask;
    opll->muteMask ^= bits;
    return old;
}
