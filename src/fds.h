// The Famicom Disk System: the disk drive behind 0x4020-0x4033 with its timer,
// RAM and BIOS, the loader of disk images and the written-back disk (fds.cpp),
// and the wavetable sound channel behind 0x4040-0x4092 (fds_sound.cpp).
#pragma once
#include <cstdint>

#include "loaders.h"

constexpr uint32_t FDS_SIDE_SIZE = 65500;
constexpr int32_t FDS_MAX_SIDES = 8;
constexpr uint8_t FDS_NO_DISK = 255;

// The drive, read by the debugger and tests.
extern int32_t TotalSides;
extern uint8_t InDisk;
extern uint8_t SelectDisk;
extern uint8_t DiskWritten;
extern int32_t DiskPtr;
extern int32_t DiskSeekIRQ;
extern uint8_t* diskdata[FDS_MAX_SIDES];

void FDSGI(int32_t kind);
void FDSFix(int32_t cycles);

// The sound channel.
struct FDSSoundState {
    uint64_t step;     // added to acc per rendering step; 32 fraction bits
    int64_t acc;       // ticks owed: 256 in the integer part is one tick
    int64_t envacc;    // ticks until the next envelope step
    int32_t freqshift; // the pitch being multiplied, doubled each tick
    int32_t nextphase;
    int32_t phase;     // 25 bits; bits 19-24 index the wavetable
    int32_t modphase;  // bits 13-17 index the modulation table
    int32_t tick;      // 0-7 within a group of eight ticks
    uint8_t mulbits;   // the multiplier, taken one bit per tick from bit 0
    uint8_t gain[2];   // volume and modulation envelope gains, 0-63
    uint8_t modtable[32];
    uint8_t wave[64];
    uint8_t soundregs[11];  // 0x4080-0x408A; [5] is also the modulation table's write position
};

extern FDSSoundState fdso;

// Clears the channel and joins it to the sound unit: register handlers and
// the sound hooks. Also the NSF player's set-up of the chip.
void FDSSoundReset(void);
// Registers the channel's save-state fields.
void FDSSoundStateAdd(void);
