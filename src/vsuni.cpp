// Placeholder VS arcade variant: no VS game is recognised yet.
#include "vsuni.h"

StateField ZAMOVSUNI_STATEINFO[] = {{nullptr, 0, nullptr}};

void ZAMO_VSUniPower(void) {}
void ZAMO_VSUniCheck(uint32_t, uint32_t, int32_t*, uint8_t*) {}
