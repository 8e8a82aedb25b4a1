// Placeholder iNES loader: rejects every image until the loader is built.
#include "loaders.h"

int32_t iNESLoad(const char*, GameFile*) { return 0; }
