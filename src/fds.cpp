// Placeholder disk-system loader: rejects every image until it is built.
#include "loaders.h"

int32_t FDSLoad(const char*, GameFile*) { return 0; }
void ZAMO_FDSInsert(int32_t) {}
void ZAMO_FDSEject(void) {}
void ZAMO_FDSSelect(void) {}
