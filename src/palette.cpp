// Placeholder host palette: no colours are set yet.
#include "palette.h"

int32_t pale;

void ZAMO_LoadGamePalette(void) {}
void ZAMO_ResetPalette(void) {}
