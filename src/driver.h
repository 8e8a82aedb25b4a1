// Everything the host front end sees of the core: the ZAMOI_ functions of
// every unit, and the five ZAMOD_ functions the host must supply.
#pragma once
#include <cstdint>
#include <cstdio>

#include "zamo.h"
#include "x6502.h"
#include "memory.h"
#include "utils.h"
#include "md5.h"
#include "filenames.h"
#include "file.h"
#include "state.h"
#include "cart.h"
#include "cartinfo.h"
#include "ppu.h"
#include "palette.h"
#include "video.h"
#include "input.h"
#include "sound.h"
#include "wave.h"
#include "cheat.h"
#include "genie.h"
#include "movie.h"
#include "vsuni.h"
#include "boards/bandai.h"

// Supplied by the host.
FILE* ZAMOD_UTF8fopen(const char* path, const char* mode);
void ZAMOD_PrintError(const char* text);  // prints the text and a line end
void ZAMOD_Message(const char* text);     // prints the text as it is
void ZAMOD_SetPalette(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
void ZAMOD_GetPalette(uint8_t index, uint8_t* r, uint8_t* g, uint8_t* b);
