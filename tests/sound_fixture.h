// A bare sound unit for tests: powered on over an empty memory map, with its
// registers reached through the handler tables as the CPU would reach them.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "filter.h"
#include "utils.h"

namespace soundtest {

constexpr double kNtscClock = 1789772.7272;  // CPU cycles per second

inline void Write(uint32_t address, uint8_t value) { BWrite[address](address, value); }
inline uint8_t Read(uint32_t address) { return ARead[address](address); }

// Runs the CPU hook one cycle at a time, as after one-cycle instructions,
// with timestamp advancing like the CPU's.
inline void Cycles(int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        timestamp++;
        ZAMO_SoundCPUHook(1);
    }
}

// Powers the unit on with the given output rate and quality; the filters'
// states start from zero.
inline void PowerOn(int32_t rate = 0, int32_t quality = 0, uint8_t pal = 0) {
    X6502_Init();
    PAL = pal;
    memset(&GameExpSound, 0, sizeof GameExpSound);
    FSettings.soundVolume = 100;
    FSettings.soundQuality = quality;
    FSettings.lowPass = 0;
    FSettings.soundRate = rate;
    SetSoundVariables();
    ZAMO_ResetMemoryMap();
    ZAMOSND_Power();
    DMCacc = 1;
    ZAMO_SoundSync();  // the in-line limit follows the counter set here
    X.interrupts = 0;
    timestamp = 0;
    acc1 = acc2 = acc = 0;
    memset(WaveFinal, 0, sizeof WaveFinal);
    inbuf = 0;
}

// Leaves the unit as quiet as before the first power-on, so that tests of
// other units that run the CPU see no sound interrupts or sample fetches.
inline void Quiet() {
    PowerOn(0);
    IRQFrameMode = 1;
    X.interrupts = 0;
    ZAMO_ResetMemoryMap();
}

// Sound off again after a test that turned it on.
inline void SoundOff() {
    FSettings.soundRate = 0;
    FSettings.soundQuality = 0;
    Quiet();
}

// The name of a test's run at a quality.
inline std::string QualityName(int quality) { return quality ? "HighQuality" : "LowQuality"; }

// Clocks the frame counter's step 0 at once (lengths, sweeps, envelopes and
// the linear counter) through a five-step-mode write to 0x4017.
inline void ClockHalfFrame() { Write(0x4017, 0x80); }

// Ends the frame at cycle cycles and adds its samples to samples (when
// given); the next frame's time starts at 0.
inline void EndFrame(std::vector<int32_t>* samples, int32_t cycles = 29781) {
    timestamp = cycles;
    const int32_t n = FlushEmulateSound();
    timestamp = 0;
    if (samples) samples->insert(samples->end(), WaveFinal, WaveFinal + n);
}

// Ends frames of cycles CPU cycles each, with nothing run between them, and
// returns the samples of all but the first skip frames.
inline std::vector<int32_t> FlushFrames(int frames, int skip, int32_t cycles = 29781) {
    std::vector<int32_t> samples;
    for (int f = 0; f < frames; f++) EndFrame(f >= skip ? &samples : nullptr, cycles);
    return samples;
}

// ---- Measures of output samples ----

// The fundamental in Hz: the first strong peak of the autocorrelation,
// refined between its neighbours.
inline double Pitch(const std::vector<int32_t>& s, double rate, int maxLag = 1100) {
    double mean = 0;
    for (int32_t v : s) mean += v;
    mean /= s.size();
    std::vector<double> r(maxLag + 2);
    for (int lag = 0; lag <= maxLag + 1; lag++) {
        double sum = 0;
        for (size_t i = 0; i + lag < s.size(); i++) sum += (s[i] - mean) * (s[i + lag] - mean);
        r[lag] = sum / (s.size() - lag);
    }
    double best = 0;
    for (int lag = 20; lag <= maxLag; lag++) best = std::max(best, r[lag]);
    for (int lag = 20; lag <= maxLag; lag++) {
        if (r[lag] >= 0.8 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            double shift = 0.5 * (a - c) / (a - 2 * b + c);
            return rate / (lag + shift);
        }
    }
    return 0;
}

// Upper-half mean less lower-half mean: the height of a two-level wave.
inline double TwoLevelHeight(std::vector<int32_t> s) {
    std::sort(s.begin(), s.end());
    double lo = 0, hi = 0;
    size_t half = s.size() / 2;
    for (size_t i = 0; i < half; i++) lo += s[i], hi += s[s.size() - 1 - i];
    return (hi - lo) / half;
}

// The height of the steps of a two-level wave whose levels change slowly:
// the median change across span samples wherever that change is large. The
// DC-blocking stage lets a step through whole but bends the plateaus between.
inline double StepHeight(const std::vector<int32_t>& s, size_t span) {
    std::vector<double> d;
    for (size_t i = 0; i + span < s.size(); i++) d.push_back(std::fabs(double(s[i + span] - s[i])));
    double big = *std::max_element(d.begin(), d.end()) / 2;
    std::vector<double> steps;
    for (double v : d)
        if (v > big) steps.push_back(v);
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    return steps[steps.size() / 2];
}

// The largest change across span samples.
inline double LargestChange(const std::vector<int32_t>& s, size_t span) {
    double biggest = 0;
    for (size_t i = 0; i + span < s.size(); i++) biggest = std::max(biggest, std::fabs(double(s[i + span] - s[i])));
    return biggest;
}

// One frame of cycles CPU cycles in which act runs at cycle at: the output
// samples before and after that moment, margin samples on each side left out
// (the high-quality filter spreads a change over a few samples).
struct SplitFrame {
    std::vector<int32_t> before, after;
};
inline SplitFrame FrameSplitAt(int32_t at, void (*act)(void), size_t margin = 40, int32_t cycles = 29781) {
    timestamp = at;
    act();
    timestamp = cycles;
    const int32_t n = FlushEmulateSound();
    timestamp = 0;
    const size_t cut = (size_t)((double)at * n / cycles);
    SplitFrame split;
    if (cut > margin) split.before.assign(WaveFinal, WaveFinal + cut - margin);
    if (cut + margin < (size_t)n) split.after.assign(WaveFinal + cut + margin, WaveFinal + n);
    return split;
}

// Where the output jumps (across two samples, as an edge may fall inside
// one) by more than half its largest jump: the first sample of each edge of
// a slow square.
inline std::vector<size_t> Edges(const std::vector<int32_t>& s) {
    const double biggest = LargestChange(s, 2);
    std::vector<size_t> edges;
    for (size_t i = 0; i + 2 < s.size(); i++)
        if (std::fabs(double(s[i + 2] - s[i])) > biggest / 2 && (edges.empty() || edges.back() + 2 < i))
            edges.push_back(i);
    return edges;
}

inline double PeakToPeak(const std::vector<int32_t>& s) {
    auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    return *hi - *lo;
}

// The CRC-32 of samples as the host holds them, for golden values.
inline uint32_t Checksum(const std::vector<int32_t>& s) {
    return CalcCRC32(0, reinterpret_cast<const uint8_t*>(s.data()), (uint32_t)(s.size() * sizeof s[0]));
}

}  // namespace soundtest
