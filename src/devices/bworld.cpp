// The Barcode World reader on the expansion port: a code typed by the host
// becomes a 20-byte record (up to 13 digits, then "SUNSOFT") sent serially
// on bit 2 of 0x4017: a lead-in, then per byte a start read, eight data
// bits from bit 0 up, each inverted, and a stop read.
#include "devices/devices.h"

#include <cstring>

#include "ppu.h"

static uint8_t record[20];
static int32_t sendPosition;  // reads done of the record; -1 when none is being sent

static uint8_t ReadBW(int32_t port, uint8_t value) {
    if (!port || sendPosition < 0) return value;
    const int32_t read = sendPosition;
    if (!zamoindbg) sendPosition++;
    bool high;
    if (read == 0) {
        high = true;
    } else {
        const int32_t byte = (read - 1) / 10, step = (read - 1) % 10;
        if (step == 0)
            high = true;
        else if (step <= 8)
            high = !((record[byte] >> (step - 1)) & 1);
        else
            high = false;
        if (byte == 19 && step == 9 && !zamoindbg) sendPosition = -1;
    }
    return high ? (uint8_t)(value | 4) : (uint8_t)(value & ~4);
}

static void WriteBW(uint8_t) {}

// The buffer: a new-code flag, then the digits and a zero byte.
static void UpdateBW(void* data, int32_t) {
    uint8_t* buffer = (uint8_t*)data;
    if (!buffer || !buffer[0]) return;
    buffer[0] = 0;
    memset(record, 0, sizeof record);
    int32_t length = 0;
    while (length < 13 && buffer[1 + length]) {
        record[length] = buffer[1 + length];
        length++;
    }
    memcpy(record + 13, "SUNSOFT", 7);
    sendPosition = 0;
}

static ExpansionDevice BarcodeWorld = {ReadBW, WriteBW, nullptr, UpdateBW, nullptr, nullptr};

ExpansionDevice* ZAMO_InitBarcodeWorld(void) {
    memset(record, 0, sizeof record);
    sendPosition = -1;
    return &BarcodeWorld;
}
