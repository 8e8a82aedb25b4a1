#include "hqx.h"

#include <cstdlib>
#include <cstring>

namespace {

// Both filters share one pair of tables, counted so that either may be
// released first.
uint32_t* rgb888;  // RGB565 -> 0x00RRGGBB
uint32_t* yuv;     // RGB565 -> 0x00YYUUVV
int users;

int InitTables() {
    if (users++ > 0) return 1;
    rgb888 = (uint32_t*)malloc(65536 * sizeof(uint32_t));
    yuv = (uint32_t*)malloc(65536 * sizeof(uint32_t));
    if (!rgb888 || !yuv) {
        free(rgb888);
        free(yuv);
        rgb888 = yuv = nullptr;
        users = 0;
        return 0;
    }
    for (uint32_t c = 0; c < 65536; c++) {
        int r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        rgb888[c] = (uint32_t)(r << 16 | g << 8 | b);
        int y = (r + g + b) / 3;
        int u = 128 + ((r - b) >> 2);
        int v = 128 + ((2 * g - r - b) >> 3);
        yuv[c] = (uint32_t)(y << 16 | u << 8 | v);
    }
    return 1;
}

void KillTables() {
    if (users == 0 || --users > 0) return;
    free(rgb888);
    free(yuv);
    rgb888 = yuv = nullptr;
}

// Two colours are told apart when their luma or either chroma differs by
// more than the eye forgives at these sizes.
bool Differ(uint16_t a, uint16_t b) {
    if (a == b) return false;
    uint32_t p = yuv[a], q = yuv[b];
    int dy = (int)(p >> 16) - (int)(q >> 16);
    int du = (int)((p >> 8) & 0xFF) - (int)((q >> 8) & 0xFF);
    int dv = (int)(p & 0xFF) - (int)(q & 0xFF);
    return abs(dy) > 48 || abs(du) > 7 || abs(dv) > 6;
}

// Weighted mix of up to three colours in RGB888; weights add up to 4.
uint32_t Mix(uint16_t a, int wa, uint16_t b, int wb, uint16_t c, int wc) {
    uint32_t pa = rgb888[a], pb = rgb888[b], pc = rgb888[c];
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t v = (((pa >> shift) & 0xFF) * wa + ((pb >> shift) & 0xFF) * wb + ((pc >> shift) & 0xFF) * wc) / 4;
        out |= v << shift;
    }
    return out;
}

// The output corner between centre e, its horizontal neighbour h, vertical
// neighbour v and diagonal neighbour d.
uint32_t Corner(uint16_t e, uint16_t h, uint16_t v, uint16_t d) {
    bool edge = !Differ(h, v) && Differ(e, h) && Differ(e, v);
    if (edge) return Mix(e, 2, h, 1, v, 1);
    if (Differ(e, d) && !Differ(e, h) && !Differ(e, v)) return Mix(e, 3, d, 1, e, 0);
    return rgb888[e];
}

bool EdgeCorner(uint16_t e, uint16_t h, uint16_t v) { return !Differ(h, v) && Differ(e, h) && Differ(e, v); }

// The middle of an output side: softened towards side neighbour s when an
// edge runs through either corner of that side.
uint32_t Side(uint16_t e, uint16_t s, bool cornerA, bool cornerB) {
    return (cornerA || cornerB) ? Mix(e, 3, s, 1, e, 0) : rgb888[e];
}

struct Around {
    uint16_t A, B, C, D, E, F, G, H, I;
};

Around Gather(const uint16_t* src, int width, int height, int x, int y) {
    int xl = x ? x - 1 : 0, xr = x + 1 < width ? x + 1 : x;
    int yu = y ? y - 1 : 0, yd = y + 1 < height ? y + 1 : y;
    auto at = [&](int xx, int yy) { return src[(size_t)yy * width + xx]; };
    return {at(xl, yu), at(x, yu), at(xr, yu), at(xl, y), at(x, y), at(xr, y), at(xl, yd), at(x, yd), at(xr, yd)};
}

// Output rows start wherever the caller's pitch puts them, so pixels are
// stored byte-wise rather than through an aligned 32-bit pointer.
struct Row {
    uint8_t* start;
    Row(uint8_t* dst, int pitch, int row) : start(dst + (size_t)row * pitch) {}
    struct Pixel {
        uint8_t* at;
        void operator=(uint32_t v) { memcpy(at, &v, 4); }
    };
    Pixel operator[](int x) { return {start + (size_t)x * 4}; }
};

}  // namespace

int hq2x_InitLUTs(void) { return InitTables(); }
void hq2x_Kill(void) { KillTables(); }
int hq3x_InitLUTs(void) { return InitTables(); }
void hq3x_Kill(void) { KillTables(); }

void hq2x_32(const uint16_t* src, uint8_t* dst, int width, int height, int dst_pitch) {
    if (!rgb888) return;
    for (int y = 0; y < height; y++) {
        Row top(dst, dst_pitch, 2 * y);
        Row bottom(dst, dst_pitch, 2 * y + 1);
        for (int x = 0; x < width; x++) {
            Around n = Gather(src, width, height, x, y);
            top[2 * x] = Corner(n.E, n.D, n.B, n.A);
            top[2 * x + 1] = Corner(n.E, n.F, n.B, n.C);
            bottom[2 * x] = Corner(n.E, n.D, n.H, n.G);
            bottom[2 * x + 1] = Corner(n.E, n.F, n.H, n.I);
        }
    }
}

void hq3x_32(const uint16_t* src, uint8_t* dst, int width, int height, int dst_pitch) {
    if (!rgb888) return;
    for (int y = 0; y < height; y++) {
        Row r0(dst, dst_pitch, 3 * y);
        Row r1(dst, dst_pitch, 3 * y + 1);
        Row r2(dst, dst_pitch, 3 * y + 2);
        for (int x = 0; x < width; x++) {
            Around n = Gather(src, width, height, x, y);
            bool tl = EdgeCorner(n.E, n.D, n.B), tr = EdgeCorner(n.E, n.F, n.B);
            bool bl = EdgeCorner(n.E, n.D, n.H), br = EdgeCorner(n.E, n.F, n.H);
            r0[3 * x] = Corner(n.E, n.D, n.B, n.A);
            r0[3 * x + 1] = Side(n.E, n.B, tl, tr);
            r0[3 * x + 2] = Corner(n.E, n.F, n.B, n.C);
            r1[3 * x] = Side(n.E, n.D, tl, bl);
            r1[3 * x + 1] = rgb888[n.E];
            r1[3 * x + 2] = Side(n.E, n.F, tr, br);
            r2[3 * x] = Corner(n.E, n.D, n.H, n.G);
            r2[3 * x + 1] = Side(n.E, n.H, bl, br);
            r2[3 * x + 2] = Corner(n.E, n.F, n.H, n.I);
        }
    }
}
