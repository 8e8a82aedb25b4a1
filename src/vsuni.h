// The VS arcade variant of the console.
#pragma once
#include <cstdint>

void ZAMO_VSUniPower(void);
