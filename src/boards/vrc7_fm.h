// The VRC7's FM sound chip: six two-operator melodic channels of the YM2413
// family with the VRC7's fifteen built-in instruments and one user-defined
// instrument, computed one output sample at a time from shared tables.
#pragma once
#include <cstdint>

struct OPLL_Operator {
    // Instrument fields.
    int32_t tl;      // modulator total level, 0-63
    int32_t fb;      // modulator feedback, 0-7
    int32_t egType;  // 1: sustained tone
    int32_t multi;   // 0-15
    int32_t ar, dr, sl, rr;  // 0-15 each
    int32_t ksr;     // 0 or 1
    int32_t ksl;     // 0-3
    int32_t am;      // tremolo on
    int32_t vib;     // vibrato on
    int32_t wave;    // 0 full sine, 1 half sine
    // Running state.
    int32_t carrier;     // 0 modulator, 1 carrier
    int32_t feedback;    // mean of the last two outputs
    int32_t output[2];   // this and the previous sample
    const uint16_t* sineTable;
    uint32_t phase;      // 18 bits
    uint32_t phaseStep;
    uint32_t pgOut;      // 9-bit table index
    uint32_t fnum;       // 9 bits
    uint32_t block;      // 3 bits
    uint32_t volume;     // carrier: channel volume x 4
    uint32_t sustain;    // carrier: bit 5 of the 0x2x register
    uint32_t totalLevel;
    uint32_t keyRate;
    uint32_t egMode;
    uint32_t egPhase;    // 22 bits
    uint32_t egStep;
    uint32_t egOut;
};

struct OPLL {
    uint32_t regLatch;
    int32_t lastSample;
    uint32_t outStep;
    uint32_t chipTime;
    uint32_t chipStep;
    int32_t prevSample, nextSample;
    uint8_t fnumLow[6];    // registers 0x10-0x15
    uint8_t blockKey[6];   // registers 0x20-0x25
    uint8_t instVol[6];    // registers 0x30-0x35
    uint8_t userPatch[8];  // registers 0x00-0x07
    int32_t keyFlags[12];  // per operator, bit 4 of its channel's 0x2x register (0 or 0x10)
    uint32_t pmPhase;
    int32_t pmLevel;
    uint32_t amPhase;
    int32_t amLevel;
    uint32_t interpolate;  // 0: tables for the output rate, no interpolation
    int32_t patchNumber[6];
    int32_t keyOn[6];
    OPLL_Operator operators[12];  // channel c: modulator 2c, carrier 2c + 1
    uint32_t muteMask;            // bit c set silences channel c
};

// Envelope modes of egMode.
enum : uint32_t { EG_SETTLE, EG_ATTACK, EG_DECAY, EG_SUSHOLD, EG_SUSTAIN, EG_RELEASE, EG_FINISH };

constexpr uint32_t VRC7_CLOCK = 3579545;

// Null when the object cannot be allocated.
OPLL* OPLL_new(uint32_t clock, uint32_t rate);
void OPLL_delete(OPLL* opll);
void OPLL_reset(OPLL* opll);
void OPLL_writeReg(OPLL* opll, uint32_t reg, uint32_t data);
// Adds count samples into buffer: buffer[i] += (sample + 32768) << shift.
void moocow(OPLL* opll, int32_t* buffer, int32_t count, int32_t shift);
void OPLL_set_rate(OPLL* opll, uint32_t rate);

// Offered for other users of the chip.
void OPLL_writeIO(OPLL* opll, uint32_t port, uint32_t value);
int16_t OPLL_calc(OPLL* opll);
void OPLL_set_quality(OPLL* opll, uint32_t q);
void OPLL_forceRefresh(OPLL* opll);
uint32_t OPLL_setMask(OPLL* opll, uint32_t mask);
uint32_t OPLL_toggleMask(OPLL* opll, uint32_t bits);

// The shared tables, for tests.
namespace vrc7fm {
extern int32_t pmtable[256];
extern int32_t amtable[256];
extern int16_t DB2LIN_TABLE[1024];
extern uint16_t AR_ADJUST_TABLE[128];
extern uint32_t tllTable[16][8][64][4];
extern uint32_t rksTable[2][8][2];
extern uint16_t fullsintable[512];
extern uint16_t halfsintable[512];
extern uint32_t dphaseTable[512][8][16];
extern uint32_t dphaseARTable[16][16];
extern uint32_t dphaseDRTable[16][16];
extern uint32_t pm_dphase, am_dphase;
extern const uint8_t default_inst[15][8];
// For tests: envelopes, vibrato and tremolo taken one sample at a time, not
// over runs of samples in closed form.
extern bool stepwise;
}  // namespace vrc7fm
