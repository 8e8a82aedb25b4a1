// The Game Genie: its own screen at power-on, and its codes.
#pragma once
#include <cstdint>

extern int32_t geniestage;  // 1 while the Game Genie's screen runs

void OpenGenie(void);
void CloseGenie(void);
void ZAMO_KillGenie(void);
void GeniePower(void);
