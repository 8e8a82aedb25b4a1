// The sound unit: registers 0x4000-0x4017, the five channels, the frame
// counter and its interrupts, and the renderers that turn channel state into
// samples at the output rate. Channels are rendered lazily: every event that
// changes what a channel outputs first renders it up to the present cycle.
#include "sound.h"

#include <algorithm>
#include <cstring>

#include "filter.h"
#include "memory.h"
#include "ppu.h"
#include "wave.h"
#include "x6502.h"
#include "zamo.h"

ExpSoundHooks GameExpSound;

int32_t Wave[SOUND_WAVE_SIZE];
int32_t WaveHi[SOUND_WAVEHI_SIZE];
int32_t WaveFinal[SOUND_WAVE_SIZE];
int32_t inbuf;
int32_t soundtsoffs;
uint32_t soundtsinc;
int32_t nesincsize;

uint8_t PSG[0x10];
uint8_t EnabledChannels;
int32_t lengthcount[4];
uint8_t sweepon[2];
uint8_t SweepCount[2];
int32_t curfreq[2];
int32_t RectDutyCount[2];
uint8_t TriMode;
uint8_t TriCount;
int32_t tristep;
uint16_t nreg;
EnvelopeUnit EnvUnits[3];

uint8_t DMCFormat;
int32_t DMCPeriod = 428;
uint8_t RawDALatch;
uint8_t DMCAddressLatch, DMCSizeLatch;
int32_t DMCAddress;
int32_t DMCSize;
uint8_t DMCDMABuf;
uint8_t DMCHaveDMA;
uint8_t DMCShift;
uint8_t DMCHaveSample;
uint8_t DMCBitCount;
int32_t DMCacc = 1;
int32_t soundHanded;
int32_t soundHandedLimit = -1;
int32_t cpuHandedAt;
int32_t soundHandedAt;
int32_t soundHandStop = INT32_MIN;

// Until the console first powers on, the unit runs quietly: the sample
// channel's period is valid and the frame counter's interrupt is inhibited.
int32_t fhcnt = 357960;
int32_t fhinc = 357960;
uint8_t fcnt;
uint8_t IRQFrameMode = 1;
uint8_t SIRQStat;

static constexpr int32_t RectDuties[4] = {1, 2, 4, 6};
static constexpr uint8_t lengthtable[32] = {
    10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
    12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};
static constexpr int32_t NoiseFreqTable[16] = {2,   4,   8,   16,  32,  48,   64,   80,
                                               101, 127, 190, 254, 381, 508, 1017, 2034};
static constexpr int32_t NTSCDMCTable[16] = {428, 380, 340, 320, 286, 254, 226, 214,
                                             190, 160, 142, 128, 106, 84,  72,  54};
static constexpr int32_t PALDMCTable[16] = {397, 353, 315, 297, 265, 235, 209, 198,
                                            176, 148, 131, 118, 98,  78,  66,  50};

// Renderer state.
static int32_t ChannelBC[5];
static int32_t wlcount[4];
static int32_t sqacc[2];
static int32_t triacc, noiseacc;
static int32_t tcout = 45;  // the level of step 0, times 3
static int32_t wlookup1[32];
static int32_t wlookup2[203];

static void Dummyfunc(void) {}

void (*DoSQ1)(void) = Dummyfunc;
void (*DoSQ2)(void) = Dummyfunc;
void (*DoTriangle)(void) = Dummyfunc;
void (*DoNoise)(void) = Dummyfunc;
void (*DoPCM)(void) = Dummyfunc;

static int32_t DMCRate(int32_t index) { return (PAL ? PALDMCTable : NTSCDMCTable)[index & 15]; }

static int32_t Volume(const EnvelopeUnit& env) { return (env.mode & 1) ? env.speed : env.decay; }

// ---- Rendering ----------------------------------------------------------

// LQPosition divides by soundtsinc as a product with its reciprocal,
// 2^56 / soundtsinc rounded up: below 2^20 cycles per sixteenth of a
// sample (the lowest rate) and for times below 2^20 the product's error,
// under t / 2^40, stays below 1 / soundtsinc, which the fraction of the
// quotient never comes as close to 1 as, so the quotient is exact. Up to
// plainTime, below 2^20 at every rate, the quotient lies within what Wave
// holds. Set with soundtsinc.
constexpr int LQ_SHIFT = 40;
static_assert(117294545454ull / (16 * SOUND_RATE_MIN) < (1u << 20), "every rate's divisor is below 2^20");
struct LQScale {
    uint64_t reciprocal;
    uint32_t plainTime;
};
static LQScale lqScale;

static void SetLQReciprocal(uint32_t divisor) {
    const uint64_t one = (uint64_t)1 << (LQ_SHIFT + 16);
    lqScale.reciprocal = one / divisor + (one % divisor != 0);
    // The last time whose position, t * 2^16 / divisor rounded down, is
    // below SOUND_WAVE_SIZE * 16.
    lqScale.plainTime = (uint32_t)(((uint64_t)SOUND_WAVE_SIZE * 16 * divisor - 1) >> 16);
}

// The CPU time t as a position in sixteenths of an output sample, limited
// to what Wave holds (negative times at 0).
static inline uint32_t LQPositionOf(const LQScale& scale, int32_t t) {
    if (__builtin_expect((uint32_t)t <= scale.plainTime, 1))
        return (uint32_t)(((uint64_t)(uint32_t)t * scale.reciprocal) >> LQ_SHIFT);
    return t < 0 ? 0 : SOUND_WAVE_SIZE * 16 - 1;
}

static uint32_t LQPositionAt(int32_t t) { return !soundtsinc ? 0 : LQPositionOf(lqScale, t); }

uint32_t LQPosition(void) { return LQPositionAt(soundtsoffs + timestamp); }

// The present CPU time as a WaveHi entry.
int32_t HQPosition(void) {
    int32_t t = soundtsoffs + timestamp;
    return std::clamp<int32_t>(t, 0, SOUND_WAVEHI_SIZE);
}

// The triangle's level at each of its 32 steps: down from 15, then up.
static constexpr uint8_t TriangleLevels[32] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                               0,  1,  2,  3,  4,  5,  6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

static int32_t TriangleLevelAt(int32_t step) { return TriangleLevels[step & 31]; }

static int32_t TriangleLevel(void) { return TriangleLevelAt(tristep); }

// A square sounds while its period is 8 to 0x7FF, its sweep would not push
// the period past 0x7FF and its length counter runs.
static bool SquareSounds(int n) {
    int32_t period = curfreq[n];
    uint8_t sweep = PSG[n * 4 + 1];
    if (period < 8 || period > 0x7FF || !lengthcount[n]) return false;
    if (sweep & 8) return true;
    return !((period + (period >> (sweep & 7))) & 0x800);
}

// The low-quality renderers write a level that changes at position p by
// delta as a step: levelChanges[i] sums the changes within sample i, and
// the sample itself loses the change at each of its positions before p; so
// sample i gets 16 times the changes up to it when FlattenLevelSteps adds
// them into Wave. A renderer closes every level it opens, so the changes up
// to the last position rendered sum to zero.
static int32_t levelChanges[SOUND_WAVE_SIZE];

static void StepLevel(uint32_t p, int32_t delta) {
    levelChanges[p >> 4] += delta;
    Wave[p >> 4] -= delta * (int32_t)(p & 15);
}

// Adds the level steps into Wave up to and with sample last.
static void FlattenLevelSteps(uint32_t last) {
    int32_t level = 0;
    for (uint32_t i = 0; i <= last; i++) {
        level += levelChanges[i];
        Wave[i] += level * 16;
    }
    memset(levelChanges, 0, (last + 1) * sizeof levelChanges[0]);
}

// A channel's timer counts down by step at each position, the position's
// level taken before the count; when it reaches 0 or below the channel steps.
// The positions that still sound the present level, counting this one:
static uint32_t PositionsToStep(int32_t timer, int32_t step) {
    if (!step) return UINT32_MAX;
    if (timer <= 0) return 1;
    return (uint32_t)(timer - 1) / (uint32_t)step + 1;
}

// A timer's next step from its count at position p: returns its position,
// the shortfall there in behind. Back from them, the count at end, which
// lies before the step, modulo 2^32 (the sums that use it fit in 32 bits).
static uint32_t NextStepFrom(int32_t count, int32_t step, uint32_t p, int32_t& behind) {
    const uint32_t due = PositionsToStep(count, step);
    behind = (int32_t)(due * (uint32_t)step) - count;
    return p + due;
}

static uint32_t CountBefore(uint32_t next, int32_t behind, int32_t step, uint32_t end) {
    return (next - end) * (uint32_t)step - (uint32_t)behind;
}

// A quotient by nesincsize as a product with its reciprocal, 2^81 /
// nesincsize rounded up: nesincsize lies between 2^17 and 2^21 at every
// rate, so the reciprocal fits 64 bits and for dividends below 2^33 the
// product's error, under 2^-48, stays below 1 / nesincsize, which keeps the
// quotient exact. The quotient is the product's upper half shifted. Set
// with nesincsize.
constexpr int STEP_SHIFT = 81;
static_assert(234589090909ull / (16 * SOUND_RATE_MIN) < (1u << 21) &&
                  217921241088ull / (16 * SOUND_RATE_MAX) > (1u << 17),
              "every rate's step lies between 2^17 and 2^21");
static uint64_t stepReciprocal;

static void SetStepReciprocal(uint32_t divisor) {
    const unsigned __int128 one = (unsigned __int128)1 << STEP_SHIFT;
    stepReciprocal = (uint64_t)(one / divisor + (one % divisor != 0));
}

uint32_t StepQuotient(uint64_t x) {
    return (uint32_t)((uint64_t)(((unsigned __int128)x * stepReciprocal) >> 64) >> (STEP_SHIFT - 64));
}

// A square's timer in the low-quality renderer: the position of its next
// step and behind, how far its count falls short of a whole position there
// (in [0, step]); step j after the next comes (j * full - behind) / step
// positions later, rounded up. Its duty count, what it sounds, and for a
// square that stops stepping at end, its count there.
struct SquareTimer {
    uint32_t at;
    int32_t behind, full, count, duty, level, endCount;
};

// The positions from a square's next step to step j (1 to 8) after it.
static uint32_t SquareStepsTo(const SquareTimer& t, int32_t j) {
    return StepQuotient((uint64_t)j * (uint32_t)t.full - (uint32_t)t.behind + (uint32_t)nesincsize - 1);
}

// The low-quality renderers add one mixer value per sixteenth of an output
// sample; the value changes only where a channel steps. A step at end still
// counts in this call, its level beginning with the next.
static void RenderSquaresLQ(uint32_t end) {
    uint32_t p = (uint32_t)ChannelBC[0];
    if (p >= end) return;
    ChannelBC[0] = (int32_t)end;

    const int32_t step = nesincsize;
    // The two channels' state in locals of their own (no arrays), so that
    // the loop keeps it in registers.
    SquareTimer timer0, timer1;
    bool on[2];
    for (int n = 0; n < 2; n++) {
        SquareTimer& t = n ? timer1 : timer0;
        on[n] = SquareSounds(n);
        t.level = on[n] ? Volume(EnvUnits[n]) : 0;
        t.duty = RectDuties[PSG[n * 4] >> 6];
        t.count = RectDutyCount[n];
        t.full = (curfreq[n] + 1) << 18;
        const uint32_t next = NextStepFrom(sqacc[n], step, p, t.behind);
        t.at = on[n] ? next : UINT32_MAX;
    }
    // A square's output changes only where its count crosses its duty or
    // wraps, so the steps between leave the mixer value alone. This steps a
    // square up to and with its next step that changes its output, and
    // returns that step's position; without one by end, it steps up to the
    // last by end, notes its count at end and returns UINT32_MAX.
    auto stepToChange = [end, step](SquareTimer& t) {
        if (t.at == UINT32_MAX) return UINT32_MAX;
        if (t.level) {
            const int32_t k = t.count < t.duty ? t.duty - t.count : 8 - t.count;
            const uint32_t change = t.at + (k > 1 ? SquareStepsTo(t, k - 1) : 0);
            if (change <= end) {
                const uint32_t after = SquareStepsTo(t, k);
                t.behind = (int32_t)((uint64_t)after * (uint32_t)step - ((uint64_t)k * (uint32_t)t.full - t.behind));
                t.at += after;
                t.count = (t.count + k) & 7;
                return change;
            }
        }
        if (t.at > end) {
            t.endCount = (int32_t)CountBefore(t.at, t.behind, step, end);
        } else {
            // The steps from the next up to end, and the count they leave.
            const uint64_t spent = (uint64_t)(end - t.at) * (uint32_t)step + (uint32_t)t.behind;
            const uint32_t period = (uint32_t)t.full >> 18;
            const uint32_t steps = (uint32_t)(spent >> 18) / period + 1;
            t.endCount = (int32_t)((uint64_t)steps * (uint32_t)t.full - spent);
            t.count = (int32_t)((t.count + steps) & 7);
        }
        t.at = UINT32_MAX;
        return UINT32_MAX;
    };
    int32_t out0 = timer0.count < timer0.duty ? timer0.level : 0;
    int32_t out1 = timer1.count < timer1.duty ? timer1.level : 0;
    int32_t value = wlookup1[out0 + out1];
    StepLevel(p, value);
    uint32_t change0 = stepToChange(timer0);
    uint32_t change1 = stepToChange(timer1);
    for (;;) {
        p = std::min(change0, change1);
        if (p > end) break;
        if (change0 == p) {
            out0 = timer0.level - out0;
            change0 = stepToChange(timer0);
        }
        if (change1 == p) {
            out1 = timer1.level - out1;
            change1 = stepToChange(timer1);
        }
        const int32_t next = wlookup1[out0 + out1];
        StepLevel(p, next - value);
        value = next;
    }
    StepLevel(end, -value);
    RectDutyCount[0] = timer0.count;
    RectDutyCount[1] = timer1.count;
    if (on[0]) sqacc[0] = timer0.endCount;
    if (on[1]) sqacc[1] = timer1.endCount;
}

static void RDoSQLQ(void) { RenderSquaresLQ(LQPosition()); }

static uint32_t NextNoise(uint32_t reg, int tap) {
    uint32_t feedback = ((reg >> 14) ^ (reg >> tap)) & 1;
    return ((reg << 1) | feedback) & 0x7FFF;
}

static void ClockNoise(int tap) { nreg = (uint16_t)NextNoise(nreg, tap); }

// A step of the noise register is linear over its 15 bits, so n steps are one
// product with the step's matrix raised to n. column[mode][i][j] is what bit j
// becomes after 2^i steps, mode 1 being the short (tap 8) sequence; nibble
// holds the same products four bits of the register at a time.
struct NoiseJumpTable {
    uint16_t column[2][32][15];
    uint16_t nibble[2][32][4][16];
};

static constexpr uint16_t ApplyNoiseColumns(const uint16_t* column, uint32_t value) {
    uint16_t result = 0;
    for (int j = 0; j < 15; j++)
        if ((value >> j) & 1) result ^= column[j];
    return result;
}

static constexpr NoiseJumpTable MakeNoiseJumpTable(void) {
    NoiseJumpTable table{};
    for (int mode = 0; mode < 2; mode++) {
        int tap = mode ? 8 : 13;
        for (int j = 0; j < 15; j++) {
            uint32_t bit = 1u << j;
            uint32_t feedback = ((bit >> 14) ^ (bit >> tap)) & 1;
            table.column[mode][0][j] = (uint16_t)(((bit << 1) | feedback) & 0x7FFF);
        }
        for (int i = 1; i < 32; i++)
            for (int j = 0; j < 15; j++)
                table.column[mode][i][j] =
                    ApplyNoiseColumns(table.column[mode][i - 1], table.column[mode][i - 1][j]);
        for (int i = 0; i < 32; i++)
            for (int q = 0; q < 4; q++)
                for (uint32_t u = 0; u < 16; u++)
                    table.nibble[mode][i][q][u] =
                        ApplyNoiseColumns(table.column[mode][i], (u << (4 * q)) & 0x7FFF);
    }
    return table;
}

static constexpr NoiseJumpTable noiseJump = MakeNoiseJumpTable();

// The noise register after the given number of steps. Neither the register's
// bits nor the count's are tested: they are random, and a branch on each
// would mispredict half the time.
static void ClockNoiseSteps(int tap, uint32_t steps) {
    const uint16_t(*nibble)[4][16] = noiseJump.nibble[tap == 8];
    uint32_t reg = nreg;
    for (int i = 0; steps; i++, steps >>= 1) {
        const uint32_t jumped = nibble[i][0][reg & 15] ^ nibble[i][1][(reg >> 4) & 15] ^
                                nibble[i][2][(reg >> 8) & 15] ^ nibble[i][3][(reg >> 12) & 7];
        reg ^= (jumped ^ reg) & (0u - (steps & 1));
    }
    nreg = (uint16_t)reg;
}

// Counts a channel timer down over n positions as the run loop would, and
// returns how often the channel steps.
static uint32_t AdvanceTimer(int32_t* timer, int32_t step, int32_t full, uint32_t n) {
    int64_t t = *timer - (int64_t)n * step;
    uint32_t steps = 0;
    if (t <= 0) {
        steps = (uint32_t)(-t / full) + 1;
        t += (int64_t)steps * full;
    }
    *timer = (int32_t)t;
    return steps;
}

// At low quality a sample bit that moves the output level does not render:
// its change waits here, at the position from which it holds, until the
// renderer below reaches it. pcmBefore is the level before the first.
struct PCMChange {
    uint32_t at;
    uint8_t level;
};
constexpr int32_t PCM_QUEUE_SIZE = 512;
// One more entry, for the renderer's mark after the last change.
static PCMChange pcmQueue[PCM_QUEUE_SIZE + 1];
static int32_t pcmQueued;
static uint8_t pcmBefore;
// Where the next change may hold from at the earliest: the last one queued,
// or where the renderer stands if that is later.
static uint32_t pcmFloor;

// Drops the first taken changes; level is the one in force where the rest
// begin.
static void DropPCMChanges(int32_t taken, uint8_t level) {
    pcmQueued -= taken;
    if (pcmQueued) memmove(pcmQueue, pcmQueue + taken, pcmQueued * sizeof pcmQueue[0]);
    pcmBefore = level;
}

// Where the noise's and the triangle's steps fall. A timer is kept as the
// position of its next step and behind, how far the count falls short of a
// whole position there (in [0, step]): the step j after it then comes
// (j * full - behind) / step positions later, rounded up: with at[j]
// holding that offset for behind 0 above its slack (the remainder of the
// rounding), it is the offset less one where the slack is below behind,
// which behind taken off the whole entry borrows from the offset. Step 0 is
// the next step itself: its slack is step, which behind never exceeds.
// Made for one period and rate, kept until either changes.
static StepTable noiseSteps, triangleSteps;

static const StepTable& StepsFor(StepTable& t, int32_t full, int32_t step) {
    if (t.full == full && t.step == step) return t;
    t.full = full;
    t.step = step;
    // The noise's period, for NoiseStepsWithin; the triangle needs none.
    const uint32_t period = (uint32_t)full >> 18;
    t.perPeriod = period ? (((uint64_t)1 << 32) + period - 1) / period : 0;
    t.at[0] = (uint32_t)step;
    for (int j = 1; j <= NOISE_BLOCK_MAX; j++) {
        const uint64_t span = (uint64_t)j * (uint32_t)full + (uint32_t)step - 1;
        t.at[j] = (span / (uint32_t)step) << 32 | span % (uint32_t)step;
    }
    return t;
}

const StepTable& NoiseStepsFor(int32_t full, int32_t step) { return StepsFor(noiseSteps, full, step); }

// The position of a step from a block's start and the shortfall there, as
// an entry of the table takes it: the step's position is the upper half of
// the entry plus this.
static uint64_t NoiseBlockBase(uint32_t start, int32_t behind) {
    return ((uint64_t)start << 32) - (uint32_t)behind;
}

static uint32_t NoiseStepAt(uint64_t entry, uint64_t base) { return (uint32_t)((entry + base) >> 32); }

uint32_t NoiseStepOffset(const StepTable& t, int j, int32_t behind) {
    return NoiseStepAt(t.at[j], NoiseBlockBase(0, behind));
}

// The shortfall at a step from the sum of its entry and base: the lower
// half is its slack less the shortfall before, and negative (within a
// step of 0) where that borrowed a position.
static int32_t NoiseBehindAt(const StepTable& t, uint64_t sum) {
    const int32_t low = (int32_t)(uint32_t)sum;
    return (low < 0 ? 0 : (int32_t)t.step) - 1 - low;
}

int32_t NoiseBehindAfter(const StepTable& t, int j, int32_t behind) {
    return NoiseBehindAt(t, t.at[j] + NoiseBlockBase(0, behind));
}

// The triangle's timer in the low-quality renderer: next is the position of
// step j after the one at from, whose shortfall was behind; a table of its
// steps takes the place of counting, each step reloading the count once
// (several may fall at one position), and every NOISE_BLOCK_MAX steps the
// last becomes the one the others count from.
struct TriangleTimer {
    uint64_t base;
    uint32_t next, from;
    int32_t j, behind;
};

static void FromTriangleStep(TriangleTimer& t, uint32_t at, int32_t behind) {
    t.next = t.from = at;
    t.behind = behind;
    t.base = NoiseBlockBase(at, behind);
    t.j = 0;
}

// From the count at position p; a step of 0 never steps.
static void StartTriangleTimer(TriangleTimer& t, int32_t count, int32_t step, int32_t full, uint32_t p) {
    uint32_t at = UINT32_MAX;
    int32_t behind = 0;
    if (step) {
        StepsFor(triangleSteps, full, step);
        at = NextStepFrom(count, step, p, behind);
    }
    FromTriangleStep(t, at, behind);
}

// The timer steps at t.next.
static void StepTriangleTimer(TriangleTimer& t) {
    const uint64_t sum = triangleSteps.at[++t.j] + t.base;
    t.next = (uint32_t)(sum >> 32);
    if (t.j == NOISE_BLOCK_MAX) FromTriangleStep(t, t.next, NoiseBehindAt(triangleSteps, sum));
}

// The count at position end, before t.next: the count at from was a
// shortfall, and each step since added full.
static int32_t TriangleCountAt(const TriangleTimer& t, int32_t step, uint32_t end) {
    return (int32_t)(CountBefore(t.from, t.behind, step, end) + (uint32_t)t.j * (uint32_t)triangleSteps.full);
}

uint32_t TriangleStepsUpTo(int32_t full, int32_t step, uint32_t end, int32_t& count, uint32_t* at, uint32_t most) {
    TriangleTimer t;
    StartTriangleTimer(t, count, step, full, 0);
    uint32_t steps = 0;
    for (; t.next <= end; steps++) {
        if (steps < most) at[steps] = t.next;
        StepTriangleTimer(t);
    }
    count = TriangleCountAt(t, step, end);
    return steps;
}

// The steps j < most that lie at most reach positions after the next: those
// with j * full - behind at most reach * step, a quotient by the period taken
// as a product. Past step most - 1, how far reach goes makes no difference;
// below it the product is exact.
uint32_t NoiseStepsWithin(const StepTable& t, uint32_t reach, int32_t behind, uint32_t most) {
    const uint64_t upTo = std::min<uint64_t>(reach, t.at[most - 1] >> 32);
    const uint64_t periods = (upTo * t.step + (uint32_t)behind) >> 18;
    return std::min<uint32_t>(most, (uint32_t)((periods * t.perPeriod) >> 32) + 1);
}

// The mixer while the triangle holds one level: the noise output (loud) and
// the sample level (dac) choose value; the sample changes are taken from the
// queue in order, next being where the next one holds from (UINT32_MAX, the
// mark after the last, once none is left).
struct LQMixer {
    int32_t triLevel, noiseLevel, dac, value;
    bool loud;
    int32_t taken;
    uint32_t next;
};

__attribute__((always_inline)) static inline int32_t MixerValue(const LQMixer& m) {
    return wlookup2[m.triLevel + (m.loud ? m.noiseLevel : 0) + m.dac];
}

// Takes the next sample change, at position next.
__attribute__((always_inline)) static inline void TakePCMChange(LQMixer& m) {
    const uint32_t at = m.next;
    m.dac = pcmQueue[m.taken++].level;
    m.next = pcmQueue[m.taken].at;
    const int32_t value = MixerValue(m);
    StepLevel(at, value - m.value);
    m.value = value;
}

// The noise register mirrored, bit i going to bit 14 - i: so the renderer
// below keeps it, its output then bit 0 and each step shifting it down, so
// that the earlier of two steps is the lower bit of the register's history.
struct ByteMirror {
    uint8_t of[256];
};

static constexpr ByteMirror MakeByteMirror(void) {
    ByteMirror table{};
    for (uint32_t u = 0; u < 256; u++)
        for (int i = 0; i < 8; i++)
            if ((u >> i) & 1) table.of[u] |= (uint8_t)(0x80 >> i);
    return table;
}

static constexpr ByteMirror byteMirror = MakeByteMirror();

static uint32_t MirrorNoise(uint32_t reg) {
    return (uint32_t)byteMirror.of[reg & 0xFF] << 7 | byteMirror.of[(reg >> 8) & 0x7F] >> 1;
}

// The noise's steps up to and at stop, where only its output and the sample
// changes move the mixer value. They go in blocks: the register's next
// tap + 1 feedback bits (14 in the long sequence, 9 in the short) all come
// from bits it holds now, so the register's history over twice that many
// steps takes two rounds of them; the outputs after each step are bits of
// that history, so a block writes a level change only where the output
// flips, and only a flip's position is worked out. The flips go in order of
// position, each sample change before them taken first, so that a change
// ends no block; at one position the order makes no difference, as the sum
// of the changes there is what counts.
// Inlined: between two triangle steps the noise often steps only a few
// times, and a call would cost more than the steps. One copy a sequence, so
// that a block's length is a constant.
template <int kTap>
__attribute__((always_inline)) static inline void RunNoise(const StepTable& table, uint32_t& noiseAt,
                                                           int32_t& noiseBehind, uint32_t& noiseReg, LQMixer& m,
                                                           uint32_t stop) {
    constexpr int tap = kTap, round = tap + 1, block = 2 * round, spread = 14 - tap;
    static_assert(block <= NOISE_BLOCK_MAX, "a block's steps are in the table");
    uint32_t reg = noiseReg, at = noiseAt;
    int32_t behind = noiseBehind;
    // The mixer values by sample level, with the noise quiet and loud.
    const int32_t* const quietBy = wlookup2 + m.triLevel;
    const int32_t* const loudBy = quietBy + m.noiseLevel;
    int32_t quiet = quietBy[m.dac], loud = loudBy[m.dac];
    do {
        const uint32_t start = at;
        const uint32_t n = NoiseStepsWithin(table, stop - at, behind, block);
        // The register after k steps is bits k to k + 14 of the history:
        // step k's feedback, bit k + 15, is bit k and bit k + spread
        // differing, so a round's feedback bits all come from bits the
        // history holds before it (the last from 14 above the first).
        uint64_t history = reg;
        for (int r = 0; r < 2; r++)
            history |= ((history ^ (history >> spread)) & ((uint64_t)((1u << round) - 1) << (r * round))) << 15;
        // The output after step k is bit k + 1; it flips where that bit
        // and the one below differ: flip bit k, the first flip the lowest.
        uint32_t flips = (uint32_t)(history ^ (history >> 1)) & ((1u << n) - 1);
        const uint64_t base = NoiseBlockBase(start, behind);
        const uint64_t reached = table.at[n] + base;
        const uint32_t after = (uint32_t)(reached >> 32);
        // Each flip moves the value the other way, the first from the
        // output before the block; m.value is brought up to date only when
        // the noise stops. With no sample change before the next block, the
        // flips need not look for one.
        bool loudNow = !(reg & 1);
        int32_t delta = loudNow ? quiet - loud : loud - quiet;
        if (m.next >= after) {
            for (; flips; flips &= flips - 1, delta = -delta)
                StepLevel(NoiseStepAt(table.at[__builtin_ctz(flips)], base), delta);
        }
        for (; flips; flips &= flips - 1, delta = -delta) {
            const uint32_t k = (uint32_t)__builtin_ctz(flips);
            const uint32_t q = NoiseStepAt(table.at[k], base);
            if (m.next < q) {
                // The output before this flip.
                loudNow = !((history >> k) & 1);
                do {
                    const uint32_t change = m.next;
                    const uint8_t level = pcmQueue[m.taken++].level;
                    m.dac = level;
                    m.next = pcmQueue[m.taken].at;
                    const int32_t nowQuiet = quietBy[level];
                    const int32_t nowLoud = loudBy[level];
                    StepLevel(change, loudNow ? nowLoud - loud : nowQuiet - quiet);
                    quiet = nowQuiet;
                    loud = nowLoud;
                } while (m.next < q);
                delta = loudNow ? quiet - loud : loud - quiet;
            }
            StepLevel(q, delta);
        }
        reg = (uint32_t)(history >> n) & 0x7FFF;
        at = after;
        behind = NoiseBehindAt(table, reached);
    } while (at <= stop);
    noiseAt = at;
    noiseBehind = behind;
    noiseReg = reg;
    m.loud = !(reg & 1);
    m.value = m.loud ? loud : quiet;
}

// The mixer value changes only when the triangle steps, the noise output
// flips or the sample level moves, so a run lasts until the value differs;
// a silent noise channel steps its register all at once. Renders up to
// position end, taking the sample changes up to there. One copy a noise
// sequence, so that the loop holds one noise block's code and keeps more of
// its state in registers.
template <int kTap>
static void RenderTriangleNoisePCMLQWith(uint32_t end) {
    uint32_t p = (uint32_t)ChannelBC[2];
    if (p >= end) {
        // Only changes at this very position can wait.
        int32_t taken = 0;
        uint8_t level = pcmBefore;
        while (taken < pcmQueued && pcmQueue[taken].at <= end) level = pcmQueue[taken++].level;
        DropPCMChanges(taken, level);
        return;
    }
    ChannelBC[2] = (int32_t)end;
    pcmFloor = std::max(pcmFloor, end);

    int32_t period = (((PSG[11] & 7) << 8) | PSG[10]) + 1;
    // Period register values 0 to 3 stop the triangle where it stands.
    int32_t triStep = (lengthcount[2] && TriCount && period > 4) ? nesincsize : 0;
    int32_t noiseLevel = lengthcount[3] ? Volume(EnvUnits[2]) * 2 : 0;
    int32_t noiseStep = lengthcount[3] ? nesincsize : 0;
    int32_t noiseFull = NoiseFreqTable[PSG[14] & 15] << 18;
    constexpr int tap = kTap;
    if (noiseStep && !noiseLevel) {
        ClockNoiseSteps(tap, AdvanceTimer(&noiseacc, noiseStep, noiseFull, end - p));
        noiseStep = 0;
    }
    TriangleTimer tri;
    StartTriangleTimer(tri, triacc, triStep, period << 17, p);
    const StepTable& noiseTable = noiseStep ? NoiseStepsFor(noiseFull, noiseStep) : noiseSteps;
    uint32_t noiseAt = UINT32_MAX;
    int32_t behind = 0;
    if (noiseStep) noiseAt = NextStepFrom(noiseacc, noiseStep, p, behind);

    uint32_t reg = MirrorNoise(nreg);
    int32_t triPosition = tristep;
    LQMixer m;
    m.triLevel = tcout;
    m.noiseLevel = noiseLevel;
    m.dac = pcmQueued ? pcmBefore : RawDALatch;
    m.loud = !(reg & 1);
    m.taken = 0;
    // The changes are in order of position, those after end never reached.
    pcmQueue[pcmQueued].at = UINT32_MAX;
    // Changes from before p hold from p.
    while (pcmQueue[m.taken].at <= p) m.dac = pcmQueue[m.taken++].level;
    m.next = pcmQueue[m.taken].at;
    m.value = MixerValue(m);
    StepLevel(p, m.value);
    // The steps up to and at end; a step at end still counts here, its
    // level beginning with the next call.
    for (;;) {
        const uint32_t stop = std::min(end, tri.next);
        if (noiseAt <= stop) RunNoise<tap>(noiseTable, noiseAt, behind, reg, m, stop);
        while (m.next <= stop) TakePCMChange(m);
        if (tri.next > end) break;
        p = tri.next;
        StepTriangleTimer(tri);
        triPosition++;
        m.triLevel = TriangleLevelAt(triPosition) * 3;
        const int32_t next = MixerValue(m);
        StepLevel(p, next - m.value);
        m.value = next;
    }
    StepLevel(end, -m.value);
    nreg = (uint16_t)MirrorNoise(reg);
    tristep = triPosition & 31;
    tcout = m.triLevel;
    if (triStep) triacc = TriangleCountAt(tri, triStep, end);
    if (noiseStep) noiseacc = (int32_t)CountBefore(noiseAt, behind, noiseStep, end);
    DropPCMChanges(m.taken, (uint8_t)m.dac);
}

static void RenderTriangleNoisePCMLQ(uint32_t end) {
    if (PSG[14] & 0x80)
        RenderTriangleNoisePCMLQWith<8>(end);
    else
        RenderTriangleNoisePCMLQWith<13>(end);
}

// The sample bits waiting in the handed cycles queue their changes first.
static void RDoTriangleNoisePCMLQ(void) {
    ZAMO_SoundSync();
    RenderTriangleNoisePCMLQ(LQPosition());
}

// Renders up to the last waiting sample change, as far as each change would
// have rendered had it rendered when it fell, and so empties the queue: done
// before anything the renderer reads changes without a render first.
__attribute__((noinline)) static void CatchUpPCMChanges(void) {
    if (pcmQueued) RenderTriangleNoisePCMLQ(pcmQueue[pcmQueued - 1].at);
}

// At low quality a register write that changes nothing a renderer reads
// does not render: where it would have rendered to is owed, and the
// channels render up to there before anything changes what they sound
// without rendering first, so that each change takes effect where it did
// with a render at every write. The triangle and noise are paid only after
// the sample bits waiting have queued their changes, as their render at the
// write would have had them. Cleared once paid and wherever the positions
// start over.
static uint32_t squaresOwed, triangleNoiseOwed;

static void PayOwedSquareRender(void) { RenderSquaresLQ(squaresOwed); }

static void PayOwedRenders(void) {
    PayOwedSquareRender();
    if (triangleNoiseOwed > (uint32_t)ChannelBC[2]) RenderTriangleNoisePCMLQ(triangleNoiseOwed);
    squaresOwed = triangleNoiseOwed = 0;
}

// The channels' positions start over at p: each rendered to there, no
// render owed, no sample change to hold from before it.
static void RestartPositions(uint32_t p) {
    for (int32_t& bc : ChannelBC) bc = (int32_t)p;
    squaresOwed = triangleNoiseOwed = 0;
    pcmFloor = p;
}

// Whether a write of V to register A (0 to 15) changes nothing its
// low-quality renderer reads; if so the render is owed from here. Lengths
// reloaded over running ones, the linear counter's reload and an
// envelope's restart change nothing heard until a frame step.
__attribute__((noinline)) static bool LeavesRenderOwed(uint32_t A, uint8_t V) {
    bool unchanged = false;
    switch (A) {
    case 0x0: case 0x4: case 0xC: {
        const EnvelopeUnit& env = EnvUnits[A == 0xC ? 2 : A >> 2];
        unchanged = env.mode == ((V >> 4) & 3) && env.speed == (V & 15) && (A == 0xC || V >> 6 == PSG[A] >> 6);
        break;
    }
    case 0x2: case 0x6:
        unchanged = V == (curfreq[A >> 2] & 0xFF);
        break;
    case 0xA: case 0xE:
        unchanged = V == PSG[A];
        break;
    case 0xB:
        unchanged = (V & 7) == (PSG[11] & 7) && (lengthcount[2] || !(EnabledChannels & 4));
        break;
    case 0xF:
        unchanged = lengthcount[3] || !(EnabledChannels & 8);
        break;
    }
    if (unchanged) (A < 8 ? squaresOwed : triangleNoiseOwed) = LQPosition();
    return unchanged;
}

// The render before a write of V to register A.
static inline void RenderBeforeWrite(void (*render)(void), uint32_t A, uint8_t V) {
    if (render == Dummyfunc) return;
    if ((render == RDoSQLQ || render == RDoTriangleNoisePCMLQ) && LeavesRenderOwed(A, V)) return;
    render();
}

// A sample bit moves the output level to level, ahead cycles from the
// present time stamp (none or fewer): at high quality the sample channel
// renders up to the bit first, at low quality the change waits.
// A full queue is rendered first (out of line, so that the common case saves
// no registers); the render ends at the last change, where the next begins.
__attribute__((noinline, cold)) static void EmptyPCMQueue(void) {
    CatchUpPCMChanges();
    pcmBefore = RawDALatch;
}

// Where a change at CPU time t (counted from the start of the wave) holds
// from, not before earliest; the sound is on, so soundtsinc is set.
static inline uint32_t PCMChangePosition(const LQScale& scale, int32_t t, uint32_t earliest) {
    return std::max(LQPositionOf(scale, t), earliest);
}

static inline void QueuePCMChangeAt(uint8_t level, int32_t t) {
    if (pcmQueued == PCM_QUEUE_SIZE) EmptyPCMQueue();
    const uint32_t at = PCMChangePosition(lqScale, t, pcmFloor);
    pcmFloor = at;
    if (!pcmQueued) pcmBefore = RawDALatch;
    pcmQueue[pcmQueued++] = {at, level};
}

static void QueuePCMChange(uint8_t level, int32_t ahead) { QueuePCMChangeAt(level, soundtsoffs + timestamp + ahead); }

static void RenderPCMHQ(uint8_t, int32_t ahead) {
    soundtsoffs += ahead;
    DoPCM();
    soundtsoffs -= ahead;
}
static void NoPCMChange(uint8_t, int32_t) {}
static void (*PCMLevelMoves)(uint8_t level, int32_t ahead) = NoPCMChange;

static void RDoSQ(int n) {
    int32_t end = HQPosition();
    int32_t start = ChannelBC[n];
    if (start >= end) return;
    ChannelBC[n] = end;
    if (!SquareSounds(n)) return;

    int32_t amp = Volume(EnvUnits[n]) << 24;
    int32_t duty = RectDuties[PSG[n * 4] >> 6];
    int32_t reload = (curfreq[n] + 1) * 2;
    for (int32_t v = start; v < end; v++) {
        if (RectDutyCount[n] < duty) WaveHi[v] += amp;
        if (--wlcount[n] <= 0) {
            RectDutyCount[n] = (RectDutyCount[n] + 1) & 7;
            wlcount[n] = reload;
        }
    }
}

static void RDoSQ1(void) { RDoSQ(0); }
static void RDoSQ2(void) { RDoSQ(1); }

static void RDoTriangle(void) {
    int32_t end = HQPosition();
    int32_t start = ChannelBC[2];
    if (start >= end) return;
    ChannelBC[2] = end;

    int32_t out = (TriangleLevel() * 3) << 16;
    if (!lengthcount[2] || !TriCount) {
        for (int32_t v = start; v < end; v++) WaveHi[v] += out;
        return;
    }
    int32_t reload = (((PSG[11] & 7) << 8) | PSG[10]) + 1;
    for (int32_t v = start; v < end; v++) {
        WaveHi[v] += out;
        if (--wlcount[2] <= 0) {
            // Only the low five bits matter; at period 0 the step runs every
            // cycle, so it wraps without overflowing a signed count.
            tristep = (int32_t)((uint32_t)tristep + 1);
            wlcount[2] = reload;
            out = (TriangleLevel() * 3) << 16;
        }
    }
}

static void RDoNoise(void) {
    int32_t end = HQPosition();
    int32_t start = ChannelBC[3];
    if (start >= end) return;
    ChannelBC[3] = end;

    int32_t amp = lengthcount[3] ? Volume(EnvUnits[2]) << 17 : 0;
    int tap = (PSG[14] & 0x80) ? 8 : 13;
    int32_t reload = NoiseFreqTable[PSG[14] & 15] * 2;
    int32_t out = (nreg & 0x4000) ? 0 : amp;
    for (int32_t v = start; v < end; v++) {
        WaveHi[v] += out;
        if (--wlcount[3] <= 0) {
            wlcount[3] = reload;
            ClockNoise(tap);
            out = (nreg & 0x4000) ? 0 : amp;
        }
    }
}

static void RDoPCM(void) {
    int32_t end = HQPosition();
    int32_t start = ChannelBC[4];
    if (start >= end) return;
    ChannelBC[4] = end;
    int32_t out = RawDALatch << 16;
    for (int32_t v = start; v < end; v++) WaveHi[v] += out;
}

// ---- Frame counter --------------------------------------------------------

// Renders the squares, the triangle and the noise; at low quality one
// renderer serves a group of channels, and runs once for it.
static void RenderToneChannels(void) {
    DoSQ1();
    if (DoSQ2 != DoSQ1) DoSQ2();
    DoNoise();
    if (DoTriangle != DoNoise) DoTriangle();
}

// A frame step renders the channels just before it first changes what they
// sound: a length counter reaching 0, a swept period, a decaying volume in
// use, the linear counter reaching or leaving 0. What it changes before that
// no renderer reads, so a step that changes none of these leaves the
// channels to render later, which comes to the same.
static bool frameStepRendered;

static void RenderBeforeFrameChange(void) {
    if (frameStepRendered) return;
    frameStepRendered = true;
    RenderToneChannels();
}

static void ClockLength(int n, bool halted) {
    if (halted || lengthcount[n] <= 0) return;
    if (lengthcount[n] == 1) RenderBeforeFrameChange();
    lengthcount[n]--;
}

static void SetSweptPeriod(int n, int32_t period) {
    if (period != curfreq[n]) RenderBeforeFrameChange();
    curfreq[n] = period;
}

static void ClockSweep(int n) {
    if (!sweepon[n]) return;
    uint8_t reg = PSG[n * 4 + 1];
    int32_t shift = reg & 7;
    if (SweepCount[n] > 0) {
        SweepCount[n]--;
        if (SweepCount[n] > 0) return;
    }
    SweepCount[n] = ((reg >> 4) & 7) + 1;
    int32_t period = curfreq[n];
    if (reg & 8) {
        // Square 1 negates in ones' complement, so it takes one more.
        if (period && shift) SetSweptPeriod(n, period - (period >> shift) - (n == 0 ? 1 : 0));
    } else {
        int32_t target = period + (period >> shift);
        if (target & 0x800) {
            SetSweptPeriod(n, 0);
            sweepon[n] = 0;
        } else if (period && shift) {
            SetSweptPeriod(n, target);
        }
    }
}

// The decay is the volume unless the volume is constant.
static void SetDecay(EnvelopeUnit& env, uint8_t decay) {
    if (!(env.mode & 1) && decay != env.decay) RenderBeforeFrameChange();
    env.decay = decay;
}

static void ClockEnvelope(EnvelopeUnit& env) {
    if (env.restart) {
        SetDecay(env, 15);
        env.restart = 0;
        env.divider = (uint8_t)(env.speed + 1);
        return;
    }
    if (env.divider) {
        env.divider--;
        if (env.divider) return;
    }
    env.divider = (uint8_t)(env.speed + 1);
    if (env.decay)
        SetDecay(env, env.decay - 1);
    else if (env.mode & 2)
        SetDecay(env, 15);
}

static void ClockLinearCounter(void) {
    const uint8_t count = TriMode ? PSG[8] & 0x7F : TriCount ? TriCount - 1 : 0;
    if (!count != !TriCount) RenderBeforeFrameChange();
    TriCount = count;
    if (!(PSG[8] & 0x80)) TriMode = 0;
}

static void FrameSoundStuff(int step) {
    frameStepRendered = false;
    if (!(step & 1)) {
        ClockLength(2, PSG[8] & 0x80);
        ClockLength(3, PSG[12] & 0x20);
        ClockLength(0, PSG[0] & 0x20);
        ClockSweep(0);
        ClockLength(1, PSG[4] & 0x20);
        ClockSweep(1);
    }
    ClockLinearCounter();
    for (EnvelopeUnit& env : EnvUnits) ClockEnvelope(env);
    // The sample changes queued after a step that renders hold from where it
    // rendered to at the earliest; so they do after one that does not.
    if (!frameStepRendered && PCMLevelMoves == QueuePCMChange) pcmFloor = std::max(pcmFloor, LQPosition());
}

static void DMCOutput(int32_t from);

// The time stamp from which the cycles waiting in soundHanded count: up to it
// they are off DMCacc, so a waiting sample bit falls at sampleClock plus what
// DMCacc is once they come off too.
static int32_t sampleClock;

// The sample channel is idle while it plays no byte, holds none and has none
// left to fetch: its bits then only count, and may be counted late.
static bool DMCIdle(void) { return !DMCHaveSample && !DMCHaveDMA && !DMCSize; }

// The cycles handed over in line come off the two counters here, with the
// idle sample bits they hold.
static void ApplyHanded(void) {
    ZAMO_SoundCatchUp();
    fhcnt -= soundHanded * 48;
    DMCacc -= soundHanded;
    sampleClock += soundHanded;
    soundHanded = 0;
    if (DMCacc <= 0) DMCOutput(sampleClock);
}

// A playing sample channel's bits change only its own level, shift register
// and counters until one empties the shift register while a fetched byte
// waits: the fetch that follows that bit is the first thing anyone sees. The
// bits before it may then wait in the handed cycles too, and are taken off
// together: whoever reads the level syncs first, and at low quality each
// level change still queues at its own bit's time (sampleClock). At high
// quality each bit renders at its own hand-over.
static bool SampleBitsWait(void) { return PCMLevelMoves != RenderPCMHQ; }

// The cycles up to, not with, the next sample bit that must come at its own
// hand-over, the frame counter stepping in frameAhead + 1.
static int32_t SampleBitsAhead(int32_t frameAhead) {
    if (DMCIdle()) return INT32_MAX;
    if (!SampleBitsWait()) return DMCacc - 1;
    // Without sound and without bytes left to fetch, no bit leads to anything.
    if (!DMCSize && PCMLevelMoves == NoPCMChange) return INT32_MAX;
    const int32_t next = DMCacc - 1, toEmpty = next + (7 - DMCBitCount) * DMCPeriod;
    // A frame step renders the channels before the bits of its own hand-over
    // queue their changes, which then land where the step rendered to. A bit
    // less than two periods ahead of a frame step comes at its own hand-over,
    // as it always has, so that it shares one with the step exactly when it
    // did: a hand-over that holds both spans at most a few instructions (well
    // within two periods), or a sprite copy, whose cycles reach the hook
    // together either way. The bits of the byte before it may wait: bit k
    // comes k periods after the next, and is that near once k periods exceed
    // far.
    if (PCMLevelMoves == QueuePCMChange && frameAhead < toEmpty + 2 * DMCPeriod) {
        const int32_t far = frameAhead - 2 * DMCPeriod - next;
        return far < 0 ? next : next + (far / DMCPeriod + 1) * DMCPeriod;
    }
    return toEmpty;
}

// The most cycles that can wait in soundHanded: while the total stays within
// it, every step leaves the frame counter above zero, no fetch is due and the
// sample channel either stays above zero or plays only bits that may wait, so
// each step would have been a plain subtraction or such bits.
static void SetHandedLimit(void) {
    if ((DMCSize && !DMCHaveDMA) || fhcnt <= 0 || DMCacc <= 0)
        soundHandedLimit = -1;
    else {
        const int32_t frameAhead = (fhcnt - 1) / 48;
        soundHandedLimit = std::min(frameAhead, SampleBitsAhead(frameAhead));
    }
    ZAMO_SoundSetHandStop();
}

static void FrameCounterStep(void) {
    if (fcnt == 0 && !(IRQFrameMode & 3)) {
        SIRQStat |= 0x40;
        X6502_IRQBegin(ZAMO_IQFCOUNT);
    }
    // Five-step mode: the step after step 3 comes one step length later.
    if (fcnt == 3 && (IRQFrameMode & 2)) fhcnt += fhinc;
    FrameSoundStuff(fcnt);
    fcnt = (fcnt + 1) & 3;
}

void FrameSoundUpdate(void) {
    ApplyHanded();
    FrameCounterStep();
    SetHandedLimit();
}

// ---- Sample channel ---------------------------------------------------------

static void DMCRestart(void) {
    DMCAddress = 0x4000 + DMCAddressLatch * 64;
    DMCSize = DMCSizeLatch * 16 + 1;
}

static void DMCFetch(void) {
    uint8_t value = 0;
    for (int i = 0; i < 4; i++) value = X6502_DMR(0x8000 + DMCAddress);
    DMCDMABuf = value;
    DMCHaveDMA = 1;
    DMCAddress = (DMCAddress + 1) & 0x7FFF;
    DMCSize--;
    if (DMCSize) return;
    if (DMCFormat & 0x40) {
        DMCRestart();
    } else {
        // The flag is set even with the interrupt disabled, so a later write of
        // bit 7 to 0x4010 raises it.
        SIRQStat |= 0x80;
        if (DMCFormat & 0x80) X6502_IRQBegin(ZAMO_IQDPCM);
    }
}

// The bits due by the cycle from which DMCacc counts; those due earlier than
// the present time stamp had their cycles wait in soundHanded. kQueued: the
// level changes queue (low quality, the common case), and the level, the
// queue's length and its floor stay in registers meanwhile, as nothing the
// loop calls reads them but the render of a full queue. Otherwise the level
// stays in RawDALatch, which a rendering of its change reads.
template <bool kQueued>
static void DMCOutputWith(int32_t from) {
    // The channel in locals, so that the loop keeps it in registers.
    int32_t acc = DMCacc;
    uint32_t shift = DMCShift, count = DMCBitCount;
    uint8_t playing = DMCHaveSample;
    const int32_t wave = soundtsoffs + from;
    const int32_t period = DMCPeriod;
    uint32_t dac = RawDALatch;
    int32_t queued = pcmQueued;
    uint32_t earliest = pcmFloor;
    // A copy, which the queue's stores cannot change, stays in registers.
    const LQScale scale = lqScale;
    if (kQueued && !queued) pcmBefore = (uint8_t)dac;
    while (acc <= 0) {
        uint32_t bits = 1;
        if (playing) {
            const uint32_t level = ((kQueued ? dac : RawDALatch) + (shift & 1) * 4 - 2) & 0xFF;
            if (!(level & 0x80)) {
                // The change falls at the cycle of this bit.
                if (kQueued) {
                    if (queued == PCM_QUEUE_SIZE) {
                        pcmQueued = queued;
                        pcmFloor = earliest;
                        RawDALatch = (uint8_t)dac;
                        EmptyPCMQueue();
                        queued = pcmQueued;
                        earliest = pcmFloor;
                    }
                    earliest = PCMChangePosition(scale, wave + acc, earliest);
                    pcmQueue[queued++] = {earliest, (uint8_t)level};
                    dac = level;
                } else {
                    // The setting read here, not once: a copy of the loop
                    // for silence would cost more at each call than this.
                    if (FSettings.soundRate) PCMLevelMoves((uint8_t)level, from - timestamp + acc);
                    RawDALatch = (uint8_t)level;
                }
            }
        } else if (acc + (int32_t)(7 - count) * period <= 0) {
            // Silent bits only count: the rest of the byte, all due, goes at once.
            bits = 8 - count;
        }
        count = (count + bits) & 7;
        acc += (int32_t)bits * period;
        shift >>= bits;
        if (!count) {
            playing = DMCHaveDMA ? 1 : 0;
            if (DMCHaveDMA) shift = DMCDMABuf;
            DMCHaveDMA = 0;
        }
    }
    if (kQueued) {
        RawDALatch = (uint8_t)dac;
        pcmQueued = queued;
        pcmFloor = earliest;
    }
    DMCacc = acc;
    DMCShift = (uint8_t)shift;
    DMCBitCount = (uint8_t)count;
    DMCHaveSample = playing;
}

static void DMCOutput(int32_t from) {
    if (FSettings.soundRate && PCMLevelMoves == QueuePCMChange)
        DMCOutputWith<true>(from);
    else
        DMCOutputWith<false>(from);
}

void ZAMO_SoundSync(void) {
    ApplyHanded();
    SetHandedLimit();
}

void ZAMO_SoundCPUHook(int32_t cycles) {
    // The cycles end at the present time stamp, those waiting where they begin.
    const int32_t end = timestamp;
    ZAMO_SoundCatchUp();
    sampleClock = end - cycles - soundHanded;
    ApplyHanded();
    fhcnt -= cycles * 48;
    if (fhcnt <= 0) {
        FrameCounterStep();
        fhcnt += fhinc;
    }
    if (DMCSize && !DMCHaveDMA) DMCFetch();
    DMCacc -= cycles;
    sampleClock = end;
    // A fetch's cycles, just charged, count in the time of these bits.
    if (DMCacc <= 0) DMCOutput(timestamp);
    SetHandedLimit();
}

// ---- Registers ----------------------------------------------------------------

static void WriteSquare(int n, int reg, uint8_t V) {
    EnvelopeUnit& env = EnvUnits[n];
    void (*render)(void) = n ? DoSQ2 : DoSQ1;
    switch (reg) {
    case 0:
        RenderBeforeWrite(render, n * 4, V);
        env.mode = (V >> 4) & 3;
        env.speed = V & 15;
        break;
    case 1:
        // The sweep, which decides whether the square sounds, takes effect
        // from the square's last render, as with a render at every write.
        if (V != PSG[n * 4 + 1]) PayOwedSquareRender();
        sweepon[n] = V & 0x80;
        break;
    case 2:
        RenderBeforeWrite(render, n * 4 + 2, V);
        curfreq[n] = (curfreq[n] & 0xFF00) | V;
        break;
    case 3:
        if (EnabledChannels & (1 << n)) {
            render();
            lengthcount[n] = lengthtable[V >> 3];
        } else {
            PayOwedSquareRender();
        }
        sweepon[n] = PSG[n * 4 + 1] & 0x80;
        curfreq[n] = ((V & 7) << 8) | PSG[n * 4 + 2];
        SweepCount[n] = ((PSG[n * 4 + 1] >> 4) & 7) + 1;
        RectDutyCount[n] = 7;
        env.restart = 1;
        break;
    }
}

static void Write_PSG(uint32_t A, uint8_t V) {
    A &= 0x1F;
    if (A >= 0x10) return;
    switch (A) {
    case 0x0: case 0x1: case 0x2: case 0x3:
        WriteSquare(0, A, V);
        break;
    case 0x4: case 0x5: case 0x6: case 0x7:
        WriteSquare(1, A - 4, V);
        break;
    case 0xA:
        RenderBeforeWrite(DoTriangle, A, V);
        break;
    case 0xB:
        RenderBeforeWrite(DoTriangle, A, V);
        if (EnabledChannels & 4) lengthcount[2] = lengthtable[V >> 3];
        TriMode = 1;
        break;
    case 0xC:
        RenderBeforeWrite(DoNoise, A, V);
        EnvUnits[2].mode = (V >> 4) & 3;
        EnvUnits[2].speed = V & 15;
        break;
    case 0xE:
        RenderBeforeWrite(DoNoise, A, V);
        break;
    case 0xF:
        RenderBeforeWrite(DoNoise, A, V);
        if (EnabledChannels & 8) lengthcount[3] = lengthtable[V >> 3];
        EnvUnits[2].restart = 1;
        break;
    default:  // 0x8, 0x9, 0xD: stored only
        break;
    }
    PSG[A] = V;
}

static void Write_DMCRegs(uint32_t A, uint8_t V) {
    switch (A & 15) {
    case 0:
        // Idle bits waiting in the handed cycles still count at the old rate.
        ZAMO_SoundSync();
        DoPCM();
        DMCPeriod = DMCRate(V);
        if (SIRQStat & 0x80) {
            if (V & 0x80) {
                X6502_IRQBegin(ZAMO_IQDPCM);
            } else {
                X6502_IRQEnd(ZAMO_IQDPCM);
                SIRQStat &= ~0x80;
            }
        }
        DMCFormat = V;
        break;
    case 1:
        // Bits waiting in the handed cycles move the level before this write.
        if (SampleBitsWait()) ZAMO_SoundSync();
        DoPCM();
        RawDALatch = V & 0x7F;
        break;
    case 2:
        DMCAddressLatch = V;
        break;
    case 3:
        DMCSizeLatch = V;
        break;
    }
}

static void StatusWrite(uint32_t, uint8_t V) {
    ApplyHanded();
    RenderToneChannels();
    if (DoPCM != DoNoise) DoPCM();
    for (int n = 0; n < 4; n++)
        if (!(V & (1 << n))) lengthcount[n] = 0;
    if (V & 0x10) {
        if (!DMCSize) DMCRestart();
    } else {
        DMCSize = 0;
    }
    SIRQStat &= ~0x80;
    X6502_IRQEnd(ZAMO_IQDPCM);
    EnabledChannels = V & 0x1F;
    SetHandedLimit();
}

static uint8_t StatusRead(uint32_t) {
    uint8_t ret = SIRQStat & 0xC0;
    for (int n = 0; n < 4; n++)
        if (lengthcount[n]) ret |= 1 << n;
    if (DMCSize) ret |= 0x10;
    if (!zamoindbg) {
        SIRQStat &= ~0x40;
        X6502_IRQEnd(ZAMO_IQFCOUNT);
    }
    return ret;
}

static void Write_IRQFM(uint32_t, uint8_t V) {
    ApplyHanded();
    uint8_t m = V >> 6;
    fcnt = 0;
    if (m & 2) FrameSoundStuff(0);
    fcnt = 1;
    fhcnt = fhinc;
    X6502_IRQEnd(ZAMO_IQFCOUNT);
    SIRQStat &= ~0x40;
    IRQFrameMode = m;
    SetHandedLimit();
}

void SetNESSoundMap(void) {
    SetWriteHandler(0x4000, 0x400F, Write_PSG);
    SetWriteHandler(0x4010, 0x4013, Write_DMCRegs);
    SetWriteHandler(0x4017, 0x4017, Write_IRQFM);
    SetWriteHandler(0x4015, 0x4015, StatusWrite);
    SetReadHandler(0x4015, 0x4015, StatusRead);
}

// ---- Life cycle -------------------------------------------------------------

static void ResetRenderState(void) {
    for (int n = 0; n < 4; n++) wlcount[n] = n == 2 ? 1 : 2048;
    // The triangle's level follows its step back to the start (15), so the
    // last game's level does not linger under the noise and the samples.
    tcout = TriangleLevel() * 3;
    sqacc[0] = sqacc[1] = nesincsize ? 0x10000000 / nesincsize : 1;
}

static void ResetChannels(void) {
    ApplyHanded();
    PayOwedRenders();
    CatchUpPCMChanges();
    nreg = 1;
    fhcnt = fhinc;
    fcnt = 0;
    IRQFrameMode = 0;
    memset(curfreq, 0, sizeof curfreq);
    memset(sweepon, 0, sizeof sweepon);
    TriMode = 0;
    TriCount = 0;
    tristep = 0;
    memset(lengthcount, 0, sizeof lengthcount);
    EnabledChannels = 0;
    DMCAddressLatch = DMCSizeLatch = 0;
    DMCFormat = 0;
    DMCAddress = 0;
    DMCSize = 0;
    DMCShift = 0;
    DMCHaveSample = 0;
    DMCHaveDMA = 0;
    RawDALatch = 0;
    SIRQStat = 0;
    ResetRenderState();
    SetHandedLimit();
}

void ZAMOSND_Power(void) {
    SetNESSoundMap();
    memset(PSG, 0, sizeof PSG);
    memset(EnvUnits, 0, sizeof EnvUnits);
    ResetChannels();
    sampleClock = timestamp - X.pendingCycles;
    // The low-quality timers start over too: a game sounds the same whatever
    // ran before it.
    triacc = noiseacc = 0;
    DMCPeriod = DMCRate(0);
    RestartPositions(0);
    soundtsoffs = 0;
    memset(Wave, 0, sizeof Wave);
    memset(levelChanges, 0, sizeof levelChanges);
    memset(WaveHi, 0, sizeof WaveHi);
}

void ZAMOSND_Reset(void) { ResetChannels(); }

void ZAMOSND_SaveState(void) { ZAMO_SoundSync(); }

void ZAMOSND_PreLoadState(void) {
    ZAMO_SoundSync();
    PayOwedRenders();
    CatchUpPCMChanges();
}

// A state file is outside data: every field that indexes a table or bounds a
// loop is brought back into its range here.
void ZAMOSND_LoadState(int32_t) {
    soundHanded = 0;  // cycles of the state replaced
    soundHandedAt = cpuHandedAt;
    sampleClock = timestamp - X.pendingCycles;
    DMCPeriod = DMCRate(DMCFormat);
    RawDALatch &= 0x7F;
    DMCAddress &= 0x7FFF;
    DMCSize = std::clamp<int32_t>(DMCSize, 0, 255 * 16 + 1);
    DMCBitCount &= 7;
    if (DMCacc < 1 || DMCacc > NTSCDMCTable[0]) DMCacc = DMCPeriod;
    fhcnt = std::clamp<int32_t>(fhcnt, 1, 2 * fhinc);
    fcnt &= 3;
    IRQFrameMode &= 3;
    SIRQStat &= 0xC0;
    EnabledChannels &= 0x1F;
    nreg &= 0x7FFF;
    TriCount &= 0x7F;
    for (int32_t& len : lengthcount) len = std::clamp<int32_t>(len, 0, 254);
    for (int n = 0; n < 2; n++) {
        curfreq[n] &= 0x7FF;
        sweepon[n] &= 0x80;
    }
    for (EnvelopeUnit& env : EnvUnits) {
        env.speed &= 15;
        env.mode &= 3;
        env.decay &= 15;
    }
    SetHandedLimit();
}

StateField ZAMOSND_STATEINFO[] = {
    {&fhcnt, 4 | SFMULTI, "FHCN"},
    {&fcnt, 1, "FCNT"},
    {PSG, 16, "PSG"},
    {&EnabledChannels, 1, "ENCH"},
    {&IRQFrameMode, 1, "IQFM"},
    {&nreg, 2 | SFMULTI, "NREG"},
    {&TriMode, 1, "TRIM"},
    {&TriCount, 1, "TRIC"},
    {&EnvUnits[0].speed, 1, "E0SP"},
    {&EnvUnits[1].speed, 1, "E1SP"},
    {&EnvUnits[2].speed, 1, "E2SP"},
    {&EnvUnits[0].mode, 1, "E0MO"},
    {&EnvUnits[1].mode, 1, "E1MO"},
    {&EnvUnits[2].mode, 1, "E2MO"},
    {&EnvUnits[0].divider, 1, "E0D1"},
    {&EnvUnits[1].divider, 1, "E1D1"},
    {&EnvUnits[2].divider, 1, "E2D1"},
    {&EnvUnits[0].decay, 1, "E0DV"},
    {&EnvUnits[1].decay, 1, "E1DV"},
    {&EnvUnits[2].decay, 1, "E2DV"},
    {&lengthcount[0], 4 | SFMULTI, "LEN0"},
    {&lengthcount[1], 4 | SFMULTI, "LEN1"},
    {&lengthcount[2], 4 | SFMULTI, "LEN2"},
    {&lengthcount[3], 4 | SFMULTI, "LEN3"},
    {sweepon, 2, "SWEE"},
    {&curfreq[0], 4 | SFMULTI, "CRF1"},
    {&curfreq[1], 4 | SFMULTI, "CRF2"},
    {SweepCount, 2, "SWCT"},
    {&SIRQStat, 1, "SIRQ"},
    {&DMCacc, 4 | SFMULTI, "5ACC"},
    {&DMCBitCount, 1, "5BIT"},
    {&DMCAddress, 4 | SFMULTI, "5ADD"},
    {&DMCSize, 4 | SFMULTI, "5SIZ"},
    {&DMCShift, 1, "5SHF"},
    {&DMCHaveDMA, 1, "5HVD"},
    {&DMCHaveSample, 1, "5HVS"},
    {&DMCSizeLatch, 1, "5SZL"},
    {&DMCAddressLatch, 1, "5ADL"},
    {&DMCFormat, 1, "5FMT"},
    {&RawDALatch, 1, "RWDA"},
    {nullptr, 0, nullptr}};

// ---- Settings ---------------------------------------------------------------

static int32_t SoundRate(void) {
    int32_t rate = FSettings.soundRate;
    return (rate >= SOUND_RATE_MIN && rate <= SOUND_RATE_MAX) ? rate : 0;
}

void SetSoundVariables(void) {
    fhinc = PAL ? 399024 : 357960;
    // Sample bits waiting while sound was off are taken off before their
    // level changes render.
    ZAMO_SoundSync();
    int32_t rate = SoundRate();
    // What was rendered at the old settings goes into Wave as it stands.
    PayOwedRenders();
    CatchUpPCMChanges();
    FlattenLevelSteps(SOUND_WAVE_SIZE - 1);
    if (!rate) {
        DoSQ1 = DoSQ2 = DoTriangle = DoNoise = DoPCM = Dummyfunc;
        PCMLevelMoves = NoPCMChange;
        return;
    }

    int shift = FSettings.soundQuality ? 0 : 4;
    wlookup1[0] = 0;
    for (int n = 1; n < 32; n++) wlookup1[n] = (int32_t)(1564999.68 / (8128.0 / n + 100)) >> shift;
    wlookup2[0] = 0;
    for (int n = 1; n < 203; n++) wlookup2[n] = (int32_t)(2681569.28 / (24329.0 / n + 100)) >> shift;

    if (FSettings.soundQuality) {
        DoSQ1 = RDoSQ1;
        DoSQ2 = RDoSQ2;
        DoNoise = RDoNoise;
        DoTriangle = RDoTriangle;
        DoPCM = RDoPCM;
        PCMLevelMoves = RenderPCMHQ;
    } else {
        DoSQ1 = DoSQ2 = RDoSQLQ;
        DoTriangle = DoNoise = DoPCM = RDoTriangleNoisePCMLQ;
        PCMLevelMoves = QueuePCMChange;
    }

    MakeFilters(rate);
    if (GameExpSound.SettingsChanged) GameExpSound.SettingsChanged();

    nesincsize = (int32_t)((PAL ? 217921241088.0 : 234589090909.0909) / (rate * 16.0));
    RestartPositions(0);
    sqacc[0] = sqacc[1] = 0;
    ZAMO_SoundSync();
    DMCPeriod = DMCRate(DMCFormat);
    soundtsinc = (uint32_t)((PAL ? 108960620544ULL : 117294545454ULL) / (uint64_t)(rate * 16));
    SetLQReciprocal(soundtsinc);
    SetStepReciprocal((uint32_t)nesincsize);
}

// ---- End of frame -------------------------------------------------------------

// The kept history of WaveHi moves to its front: entries [total - kept, total)
// become [0, kept); a history shorter than kept is padded with silence in front.
static void KeepHistory(int32_t total, int32_t kept) {
    if (total >= kept) {
        memmove(WaveHi, WaveHi + (total - kept), kept * sizeof WaveHi[0]);
        memset(WaveHi + kept, 0, (total - kept) * sizeof WaveHi[0]);
    } else {
        memmove(WaveHi + (kept - total), WaveHi, total * sizeof WaveHi[0]);
        memset(WaveHi, 0, (kept - total) * sizeof WaveHi[0]);
    }
}

int32_t FlushEmulateSound(void) {
    if (!timestamp) return 0;

    int32_t count = 0;
    if (!SoundRate()) {
        RestartPositions(0);
        soundtsoffs = 0;
    } else {
        RenderToneChannels();
        if (DoPCM != DoNoise) DoPCM();
        if (!FSettings.soundQuality) {
            uint32_t end = LQPosition();
            uint32_t whole = end >> 4, part = end & 15;
            if (GameExpSound.FillLQ) {
                // The chips add theirs to the channels' finished samples.
                FlattenLevelSteps(whole);
                GameExpSound.FillLQ((int32_t)part);
                SexyFilter(Wave, WaveFinal, (int32_t)whole);
            } else {
                // The steps go in as the filter reads each sample.
                int32_t level = SexyFilterSteps(Wave, levelChanges, WaveFinal, (int32_t)whole);
                Wave[whole] += (level + levelChanges[whole]) * 16;
                levelChanges[whole] = 0;
            }
            // The unfinished sample moves to the front.
            if (part && whole) Wave[0] = Wave[whole];
            if (whole) Wave[whole] = 0;
            RestartPositions(part);
            pcmQueued = 0;  // taken by the render above
            soundtsoffs = (int32_t)((part * soundtsinc) >> 16);
            count = (int32_t)whole;
        } else {
            if (GameExpSound.FillHQ) GameExpSound.FillHQ();
            int32_t total = HQPosition();
            for (int32_t i = soundtsoffs; i < total; i++) {
                uint32_t w = (uint32_t)WaveHi[i];
                WaveHi[i] = wlookup1[std::min<uint32_t>(w >> 24, 31)] +
                            wlookup2[std::min<uint32_t>((w >> 16) & 0xFF, 202)] + (int32_t)(w & 0xFFFF);
            }
            int32_t kept = 0;
            count = NeoFilterSound(WaveHi, WaveFinal, (uint32_t)total, &kept);
            KeepHistory(total, kept);
            if (GameExpSound.ResyncHQ) GameExpSound.ResyncHQ(kept);
            for (int32_t& bc : ChannelBC) bc = kept;
            soundtsoffs = kept;
        }
    }
    // The frame's time stamps start over from zero.
    sampleClock -= timestamp;
    inbuf = count;
    ZAMO_WriteWaveData(WaveFinal, count);
    return count;
}

int32_t GetSoundBuffer(int32_t** buffer) {
    *buffer = WaveFinal;
    return inbuf;
}

void ZAMOI_Sound(int32_t rate) {
    // The per-frame buffers hold what 8000 to 96000 Hz need; any other rate
    // would overrun them, so it turns sound off.
    if (rate && (rate < SOUND_RATE_MIN || rate > SOUND_RATE_MAX)) {
        ZAMO_PrintError("Sound rate %d Hz is outside %d to %d Hz; sound is off.", rate,
                        SOUND_RATE_MIN, SOUND_RATE_MAX);
        rate = 0;
    }
    FSettings.soundRate = rate;
    SetSoundVariables();
}

void ZAMOI_SetSoundQuality(int32_t quality) {
    FSettings.soundQuality = std::clamp<int32_t>(quality, 0, 2);
    SetSoundVariables();
}

void ZAMOI_SetSoundVolume(uint32_t volume) {
    FSettings.soundVolume = (int32_t)std::min<uint32_t>(volume, 1000);
}

void ZAMOI_SetLowPass(int32_t on) { FSettings.lowPass = on; }
