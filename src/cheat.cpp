// Placeholder cheat engine: no cheats exist yet, so nothing is patched.
#include "cheat.h"

void ZAMO_CheatResetRAM(void) {}
void ZAMO_CheatAddRAM(int32_t, uint32_t, uint8_t*) {}
void ZAMO_PowerCheats(void) {}
void ZAMO_ApplyPeriodicCheats(void) {}
void ZAMO_LoadGameCheats(const char*) {}
void ZAMO_FlushGameCheats(const char*) {}
