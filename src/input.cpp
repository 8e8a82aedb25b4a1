// Placeholder input ports: no device is read yet.
#include "input.h"

StateField ZAMOCTRL_STATEINFO[] = {{nullptr, 0, nullptr}};

void InitializeInput(void) {}
void ZAMO_UpdateInput(void) {}
