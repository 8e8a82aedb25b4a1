// Game file access: plain, gzip-compressed, zip entries, IPS-patched.
#pragma once
#include <cstdint>
#include <cstdio>

struct MemFile {
    uint8_t* data;
    uint32_t size;
    uint32_t position;
};

struct GameFile {
    void* handle;  // FILE*, gzFile or MemFile*, by kind
    int32_t kind;  // 0 plain, 1 gzip, 2 zip entry in memory, 3 IPS-patched copy in memory
};

GameFile* ZAMO_fopen(const char* path, const char* ipsPath, const char* mode, const char* ext);
int32_t ZAMO_fclose(GameFile* file);
uint64_t ZAMO_fread(void* buffer, size_t size, size_t count, GameFile* file);
uint64_t ZAMO_fwrite(const void* buffer, size_t size, size_t count, GameFile* file);
int32_t ZAMO_fgetc(GameFile* file);
int32_t ZAMO_fseek(GameFile* file, int64_t offset, int32_t whence);
uint64_t ZAMO_ftell(GameFile* file);
void ZAMO_rewind(GameFile* file);
uint64_t ZAMO_fgetsize(GameFile* file);
int32_t ZAMO_read32le(uint32_t* value, GameFile* file);
int32_t ZAMO_read16le(uint16_t* value, GameFile* file);
int32_t ZAMO_fisarchive(GameFile* file);
MemFile* MakeMemWrap(void* handle, int32_t kind);
void ApplyIPS(FILE* ips, MemFile* dest);
