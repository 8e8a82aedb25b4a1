// Cheats and the RAM search.
#pragma once
#include <cstdint>

void ZAMO_CheatResetRAM(void);
void ZAMO_CheatAddRAM(int32_t kb, uint32_t address, uint8_t* buffer);
void ZAMO_PowerCheats(void);
void ZAMO_ApplyPeriodicCheats(void);
void ZAMO_LoadGameCheats(const char* path);
void ZAMO_FlushGameCheats(const char* path);
