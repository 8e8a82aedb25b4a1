// Battery saves: the board's set areas back to back in the game's "sav"
// file, with no header.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cartinfo.h"
#include "driver.h"
#include "filenames.h"
#include "zamo.h"

namespace {

bool HasBattery(const CartBoardInfo* info) { return info->battery && info->SaveGame[0]; }

bool WriteAreas(FILE* fp, void* context) {
    const CartBoardInfo* info = (const CartBoardInfo*)context;
    for (int i = 0; i < 4; i++)
        if (info->SaveGame[i] && fwrite(info->SaveGame[i], 1, info->SaveGameLen[i], fp) != info->SaveGameLen[i])
            return false;
    return true;
}

}  // namespace

void ZAMO_LoadGameSave(CartBoardInfo* info) {
    if (!HasBattery(info)) return;
    char* path = ZAMO_MakeFName(ZAMOMKF_SAV, 0, "sav");
    if (!path) return;
    FILE* fp = ZAMOD_UTF8fopen(path, "rb");
    free(path);
    if (!fp) return;
    // A short file fills the areas as far as it reaches.
    for (int i = 0; i < 4; i++)
        if (info->SaveGame[i]) fread(info->SaveGame[i], 1, info->SaveGameLen[i], fp);
    fclose(fp);
}

// The areas replace the old save only once every byte is written; any
// failure leaves the old save as it was.
void ZAMO_SaveGameSave(CartBoardInfo* info) {
    if (!HasBattery(info)) return;
    char* path = ZAMO_MakeFName(ZAMOMKF_SAV, 0, "sav");
    if (!path) return;
    if (ZAMO_WriteReplacing(path, WriteAreas, info) != 1)
        ZAMO_PrintError("WRAM file \"%s\" cannot be written to.\n", path);
    free(path);
}
