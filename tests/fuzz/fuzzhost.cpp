// The host functions for the fuzz targets: files open as asked, text and the
// palette go nowhere.
#include <cstdio>

#include "driver.h"

FILE* ZAMOD_UTF8fopen(const char* path, const char* mode) { return fopen(path, mode); }
void ZAMOD_PrintError(const char*) {}
void ZAMOD_Message(const char*) {}
void ZAMOD_SetPalette(uint8_t, uint8_t, uint8_t, uint8_t) {}
void ZAMOD_GetPalette(uint8_t, uint8_t* r, uint8_t* g, uint8_t* b) { *r = *g = *b = 0; }
