// Placeholder Game Genie: never opened, so its screen never runs.
#include "genie.h"

int32_t geniestage;

void OpenGenie(void) {}
void CloseGenie(void) {}
void ZAMO_KillGenie(void) {}
void GeniePower(void) {}
