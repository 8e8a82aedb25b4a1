// The sound unit's output filters: the low-quality volume and DC-blocking
// stage, and the high-quality FIR decimator from one entry per CPU cycle down
// to the output rate.
#pragma once
#include <array>
#include <cstdint>

// Halves of the symmetric low-pass FIRs, by output rate and video system; the
// last value is the centre tap. Filled once, on the first MakeFilters call.
extern std::array<int32_t, 242> C44100NTSC, C44100PAL, C48000NTSC, C48000PAL, C96000NTSC, C96000PAL;
extern std::array<int32_t, 512> SQ2C44100NTSC, SQ2C44100PAL, SQ2C48000NTSC, SQ2C48000PAL,
    SQ2C96000NTSC, SQ2C96000PAL;

extern int64_t acc1, acc2, acc;
extern uint32_t mrindex;
extern int32_t mrratio;
extern int32_t coeffs[484];
extern int32_t sq2coeffs[1024];

void MakeFilters(int32_t rate);
void SexyFilter(int32_t* in, int32_t* out, int32_t count);
// SexyFilter over entries that still lack their level steps: changes[i] sums
// the level changes within entry i, and entry i is filtered with 16 times the
// changes up to and with it added. Clears what it reads; returns the sum of
// the changes read.
int32_t SexyFilterSteps(int32_t* in, int32_t* changes, int32_t* out, int32_t count);
void SexyFilter2(int32_t* buffer, int32_t count);
int32_t NeoFilterSound(int32_t* in, int32_t* out, uint32_t count, int32_t* kept);
