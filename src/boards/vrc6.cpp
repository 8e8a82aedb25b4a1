// Konami VRC6 (mappers 24 and 26, and NSF music that declares the chip): PRG
// and CHR banking, mirroring, the Konami IRQ counter, and the chip's two pulse
// channels and sawtooth. Mapper 26 is the same board with CPU lines A0 and A1
// reaching the chip swapped.
//
// The channels render lazily, like the console's: each brings itself up to
// the present before one of its registers changes, and the end of the frame
// renders the rest. Low quality renders at sixteen positions per output
// sample into Wave, high quality at one entry per CPU cycle into WaveHi.
#include <algorithm>
#include <cstring>

#include "boards/boards.h"
#include "boards/konami_irq.h"
#include "boards/oldboard.h"
#include "cart.h"
#include "memory.h"
#include "nsf.h"
#include "sound.h"
#include "x6502.h"
#include "zamo.h"

namespace {

int32_t swaparoo;  // 1: mapper 26's swapped address lines

// The register sets in the mapper bytes: pulse 1 at MapperBytes2[0..2],
// pulse 2 at MapperBytes2[4..6], the sawtooth at MapperBytes3[0..2].
uint8_t* const Pulse[2] = {MapperBytes2, MapperBytes2 + 4};
uint8_t* const Saw = MapperBytes3;

void (*sfun[3])(void);  // each channel's renderer in force; null while sound is off
int32_t CVBC[3];        // each channel's rendered position
int32_t vcount[3];      // period countdowns (the high-quality sawtooth's too)
int32_t dcount[2];      // the pulses' duty steps, 0-15

// The low-quality sawtooth.
int32_t saw1phaseacc;  // countdown to the next accumulator step
int32_t phaseacc;      // accumulator
uint8_t b3;            // steps since the accumulator was cleared, 0-6
int32_t duff;          // present level

// The high-quality sawtooth (its countdown is vcount[2]).
int32_t phaseaccHQ;
uint8_t b3HQ;

int32_t Period(const uint8_t* r) { return ((r[2] & 0x0F) << 8 | r[1]) + 1; }

// The position range still to render on the low-quality path; false when the
// channel is up to date.
bool LQRange(int x, uint32_t& start, uint32_t& end) {
    end = LQPosition();
    start = (uint32_t)CVBC[x];
    if (start >= end) return false;
    CVBC[x] = (int32_t)end;
    return true;
}

bool HQRange(int x, int32_t& start, int32_t& end) {
    end = HQPosition();
    start = CVBC[x];
    if (start >= end) return false;
    CVBC[x] = end;
    return true;
}

// Adds level to Wave at every position of [p, end): one addition per output
// sample the range touches.
void AddLQ(uint32_t p, uint32_t end, int32_t level) {
    if (!level) return;
    while (p < end) {
        const uint32_t next = std::min(end, (p | 15) + 1);
        Wave[p >> 4] += level * (int32_t)(next - p);
        p = next;
    }
}

void AddHQ(int32_t t, int32_t end, int32_t level) {
    if (!level) return;
    for (; t < end; t++) WaveHi[t] += level;
}

// Positions until a countdown of count, less inc at each, reaches 0 or less
// (at least the present one).
uint32_t PositionsToStep(int32_t count, int32_t inc) {
    return count > 0 ? (uint32_t)((count + inc - 1) / inc) : 1;
}

// The channels keep their level between steps, so each renders a run of
// positions at a time; the result is that of rendering them one by one.
void DoSQV(int x) {
    uint32_t p, end;
    if (!LQRange(x, p, end)) return;
    const uint8_t* r = Pulse[x];
    if (!(r[2] & 0x80)) return;
    const int32_t level = (r[0] & 15) * 12;
    if (r[0] & 0x80) {
        AddLQ(p, end, level);
        return;
    }
    const int32_t inc = std::max(nesincsize, 1);
    const int32_t period = Period(r) << 17;
    const int32_t duty = (r[0] >> 4) & 7;
    int32_t step = dcount[x] & 15;
    int32_t count = vcount[x];
    while (p < end) {
        const uint32_t n = std::min(PositionsToStep(count, inc), end - p);
        if (duty < step) AddLQ(p, p + n, level);
        p += n;
        count -= (int32_t)n * inc;
        while (count <= 0) {
            count += period;
            step = (step + 1) & 15;
        }
    }
    vcount[x] = count;
    dcount[x] = step;
}

void DoSQV1(void) { DoSQV(0); }
void DoSQV2(void) { DoSQV(1); }

void DoSawV(void) {
    uint32_t p, end;
    if (!LQRange(2, p, end)) return;
    if (!(Saw[2] & 0x80)) return;
    const int32_t inc = std::max(nesincsize, 1);
    const int32_t period = Period(Saw) << 18;
    const int32_t rate = Saw[0] & 0x3F;
    while (p < end) {
        // The level changes on the position whose countdown reaches 0 and
        // counts from that position on.
        const uint32_t n = PositionsToStep(saw1phaseacc, inc);
        if (n > end - p) {
            AddLQ(p, end, duff);
            saw1phaseacc -= (int32_t)(end - p) * inc;
            break;
        }
        AddLQ(p, p + n - 1, duff);
        p += n;
        saw1phaseacc -= (int32_t)n * inc;
        while (saw1phaseacc <= 0) {
            if (b3 >= 6) {
                phaseacc = 0;
                b3 = 0;
            } else {
                phaseacc += rate;
                b3++;
            }
            duff = ((phaseacc >> 3) & 0x1F) * 12;
            saw1phaseacc += period;
        }
        AddLQ(p - 1, p, duff);
    }
}

void DoSQVHQ(int x) {
    int32_t t, end;
    if (!HQRange(x, t, end)) return;
    const uint8_t* r = Pulse[x];
    if (!(r[2] & 0x80)) return;
    const int32_t level = (r[0] & 15) * 192;
    if (r[0] & 0x80) {
        AddHQ(t, end, level);
        return;
    }
    const int32_t period = Period(r);
    const int32_t duty = (r[0] >> 4) & 7;
    int32_t step = dcount[x] & 15;
    int32_t count = vcount[x];
    while (t < end) {
        // A step lasts until its countdown reaches 0, at least one cycle.
        const int32_t n = std::min(std::max(count, 1), end - t);
        if (duty < step) AddHQ(t, t + n, level);
        t += n;
        count -= n;
        if (count <= 0) {
            count = period;
            step = (step + 1) & 15;
        }
    }
    vcount[x] = count;
    dcount[x] = step;
}

void DoSQV1HQ(void) { DoSQVHQ(0); }
void DoSQV2HQ(void) { DoSQVHQ(1); }

void DoSawVHQ(void) {
    int32_t t, end;
    if (!HQRange(2, t, end)) return;
    if (!(Saw[2] & 0x80)) return;
    const int32_t period = Period(Saw);
    const int32_t rate = Saw[0] & 0x3F;
    while (t < end) {
        const int32_t n = std::min(std::max(vcount[2], 1), end - t);
        AddHQ(t, t + n, ((phaseaccHQ >> 3) & 0x1F) * 192);
        t += n;
        vcount[2] -= n;
        if (vcount[2] <= 0) {
            b3HQ++;
            phaseaccHQ += rate;
            vcount[2] = 2 * period;
            if (b3HQ >= 7) {
                b3HQ = 0;
                phaseaccHQ = 0;
            }
        }
    }
}

// FillLQ: the rest of the frame, then the next frame's start position.
void VRC6Sound(int32_t count) {
    DoSQV1();
    DoSQV2();
    DoSawV();
    for (int32_t& position : CVBC) position = count;
}

void VRC6SoundHQ(void) {
    DoSQV1HQ();
    DoSQV2HQ();
    DoSawVHQ();
}

void VRC6SyncHQ(int32_t kept) {
    for (int32_t& position : CVBC) position = kept;
}

// SettingsChanged: the hooks, the renderers of the quality in force, and every
// channel restarted from position 0.
void VRC6_ESI(void) {
    GameExpSound.FillLQ = VRC6Sound;
    GameExpSound.FillHQ = VRC6SoundHQ;
    GameExpSound.ResyncHQ = VRC6SyncHQ;
    GameExpSound.SettingsChanged = VRC6_ESI;
    memset(CVBC, 0, sizeof CVBC);
    memset(vcount, 0, sizeof vcount);
    memset(dcount, 0, sizeof dcount);
    if (!FSettings.soundRate) {
        sfun[0] = sfun[1] = sfun[2] = nullptr;
    } else if (FSettings.soundQuality <= 0) {
        sfun[0] = DoSQV1;
        sfun[1] = DoSQV2;
        sfun[2] = DoSawV;
    } else {
        sfun[0] = DoSQV1HQ;
        sfun[1] = DoSQV2HQ;
        sfun[2] = DoSawVHQ;
    }
}

void PowerSound(void) {
    saw1phaseacc = phaseacc = duff = 0;
    b3 = 0;
    phaseaccHQ = 0;
    b3HQ = 0;
    VRC6_ESI();
}

// The nine sound registers; false for any other address. The channel is
// brought up to the present with its old settings before the byte lands.
bool SoundWrite(uint32_t A, uint8_t V) {
    const uint32_t r = A & 3;
    int channel;
    uint8_t* regs;
    switch (A & 0xF003) {
    case 0x9000: case 0x9001: case 0x9002: channel = 0; regs = Pulse[0]; break;
    case 0xA000: case 0xA001: case 0xA002: channel = 1; regs = Pulse[1]; break;
    case 0xB000: case 0xB001: case 0xB002: channel = 2; regs = Saw; break;
    default: return false;
    }
    if (sfun[channel]) sfun[channel]();
    regs[r] = V;
    return true;
}

void VRC6SW(uint32_t A, uint8_t V) { SoundWrite(A, V); }

void Mapper24_write(uint32_t A, uint8_t V) {
    if (swaparoo) A = (A & 0xFFFC) | ((A >> 1) & 1) | ((A << 1) & 2);
    if (SoundWrite(A, V)) return;
    switch (A & 0xF003) {
    case 0x8000: ROM_BANK16(0x8000, V); break;
    case 0xB003:
        switch (V & 0x0F) {
        case 0x0: MIRROR_SET2(1); break;
        case 0x4: MIRROR_SET2(0); break;
        case 0x8: onemir(0); break;
        case 0xC: onemir(1); break;
        }
        break;
    case 0xC000: ROM_BANK8(0xC000, V); break;
    case 0xD000: case 0xD001: case 0xD002: case 0xD003: VROM_BANK1((A & 3) * 0x400, V); break;
    case 0xE000: case 0xE001: case 0xE002: case 0xE003: VROM_BANK1(0x1000 + (A & 3) * 0x400, V); break;
    case 0xF000: iNESIRQLatch = V; break;
    case 0xF001: KonamiIRQControl(V, &MapperBytes1[0], 0); break;
    case 0xF002: KonamiIRQAcknowledge(MapperBytes1[0]); break;
    }
}

void Init(int32_t swapped) {
    SetWriteHandler(0x8000, 0xFFFF, Mapper24_write);
    PowerSound();
    swaparoo = swapped;
    MapIRQHook = KonamiIRQHook;
    KonamiIRQPower();
}

}  // namespace

void Mapper24_init(void) { Init(0); }
void Mapper26_init(void) { Init(1); }

void NSFVRC6_Init(void) {
    // The player keeps nothing of its own in the mapper bytes, so an earlier
    // game's values would sound: the chip starts silent.
    memset(Pulse[0], 0, 3);
    memset(Pulse[1], 0, 3);
    memset(Saw, 0, 3);
    PowerSound();
    SetWriteHandler(0x8000, 0xBFFF, VRC6SW);
}
