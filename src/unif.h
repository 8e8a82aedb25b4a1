// The UNIF loader: images that name their board by text and carry their data
// in tagged chunks, up to sixteen PRG and sixteen CHR pieces each. Every UNIF
// board is of the newer interface, set up once at load with UNIFCart.
#pragma once
#include <cstdint>

#include "cartinfo.h"
#include "file.h"

extern CartBoardInfo UNIFCart;

int32_t UNIFLoad(const char* path, GameFile* file);
void UNIFGI(int32_t kind);
