// Light sensing for the Zapper and the Space Shadow gun: the renderer hands
// each row's pixels over as it draws them, and a gun aimed within 4 pixels
// and 4 lines of a pixel bright enough records when the beam passed it.
#include "devices/lightgun.h"

#include "palette.h"
#include "ppu.h"
#include "x6502.h"
#include "zamo.h"

// Coordinates from the host are kept near the picture, so that the sensing
// window around them can be formed without overflow.
static int32_t NearPicture(int32_t v) { return v < -64 ? -64 : v > 320 ? 320 : v; }

void GunUpdate(ZD* gun, const int32_t* mouse, int32_t pressMask) {
    if (gun->trigger) gun->trigger--;
    if ((mouse[2] & pressMask) && !(gun->buttons & pressMask)) gun->trigger = 5;
    gun->x = NearPicture(mouse[0]);
    gun->y = NearPicture(mouse[1]);
    gun->buttons = mouse[2];
}

// A sprite pixel shows in front unless it is transparent (bit 7) or behind
// an opaque background (its bit 6 set and the background's clear).
static uint8_t VisiblePixel(uint8_t background, const uint8_t* sprites, int32_t i) {
    if (!sprites) return background;
    const uint8_t sprite = sprites[i];
    if (!(sprite & 0x80) && (!(sprite & 0x40) || (background & 0x40))) return sprite;
    return background;
}

void GunSense(ZD* gun, uint8_t* row, uint8_t* sprites, uint32_t linestart, int32_t pixels) {
    if (!row) {
        gun->examined = 0;
        return;
    }
    if (pixels > 256) pixels = 256;
    if (palo && scanline >= gun->y - 4 && scanline <= gun->y + 4) {
        int32_t from = gun->examined > gun->x - 4 ? gun->examined : gun->x - 4;
        if (from < 0) from = 0;
        const int32_t to = pixels < gun->x + 5 ? pixels : gun->x + 5;
        for (int32_t i = from; i < to; i++) {
            const PaletteEntry& c = palo[VisiblePixel(row[i], sprites, i) & 0x3F];
            if (c.r + c.g + c.b >= 300) {
                const uint32_t dotCost = PAL ? 15 : 16;
                gun->lastHit = (linestart + (uint32_t)(i + 16) * dotCost) / 48 + timestampbase;
                break;
            }
        }
    }
    gun->examined = pixels;
}

bool GunSeesNoLight(ZD* gun, uint64_t window) {
    ZAMOPPU_LineUpdate();
    const uint64_t now = timestampbase + (uint64_t)timestamp;
    return now > gun->lastHit + window;
}
