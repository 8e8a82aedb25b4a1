// The sound unit: channels, frame counter, rendering at the output rate and
// the hooks through which extra sound chips join it.
#pragma once
#include <cstdint>

#include "state.h"

struct ExpSoundHooks {
    void (*FillLQ)(int32_t count);
    void (*FillPostFilter)(int32_t* buffer, int32_t count);
    void (*FillHQ)(void);
    void (*ResyncHQ)(int32_t kept);
    void (*SettingsChanged)(void);
    void (*Shutdown)(void);
};

extern ExpSoundHooks GameExpSound;
extern int32_t WaveFinal[2560];
extern StateField ZAMOSND_STATEINFO[];

void ZAMOSND_Power(void);
void ZAMOSND_Reset(void);
void ZAMOSND_SaveState(void);
void ZAMOSND_LoadState(int32_t version);
void ZAMO_SoundCPUHook(int32_t cycles);
void SetSoundVariables(void);
int32_t FlushEmulateSound(void);

void ZAMOI_Sound(int32_t rate);
void ZAMOI_SetSoundQuality(int32_t quality);
void ZAMOI_SetSoundVolume(uint32_t volume);
void ZAMOI_SetLowPass(int32_t on);
