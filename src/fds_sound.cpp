// The disk system's wavetable channel: 64 six-bit samples stepped through by
// a 12-bit frequency, bent by a modulator that walks 32 three-bit deltas,
// with a volume envelope and a modulation envelope. The chip works in ticks
// of two CPU cycles; it is rendered lazily up to the present CPU time, at
// sixteen steps per output sample on the low-quality path and one step per
// CPU cycle on the high-quality path.
#include <algorithm>
#include <cstring>

#include "fds.h"
#include "memory.h"
#include "sound.h"
#include "state.h"
#include "x6502.h"
#include "zamo.h"

FDSSoundState fdso;

namespace {

int32_t counto[2];  // the two envelopes' step counters
int32_t FBC;        // rendered up to here: sixteenths of a sample, or CPU cycles

constexpr int64_t kTick = 256LL << 32;
constexpr int64_t kTickDue = 0x8000;
// The NTSC CPU clock times 128 x 2^32: 128 in the integer part of acc per
// CPU cycle is one tick every two cycles.
constexpr uint64_t kClockSteps = 983937962356363648ULL;
constexpr uint64_t kHQStep = 128ULL << 32;
constexpr uint32_t kPhaseMask = 0x1FFFFFF;

enum : uint8_t { REG_VOLUME = 0, REG_FREQ_LOW = 2, REG_FREQ_HIGH = 3, REG_MOD_ENV = 4, REG_MOD_POS = 5,
                 REG_MOD_LOW = 6, REG_MOD_HIGH = 7, REG_MASTER = 9, REG_ENV_SPEED = 10 };

uint32_t Frequency() { return fdso.soundregs[REG_FREQ_LOW] | (fdso.soundregs[REG_FREQ_HIGH] & 0x0F) << 8; }
uint32_t ModFrequency() { return fdso.soundregs[REG_MOD_LOW] | (fdso.soundregs[REG_MOD_HIGH] & 0x0F) << 8; }
bool WriteMode() { return fdso.soundregs[REG_MASTER] & 0x80; }

// Envelope i (0 volume, 1 modulation) moves its gain by one each time its
// counter has run down from its speed; bit 7 of its register stops it.
void EnvelopeStep() {
    for (int i = 0; i < 2; i++) {
        const uint8_t reg = fdso.soundregs[i ? REG_MOD_ENV : REG_VOLUME];
        if (reg & 0x80) continue;
        if (counto[i] > 0) {
            counto[i]--;
            continue;
        }
        if (reg & 0x40) {
            if (fdso.gain[i] < 63) fdso.gain[i]++;
        } else if (fdso.gain[i] > 0) {
            fdso.gain[i]--;
        }
        counto[i] = reg & 0x3F;
    }
}

// One tick. The pitch is multiplied bit by bit over a group of eight ticks:
// each tick doubles freqshift and adds it to the phase when the multiplier's
// next bit is set, so a group adds F x mulbits; the modulator chooses the
// multiplier at the group's first tick, 128 meaning no bend.
void Tick() {
    fdso.acc -= kTick;
    uint32_t freqshift = (uint32_t)fdso.freqshift << 1;
    fdso.mulbits >>= 1;
    const uint32_t F = Frequency();
    bool advance = true;
    if ((fdso.tick & 7) == 0) {
        fdso.modphase = (int32_t)((uint32_t)fdso.modphase + ModFrequency());
        freqshift = F;
        if (fdso.soundregs[REG_MOD_HIGH] & 0x80) {
            fdso.nextphase = (int32_t)(((uint32_t)fdso.phase + F) & kPhaseMask);
            fdso.mulbits = 0x80;
            advance = false;
        } else {
            const uint8_t m = fdso.modtable[((uint32_t)fdso.modphase >> 13) & 0x1F];
            int32_t d = 0;
            if (m & 3) d = ((m & 4) ? (m & 3) - 4 : (m & 3)) * fdso.gain[1] * 2;
            if (d > 127) d = 127;
            fdso.mulbits = d < -128 ? 0 : (uint8_t)(d + 128);
        }
    }
    fdso.freqshift = (int32_t)freqshift;
    if (advance) {
        fdso.nextphase = (int32_t)((freqshift + (uint32_t)fdso.phase) & kPhaseMask);
        if (fdso.mulbits & 1) fdso.phase = fdso.nextphase;
    }

    fdso.envacc--;
    fdso.tick = (fdso.tick + 1) & 7;
    if (fdso.envacc <= 0) {
        fdso.envacc += 3 * fdso.soundregs[REG_ENV_SPEED];
        if (!(fdso.soundregs[REG_FREQ_HIGH] & 0x40)) EnvelopeStep();
    }
}

// One rendering step: the ticks it covers, then the level. The volume gain
// sounds at most as 32, whatever the envelope has reached.
int32_t RenderStep() {
    fdso.acc += (int64_t)fdso.step;
    while (fdso.acc >= kTickDue) Tick();
    const int32_t G = std::min<int32_t>(fdso.gain[0], 32);
    const int32_t S = fdso.wave[((uint32_t)fdso.phase >> 19) & 0x3F] & 0x3F;
    const int32_t v = G * 4 * S / ((fdso.soundregs[REG_MASTER] & 3) + 2);
    return v + (v >> 1);
}

// While the wavetable is open for writing the channel is silent and stands
// still; its position moves on all the same.
void RenderLQ() {
    if (!FSettings.soundRate || !soundtsinc) return;
    const int32_t end = (int32_t)LQPosition();
    if (WriteMode()) {
        FBC = std::max(FBC, end);
        return;
    }
    for (; FBC < end; FBC++) Wave[FBC >> 4] += RenderStep() >> 4;
}

void RenderHQ() {
    if (!FSettings.soundRate) return;
    const int32_t end = HQPosition();
    if (WriteMode()) {
        FBC = std::max(FBC, end);
        return;
    }
    for (; FBC < end; FBC++) WaveHi[FBC] += RenderStep();
}

void RenderToPresent() {
    if (FSettings.soundQuality)
        RenderHQ();
    else
        RenderLQ();
}

void FDSSound(int32_t pos) {
    RenderLQ();
    FBC = pos;
}

void RenderSoundHQ(void) { RenderHQ(); }
void HQSync(int32_t pos) { FBC = pos; }

uint8_t FDSWaveRead(uint32_t A) { return (uint8_t)((X.dataBus & 0xC0) | fdso.wave[A & 0x3F]); }

void FDSWaveWrite(uint32_t A, uint8_t V) {
    if (WriteMode()) fdso.wave[A & 0x3F] = V & 0x3F;
}

uint8_t FDSSRead(uint32_t A) {
    switch (A) {
    case 0x4090: return (uint8_t)((X.dataBus & 0xC0) | fdso.gain[0]);
    case 0x4092: return (uint8_t)((X.dataBus & 0xC0) | fdso.gain[1]);
    default: return X.dataBus;
    }
}

void FDSSWrite(uint32_t A, uint8_t V) {
    RenderToPresent();
    switch (A) {
    case 0x4080:
    case 0x4084:
        if (V & 0x80) fdso.gain[(A - 0x4080) >> 2] = V & 0x3F;
        break;
    case 0x4087:
        fdso.soundregs[REG_MOD_POS] = 0;
        fdso.modphase = 0;
        break;
    case 0x4088:
        fdso.modphase = 0;
        fdso.modtable[fdso.soundregs[REG_MOD_POS] & 0x1F] = V & 7;
        fdso.soundregs[REG_MOD_POS] = (fdso.soundregs[REG_MOD_POS] + 1) & 0x1F;
        break;
    default: break;
    }
    fdso.soundregs[A - 0x4080] = V;
}

void SetHandlers(void) {
    SetReadHandler(0x4040, 0x407F, FDSWaveRead);
    SetWriteHandler(0x4040, 0x407F, FDSWaveWrite);
    SetWriteHandler(0x4080, 0x408A, FDSSWrite);
    SetReadHandler(0x4090, 0x4092, FDSSRead);
}

// The step follows the output rate and quality; with sound off it stays.
void FDS_ESI(void) {
    if (FSettings.soundRate > 0) {
        if (FSettings.soundQuality)
            fdso.step = kHQStep;
        else
            fdso.step = kClockSteps / (16ULL * (uint64_t)FSettings.soundRate);
    }
    SetHandlers();
}

}  // namespace

void FDSSoundReset(void) {
    memset(&fdso, 0, sizeof fdso);
    FDS_ESI();
    GameExpSound.FillLQ = FDSSound;
    GameExpSound.FillHQ = RenderSoundHQ;
    GameExpSound.ResyncHQ = HQSync;
    GameExpSound.SettingsChanged = FDS_ESI;
}

void FDSSoundStateAdd(void) {
    AddExState(fdso.wave, sizeof fdso.wave, 0, "WAVE");
    AddExState(fdso.modtable, sizeof fdso.modtable, 0, "MWAV");
    AddExState(fdso.gain, sizeof fdso.gain, 0, "AMPL");
    AddExState(fdso.soundregs, sizeof fdso.soundregs, 0, "SPSG");
    AddExState(&fdso.mulbits, 1, 0, "B88");
    AddExState(&fdso.tick, 4, 1, "CLOC");
    AddExState(&fdso.freqshift, 4, 1, "B60");
    AddExState(&fdso.nextphase, 4, 1, "B66");
    AddExState(&fdso.phase, 4, 1, "B68");
    AddExState(&fdso.modphase, 4, 1, "B76");
}
