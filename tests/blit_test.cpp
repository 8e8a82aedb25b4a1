// The blitter on memory surfaces: every depth, scale, effect and filter.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <vector>

#include "blit.h"
#include "hqx.h"
#include "scale2x.h"

namespace {

// Fill for destination surfaces, so that rows and padding the blitter must skip can be recognised
// afterwards.
constexpr uint8_t kUntouched = 0xEE;

// Green alone tells all 256 entries apart; red and blue wrap, so entry 5 is (35, 250, 16). Entry 0
// is (0, 255, 1) rather than black, which makes its part in the blur at a row's start visible.
BlitColor Palette(int c) { return {(uint8_t)(c * 7), (uint8_t)(255 - c), (uint8_t)(c * 3 + 1), 0}; }

// A destination in memory. The pitch counts bytes, and extra adds padding after the pixels of a
// row.
struct Surface {
    int width, height, pitch, bpp;
    std::vector<uint8_t> bytes;
    Surface(int w, int h, int b, int extra = 0) : width(w), height(h), pitch(w * b + extra), bpp(b) {
        bytes.assign((size_t)pitch * h, kUntouched);
    }
    // Copies bpp bytes into the low end of a zeroed word. On a little-endian host a 3-byte pixel
    // stored blue first thus reads as 0xRRGGBB and compares directly with Rgb888.
    uint32_t At(int x, int y) const {
        uint32_t v = 0;
        memcpy(&v, &bytes[(size_t)y * pitch + x * bpp], bpp);
        return v;
    }
    // Looks at the pixel bytes only, not at the padding.
    bool RowUntouched(int y) const {
        for (int i = 0; i < width * bpp; i++)
            if (bytes[(size_t)y * pitch + i] != kUntouched) return false;
        return true;
    }
};

// A 256-wide source picture whose pixel (x, y) is (x + 3 y) mod 256.
std::vector<uint8_t> Source(int height) {
    // Source rows lie 256 bytes apart however narrow the drawn part is, so the tests index with y
    // * 256 + x. The 3 * y term makes neighbouring rows differ, which exposes a wrong row step.
    std::vector<uint8_t> src((size_t)256 * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < 256; x++) src[(size_t)y * 256 + x] = (uint8_t)(x + 3 * y);
    return src;
}

// The tests call this after InitBlitToHigh, once the depth and channel masks are set.
void SetPalette() {
    BlitColor pal[256];
    for (int c = 0; c < 256; c++) pal[c] = Palette(c);
    SetPaletteBlitToHigh(pal);
}

// Drops the low 3, 2 and 3 bits: (200, 100, 48) becomes 25, 25, 6, packed as 0xCB26.
uint32_t Rgb565(const BlitColor& c) { return (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3); }
uint32_t Rgb888(const BlitColor& c) { return (uint32_t)c.r << 16 | c.g << 8 | c.b; }

TEST(Blit8To8, ScalesAndScanlines) {
    struct Case { int xs, ys; bool scanlines; };
    const Case cases[] = {{1, 1, false}, {1, 1, true}, {2, 2, false}, {2, 2, true}, {3, 3, true}, {4, 4, true}, {2, 1, false}};
    std::vector<uint8_t> src = Source(4);
    for (const Case& c : cases) {
        Surface dst(8 * c.xs, 4 * c.ys, 1);
        Blit8To8(src.data(), dst.bytes.data(), 8, 4, dst.pitch, c.xs, c.ys, c.scanlines ? BLIT_SCANLINES : 0, BLIT_NONE);
        // Scanlines leave out the lower ys / 2 rows of a scaled pixel: scales 1, 2, 3 and 4 draw
        // 1, 1, 2 and 2 rows. At scale 1 the flag therefore changes nothing, and skipped rows keep
        // the old contents instead of turning black.
        int drawn = c.scanlines ? c.ys - c.ys / 2 : c.ys;
        for (int y = 0; y < dst.height; y++) {
            if (y % c.ys >= drawn) {
                EXPECT_TRUE(dst.RowUntouched(y)) << c.xs << "x" << c.ys << " row " << y;
                continue;
            }
            for (int x = 0; x < dst.width; x++)
                ASSERT_EQ(dst.At(x, y), src[(y / c.ys) * 256 + x / c.xs]) << c.xs << "x" << c.ys << " " << x << "," << y;
        }
    }
}

TEST(Blit8To8, ScaleFiltersApplyOnlyAtTheirFactorElseDrawPlainly) {
    std::vector<uint8_t> src = Source(4);
    Surface wrong(16 * 3, 4 * 3, 1);
    Blit8To8(src.data(), wrong.bytes.data(), 16, 4, wrong.pitch, 3, 3, 0, BLIT_SCALE2X);
    for (int y = 0; y < wrong.height; y++)
        for (int x = 0; x < wrong.width; x++) ASSERT_EQ(wrong.At(x, y), src[(y / 3) * 256 + x / 3]) << x << "," << y;

    // A corner where the left and upper neighbours agree against the centre:
    // Scale2x rounds it off in the upper-left quarter only.
    std::vector<uint8_t> corner(256 * 3, 9);
    corner[1] = 5;        // upper neighbour of (1,1)
    corner[256 + 0] = 5;  // left neighbour
    Surface out(6, 6, 1);
    Blit8To8(corner.data(), out.bytes.data(), 3, 3, out.pitch, 2, 2, 0, BLIT_SCALE2X);
    // Source pixel (1,1) covers output (2,2) to (3,3). Its left and upper neighbours are both 5
    // while the right and lower ones are 9, so only the quarter between the two equal neighbours
    // takes their value.
    EXPECT_EQ(out.At(2, 2), 5u);
    EXPECT_EQ(out.At(3, 2), 9u);
    EXPECT_EQ(out.At(2, 3), 9u);
    EXPECT_EQ(out.At(3, 3), 9u);
}

TEST(Scale, FlatPictureStaysFlat) {
    std::vector<uint32_t> src(4 * 3, 0x123456);
    for (unsigned factor : {2u, 3u}) {
        std::vector<uint32_t> dst(4 * factor * 3 * factor, 0);
        // Both pitches are in bytes: 4 pixels of 4 bytes make 16 for the source, and at factor 3
        // the destination has 4 * 3 * 4 = 48. The destination starts at 0, so a pixel left undrawn
        // fails the check.
        scale(factor, dst.data(), 4 * factor * 4, src.data(), 16, 4, 4, 3);
        for (uint32_t p : dst) ASSERT_EQ(p, 0x123456u);
    }
}

// A destination format: bytes per pixel and the mask of each channel.
struct HighCase {
    int bpp;
    uint32_t r, g, b;
};
const HighCase kDepths[] = {{2, 0xF800, 0x07E0, 0x001F}, {3, 0xFF0000, 0x00FF00, 0x0000FF}, {4, 0xFF0000, 0x00FF00, 0x0000FF}};

uint32_t Expected(const HighCase& d, const BlitColor& c) { return d.bpp == 2 ? Rgb565(c) : Rgb888(c); }

TEST(Blit8ToHigh, EveryDepthUnscaledAndScaled) {
    std::vector<uint8_t> src = Source(3);
    for (const HighCase& d : kDepths) {
        for (int scaleBy : {1, 2, 3}) {
            for (int efx : {0, (int)BLIT_SCANLINES}) {
                ASSERT_EQ(InitBlitToHigh(d.bpp, d.r, d.g, d.b, efx, BLIT_NONE), 1);
                SetPalette();
                const int w = 7;  // odd, so the pair path ends on a single pixel
                Surface dst(w * scaleBy, 3 * scaleBy, d.bpp);
                Blit8ToHigh(src.data(), dst.bytes.data(), w, 3, dst.pitch, scaleBy, scaleBy);
                int drawn = efx ? scaleBy - scaleBy / 2 : scaleBy;
                for (int y = 0; y < dst.height; y++) {
                    if (y % scaleBy >= drawn) {
                        EXPECT_TRUE(dst.RowUntouched(y));
                        continue;
                    }
                    for (int x = 0; x < dst.width; x++)
                        ASSERT_EQ(dst.At(x, y), Expected(d, Palette(src[(y / scaleBy) * 256 + x / scaleBy])))
                            << d.bpp << " bytes, scale " << scaleBy << ", " << x << "," << y;
                }
                KillBlitToHigh();
            }
        }
    }
}

// The previous pixel weighs 1/5 in red and green but 1/10 in blue, rounded down. Entry 0 before
// entry 1 gives red 28 / 5 = 5, green 1271 / 5 = 254 and blue 37 / 10 = 3.
BlitColor Blend(const BlitColor& p, const BlitColor& c) {
    return {(uint8_t)((p.r + 4 * c.r) / 5), (uint8_t)((p.g + 4 * c.g) / 5), (uint8_t)((p.b + 9 * c.b) / 10), 0};
}

TEST(Blit8ToHigh, TvBlurBlendsWithPreviousPixelAndEntryZeroAtRowStart) {
    std::vector<uint8_t> src = Source(2);
    for (const HighCase& d : kDepths) {
        for (int scaleBy : {1, 2}) {
            ASSERT_EQ(InitBlitToHigh(d.bpp, d.r, d.g, d.b, BLIT_TVBLUR, BLIT_NONE), 1);
            SetPalette();
            Surface dst(6 * scaleBy, 2 * scaleBy, d.bpp);
            Blit8ToHigh(src.data(), dst.bytes.data(), 6, 2, dst.pitch, scaleBy, scaleBy);
            for (int y = 0; y < dst.height; y++)
                for (int x = 0; x < dst.width; x++) {
                    int sx = x / scaleBy, sy = y / scaleBy;
                    // The neighbour is taken in the source, so all copies of a scaled pixel get
                    // the same blend. Column 0 uses entry 0, not the last pixel of the row above.
                    uint8_t cur = src[sy * 256 + sx], prev = sx ? src[sy * 256 + sx - 1] : 0;
                    // The blend is worked out on 8-bit channels and only then cut to the depth;
                    // blending 5-6-5 values could round differently.
                    ASSERT_EQ(dst.At(x, y), Expected(d, Blend(Palette(prev), Palette(cur))))
                        << d.bpp << " " << x << "," << y;
                }
            KillBlitToHigh();
        }
    }
}

TEST(Blit8ToHigh, PaletteChangeRebuildsEveryPair) {
    ASSERT_EQ(InitBlitToHigh(2, 0xF800, 0x07E0, 0x001F, 0, BLIT_NONE), 1);
    SetPalette();
    BlitColor pal[256];
    for (int c = 0; c < 256; c++) pal[c] = Palette(c);
    pal[5] = {255, 255, 255, 0};
    // The second call must replace what the first one set up. The pixels 5, 6, 6, 5 put the
    // changed entry in the left half of one pair and the right half of the other.
    SetPaletteBlitToHigh(pal);
    std::vector<uint8_t> src(256, 5);
    src[1] = 6;
    src[2] = 6;
    Surface dst(4, 1, 2);
    Blit8ToHigh(src.data(), dst.bytes.data(), 4, 1, dst.pitch, 1, 1);
    EXPECT_EQ(dst.At(0, 0), 0xFFFFu);
    EXPECT_EQ(dst.At(1, 0), Rgb565(Palette(6)));
    EXPECT_EQ(dst.At(2, 0), Rgb565(Palette(6)));
    EXPECT_EQ(dst.At(3, 0), 0xFFFFu);
    KillBlitToHigh();
}

TEST(Blit8ToHigh, ScaleFilterAtHighDepth) {
    std::vector<uint8_t> src(256 * 2, 3);
    ASSERT_EQ(InitBlitToHigh(4, 0xFF0000, 0x00FF00, 0x0000FF, 0, BLIT_SCALE2X), 1);
    SetPalette();
    Surface dst(8, 4, 4);
    Blit8ToHigh(src.data(), dst.bytes.data(), 4, 2, dst.pitch, 2, 2);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++) ASSERT_EQ(dst.At(x, y), Rgb888(Palette(3)));
    // Scale2x cannot apply at 3 x 3: the picture is drawn plainly, never
    // converted from the filter's undrawn buffer.
    std::vector<uint8_t> varied = Source(2);
    Surface plain(12, 6, 4);
    // The same Scale2x setup serves a second call at another factor, so the fallback is chosen per
    // draw and not at InitBlitToHigh.
    Blit8ToHigh(varied.data(), plain.bytes.data(), 4, 2, plain.pitch, 3, 3);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 12; x++) ASSERT_EQ(plain.At(x, y), Rgb888(Palette(varied[(y / 3) * 256 + x / 3])));
    KillBlitToHigh();
}

TEST(Blit8ToHigh, HqFiltersLandRowsOnePitchApart) {
    std::vector<uint8_t> src = Source(4);
    struct Case { int bpp; uint32_t r, g, b; int filter; };
    const Case cases[] = {{3, 0xFF0000, 0x00FF00, 0x0000FF, BLIT_HQ2X}, {2, 0xF800, 0x07E0, 0x001F, BLIT_HQ2X},
                          {4, 0xFF0000, 0x00FF00, 0x0000FF, BLIT_HQ3X}, {3, 0xFF0000, 0x00FF00, 0x0000FF, BLIT_HQ3X}};
    for (const Case& c : cases) {
        int factor = c.filter == BLIT_HQ3X ? 3 : 2;
        // Scanlines are asked for, yet the checks below expect all rows drawn: the hq filters
        // ignore the flag.
        ASSERT_EQ(InitBlitToHigh(c.bpp, c.r, c.g, c.b, BLIT_SCANLINES, c.filter), 1);
        // A flat picture comes out flat, so each output pixel is known.
        BlitColor pal[256];
        // All entries share one colour, so the picture is flat although the source indices vary.
        for (auto& p : pal) p = {200, 100, 48, 0};
        SetPaletteBlitToHigh(pal);
        const int w = 5, h = 4, extra = 13;
        // The padding gives odd pitches, such as 5 * 2 * 3 + 13 = 43 bytes for hq2x at 3 bytes, so
        // stepping by the row's width or by a rounded pitch would land in the wrong place.
        Surface dst(w * factor, h * factor, c.bpp, extra);
        Blit8ToHigh(src.data(), dst.bytes.data(), w, h, dst.pitch, factor, factor);
        // The filters read an RGB565 copy, so the colour comes back at 5-6-5 precision.
        uint32_t p565 = Rgb565({200, 100, 48, 0});
        uint32_t r = p565 >> 11, g = (p565 >> 5) & 0x3F, b = p565 & 0x1F;
        // Widening repeats a channel's top bits in its low ones: 25, 25, 6 become 206, 101, 49 and
        // not the original 200, 100, 48.
        uint32_t want = c.bpp == 2 ? p565 : ((r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2));
        for (int y = 0; y < dst.height; y++) {
            for (int x = 0; x < dst.width; x++) ASSERT_EQ(dst.At(x, y), want) << c.bpp << " " << x << "," << y;
            for (int i = 0; i < extra; i++) ASSERT_EQ(dst.bytes[(size_t)y * dst.pitch + w * factor * c.bpp + i], kUntouched);
        }
        KillBlitToHigh();
    }
}

TEST(Blit8ToHigh, RepeatedToggleDoesNotGrowMemory) {
    auto inUse = [] { return mallinfo2().uordblks; };
    // One round before measuring, so that memory allocated once and kept does not count as growth.
    ASSERT_EQ(InitBlitToHigh(2, 0xF800, 0x07E0, 0x001F, 0, BLIT_HQ2X), 1);
    KillBlitToHigh();
    size_t before = inUse();
    for (int i = 0; i < 50; i++) {
        // Alternates the two filters, so memory left behind by either one adds up over the 50
        // rounds and breaks the exact comparison.
        ASSERT_EQ(InitBlitToHigh(2, 0xF800, 0x07E0, 0x001F, 0, i % 2 ? BLIT_HQ3X : BLIT_HQ2X), 1);
        KillBlitToHigh();
    }
    EXPECT_EQ(inUse(), before);
}

TEST(Blit8ToHigh, RejectsUnknownDepth) { EXPECT_EQ(InitBlitToHigh(5, 0, 0, 0, 0, BLIT_NONE), 0); }

}  // namespace
