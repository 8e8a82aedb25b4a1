// The Power Pad mat on a controller port: twelve buttons sent four at a time
// on bits 3 and 4 after a strobe. The two sides number the same buttons
// differently; the side of the pad plugged last applies to both ports.
#include "devices/devices.h"
#include "ppu.h"

static uint32_t pprdata[2];  // the 12-bit pad word
static uint8_t pprsb[2];     // reads since the strobe
static int32_t side;         // 0 side A, 1 side B

// Host bit n goes to pad bit Shuffle[side][n].
static constexpr uint8_t Shuffle[2][12] = {
    {8, 9, 0, 1, 11, 7, 4, 2, 10, 6, 5, 3},
    {1, 0, 9, 8, 2, 4, 7, 11, 3, 5, 6, 10},
};

static void UpdatePP(int32_t port, void* data, int32_t) {
    if (!data) return;
    const uint32_t host = *(const uint32_t*)data;
    uint32_t pad = 0;
    for (int32_t n = 0; n < 12; n++)
        if (host & (1u << n)) pad |= 1u << Shuffle[side][n];
    pprdata[port] = pad;
}

static uint8_t ReadPP(int32_t port) {
    const uint8_t r = pprsb[port];
    uint8_t value;
    if (r < 4)
        value = (uint8_t)((((pprdata[port] >> r) & 1) << 3) | (((pprdata[port] >> (r + 8)) & 1) << 4));
    else if (r < 8)
        value = (uint8_t)((((pprdata[port] >> r) & 1) << 3) | 0x10);
    else
        value = 0x18;
    if (!zamoindbg) pprsb[port]++;
    return value;
}

static void StrobePP(int32_t port) { pprsb[port] = 0; }

static PortDevice PwrPadCtrl = {ReadPP, nullptr, StrobePP, UpdatePP, nullptr, nullptr};

static PortDevice* PlugPowerpad(int32_t port, int32_t which) {
    port &= 1;
    pprdata[port] = 0;
    pprsb[port] = 0;
    side = which;
    return &PwrPadCtrl;
}

PortDevice* ZAMO_InitPowerpadA(int32_t port) { return PlugPowerpad(port, 0); }
PortDevice* ZAMO_InitPowerpadB(int32_t port) { return PlugPowerpad(port, 1); }
