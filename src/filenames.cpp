// Placeholder file naming: no names are made yet.
#include "filenames.h"

char BaseDirectory[ZAMO_PATH_MAX];
char FileBaseDirectory[ZAMO_PATH_MAX];
char FileBase[ZAMO_PATH_MAX];
char FileExt[ZAMO_PATH_MAX];
const char* odirs[6];

char* ZAMO_MakeFName(int32_t, int32_t, const char*) { return nullptr; }
void GetFileBase(const char*) {}
void ZAMOI_SetBaseDirectory(const char*) {}
void ZAMOI_SetDirOverride(int32_t, const char*) {}
uint32_t uppow2(uint32_t n) { return n; }
