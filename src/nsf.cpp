// Placeholder NSF loader: rejects every image until the player is built.
#include "loaders.h"

int32_t NSFLoad(GameFile*) { return 0; }
void DrawNSF(uint8_t*) {}
