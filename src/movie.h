// Input movies: recording and replaying the controllers and console commands.
#pragma once
#include <cstdint>

void ZAMOMOV_AddCommand(int32_t command);
void ZAMOMOV_CheckMovies(void);
void ZAMOMOV_Stop(void);
void ZAMOI_SelectMovie(int32_t slot);
