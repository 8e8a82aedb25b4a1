// The UNIF loader: images that name their board by text and carry their data
// in tagged chunks, up to sixteen PRG and sixteen CHR pieces each. Every UNIF
// board is of the newer interface, set up once at load with UNIFCart.
#pragma once
#include <array>
#include <cstdint>

#include "cartinfo.h"
#include "file.h"

extern CartBoardInfo UNIFCart;

// A row of the board table. A null init is a board not built yet: an image
// naming it is refused like an unknown board.
constexpr int32_t UNIF_FOUR_SCREEN = 1;  // the board has four-screen name tables
constexpr int32_t UNIF_CHR_RAM = 2;      // 8 KB of CHR RAM from the loader when there is no CHR0
struct UNIFBoard {
    const char* name;
    void (*init)(CartBoardInfo* info);
    int32_t flags;
};
// In search order; the names compared exactly, after the prefix is stripped.
extern const std::array<UNIFBoard, 51> UNIFbmap;

int32_t UNIFLoad(const char* path, GameFile* file);
void UNIFGI(int32_t kind);

// The plain boards.
void NROM128_Init(CartBoardInfo* info);
void NROM256_Init(CartBoardInfo* info);
void CNROM_Init(CartBoardInfo* info);
void CPROM_Init(CartBoardInfo* info);
void UNROM_Init(CartBoardInfo* info);
void GNROM_Init(CartBoardInfo* info);
void MHROM_Init(CartBoardInfo* info);
