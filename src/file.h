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

// Opens an image (a zip entry, a gzip stream or a plain file) and applies the
// IPS patch at ipsPath (may be null) when one exists; null on failure, with
// everything it opened closed again.
GameFile* ZAMO_fopen(const char* path, const char* ipsPath, const char* mode, const char* ext);
int32_t ZAMO_fclose(GameFile* file);
uint64_t ZAMO_fread(void* buffer, size_t size, size_t count, GameFile* file);
uint64_t ZAMO_fwrite(const void* buffer, size_t size, size_t count, GameFile* file);
int32_t ZAMO_fgetc(GameFile* file);
// whence 0 from the start, 1 from the current position; 0, or -1 on failure.
int32_t ZAMO_fseek(GameFile* file, int64_t offset, int32_t whence);
uint64_t ZAMO_ftell(GameFile* file);
void ZAMO_rewind(GameFile* file);
uint64_t ZAMO_fgetsize(GameFile* file);
int32_t ZAMO_read32le(uint32_t* value, GameFile* file);
int32_t ZAMO_read16le(uint16_t* value, GameFile* file);
int32_t ZAMO_fisarchive(GameFile* file);
// Reads a whole source (kind 0 stdio, 1 gzip, 2 zip archive at an opened
// entry) into memory and closes it in every case; null on failure.
MemFile* MakeMemWrap(void* handle, int32_t kind);
// Applies an IPS patch to the memory copy and closes the patch file.
void ApplyIPS(FILE* ips, MemFile* dest);
