// Placeholder VS arcade variant: no VS game is recognised yet.
#include "vsuni.h"

StateField ZAMOVSUNI_STATEINFO[] = {{nullptr, 0, nullptr}};

void ZAMO_VSUniPower(void) {}
void ZAMO_VSUniCheck(uint32_t, uint32_t, int32_t*, uint8_t*) {}

uint8_t vsdip;
uint8_t coinon;
void ZAMO_VSUniCoin(void) { coinon = 6; }
void ZAMO_VSUniToggleDIP(int32_t n) {
    if (n >= 0 && n < 8) vsdip ^= (uint8_t)(1 << n);
}
// Placeholders: no game is recognised yet, so no controls are crossed and no
// panel is drawn.
void ZAMO_VSUniSwap(uint8_t*, uint8_t*) {}
void ZAMO_VSUniDraw(uint8_t*) {}
