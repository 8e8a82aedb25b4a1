// Nintendo's MMC5 board family: what its board file and its sound file share
// (the board initialisers are declared in boards.h).
#pragma once
#include <cstdint>

#include "cartinfo.h"
#include "state.h"

// The pulse channels' and the PCM register's writer, 0x5000-0x5015.
void Mapper5_SW(uint32_t A, uint8_t V);
// Chooses the renderers for the sound settings in force and installs the
// settings and resync hooks; positions and period counters start at zero.
void Mapper5_ESI(void);
// Clears every channel register (the NSF player's start).
void MMC5Sound_Clear(void);
// The channel registers' save-state fields, nested into the board's list.
extern StateField MMC5Sound_StateRegs[];

// wramKB is 0, 8, 16 or 32.
void GenMMC5_Init(CartBoardInfo* info, int32_t wramKB, int32_t battery);
// The work-RAM size in KB that the image's CRC-32 asks for, with the loader's
// message for a listed image; 8 otherwise.
int32_t DetectMMC5WRAMSize(uint32_t crc);
