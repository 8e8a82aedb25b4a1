// The four game loaders, offered an open image in this order by the load.
#pragma once
#include <cstdint>

#include "file.h"

int32_t iNESLoad(const char* path, GameFile* file);
int32_t NSFLoad(GameFile* file);
int32_t UNIFLoad(const char* path, GameFile* file);
int32_t FDSLoad(const char* path, GameFile* file);
