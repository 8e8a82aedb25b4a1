// The Mahjong controller on the expansion port: a write picks one group of
// keys into an 8-bit register, which 0x4017 reads out on bit 1, most
// significant bit first (groups shorter than 8 after leading zeros).
#include "devices/devices.h"
#include "ppu.h"

static uint32_t MReal;  // the 21 host bits
static uint8_t MRet;    // the shift register

static void WriteMahjong(uint8_t value) {
    switch ((value >> 1) & 3) {
        case 0: MRet = 0; break;
        case 1: MRet = (uint8_t)((MReal >> 8) & 0x3F); break;
        case 2: MRet = (uint8_t)(MReal & 0xFF); break;
        case 3: MRet = (uint8_t)((MReal >> 14) & 0x7F); break;
    }
}

static uint8_t ReadMahjong(int32_t port, uint8_t value) {
    if (!port) return value;
    value |= (uint8_t)((MRet >> 7) << 1);
    if (!zamoindbg) MRet = (uint8_t)(MRet << 1);
    return value;
}

static void UpdateMahjong(void* data, int32_t) {
    if (data) MReal = *(const uint32_t*)data;
}

static ExpansionDevice Mahjong = {ReadMahjong, WriteMahjong, nullptr, UpdateMahjong, nullptr, nullptr};

ExpansionDevice* ZAMO_InitMahjong(void) {
    MReal = 0;
    MRet = 0;
    return &Mahjong;
}
