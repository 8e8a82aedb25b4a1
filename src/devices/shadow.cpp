// The Space Shadow light gun on the expansion port: on 0x4016 the pad's bit
// repeats on bit 1; on 0x4017 the trigger is bit 4 and no light bit 3.
#include "devices/devices.h"
#include "devices/lightgun.h"

static ZD ShadowGun;

static uint8_t ReadShadow(int32_t port, uint8_t value) {
    if (port == 0) return (uint8_t)((value & ~2) | ((value & 1) << 1));
    value &= ~0x18;
    if (ShadowGun.trigger) value |= 0x10;
    if (GunSeesNoLight(&ShadowGun, 10)) value |= 0x08;
    return value;
}

static void UpdateShadow(void* data, int32_t) {
    if (data) GunUpdate(&ShadowGun, (const int32_t*)data, 1);
}

static void ShadowScanline(uint8_t* row, uint8_t* sprites, uint32_t linestart, int32_t pixels) {
    GunSense(&ShadowGun, row, sprites, linestart, pixels);
}

static void DrawShadow(uint8_t* frame, int32_t attrib) {
    if (attrib) ZAMO_DrawCursor(frame, ShadowGun.x, ShadowGun.y);
}

static ExpansionDevice SHADOWC = {ReadShadow, nullptr, nullptr, UpdateShadow, ShadowScanline, DrawShadow};

ExpansionDevice* ZAMO_InitSpaceShadow(void) {
    ShadowGun = ZD{};
    return &SHADOWC;
}
