// The blitter: copies the drawn part of the 8-bit frame buffer onto a screen
// surface at 8, 16, 24 or 32 bits, scaled by whole factors, with scanline and
// TV-blur effects or a pixel-art filter.
#pragma once
#include <cstdint>

enum : int32_t { BLIT_SCANLINES = 1, BLIT_TVBLUR = 2 };
enum : int32_t { BLIT_NONE = 0, BLIT_HQ2X = 1, BLIT_SCALE2X = 2, BLIT_HQ3X = 3, BLIT_SCALE3X = 4 };

// One host palette entry as the media layer keeps it.
struct BlitColor {
    uint8_t r, g, b, unused;
};

// Source rows are 256 bytes apart; pitch is the destination's row length in bytes.
void Blit8To8(const uint8_t* src, uint8_t* dest, int32_t width, int32_t height, int32_t pitch, int32_t xscale,
              int32_t yscale, int32_t efx, int32_t filter);
void Blit8ToHigh(const uint8_t* src, uint8_t* dest, int32_t width, int32_t height, int32_t pitch, int32_t xscale,
                 int32_t yscale);
int32_t InitBlitToHigh(int32_t bytesPerPixel, uint32_t rmask, uint32_t gmask, uint32_t bmask, int32_t efx,
                       int32_t filter);
void SetPaletteBlitToHigh(const BlitColor* palette);
void KillBlitToHigh(void);
