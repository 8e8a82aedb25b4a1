// Placeholder save states: nothing is written or read yet.
#include "state.h"

int32_t CurrentState;
int32_t SaveStateStatus[10];
int32_t StateShow;

void AddExState(void*, uint32_t, int32_t, const char*) {}
void ResetExState(void (*)(void), void (*)(void)) {}
int32_t ZAMOSS_SaveFP(FILE*) { return 0; }
int32_t ZAMOSS_LoadFP(FILE*) { return 0; }
void ZAMOSS_Save(const char*) {}
int32_t ZAMOSS_Load(const char*) { return 0; }
void ZAMOSS_CheckStates(void) {}
void ZAMOI_SaveState(const char*) {}
void ZAMOI_LoadState(const char*) {}
void ZAMOI_SelectState(int32_t) {}
void ZAMO_DrawSaveStates(uint8_t*) {}
