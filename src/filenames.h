// Names of every per-game and base-folder file.
#pragma once
#include <cstdint>

// The kinds of file that ZAMO_MakeFName can name, with the shared path parts it builds them from;
// the values index a table, so they must stay in step with it.
enum : int32_t {
    ZAMOMKF_STATE = 1,
    ZAMOMKF_SNAP = 2,
    ZAMOMKF_SAV = 3,
    ZAMOMKF_CHEAT = 4,
    ZAMOMKF_FDSROM = 5,
    ZAMOMKF_PALETTE = 6,
    ZAMOMKF_GGROM = 7,
    ZAMOMKF_IPS = 8,
    ZAMOMKF_FDS = 9,
    ZAMOMKF_MOVIE = 10,
    ZAMOMKF_NPTEMP = 11,
};

constexpr int ZAMO_PATH_MAX = 2048;  // texts hold at most 2047 characters

extern char BaseDirectory[ZAMO_PATH_MAX];
extern char FileBaseDirectory[ZAMO_PATH_MAX];
extern char FileBase[ZAMO_PATH_MAX];
extern char FileExt[ZAMO_PATH_MAX];
extern const char* odirs[6];

// The caller owns the result and releases it with free; null means it could not be made.
char* ZAMO_MakeFName(int32_t kind, int32_t id, const char* ext);
void GetFileBase(const char* path);
void ZAMOI_SetBaseDirectory(const char* folder);
void ZAMOI_SetDirOverride(int32_t entry, const char* folder);
