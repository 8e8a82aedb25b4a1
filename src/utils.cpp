// Byte order helpers, CRC-32, the counted string, reporting and allocation.
#include "utils.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <string>

#include <zlib.h>

#include "driver.h"

// Moves little-endian numbers to and from files a byte at a time, so the file layout does not
// depend on the host's byte order, and gathers small helpers for checksums, text, messages and
// memory. The file readers and writers go through a local byte array and return 0 on a short
// transfer, which leaves a reader's target unchanged. Messages are formatted into a fixed local
// buffer, then handed to the driver. Whole files are replaced by writing a temporary beside them
// and renaming it.
void FlipByteOrder(uint8_t* value, uint32_t length) {
    if (length == 0 || (length & 1)) return;
    for (uint32_t low = 0, high = length - 1; low < high; low++, high--) {
        uint8_t byte = value[low];
        value[low] = value[high];
        value[high] = byte;
    }
}

// The value 0x12345678 is stored as 78 56 34 12.
void ZAMO_en32lsb(uint8_t* buffer, uint32_t value) {
    buffer[0] = (uint8_t)value;
    buffer[1] = (uint8_t)(value >> 8);
    buffer[2] = (uint8_t)(value >> 16);
    buffer[3] = (uint8_t)(value >> 24);
}

uint32_t ZAMO_de32lsb(const uint8_t* buffer) {
    return (uint32_t)buffer[0] | ((uint32_t)buffer[1] << 8) | ((uint32_t)buffer[2] << 16) |
           ((uint32_t)buffer[3] << 24);
}

// Success is 1 here, while read16le returns 2 and write32le 4, so callers can share only the test
// against 0.
int32_t read32le(uint32_t* value, FILE* file) {
    uint8_t bytes[4];
    if (fread(bytes, 1, 4, file) < 4) return 0;
    *value = ZAMO_de32lsb(bytes);
    return 1;
}

int32_t write32le(uint32_t value, FILE* file) {
    uint8_t bytes[4];
    ZAMO_en32lsb(bytes, value);
    return fwrite(bytes, 1, 4, file) < 4 ? 0 : 4;
}

int32_t read16le(uint16_t* value, FILE* file) {
    uint8_t bytes[2];
    if (fread(bytes, 1, 2, file) < 2) return 0;
    *value = (uint16_t)(bytes[0] | (bytes[1] << 8));
    return 2;
}

int32_t write16le(uint16_t value, FILE* file) {
    uint8_t bytes[2] = {(uint8_t)value, (uint8_t)(value >> 8)};
    return fwrite(bytes, 1, 2, file) < 2 ? 0 : 2;
}

// Pass 0 to start and the previous result to go on, as WriteChunk does over a chunk's type and
// then its data.
uint32_t CalcCRC32(uint32_t crc, const uint8_t* buffer, uint32_t length) {
    return (uint32_t)crc32(crc, buffer, length);
}

uint32_t ZAMOI_CRC32(uint32_t crc, const uint8_t* buffer, uint32_t length) {
    return CalcCRC32(crc, buffer, length);
}

CountedString* zamostr_create(const char* text) {
    CountedString* string = (CountedString*)malloc(sizeof(CountedString));
    if (!string) return nullptr;
    size_t length = strlen(text);
    string->text = (char*)malloc(length + 1);
    if (!string->text) {
        free(string);
        return nullptr;
    }
    memcpy(string->text, text, length + 1);
    string->length = (int32_t)length;
    return string;
}

void zamostr_destroy(CountedString* string) {
    if (!string) return;
    free(string->text);
    free(string);
}

void ZAMO_printf(const char* format, ...) {
    char text[2048];
    va_list ap;
    va_start(ap, format);
    // At most 2047 characters and the closing zero are kept.
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    ZAMOD_Message(text);
}

void ZAMO_PrintError(const char* format, ...) {
    char text[2048];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    ZAMOD_PrintError(text);
}

void* ZAMO_malloc(uint32_t size) {
    // malloc(0) may return null, so one byte is asked for instead and null means failure alone.
    void* ptr = malloc(size ? size : 1);
    if (!ptr) ZAMO_PrintError("Error allocating memory!");
    return ptr;
}

void* ZAMO_gmalloc(uint32_t size) {
    void* ptr = malloc(size ? size : 1);
    if (!ptr) {
        ZAMO_PrintError("Error allocating memory!  Doing a hard exit.");
        exit(1);
    }
    return ptr;
}

void ZAMO_free(void* ptr) { free(ptr); }
void ZAMO_gfree(void* ptr) { free(ptr); }

int32_t ZAMO_WriteReplacing(const char* path, bool (*write)(FILE* fp, void* context), void* context) {
    const std::string temp = std::string(path) + ".tmp";
    FILE* fp = ZAMOD_UTF8fopen(temp.c_str(), "wb");
    if (!fp) return 0;
    bool ok = write(fp, context);
    // fclose stands first in the test so the file is closed even after a failed write. It also
    // flushes buffered data, so a late write error shows up here and stops the rename.
    ok = fclose(fp) == 0 && ok;
    ok = ok && rename(temp.c_str(), path) == 0;
    if (ok) return 1;
    remove(temp.c_str());
    return -1;
}

// The smallest power of two not below n; 0 for 0 and past 2^31.
uint32_t uppow2(uint32_t n) {
    for (int bit = 31; bit >= 0; bit--) {
        uint32_t power = (uint32_t)1 << bit;
        // This is the highest set bit. For 5 it is 4, which is not 5 itself, so the result is 8;
        // for 8 it is 8, returned as it is.
        if (n & power) {
            if (n == power) return n;
            return bit == 31 ? 0 : power << 1;
        }
    }
    return 0;
}
