// The Family Trainer mat on the expansion port: a write picks one row of
// four buttons, which reads back inverted on bits 1-4 of 0x4017 (side B
// with the row's order reversed).
#include "devices/devices.h"

static uint32_t FTValB;  // the 12 host bits
static uint8_t latch;
static int32_t side;  // 0 side A, 1 side B

static void WriteFT(uint8_t value) {
    uint32_t group;
    if (!(value & 1))
        group = FTValB >> 8;
    else if (!(value & 2))
        group = FTValB >> 4;
    else if (!(value & 4))
        group = FTValB;
    else
        group = 0;  // no row: every line reads released
    uint8_t g = (uint8_t)(~group & 0xF);
    if (side) g = (uint8_t)(((g & 1) << 3) | ((g & 2) << 1) | ((g & 4) >> 1) | ((g & 8) >> 3));
    latch = (uint8_t)(g << 1);
}

static uint8_t ReadFT(int32_t port, uint8_t value) { return port ? (uint8_t)(value | latch) : value; }

static void UpdateFT(void* data, int32_t) {
    if (data) FTValB = *(const uint32_t*)data;
}

static ExpansionDevice FamilyTrainer = {ReadFT, WriteFT, nullptr, UpdateFT, nullptr, nullptr};

static ExpansionDevice* PlugFT(int32_t which) {
    FTValB = 0;
    latch = 0;
    side = which;
    return &FamilyTrainer;
}

ExpansionDevice* ZAMO_InitFamilyTrainerA(void) { return PlugFT(0); }
ExpansionDevice* ZAMO_InitFamilyTrainerB(void) { return PlugFT(1); }
