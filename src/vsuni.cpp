// Placeholder VS arcade variant: no VS game is recognised yet.
#include "vsuni.h"

void ZAMO_VSUniPower(void) {}
