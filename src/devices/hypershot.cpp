// The Hyper Shot on the expansion port: four buttons latched at the strobe
// and read on bits 1-4 of 0x4017 until the next one.
#include "devices/devices.h"

static uint8_t HSVal;    // the host's 4 buttons
static uint8_t HSValR;   // latched

static uint8_t ReadHS(int32_t port, uint8_t value) { return port ? (uint8_t)(value | HSValR) : value; }
static void StrobeHS(void) { HSValR = (uint8_t)(HSVal << 1); }
static void UpdateHS(void* data, int32_t) {
    if (data) HSVal = *(const uint8_t*)data & 0x0F;
}

static ExpansionDevice HyperShot = {ReadHS, nullptr, StrobeHS, UpdateHS, nullptr, nullptr};

ExpansionDevice* ZAMO_InitHS(void) {
    HSVal = HSValR = 0;
    return &HyperShot;
}
