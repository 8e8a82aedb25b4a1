// The iNES loader: reads and repairs the image, attaches its board through one
// of the two board interfaces (boards/oldboard.h, boards/boards.h) and drives
// it as the game's GameInterface.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cartinfo.h"
#include "file.h"

// The image as read and repaired.
extern uint8_t head[16];
extern uint8_t* ROM;         // PRG, ROM_size x 16 KB, padded with 0xFF
extern uint32_t ROM_size;    // 16 KB units, a power of two
extern uint8_t* VROM;        // CHR ROM, or the 8 KB CHR RAM of a bmap board
extern uint32_t VROM_size;   // 8 KB units, a power of two; 0 = no CHR ROM
extern int32_t MapperNo;
extern uint8_t iNESMirroring;  // 0 H, 1 V, 2 four-screen; bit 2 hard-wired; 0x10 + page one screen
extern uint32_t iNESGameCRC32;
extern uint8_t* trainerpoo;   // the 512-byte trainer, or null
extern CartBoardInfo iNESCart;
// Four-screen name tables as decided at load, after every repair; a state
// cannot change it.
extern bool iNESFourScreen;

// A block that lives for the whole program. Older boards see it through the
// MapperScratch layout (boards/oldboard.h); other users treat it as plain
// scratch memory.
constexpr uint32_t GAME_MEM_BLOCK_SIZE = 131072;
extern uint8_t GameMemBlock[GAME_MEM_BLOCK_SIZE];

int32_t iNESLoad(const char* path, GameFile* file);
void iNESGI(int32_t kind);
