// The Game Genie: the adapter's own screen at power-on, run from its ROM
// image, and the three read patches it installs when the game starts.
#pragma once
#include <cstdint>

#include "memory.h"

constexpr uint32_t GENIE_ROM_SIZE = 5120;  // 4 KB program, 1 KB of patterns

extern uint8_t* GENIEROM;
extern int32_t geniestage;  // 0 off, 1 the adapter's screen runs, 2 the game runs
extern int32_t modcon;      // bits 4-6 enable codes 0-2, bits 1-3 make them replace without comparing
extern int32_t genieaddr[3];
extern uint8_t geniech[3];
extern uint8_t genieval[3];
extern readfunc GenieBackup[3];

void OpenGenie(void);
void CloseGenie(void);
void ZAMO_KillGenie(void);
void GeniePower(void);
void FixGenieMap(void);
uint8_t GenieRead(uint32_t address);
void GenieWrite(uint32_t address, uint8_t value);
uint8_t GenieFix1(uint32_t address);
uint8_t GenieFix2(uint32_t address);
uint8_t GenieFix3(uint32_t address);
