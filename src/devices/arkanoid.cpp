// The Arkanoid paddle: its knob position as an 8-bit value sent most
// significant bit first after a strobe, and its button. On a controller port
// both share the port's bits 3 and 4; on the expansion port the button is
// bit 1 of 0x4016 and the position bit 1 of 0x4017.
#include "devices/devices.h"
#include "ppu.h"

struct ArkanoidPaddle {
    uint32_t position;  // stored inverted
    int32_t button;
    int32_t readPosition;
};

static ArkanoidPaddle NESArk[2];
static ArkanoidPaddle FCArk;

static void UpdateArkanoid(ArkanoidPaddle* paddle, const int32_t* mouse) {
    uint32_t v = ((uint32_t)mouse[0] * 144) / 240 + 98;
    if (v > 242) v = 242;
    paddle->position = ~v;
    paddle->button = mouse[2] ? 1 : 0;
}

// The next position bit on bit `shift`; after eight reads the line stays 1.
static uint8_t NextPositionBit(ArkanoidPaddle* paddle, int32_t shift) {
    if (paddle->readPosition >= 8) return (uint8_t)(1 << shift);
    const uint8_t bit = (paddle->position >> (7 - paddle->readPosition)) & 1;
    if (!zamoindbg) paddle->readPosition++;
    return (uint8_t)(bit << shift);
}

static ArkanoidPaddle* Reset(ArkanoidPaddle* paddle) {
    *paddle = ArkanoidPaddle{};
    paddle->position = 98;
    return paddle;
}

static uint8_t ReadARK(int32_t port) {
    ArkanoidPaddle* paddle = &NESArk[port];
    return (uint8_t)(NextPositionBit(paddle, 4) | (paddle->button << 3));
}
static void StrobeARK(int32_t port) { NESArk[port].readPosition = 0; }
static void UpdateARK(int32_t port, void* data, int32_t) {
    if (data) UpdateArkanoid(&NESArk[port], (const int32_t*)data);
}

static uint8_t ReadARKFC(int32_t port, uint8_t value) {
    value &= ~2;
    if (port == 0) return (uint8_t)(value | (FCArk.button << 1));
    return (uint8_t)(value | NextPositionBit(&FCArk, 1));
}
static void StrobeARKFC(void) { FCArk.readPosition = 0; }
static void UpdateARKFC(void* data, int32_t) {
    if (data) UpdateArkanoid(&FCArk, (const int32_t*)data);
}

static PortDevice ARKC = {ReadARK, nullptr, StrobeARK, UpdateARK, nullptr, nullptr};
static ExpansionDevice ARKCFC = {ReadARKFC, nullptr, StrobeARKFC, UpdateARKFC, nullptr, nullptr};

PortDevice* ZAMO_InitArkanoid(int32_t port) {
    Reset(&NESArk[port & 1]);
    return &ARKC;
}

ExpansionDevice* ZAMO_InitArkanoidFC(void) {
    Reset(&FCArk);
    return &ARKCFC;
}
