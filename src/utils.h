// Byte order helpers, CRC-32, the counted string, and the reporting and
// allocation helpers every module uses.
#pragma once
#include <cstdint>
#include <cstdio>

struct CountedString {
    char* text;
    int32_t length;
};

void FlipByteOrder(uint8_t* value, uint32_t length);
void ZAMO_en32lsb(uint8_t* buffer, uint32_t value);
uint32_t ZAMO_de32lsb(const uint8_t* buffer);
int32_t read32le(uint32_t* value, FILE* file);
int32_t write32le(uint32_t value, FILE* file);
int32_t read16le(uint16_t* value, FILE* file);
int32_t write16le(uint16_t value, FILE* file);
uint32_t CalcCRC32(uint32_t crc, const uint8_t* buffer, uint32_t length);
uint32_t ZAMOI_CRC32(uint32_t crc, const uint8_t* buffer, uint32_t length);
CountedString* zamostr_create(const char* text);
void zamostr_destroy(CountedString* string);

// Text for the host: progress as it is, errors with a line end. Both cut a
// text longer than 2048 bytes.
void ZAMO_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZAMO_PrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void* ZAMO_malloc(uint32_t size);
void* ZAMO_gmalloc(uint32_t size);
void ZAMO_free(void* ptr);
void ZAMO_gfree(void* ptr);

// Writes the file at path through "path.tmp", which replaces the file only
// once write(fp, context) succeeded and the temporary file closed cleanly; on
// any failure the temporary file goes and the old file stays. 1 written, 0
// the temporary file could not be opened, -1 writing it failed.
int32_t ZAMO_WriteReplacing(const char* path, bool (*write)(FILE* fp, void* context), void* context);

// The smallest power of two not below n.
uint32_t uppow2(uint32_t n);
