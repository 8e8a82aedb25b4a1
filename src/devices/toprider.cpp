// The Top Rider bike on the expansion port: every write loads the eight
// host buttons, three times over, into a shift register that 0x4017 reads
// out on bit 3, lowest bit first.
#include "devices/devices.h"
#include "ppu.h"
#include "utils.h"

static uint32_t TRData;  // the host byte repeated in bits 0-23
static uint32_t TRShift;

static void WriteTR(uint8_t value) {
    TRShift = TRData;
    ZAMO_printf("Write: %02x\n", value);
}

static uint8_t ReadTR(int32_t port, uint8_t value) {
    if (!port) return value;
    value |= (uint8_t)((TRShift & 1) << 3);
    if (!zamoindbg) TRShift >>= 1;
    return value;
}

static void UpdateTR(void* data, int32_t) {
    if (!data) return;
    const uint32_t b = *(const uint8_t*)data;
    TRData = b | (b << 8) | (b << 16);
}

static ExpansionDevice TopRider = {ReadTR, WriteTR, nullptr, UpdateTR, nullptr, nullptr};

ExpansionDevice* ZAMO_InitTopRider(void) {
    TRData = TRShift = 0;
    return &TopRider;
}
