// Input movies: recording and replaying the four gamepads and the console's
// power and reset commands, frame by frame, from a save state.
#pragma once
#include <cstdint>

extern int32_t CurrentMovie;
extern int32_t MovieStatus[10];
extern int32_t MovieShow;

// Starts recording into path, or the selected slot's file when path is null;
// while recording, stops and keeps the movie.
void ZAMOI_SaveMovie(const char* path);
// Starts playing path, or the selected slot's file when path is null; while
// playing, stops instead.
void ZAMOI_LoadMovie(const char* path);
void ZAMOI_SelectMovie(int32_t slot);

void ZAMOMOV_AddCommand(int32_t command);
void ZAMOMOV_CheckMovies(void);
void ZAMOMOV_Stop(void);
// At game close: a recording ends as ZAMOI_SaveMovie ends it, so that the
// movie is kept; playback stops.
void ZAMOMOV_Close(void);
// Once per frame, before it runs: records the four pad bytes, or replaces
// them while a movie plays.
void ZAMOMOV_AddJoy(uint8_t* pads);
int32_t ZAMOMOV_IsPlaying(void);
void ZAMO_DrawMovies(uint8_t* frame);
