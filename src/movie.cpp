// Placeholder movie recorder: nothing is ever recorded or played.
#include "movie.h"

void ZAMOMOV_AddCommand(int32_t) {}
void ZAMOMOV_CheckMovies(void) {}
void ZAMOMOV_Stop(void) {}
void ZAMOI_SelectMovie(int32_t) {}
