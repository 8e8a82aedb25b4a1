// The standard gamepad (with the Four Score's pads 3 and 4 behind pads 1
// and 2), the VS gamepad, and the Famicom's expansion-port four-player
// adapter. All of them shift out one button per read, A first.
#include "input.h"
#include "ppu.h"

uint8_t ReadGP(int32_t port) {
    uint8_t r = joy_readbit[port];
    uint8_t bit;
    if (r <= 7)
        bit = (joy[port] >> r) & 1;
    else if (r <= 15)
        bit = (joy[port + 2] >> (r - 8)) & 1;
    else
        bit = 0;
    if (FSDisable) {
        if (r >= 8) bit = 1;
    } else if (r == 19 - port) {
        // The Four Score's signature: a 1 on the 20th read of 0x4016 and the
        // 19th read of 0x4017.
        bit = 1;
    }
    if (!zamoindbg) joy_readbit[port]++;
    return bit;
}

uint8_t ReadGPVS(int32_t port) {
    uint8_t r = joy_readbit[port];
    if (r > 7) return 1;
    if (!zamoindbg) joy_readbit[port]++;
    return (joy[port] >> r) & 1;
}

void StrobeGP(int32_t port) { joy_readbit[port] = 0; }

// Pads 3 and 4 on data bit 1, next to the port's own bit 0.
uint8_t ReadFami4(int32_t port, uint8_t value) {
    uint8_t r = F4ReadBit[port];
    if (r > 7) return (uint8_t)((value & 1) | 2);
    if (!zamoindbg) F4ReadBit[port]++;
    return (uint8_t)((value & 1) | (((joy[port + 2] >> r) & 1) << 1));
}

void StrobeFami4(void) {
    F4ReadBit[0] = 0;
    F4ReadBit[1] = 0;
}

PortDevice GPC = {ReadGP, nullptr, StrobeGP, nullptr, nullptr, nullptr};
PortDevice GPCVS = {ReadGPVS, nullptr, StrobeGP, nullptr, nullptr, nullptr};
ExpansionDevice FAMI4C = {ReadFami4, nullptr, StrobeFami4, nullptr, nullptr, nullptr};
