// The Family BASIC keyboard on the expansion port: nine rows of eight keys,
// a row and one half of its columns chosen by writes, read on bits 1-4 of
// 0x4017 (0 for a pressed key).
#include "devices/devices.h"

#include <cstring>

static uint8_t bufit[73];  // key k at byte k; byte 0 is never pressed
static uint8_t ksindex;    // row 0-8
static uint8_t ksmode;     // bit 0 picks the column half
static uint8_t lastWrite;

// The keys of each row and column half, bit 1 first.
static constexpr uint8_t matrix[9][2][4] = {
    {{8, 36, 35, 49}, {50, 63, 21, 22}}, {{7, 34, 48, 47}, {62, 61, 19, 20}},
    {{6, 32, 46, 45}, {60, 59, 33, 18}}, {{5, 31, 30, 44}, {58, 57, 17, 16}},
    {{4, 29, 42, 43}, {56, 55, 15, 14}}, {{3, 28, 27, 40}, {41, 54, 13, 12}},
    {{2, 25, 39, 38}, {53, 52, 26, 11}}, {{1, 23, 24, 37}, {51, 64, 9, 10}},
    {{66, 69, 71, 70}, {72, 65, 68, 67}},
};

static void WriteFKB(uint8_t value) {
    if ((value & 4) && (lastWrite & 2) && !(value & 2)) ksindex = (uint8_t)((ksindex + 1) % 9);
    ksmode = (uint8_t)(value >> 1);
    lastWrite = value;
}

static void StrobeFKB(void) {
    ksindex = 0;
    ksmode = 0;
}

static uint8_t ReadFKB(int32_t port, uint8_t value) {
    if (!port) return value;
    value &= (uint8_t)~0x1E;
    const uint8_t* keys = matrix[ksindex][ksmode & 1];
    for (int32_t i = 0; i < 4; i++)
        if (!bufit[keys[i]]) value |= (uint8_t)(2 << i);
    return value;
}

static void UpdateFKB(void* data, int32_t) {
    if (data) memcpy(bufit + 1, data, 72);
}

static ExpansionDevice FKB = {ReadFKB, WriteFKB, StrobeFKB, UpdateFKB, nullptr, nullptr};

ExpansionDevice* ZAMO_InitFKB(void) {
    memset(bufit, 0, sizeof bufit);
    ksindex = 0;
    ksmode = 0;
    lastWrite = 0;
    return &FKB;
}
