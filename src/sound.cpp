// Placeholder sound unit: no channels yet, so every frame is silent.
#include "sound.h"

#include "zamo.h"

ExpSoundHooks GameExpSound;
int32_t WaveFinal[2560];
StateField ZAMOSND_STATEINFO[] = {{nullptr, 0, nullptr}};

void ZAMOSND_Power(void) {}
void ZAMOSND_Reset(void) {}
void ZAMOSND_SaveState(void) {}
void ZAMOSND_LoadState(int32_t) {}
void ZAMO_SoundCPUHook(int32_t) {}
void SetSoundVariables(void) {}
int32_t FlushEmulateSound(void) { return 0; }
void ZAMOI_Sound(int32_t rate) { FSettings.soundRate = rate; }
void ZAMOI_SetSoundQuality(int32_t quality) { FSettings.soundQuality = quality; }
void ZAMOI_SetSoundVolume(uint32_t volume) { FSettings.soundVolume = (int32_t)volume; }
void ZAMOI_SetLowPass(int32_t on) { FSettings.lowPass = on; }
