// The cartridge board's record, filled by the iNES and UNIF loaders and the
// board initialisers.
#pragma once
#include <cstdint>

struct CartBoardInfo {
    void (*Power)(void);
    void (*Reset)(void);
    void (*Close)(void);
    uint8_t* SaveGame[4];  // battery-backed areas; null = none
    uint32_t SaveGameLen[4];
    int32_t mirror;
    int32_t battery;
    uint8_t MD5[16];
    uint32_t CRC32;
};

// Battery saves: the set areas back to back in the game's "sav" file.
void ZAMO_LoadGameSave(CartBoardInfo* info);
void ZAMO_SaveGameSave(CartBoardInfo* info);
