// Battery saves: the board's set areas back to back in the game's "sav"
// file, with no header.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cartinfo.h"
#include "driver.h"
#include "filenames.h"
#include "zamo.h"

namespace {

bool HasBattery(const CartBoardInfo* info) { return info->battery && info->SaveGame[0]; }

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

// The areas go to a temporary file beside the save, which replaces the old
// save only once every byte is written and the file is closed; any failure
// leaves the old save as it was.
void ZAMO_SaveGameSave(CartBoardInfo* info) {
    if (!HasBattery(info)) return;
    char* path = ZAMO_MakeFName(ZAMOMKF_SAV, 0, "sav");
    if (!path) return;
    std::string temp = std::string(path) + ".tmp";

    bool ok = false;
    if (FILE* fp = ZAMOD_UTF8fopen(temp.c_str(), "wb")) {
        ok = true;
        for (int i = 0; i < 4 && ok; i++)
            if (info->SaveGame[i])
                ok = fwrite(info->SaveGame[i], 1, info->SaveGameLen[i], fp) == info->SaveGameLen[i];
        ok = fclose(fp) == 0 && ok;
        ok = ok && rename(temp.c_str(), path) == 0;
        if (!ok) remove(temp.c_str());
    }
    if (!ok) ZAMO_PrintError("WRAM file \"%s\" cannot be written to.\n", path);
    free(path);
}
