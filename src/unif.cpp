// Placeholder UNIF loader: rejects every image until the loader is built.
#include "loaders.h"

int32_t UNIFLoad(const char*, GameFile*) { return 0; }
