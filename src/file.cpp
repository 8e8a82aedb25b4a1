// Placeholder game file access: every open fails until it is built.
#include "file.h"

GameFile* ZAMO_fopen(const char*, const char*, const char*, const char*) { return nullptr; }
int32_t ZAMO_fclose(GameFile*) { return 1; }
uint64_t ZAMO_fread(void*, size_t, size_t, GameFile*) { return 0; }
uint64_t ZAMO_fwrite(const void*, size_t, size_t, GameFile*) { return 0; }
int32_t ZAMO_fgetc(GameFile*) { return -1; }
int32_t ZAMO_fseek(GameFile*, int64_t, int32_t) { return -1; }
uint64_t ZAMO_ftell(GameFile*) { return 0; }
void ZAMO_rewind(GameFile*) {}
uint64_t ZAMO_fgetsize(GameFile*) { return 0; }
int32_t ZAMO_read32le(uint32_t*, GameFile*) { return 0; }
int32_t ZAMO_read16le(uint16_t*, GameFile*) { return 0; }
int32_t ZAMO_fisarchive(GameFile*) { return 0; }
MemFile* MakeMemWrap(void*, int32_t) { return nullptr; }
void ApplyIPS(FILE*, MemFile*) {}
