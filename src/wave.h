// Recording the sound output into a mono 16-bit WAV file.
#pragma once
#include <cstdint>

int32_t ZAMOI_BeginWaveRecord(const char* path);
int32_t ZAMOI_EndWaveRecord(void);
void ZAMO_WriteWaveData(const int32_t* samples, int32_t count);
