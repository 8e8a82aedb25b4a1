// The controller ports, the expansion port and the simple console commands.
#pragma once
#include <cstdint>

#include "state.h"

extern StateField ZAMOCTRL_STATEINFO[];

void InitializeInput(void);
void ZAMO_UpdateInput(void);
