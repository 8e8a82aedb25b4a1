// The Zapper light gun on a controller port: the trigger on bit 4 and the
// light sensor on bit 3 (set for no light); the VS cabinet's form reports
// both serially on bit 0.
#include "devices/devices.h"
#include "devices/lightgun.h"
#include "ppu.h"
#include "zamo.h"

static ZD ZapperGuns[2];

// The right button points the gun off the screen: it never sees light.
static uint8_t ReadZapper(int32_t port) {
    ZD* gun = &ZapperGuns[port];
    uint8_t value = 0;
    if (gun->trigger) value |= 0x10;
    if (GunSeesNoLight(gun, 100) || (gun->buttons & 2)) value |= 0x08;
    return value;
}

// After a strobe: 0, 0, 0, 0, 1, 0, light, trigger, then 0.
static uint8_t ReadZapperVS(int32_t port) {
    ZD* gun = &ZapperGuns[port];
    uint8_t value = 0;
    switch (gun->readPosition) {
        case 4: value = 1; break;
        case 6: value = (GunSeesNoLight(gun, 100) || (gun->buttons & 2)) ? 0 : 1; break;
        case 7: value = gun->trigger ? 1 : 0; break;
        default: break;
    }
    if (!zamoindbg) gun->readPosition++;
    return value;
}

static void StrobeZapperVS(int32_t port) { ZapperGuns[port].readPosition = 0; }

static void UpdateZapper(int32_t port, void* data, int32_t) {
    if (data) GunUpdate(&ZapperGuns[port], (const int32_t*)data, 3);
}

static void ZapperScanline(int32_t port, uint8_t* row, uint8_t* sprites, uint32_t linestart, int32_t pixels) {
    GunSense(&ZapperGuns[port], row, sprites, linestart, pixels);
}

static void DrawZapper(int32_t port, uint8_t* frame, int32_t attrib) {
    if (attrib) ZAMO_DrawGunSight(frame, ZapperGuns[port].x, ZapperGuns[port].y);
}

static PortDevice ZAPC = {ReadZapper, nullptr, nullptr, UpdateZapper, ZapperScanline, DrawZapper};
static PortDevice ZAPVSC = {ReadZapperVS, nullptr, StrobeZapperVS, UpdateZapper, ZapperScanline, DrawZapper};

PortDevice* ZAMO_InitZapper(int32_t port) {
    ZapperGuns[port & 1] = ZD{};
    return (ZAMOGameInfo && ZAMOGameInfo->kind == GIT_VSUNI) ? &ZAPVSC : &ZAPC;
}
