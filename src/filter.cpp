// The sound unit's output filters. The low-quality path only scales, removes
// DC and limits; the high-quality path first brings one entry per CPU cycle
// down to the output rate through a linear-phase FIR, interpolating between
// the two neighbouring input positions of each output sample.
#include "filter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sound.h"
#include "zamo.h"

std::array<int32_t, 242> C44100NTSC, C44100PAL, C48000NTSC, C48000PAL, C96000NTSC, C96000PAL;
std::array<int32_t, 512> SQ2C44100NTSC, SQ2C44100PAL, SQ2C48000NTSC, SQ2C48000PAL, SQ2C96000NTSC,
    SQ2C96000PAL;

int64_t acc1, acc2, acc;
uint32_t mrindex;
int32_t mrratio;
int32_t coeffs[484];
int32_t sq2coeffs[1024];

namespace {

constexpr double kNtscClock = 1789772.7272;
constexpr double kPalClock = 1662607.125;
// Kaiser window shape: its side lobes stay below -60 dB.
constexpr double kKaiserBeta = 6.0;

// The series stops once a term no longer changes the sum: past k = x / 2
// the terms only shrink, so none after it would either.
double BesselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 60; k++) {
        term *= (x / (2 * k)) * (x / (2 * k));
        if (sum + term == sum && 2 * k > x) break;
        sum += term;
    }
    return sum;
}

// First half of a Kaiser-windowed sinc low-pass of `taps` taps, cut off at
// cutoff Hz for the given CPU clock, scaled so that all taps sum to 2^20.
void DesignHalf(int32_t* half, int taps, double cutoff, double clock) {
    std::vector<double> h(taps);
    double centre = (taps - 1) / 2.0, sum = 0;
    const double edge = BesselI0(kKaiserBeta);
    for (int k = 0; k < taps; k++) {
        double x = k - centre;
        double r = 2 * x / (taps - 1);
        double window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) / edge;
        double sinc = std::sin(2 * M_PI * cutoff / clock * x) / (M_PI * x);
        h[k] = window * sinc;
        sum += h[k];
    }
    for (int k = 0; k < taps / 2; k++) half[k] = (int32_t)std::lround(h[k] / sum * 1048576.0);
}

struct FilterDesign {
    int32_t* half;
    int taps;
    double cutoff;  // chosen so the -3 dB point and the -60 dB floor fall near
                    // the top of the audible band below the output rate's Nyquist
    double clock;
};

void BuildTables(void) {
    static bool built = false;
    if (built) return;
    built = true;
    const FilterDesign designs[] = {
        {C44100NTSC.data(), 484, 16405, kNtscClock},      {C44100PAL.data(), 484, 17194, kPalClock},
        {C48000NTSC.data(), 484, 18709, kNtscClock},      {C48000PAL.data(), 484, 18897, kPalClock},
        {C96000NTSC.data(), 484, 37407, kNtscClock},      {C96000PAL.data(), 484, 36994, kPalClock},
        {SQ2C44100NTSC.data(), 1024, 18459, kNtscClock},  {SQ2C44100PAL.data(), 1024, 18706, kPalClock},
        {SQ2C48000NTSC.data(), 1024, 20459, kNtscClock},  {SQ2C48000PAL.data(), 1024, 20705, kPalClock},
        {SQ2C96000NTSC.data(), 1024, 41759, kNtscClock},  {SQ2C96000PAL.data(), 1024, 40105, kPalClock},
    };
    for (const FilterDesign& d : designs) DesignHalf(d.half, d.taps, d.cutoff, d.clock);
}

// The DC blocker's two factors are in 16.16 fixed point; at 48000 and
// 96000 Hz both are powers of two, and a product with one shifted down by 16
// is then one shift by a constant, off the chain each sample waits on. A
// negative kShift1 multiplies by m1 and m2 instead.
//
// With kSteps the input's level steps come in too: changes[i] sums the level
// changes within entry i, and entry i gains 16 times the changes up to and
// with it before it is filtered; changes are cleared as they are read, and
// *level runs on from and ends at their sum.
// Zeroes count entries with vector stores. Not memset: its long form is a
// string store, which the instruction-count profile counts byte by byte.
void ClearEntries(int32_t* p, int32_t count) {
    int32_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        _mm_storeu_si128((__m128i*)(p + i), zero);
        _mm_storeu_si128((__m128i*)(p + i + 4), zero);
        _mm_storeu_si128((__m128i*)(p + i + 8), zero);
        _mm_storeu_si128((__m128i*)(p + i + 12), zero);
    }
    for (; i + 4 <= count; i += 4) _mm_storeu_si128((__m128i*)(p + i), zero);
    for (; i < count; i++) p[i] = 0;
}

template <int kShift1, int kShift2, bool kSteps>
void VolumeDCLimitWith(int32_t* in, int32_t* changes, int32_t* level, int32_t* out, int32_t count,
                       int64_t v, int64_t m1, int64_t m2) {
    auto scale = [](int64_t x, int shift, int64_t m) { return shift >= 0 ? x >> shift : (x * m) >> 16; };
    // The limit is seldom reached: one test on the way, not two selects.
    // The output (o >> 16) is within it exactly when o is within 32 bits.
    auto limit = [](int64_t o) {
        return ((uint64_t)o + 0x80000000u) >> 32 ? (o < 0 ? -32768 : 32767) : (int32_t)(o >> 16);
    };
    // The stages' levels, negated: the first stage's gap ino - acc1 is then
    // one addition into a third register.
    int64_t n1 = -acc1, n2 = -acc2;
    int32_t run = kSteps ? *level : 0;
    // One sample from its input x: both stages move, and the output before
    // its limit (acc1 + acc2 - ino, from what the second stage already
    // holds) comes back in o; tells whether either stage moved.
    auto stages = [&](int32_t x, int64_t& o) {
        const int64_t ino = (int64_t)x * v;
        const int64_t move1 = scale(ino + n1, kShift1, m1);
        n1 -= move1;
        const int64_t gap2 = ino + n1 + n2;
        const int64_t move2 = scale(gap2, kShift2, m2);
        n2 -= move2;
        o = move2 - gap2;
        return (move1 | move2) != 0;
    };
    auto filterInput = [&](int32_t i, int32_t x) {
        int64_t o;
        const bool moved = stages(x, o);
        out[i] = limit(o);
        return moved;
    };
    // One sample from the buffers, whose entries read are cleared
    // afterwards, all at once.
    auto filter = [&](int32_t i, int32_t& x) {
        x = in[i];
        if (kSteps) {
            run += changes[i];
            x += run * 16;
        }
        return filterInput(i, x);
    };
    int32_t i = 0, x = 0;
    // Entries [1, stillEnd) need no clearing at the end: they are found zero
    // on the way, or cleared as they are read.
    const int32_t first = std::min(count, 1);
    int32_t stillEnd = first;
    // Where neither stage moved at the first sample, the state holds for as
    // long as the input does, and so does the output: a frame of silence
    // (a silent game's every frame) costs a test of four samples at a time.
    if (count > 0 && !filter(i++, x)) {
        const int32_t t = out[0];
        const __m128i held = _mm_set1_epi32(t), zero = _mm_setzero_si128(), same = _mm_set1_epi32(x);
        // The lanes of the next four entries that still hold the input.
        auto still = [&](int32_t at) {
            const __m128i entries = _mm_loadu_si128((const __m128i*)(in + at));
            if (kSteps)
                return _mm_movemask_epi8(_mm_cmpeq_epi32(
                           _mm_or_si128(entries, _mm_loadu_si128((const __m128i*)(changes + at))), zero)) ==
                       0xFFFF;
            return _mm_movemask_epi8(_mm_cmpeq_epi32(entries, same)) == 0xFFFF;
        };
        if (!kSteps || x == run * 16) {
            for (; i + 4 <= count && still(i); i += 4) _mm_storeu_si128((__m128i*)(out + i), held);
            if (kSteps)
                for (; i < count && !(in[i] | changes[i]); i++) out[i] = t;
            else
                for (; i < count && in[i] == x; i++) out[i] = t;
            if (kSteps) stillEnd = i;
        }
    }
    if (kSteps) {
        // The inputs with their level steps four at a time, off the chain:
        // written to out and read back one by one, the entries read cleared
        // on the way (out last, as it may be in).
        const __m128i zero = _mm_setzero_si128();
        __m128i carried = _mm_set1_epi32(run);
        auto prepare = [&](int32_t at) {
            __m128i sum = _mm_loadu_si128((const __m128i*)(changes + at));
            sum = _mm_add_epi32(sum, _mm_slli_si128(sum, 4));
            sum = _mm_add_epi32(sum, _mm_slli_si128(sum, 8));
            sum = _mm_add_epi32(sum, carried);
            carried = _mm_shuffle_epi32(sum, 0xFF);
            const __m128i entries = _mm_add_epi32(_mm_loadu_si128((const __m128i*)(in + at)), _mm_slli_epi32(sum, 4));
            _mm_storeu_si128((__m128i*)(in + at), zero);
            _mm_storeu_si128((__m128i*)(changes + at), zero);
            _mm_storeu_si128((__m128i*)(out + at), entries);
            return entries;
        };
        auto checked = [&](int32_t at, int32_t n) {
            for (int32_t j = 0; j < n; j++) filterInput(at + j, out[at + j]);
        };
        // Where every input x lies in [-2^span, 2^span), with 2^span v below
        // 2^45, each product ino = x v is below 2^45 in size. A stage moves
        // by its gap scaled down, so its level never passes its target: the
        // first stays between where it was and the input, so below 2^45 if
        // it starts there; the second between where it was and the first
        // stage's gap ino - acc1 (below 2^46), so below 2^46 if it starts
        // there. The output before its limit, move2 - gap2, lies between 0
        // and -gap2, and gap2 = ino - acc1 - acc2 is below 2^47 in size:
        // shifted by 16 it fits 32 bits, and a saturating pack limits eight
        // outputs at once. From the first group of sixteen whose inputs
        // leave the range on, each output is limited on its own.
        int32_t span = 30;
        while (span >= 0 && v >> (45 - span)) span--;
        auto below = [](int64_t a, int bits) { return a > -((int64_t)1 << bits) && a < (int64_t)1 << bits; };
        if (span >= 0 && below(n1, 45) && below(n2, 46)) {
            // x + 2^span, as unsigned, is below 2^(span + 1) exactly when x is
            // in range, and so is an OR of such sums when each is.
            const __m128i bias = _mm_set1_epi32((int32_t)(1u << span)), spanBits = _mm_cvtsi32_si128(span + 1);
            auto inRange = [&](__m128i e0, __m128i e1, __m128i e2, __m128i e3) {
                const __m128i sums = _mm_or_si128(_mm_or_si128(_mm_add_epi32(e0, bias), _mm_add_epi32(e1, bias)),
                                                  _mm_or_si128(_mm_add_epi32(e2, bias), _mm_add_epi32(e3, bias)));
                return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srl_epi32(sums, spanBits), zero)) == 0xFFFF;
            };
            // The outputs before their limit. Bytes 2 to 5 of each hold it
            // shifted by 16: loads from there give the shifted outputs in
            // lanes 0 and 2 (the last reads two bytes past the sixteenth).
            int64_t wide[17];
            auto shifted = [](const int64_t* o) {
                const __m128 a = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)((const char*)o + 2)));
                const __m128 b = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)((const char*)o + 18)));
                return _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            };
            auto limitEight = [&](int32_t* to, const int64_t* o) {
                const __m128i limited = _mm_packs_epi32(shifted(o), shifted(o + 4));
                _mm_storeu_si128((__m128i*)to, _mm_srai_epi32(_mm_unpacklo_epi16(limited, limited), 16));
                _mm_storeu_si128((__m128i*)(to + 4), _mm_srai_epi32(_mm_unpackhi_epi16(limited, limited), 16));
            };
            for (; i + 16 <= count; i += 16) {
                const __m128i e0 = prepare(i), e1 = prepare(i + 4), e2 = prepare(i + 8), e3 = prepare(i + 12);
                if (!inRange(e0, e1, e2, e3)) {
                    checked(i, 16);
                    i += 16;
                    break;
                }
                for (int32_t j = 0; j < 16; j++) stages(out[i + j], wide[j]);
                limitEight(out + i, wide);
                limitEight(out + i + 8, wide + 8);
            }
        }
        // Eight at a time, so that the index steps once for the eight.
        for (; i + 8 <= count; i += 8) {
            prepare(i);
            prepare(i + 4);
            checked(i, 8);
        }
        for (; i + 4 <= count; i += 4) {
            prepare(i);
            checked(i, 4);
        }
        run = _mm_cvtsi128_si32(carried);
        stillEnd = i;
    }
    // Four at a time, so that the buffers' index steps once for the four.
    for (; i + 4 <= count; i += 4) {
        filter(i, x);
        filter(i + 1, x);
        filter(i + 2, x);
        filter(i + 3, x);
    }
    for (; i < count; i++) filter(i, x);
    acc1 = -n1;
    acc2 = -n2;
    // Where out is in, the outputs have taken the inputs' place.
    if (in != out) {
        ClearEntries(in, first);
        ClearEntries(in + stillEnd, count - stillEnd);
    }
    if (kSteps) {
        ClearEntries(changes, first);
        ClearEntries(changes + stillEnd, count - stillEnd);
    }
    if (kSteps) *level = run;
}

// Volume, two-stage DC blocking and limiting, from in to out (which may be
// the same buffer); every input entry read is zeroed.
template <bool kSteps>
void VolumeDCLimit(int32_t* in, int32_t* changes, int32_t* level, int32_t* out, int32_t count, int64_t v) {
    uint32_t rate = (uint32_t)std::max(FSettings.soundRate, 1);
    int64_t m1 = 0x5E0000u / rate;
    int64_t m2 = 0x180000u / rate;
    if (m1 == 1 << 7 && m2 == 1 << 5)
        VolumeDCLimitWith<9, 11, kSteps>(in, changes, level, out, count, v, m1, m2);
    else if (m1 == 1 << 6 && m2 == 1 << 4)
        VolumeDCLimitWith<10, 12, kSteps>(in, changes, level, out, count, v, m1, m2);
    else
        VolumeDCLimitWith<-1, -1, kSteps>(in, changes, level, out, count, v, m1, m2);
}

void VolumeDCLimit(int32_t* in, int32_t* out, int32_t count, int64_t v) {
    VolumeDCLimit<false>(in, nullptr, nullptr, out, count, v);
}

int64_t VolumeFactor(void) {
    return ((int64_t)std::max(FSettings.soundVolume, 0) * 65536 * 3) / 400;
}

}  // namespace

void MakeFilters(int32_t rate) {
    BuildTables();
    bool q2 = FSettings.soundQuality == 2;
    mrindex = (q2 ? 1025u : 485u) << 16;
    int64_t clock16 = PAL ? 108960620544LL : 117294545454LL;
    mrratio = (int32_t)(clock16 / std::max(rate, 1));

    int table = rate == 48000 ? 1 : rate == 96000 ? 2 : 0;
    if (q2) {
        const std::array<int32_t, 512>* sets[3][2] = {{&SQ2C44100NTSC, &SQ2C44100PAL},
                                                      {&SQ2C48000NTSC, &SQ2C48000PAL},
                                                      {&SQ2C96000NTSC, &SQ2C96000PAL}};
        const std::array<int32_t, 512>& half = *sets[table][PAL ? 1 : 0];
        for (int k = 0; k < 512; k++) sq2coeffs[k] = sq2coeffs[1023 - k] = half[k];
    } else {
        const std::array<int32_t, 242>* sets[3][2] = {{&C44100NTSC, &C44100PAL},
                                                      {&C48000NTSC, &C48000PAL},
                                                      {&C96000NTSC, &C96000PAL}};
        const std::array<int32_t, 242>& half = *sets[table][PAL ? 1 : 0];
        for (int k = 0; k < 242; k++) coeffs[k] = coeffs[483 - k] = half[k];
    }
}

void SexyFilter(int32_t* in, int32_t* out, int32_t count) {
    VolumeDCLimit(in, out, count, VolumeFactor() * 2);
}

int32_t SexyFilterSteps(int32_t* in, int32_t* changes, int32_t* out, int32_t count) {
    int32_t level = 0;
    VolumeDCLimit<true>(in, changes, &level, out, count, VolumeFactor() * 2);
    return level;
}

void SexyFilter2(int32_t* buffer, int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        acc += ((int64_t)buffer[i] * 65536 - acc) >> 3;
        buffer[i] = (int32_t)(acc >> 16);
    }
}

static int32_t FirAt(const int32_t* h, int32_t taps, const int32_t* in, uint32_t i) {
    int32_t sum = 0;
    for (int32_t k = 0; k < taps; k++) sum += (int32_t)(((int64_t)h[k] * in[i - k]) >> 6);
    return sum;
}

int32_t NeoFilterSound(int32_t* in, int32_t* out, uint32_t count, int32_t* kept) {
    bool q2 = FSettings.soundQuality == 2;
    int32_t taps = q2 ? 1024 : 484;
    const int32_t* h = q2 ? sq2coeffs : coeffs;
    uint32_t end = count ? (count - 1) << 16 : 0;

    int32_t n = 0;
    while (mrindex < end && n < SOUND_WAVE_SIZE) {
        uint32_t i = mrindex >> 16;
        int64_t frac = mrindex & 0xFFFF;
        int64_t a = FirAt(h, taps, in, i);
        int64_t b = FirAt(h, taps, in, i + 1);
        out[n++] = (int32_t)((b * frac + a * (65536 - frac)) >> 27);
        mrindex += mrratio;
    }
    mrindex = mrindex - end + ((uint32_t)taps << 16);
    *kept = taps + 1;

    if (GameExpSound.FillPostFilter) GameExpSound.FillPostFilter(out, n);
    VolumeDCLimit(out, out, n, VolumeFactor() / 4);
    if (FSettings.lowPass && n > 0) SexyFilter2(out, n);
    return n;
}
