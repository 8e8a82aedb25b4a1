// Nintendo's MMC1 board family: the shared set-up and the UNIF boards built
// on it (the iNES ones, mappers 1, 105 and 155, are declared in ines.h).
#pragma once
#include <cstdint>

#include "cartinfo.h"

// prgKB and chrKB are the board's nominal sizes (chrKB 0: 8 KB of CHR RAM);
// wramKB is 0, 8 or 16.
void GenMMC1Init(CartBoardInfo* info, int32_t prgKB, int32_t chrKB, int32_t wramKB, int32_t battery);

void SAROM_Init(CartBoardInfo* info);
void SBROM_Init(CartBoardInfo* info);
void SCROM_Init(CartBoardInfo* info);
void SEROM_Init(CartBoardInfo* info);
void SGROM_Init(CartBoardInfo* info);
void SKROM_Init(CartBoardInfo* info);
void SLROM_Init(CartBoardInfo* info);
void SL1ROM_Init(CartBoardInfo* info);
void SNROM_Init(CartBoardInfo* info);
void SOROM_Init(CartBoardInfo* info);
void SHROM_Init(CartBoardInfo* info);  // in no table
void SFROM_Init(CartBoardInfo* info);  // in no table
void SL2ROM_Init(CartBoardInfo* info);  // in no table
