// A bare sound unit for tests: powered on over an empty memory map, with its
// registers reached through the handler tables as the CPU would reach them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver.h"
#include "filter.h"

namespace soundtest {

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

// Clocks the frame counter's step 0 at once (lengths, sweeps, envelopes and
// the linear counter) through a five-step-mode write to 0x4017.
inline void ClockHalfFrame() { Write(0x4017, 0x80); }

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

inline double PeakToPeak(const std::vector<int32_t>& s) {
    auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    return *hi - *lo;
}

}  // namespace soundtest
