// The two pointer images drawn over the picture for the mouse-driven
// devices: the gun sight, centred on the aim, and the arrow cursor, its tip
// at the pointer.
#include "devices/devices.h"

// k and w: host colours 0 and 1; i: the inverse of the pixel beneath.
static const char* const GunSight[13] = {
    "......k......", "......w......", "......k......", "......w......", ".............",
    "......i......", "kwkw.iii.wkwk", "......i......", ".............", "......w......",
    "......k......", "......w......", "......k......",
};

// k and w: host colours 128 and 129.
static const char* const Cursor[19] = {
    "k..........", "kk.........", "kwk........", "kwwk.......", "kwwwk......", "kwwwwk.....", "kwwwwwk....",
    "kwwwwwwk...", "kwwwwwwwk..", "kwwwwwwwwk.", "kwwwwwkkkkk", "kwwkwwk....", "kwk.kwwk...", "kk..kwwk...",
    "k....kwwk..", ".....kwwk..", "......kwwk.", "......kwwk.", ".......kk..",
};

static void DrawPattern(uint8_t* frame, const char* const* rows, int32_t height, int32_t width, int32_t left,
                        int32_t top, uint8_t dark, uint8_t light) {
    for (int32_t r = 0; r < height; r++) {
        const int32_t y = top + r;
        if (y < 0 || y > 239) continue;
        for (int32_t c = 0; c < width; c++) {
            const int32_t x = left + c;
            if (x < 0 || x > 255) continue;
            uint8_t& pixel = frame[y * 256 + x];
            switch (rows[r][c]) {
                case 'k': pixel = dark; break;
                case 'w': pixel = light; break;
                case 'i': pixel = (uint8_t)(0xBF - (pixel & 0x3F)); break;
                default: break;
            }
        }
    }
}

// A pointer far off the picture draws nothing (and its corner is never
// formed from an extreme coordinate).
static bool NearPicture(int32_t x, int32_t y) { return x >= -32 && x <= 288 && y >= -32 && y <= 272; }

void ZAMO_DrawGunSight(uint8_t* frame, int32_t x, int32_t y) {
    if (NearPicture(x, y)) DrawPattern(frame, GunSight, 13, 13, x - 7, y - 7, 0, 1);
}

void ZAMO_DrawCursor(uint8_t* frame, int32_t x, int32_t y) {
    if (x > 255 || y > 239 || !NearPicture(x, y)) return;
    DrawPattern(frame, Cursor, 19, 11, x, y, 0x80, 0x81);
}
