// The NSF music player: the loader of NSF files, the built-in 6502 driver
// program, the per-frame NMI and the on-screen song selector.
#pragma once
#include <cstdint>

#include "loaders.h"

// The 128-byte NSF file header; multi-byte numbers are little-endian.
struct NSFFileHeader {
    uint8_t id[5];  // "NESM" 0x1A
    uint8_t version;
    uint8_t totalSongs;
    uint8_t startingSong;  // 1-based
    uint8_t loadAddressLow, loadAddressHigh;
    uint8_t initAddressLow, initAddressHigh;
    uint8_t playAddressLow, playAddressHigh;
    uint8_t songName[32];
    uint8_t artist[32];
    uint8_t copyright[32];
    uint8_t ntscSpeed[2];
    uint8_t bankSwitch[8];  // initial 4 KB banks of 0x8000-0xFFFF; all zero: not banked
    uint8_t palSpeed[2];
    uint8_t videoSystem;    // bit 0: 1 PAL, 0 NTSC
    uint8_t soundChip;      // bit 0 VRC6, 1 VRC7, 2 disk system, 3 MMC5, 4 Namco 106, 5 FME-07
    uint8_t reserved[4];
};
static_assert(sizeof(NSFFileHeader) == 128, "NSF header is 128 bytes");

extern NSFFileHeader NSFHeader;

// Called by the frame loop once per frame at the NMI point.
void DoNSFFrame(void);

// Host controls of the player.
void ZAMOI_NSFSetVis(int32_t mode);
int32_t ZAMOI_NSFChange(int32_t amount);
int32_t ZAMOI_NSFGetInfo(uint8_t* title, uint8_t* artist, uint8_t* copyright, int32_t maxlen);

// The player program's registers, for the debugger and tests.
uint8_t NSF_read(uint32_t A);
void NSF_write(uint32_t A, uint8_t V);

// Set-up functions of the extra sound chips; a chip not built into this
// program leaves its function undefined and plays silent.
void NSFVRC6_Init(void) __attribute__((weak));
void NSFVRC7_Init(void) __attribute__((weak));
void FDSSoundReset(void) __attribute__((weak));
void NSFMMC5_Init(void) __attribute__((weak));
void NSFMMC5_Close(void) __attribute__((weak));
void NSFN106_Init(void) __attribute__((weak));
void NSFAY_Init(void) __attribute__((weak));
