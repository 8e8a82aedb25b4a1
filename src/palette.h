// The host palette and NTSC colour emulation.
#pragma once
#include <cstdint>

extern int32_t pale;  // VS palette choice of the loaded game

void ZAMO_LoadGamePalette(void);
void ZAMO_ResetPalette(void);
