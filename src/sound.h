// The sound unit: the five channels and the frame counter behind 0x4000-0x4017,
// rendering at the output rate, and the hooks through which extra sound chips
// join it.
#pragma once
#include <cstdint>

#include "state.h"
#include "x6502.h"

// An extra sound chip's entry points; a null hook is not present.
struct ExpSoundHooks {
    // Low quality, end of frame: render up to the frame's end, then re-base to
    // count, the sixteenths of an output sample already done in the next frame.
    void (*FillLQ)(int32_t count);
    // High quality: add into the decimated output before volume and DC removal.
    void (*FillPostFilter)(int32_t* buffer, int32_t count);
    // High quality, end of frame: render into bits 0-15 of WaveHi up to now.
    void (*FillHQ)(void);
    // High quality: the per-cycle buffer kept its last `kept` entries at its start.
    void (*ResyncHQ)(int32_t kept);
    // The output rate or quality changed.
    void (*SettingsChanged)(void);
    // The next game is being loaded: release the chip's state.
    void (*Shutdown)(void);
};

struct EnvelopeUnit {
    uint8_t speed;    // constant volume, and the envelope period less one
    uint8_t mode;     // bit 0 constant volume, bit 1 loop (also halts the length counter)
    uint8_t divider;
    uint8_t decay;    // envelope level 0-15
    int32_t restart;  // set by a write to the channel's fourth register
};

constexpr int32_t SOUND_WAVE_SIZE = 2560;    // output samples per frame, at most
constexpr int32_t SOUND_WAVEHI_SIZE = 40000; // CPU cycles per frame plus kept history
constexpr int32_t SOUND_RATE_MIN = 8000;
constexpr int32_t SOUND_RATE_MAX = 96000;

extern ExpSoundHooks GameExpSound;

// Rendering buffers and the time conversion every sound chip uses.
extern int32_t Wave[SOUND_WAVE_SIZE];
extern int32_t WaveHi[SOUND_WAVEHI_SIZE];
extern int32_t WaveFinal[SOUND_WAVE_SIZE];
extern int32_t inbuf;
extern int32_t soundtsoffs;
extern uint32_t soundtsinc;
extern int32_t nesincsize;
// The present CPU time as a position in sixteenths of an output sample,
// limited to what Wave holds; and as a WaveHi entry.
uint32_t LQPosition(void);
int32_t HQPosition(void);
// x / nesincsize for x below 2^33, as the low-quality squares take it.
uint32_t StepQuotient(uint64_t x);

// Where the low-quality noise and triangle step, for one period (full, the
// count a step adds: for the noise its period shifted up by 18) and rate
// (step): see sound.cpp. Noise blocks hold up to NOISE_BLOCK_MAX steps.
constexpr int NOISE_BLOCK_MAX = 28;
// All in 64 bits: the renderer's 32-bit stores cannot alias them, so its
// loop keeps what it reads of them in registers.
struct StepTable {
    int64_t full, step;
    uint64_t perPeriod;  // the noise's: 2^32 / (full >> 18), rounded up
    // The positions to each step (upper 32 bits) and how far short of a
    // whole position the step's count falls with nothing behind (lower).
    uint64_t at[NOISE_BLOCK_MAX + 1];
};
const StepTable& NoiseStepsFor(int32_t full, int32_t step);
// With behind the count's shortfall at the next step: the positions from
// it to step j after it, the shortfall there, and the steps before most
// that lie at most reach positions on.
uint32_t NoiseStepOffset(const StepTable& t, int j, int32_t behind);
int32_t NoiseBehindAfter(const StepTable& t, int j, int32_t behind);
uint32_t NoiseStepsWithin(const StepTable& t, uint32_t reach, int32_t behind, uint32_t most);
// The low-quality triangle's timer from count at position 0 up to end: the
// positions of its steps up to and at end (the first most of them into at),
// how many there are, and the count at end, left in count.
uint32_t TriangleStepsUpTo(int32_t full, int32_t step, uint32_t end, int32_t& count, uint32_t* at, uint32_t most);

// Channel and frame-counter state, read by the debugger.
extern uint8_t PSG[0x10];
extern uint8_t EnabledChannels;
extern int32_t lengthcount[4];
extern uint8_t sweepon[2];
extern uint8_t SweepCount[2];
extern int32_t curfreq[2];
extern int32_t RectDutyCount[2];
extern uint8_t TriMode;
extern uint8_t TriCount;
extern int32_t tristep;
extern uint16_t nreg;
extern EnvelopeUnit EnvUnits[3];

extern uint8_t DMCFormat;
extern int32_t DMCPeriod;
extern uint8_t RawDALatch;
extern uint8_t DMCAddressLatch, DMCSizeLatch;
extern int32_t DMCAddress;
extern int32_t DMCSize;
extern uint8_t DMCDMABuf;
extern uint8_t DMCHaveDMA;
extern uint8_t DMCShift;
extern uint8_t DMCHaveSample;
extern uint8_t DMCBitCount;
extern int32_t DMCacc;
// Cycles handed to the unit in line and not yet taken off fhcnt and DMCacc,
// and how many may wait so (-1: the next hand-over goes to the hook).
extern int32_t soundHanded;
extern int32_t soundHandedLimit;

extern int32_t fhcnt;
extern int32_t fhinc;
extern uint8_t fcnt;
extern uint8_t IRQFrameMode;
extern uint8_t SIRQStat;

extern StateField ZAMOSND_STATEINFO[];

// The renderers in force: each brings its channel (at low quality, its group
// of channels) up to the present CPU cycle.
extern void (*DoSQ1)(void);
extern void (*DoSQ2)(void);
extern void (*DoTriangle)(void);
extern void (*DoNoise)(void);
extern void (*DoPCM)(void);

void ZAMOSND_Power(void);
void ZAMOSND_Reset(void);
void ZAMOSND_SaveState(void);
// Before a state's fields are read in: what the unit owes of the present
// state's sound is rendered first.
void ZAMOSND_PreLoadState(void);
void ZAMOSND_LoadState(int32_t version);
void ZAMO_SoundCPUHook(int32_t cycles);

// What the processor calls with each instruction's cycles: the same as
// ZAMO_SoundCPUHook. While neither the frame counter nor the sample channel
// has anything to do within them but count (an idle sample channel only
// counts its bits), the cycles only wait in soundHanded; the hook takes them
// off first.
inline void ZAMO_SoundCPUStep(int32_t cycles) {
    const int32_t handed = soundHanded + cycles;
    if (handed <= soundHandedLimit) {
        soundHanded = handed;
        return;
    }
    ZAMO_SoundCPUHook(cycles);
}

// The normal interpreter hands the cycles of a run of instructions over at
// once: while each hand-over would only wait in soundHanded, it notes the
// time stamp of the last (cpuHandedAt), and soundHanded then lacks the cycles
// from soundHandedAt to that. soundHandStop is the latest time stamp a
// hand-over may reach and still only wait; none may while the board counts
// cycles, so that each reaches its hook. Outside the normal interpreter the
// two time stamps are equal.
extern int32_t cpuHandedAt;
extern int32_t soundHandedAt;
extern int32_t soundHandStop;

inline void ZAMO_SoundCatchUp(void) {
    soundHanded += cpuHandedAt - soundHandedAt;
    soundHandedAt = cpuHandedAt;
}

inline void ZAMO_SoundSetHandStop(void) {
    const int64_t stop = (int64_t)soundHandedAt + soundHandedLimit - soundHanded;
    soundHandStop = MapIRQHook ? INT32_MIN : stop > INT32_MAX ? INT32_MAX : stop < INT32_MIN ? INT32_MIN : (int32_t)stop;
}

// Takes the waiting cycles off fhcnt and DMCacc, for whoever reads them.
void ZAMO_SoundSync(void);
void FrameSoundUpdate(void);
void SetNESSoundMap(void);
void SetSoundVariables(void);
int32_t FlushEmulateSound(void);
int32_t GetSoundBuffer(int32_t** buffer);

void ZAMOI_Sound(int32_t rate);
void ZAMOI_SetSoundQuality(int32_t quality);
void ZAMOI_SetSoundVolume(uint32_t volume);
void ZAMOI_SetLowPass(int32_t on);
