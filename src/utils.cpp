// Placeholder utilities.
#include "utils.h"

#include <zlib.h>

void FlipByteOrder(uint8_t*, uint32_t) {}
void ZAMO_en32lsb(uint8_t*, uint32_t) {}
uint32_t ZAMO_de32lsb(const uint8_t*) { return 0; }
int32_t read32le(uint32_t*, FILE*) { return 0; }
int32_t write32le(uint32_t, FILE*) { return 0; }
int32_t read16le(uint16_t*, FILE*) { return 0; }
int32_t write16le(uint16_t, FILE*) { return 0; }
uint32_t CalcCRC32(uint32_t crc, const uint8_t* buffer, uint32_t length) { return (uint32_t)crc32(crc, buffer, length); }
uint32_t ZAMOI_CRC32(uint32_t crc, const uint8_t* buffer, uint32_t length) { return CalcCRC32(crc, buffer, length); }
CountedString* zamostr_create(const char*) { return nullptr; }
void zamostr_destroy(CountedString*) {}
