// Placeholder battery saves: nothing is read or written yet.
#include "cartinfo.h"

void ZAMO_LoadGameSave(CartBoardInfo*) {}
void ZAMO_SaveGameSave(CartBoardInfo*) {}
