/*
 * Turns palette-indexed 8-bit pictures into screen pixels by table lookup, with optional
 * enlargement. InitBlitToHigh chooses the mode and allocates the table and work buffers,
 * SetPaletteBlitToHigh then fills the table, and Blit8ToHigh reads it for each picture;
 * KillBlitToHigh releases everything. These steps share one set of file-level variables, so a
 * single high-colour setup exists at a time, and a new setup needs its palette set again. Blit8To8
 * copies indices unchanged in value and uses none of that state.
 */
#include "blit.h"

#include <cstdlib>
#include <cstring>

#include "hqx.h"
#include "scale2x.h"

namespace {

// Bytes per pixel written by ConvertRows. Under an hq filter this is 2, for the intermediate
// picture, while backBpp holds the surface's own size.
int32_t Bpp;
int32_t highefx;
int32_t silt;
uint32_t CBM[3];
// Null means that no setup is in force; blitting and palette calls then return without doing
// anything.
uint32_t* palettetranslate;
uint16_t* specbuf;
uint32_t* specbuf32bpp;
uint8_t* specbuf8bpp;
int32_t backBpp;
int32_t backshiftl[3], backshiftr[3];
bool hqTables;  // the hq filter's tables are held

int LowestBit(uint32_t mask) {
    // A zero mask has no set bit to stop the loop below.
    if (!mask) return 0;
    int n = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        n++;
    }
    return n;
}

int BitCount(uint32_t mask) {
    int n = 0;
    for (; mask; mask >>= 1) n += mask & 1;
    return n;
}

int FilterFactor(int32_t filter) { return (filter == BLIT_HQ3X || filter == BLIT_SCALE3X) ? 3 : 2; }
bool IsHq(int32_t filter) { return filter == BLIT_HQ2X || filter == BLIT_HQ3X; }
bool IsScale(int32_t filter) { return filter == BLIT_SCALE2X || filter == BLIT_SCALE3X; }

void Put24(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
}

void Put16(uint8_t* p, uint32_t v) {
    uint16_t w = (uint16_t)v;
    memcpy(p, &w, 2);
}

void Put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// The table entry of a source pixel, or of the pair (previous, current)
// under TV blur.
inline uint32_t Lookup(uint8_t previous, uint8_t current) {
    return highefx & BLIT_TVBLUR ? palettetranslate[previous << 8 | current] : palettetranslate[current];
}

void PutPixel(uint8_t* p, uint32_t entry) {
    if (Bpp == 2)
        Put16(p, entry);
    else if (Bpp == 3)
        Put24(p, entry);
    else
        Put32(p, entry);
}

// Converts width x height 8-bit pixels (rows srcPitch apart) through the
// colour table, repeating pixels and rows by the scales and leaving the
// scanline rows untouched.
void ConvertRows(const uint8_t* src, int32_t srcPitch, uint8_t* dest, int32_t width, int32_t height, int32_t pitch,
                 int32_t xscale, int32_t yscale) {
    bool blur = highefx & BLIT_TVBLUR;
    bool scanlines = highefx & BLIT_SCANLINES;
    if (xscale == 1 && yscale == 1 && !blur) {
        for (int32_t y = 0; y < height; y++) {
            const uint8_t* s = src + (size_t)y * srcPitch;
            uint8_t* d = dest + (size_t)y * pitch;
            int32_t x = 0;
            if (Bpp == 2) {
                // Two pixels per lookup: the pair read as one 16-bit value in the
                // host's byte order indexes the entry holding both, in memory order.
                for (; x + 1 < width; x += 2) {
                    uint16_t pair;
                    memcpy(&pair, s + x, 2);
                    Put32(d + x * 2, palettetranslate[pair]);
                }
            }
            // Takes the odd last pixel of a 16-bit row, or the whole row at other depths. At 16
            // bits, entries 0 to 255 hold the single pixel in their lower half, which is the part
            // Put16 stores.
            for (; x < width; x++) PutPixel(d + x * Bpp, palettetranslate[s[x]]);
        }
        return;
    }
    // With scanlines, half the copies, rounded down, are left out: a yscale of 2 draws 1 row, 3
    // draws 2 and 4 draws 2. The rows left out keep what the surface already held.
    int32_t drawnRows = scanlines ? yscale - yscale / 2 : yscale;
    for (int32_t y = 0; y < height; y++) {
        const uint8_t* s = src + (size_t)y * srcPitch;
        for (int32_t r = 0; r < drawnRows; r++) {
            uint8_t* d = dest + (size_t)(y * yscale + r) * pitch;
            // Each row starts afresh, so under blur its leftmost pixel is mixed with palette entry
            // 0, not with the end of the row above.
            uint8_t previous = 0;
            for (int32_t x = 0; x < width; x++) {
                uint32_t entry = Lookup(previous, s[x]);
                previous = s[x];
                for (int32_t k = 0; k < xscale; k++, d += Bpp) PutPixel(d, entry);
            }
        }
    }
}

// Cuts an 8-bit level to the width of the component's mask and moves it into position: 255 under
// mask 0xF800 becomes 31, then 31 << 11. The mask must be one unbroken run of at most 8 bits, or
// the shift count goes wrong; a zero mask yields 0.
uint32_t Place(uint32_t value8, int component) {
    uint32_t right = 8 - BitCount(CBM[component]);
    return (value8 >> right) << LowestBit(CBM[component]);
}

uint32_t Pixel(const BlitColor& c) { return Place(c.r, 0) | Place(c.g, 1) | Place(c.b, 2); }

// The previous pixel gives a fifth of red and green but a tenth of blue. Going from 100 to 200
// yields 180 in red and 190 in blue. The weights add up to the divisor, so results stay within
// 255.
uint32_t Blend(const BlitColor& p, const BlitColor& c) {
    uint32_t r = (p.r + 4u * c.r) / 5, g = (p.g + 4u * c.g) / 5, b = (p.b + 9u * c.b) / 10;
    return Place(r, 0) | Place(g, 1) | Place(b, 2);
}

void FreeBuffers() {
    free(palettetranslate);
    free(specbuf8bpp);
    free(specbuf32bpp);
    free(specbuf);
    palettetranslate = nullptr;
    specbuf8bpp = nullptr;
    specbuf32bpp = nullptr;
    specbuf = nullptr;
}

}  // namespace

void Blit8To8(const uint8_t* src, uint8_t* dest, int32_t width, int32_t height, int32_t pitch, int32_t xscale,
              int32_t yscale, int32_t efx, int32_t filter) {
    // A scale filter draws only at its own factor; at other scales the
    // picture is drawn plainly.
    if (IsScale(filter) && xscale == FilterFactor(filter) && yscale == FilterFactor(filter)) {
        scale(FilterFactor(filter), dest, pitch, src, 256, 1, width, height);
        return;
    }
    if (xscale == 1 && yscale == 1) {
        for (int32_t y = 0; y < height; y++) memcpy(dest + (size_t)y * pitch, src + (size_t)y * 256, width);
        return;
    }
    int32_t drawnRows = (efx & BLIT_SCANLINES) ? yscale - yscale / 2 : yscale;
    for (int32_t y = 0; y < height; y++) {
        const uint8_t* s = src + (size_t)y * 256;
        for (int32_t r = 0; r < drawnRows; r++) {
            uint8_t* d = dest + (size_t)(y * yscale + r) * pitch;
            if (xscale == 1) {
                memcpy(d, s, width);
                continue;
            }
            for (int32_t x = 0; x < width; x++, d += xscale) memset(d, s[x], xscale);
        }
    }
}

void Blit8ToHigh(const uint8_t* src, uint8_t* dest, int32_t width, int32_t height, int32_t pitch, int32_t xscale,
                 int32_t yscale) {
    if (!palettetranslate) return;
    if (IsScale(silt) && specbuf8bpp && xscale == FilterFactor(silt) && yscale == FilterFactor(silt)) {
        int factor = FilterFactor(silt);
        // The filter works on indices, and colours are looked up afterwards at scale 1. Scanlines
        // therefore have no effect here, while TV blur mixes neighbours in the enlarged picture.
        Blit8To8(src, specbuf8bpp, width, height, 256 * factor, xscale, yscale, 0, silt);
        ConvertRows(specbuf8bpp, 256 * factor, dest, width * factor, height * factor, pitch, 1, 1);
        return;
    }
    // No filter, or a scale filter that cannot apply at these scales: the
    // picture is drawn plainly rather than from an undrawn buffer.
    if (!IsHq(silt)) {
        ConvertRows(src, 256, dest, width, height, pitch, xscale, yscale);
        return;
    }
    // The hq filters take 16-bit colour, so the picture is first converted into specbuf, which has
    // room for 256 by 240 pixels. From here xscale and yscale are ignored: the output is enlarged
    // by the filter's own factor, and the surface must have room for that.
    ConvertRows(src, 256, (uint8_t*)specbuf, width, height, width * 2, 1, 1);
    int factor = FilterFactor(silt);
    auto filter = factor == 3 ? hq3x_32 : hq2x_32;
    if (backBpp == 4) {
        filter(specbuf, dest, width, height, pitch);
        return;
    }
    int32_t outWidth = width * factor, outHeight = height * factor;
    filter(specbuf, (uint8_t*)specbuf32bpp, width, height, outWidth * 4);
    for (int32_t y = 0; y < outHeight; y++) {
        const uint32_t* s = specbuf32bpp + (size_t)y * outWidth;
        uint8_t* d = dest + (size_t)y * pitch;
        for (int32_t x = 0; x < outWidth; x++) {
            uint32_t p = s[x];
            if (backBpp == 2) {
                // Each component is cut to the surface's width and moved to its place. For a 5-bit
                // red at bit 11 the right shift is 16 + 3 = 19, so 0xFF0000 becomes 31 and then 31
                // << 11.
                uint32_t r = ((p & 0xFF0000) >> backshiftr[0]) << backshiftl[0];
                uint32_t g = ((((p >> 8) & 0xFF) * 256) >> backshiftr[1]) << backshiftl[1];
                uint32_t b = ((p & 0xFF) >> backshiftr[2]) << backshiftl[2];
                Put16(d + x * 2, r | g | b);
            } else {
                Put24(d + x * 3, p);
            }
        }
    }
}

int32_t InitBlitToHigh(int32_t bytesPerPixel, uint32_t rmask, uint32_t gmask, uint32_t bmask, int32_t efx,
                       int32_t filter) {
    // Must come before silt is changed, because the release uses the old filter to decide which hq
    // tables to free. It also leaves the table pointer null, so after any failure below
    // Blit8ToHigh draws nothing.
    KillBlitToHigh();
    silt = filter;
    uint32_t masks[3] = {rmask, gmask, bmask};
    size_t entries;
    if (IsHq(filter)) {
        int factor = FilterFactor(filter);
        backBpp = bytesPerPixel;
        if (bytesPerPixel == 2 || bytesPerPixel == 3) {
            for (int i = 0; i < 3; i++) {
                backshiftl[i] = LowestBit(masks[i]);
                backshiftr[i] = 8 - BitCount(masks[i]);
            }
            if (bytesPerPixel == 2) {
                // Red and green sit 16 and 8 bits up in the filter's 32-bit output, so their right
                // shifts must also remove that offset.
                backshiftr[0] += 16;
                backshiftr[1] += 8;
            }
            specbuf32bpp = (uint32_t*)malloc((size_t)256 * factor * 240 * factor * 4);
            if (!specbuf32bpp) return 0;
        }
        if (!(factor == 3 ? hq3x_InitLUTs() : hq2x_InitLUTs())) {
            FreeBuffers();
            return 0;
        }
        // Set after the tables have been built, so that later failures going through
        // KillBlitToHigh release them too.
        hqTables = true;
        specbuf = (uint16_t*)malloc(256 * 240 * 2);
        if (!specbuf) {
            KillBlitToHigh();
            return 0;
        }
        // The table now serves the intermediate 5-6-5 picture, not the surface, and both effects
        // are switched off for it.
        Bpp = 2;
        highefx = 0;
        masks[0] = 0xF800;
        masks[1] = 0x07E0;
        masks[2] = 0x001F;
        entries = 65536;
    } else {
        if (IsScale(filter)) {
            int factor = FilterFactor(filter);
            specbuf8bpp = (uint8_t*)malloc((size_t)256 * factor * 240 * factor);
            if (!specbuf8bpp) return 0;
        }
        Bpp = bytesPerPixel;
        highefx = efx;
        if (Bpp < 2 || Bpp > 4) {
            KillBlitToHigh();
            return 0;
        }
        // Blur indexes by previous and current pixel, and 16-bit output by pixel pairs, so both
        // need 256 x 256 entries; otherwise one entry per colour is enough.
        entries = ((highefx & BLIT_TVBLUR) || Bpp == 2) ? 65536 : 256;
    }
    palettetranslate = (uint32_t*)malloc(entries * sizeof(uint32_t));
    if (!palettetranslate) {
        KillBlitToHigh();
        return 0;
    }
    memset(palettetranslate, 0, entries * sizeof(uint32_t));
    for (int i = 0; i < 3; i++) CBM[i] = masks[i];
    return 1;
}

void SetPaletteBlitToHigh(const BlitColor* palette) {
    if (!palettetranslate) return;
    bool blur = highefx & BLIT_TVBLUR;
    // Blur is handled before the 16-bit case because ConvertRows does not use its pair lookup
    // under blur: at any depth an entry then stands for one blended pixel.
    if (blur) {
        for (int p = 0; p < 256; p++)
            for (int c = 0; c < 256; c++) palettetranslate[p << 8 | c] = Blend(palette[p], palette[c]);
        return;
    }
    if (Bpp == 2) {
        // Indexed as the two bytes of a pixel pair read in the host's byte
        // order, so that the lower halves of entries 0 to 255 are the single
        // pixels and one 32-bit store writes both pixels in memory order.
        for (int a = 0; a < 256; a++)
            for (int b = 0; b < 256; b++) {
                uint32_t pa = Pixel(palette[a]), pb = Pixel(palette[b]);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
                palettetranslate[a << 8 | b] = pa << 16 | pb;
#else
                // For neighbouring pixels 5 and 9 the index read is 0x0905; the colour of 5 goes
                // in the lower half, which is stored first.
                palettetranslate[b << 8 | a] = pa | pb << 16;
#endif
            }
        return;
    }
    for (int c = 0; c < 256; c++) palettetranslate[c] = Pixel(palette[c]);
}

void KillBlitToHigh(void) {
    FreeBuffers();
    // The flag makes repeated calls harmless, and keeps tables that were never built from being
    // released.
    if (hqTables) {
        if (silt == BLIT_HQ3X)
            hq3x_Kill();
        else
            hq2x_Kill();
        hqTables = false;
    }
}
