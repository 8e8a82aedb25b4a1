// Placeholder movie recorder: nothing is ever recorded or played.
#include "movie.h"

void ZAMOMOV_AddCommand(int32_t) {}
void ZAMOMOV_CheckMovies(void) {}
void ZAMOMOV_Stop(void) {}
void ZAMOI_SelectMovie(int32_t) {}
void ZAMOMOV_AddJoy(uint8_t*) {}
int32_t ZAMOMOV_IsPlaying(void) { return 0; }
void ZAMO_DrawMovies(uint8_t*) {}
