// The four game loaders, offered an open image in this order by the load.
#pragma once
#include <cstdint>

#include "file.h"

int32_t iNESLoad(const char* path, GameFile* file);
int32_t NSFLoad(GameFile* file);
int32_t UNIFLoad(const char* path, GameFile* file);
int32_t FDSLoad(const char* path, GameFile* file);

// The disk drive's commands (simple commands 24-26); side -1 inserts the
// selected side.
void ZAMO_FDSInsert(int32_t side);
void ZAMO_FDSEject(void);
void ZAMO_FDSSelect(void);
// The NSF player's screen, drawn at the end of every frame of an NSF game.
void DrawNSF(uint8_t* frame);
