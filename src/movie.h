// Input movies: recording and replaying the controllers and console commands.
#pragma once
#include <cstdint>

void ZAMOMOV_AddCommand(int32_t command);
void ZAMOMOV_CheckMovies(void);
void ZAMOMOV_Stop(void);
void ZAMOI_SelectMovie(int32_t slot);
// Once per frame, before it runs: records the four pad bytes, or replaces
// them while a movie plays.
void ZAMOMOV_AddJoy(uint8_t* pads);
int32_t ZAMOMOV_IsPlaying(void);
void ZAMO_DrawMovies(uint8_t* frame);
