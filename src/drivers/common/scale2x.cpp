/*
 * Enlarges a picture two or three times by copying existing pixel values, so no new colours
 * appear. The pixel size selects the element type and the factor selects the scaler, which gathers
 * the neighbourhood of each source pixel and writes a block of output for it. Source and
 * destination must not overlap, because neighbours are read again after earlier output has been
 * written. Other factors or pixel sizes leave the destination untouched.
 */
#include "scale2x.h"

#include <cstddef>
#include <cstdint>

namespace {

// Neighbourhood of a source pixel, edges repeated at the picture's border:
//   A B C
//   D E F
//   G H I
template <typename P>
struct Around {
    P A, B, C, D, E, F, G, H, I;
};

template <typename P>
Around<P> Gather(const uint8_t* src, unsigned pitch, unsigned width, unsigned height, unsigned x, unsigned y) {
    // The pitch counts bytes, so the row offset is applied before the cast; xx then counts pixels.
    auto at = [&](unsigned xx, unsigned yy) { return ((const P*)(src + (size_t)yy * pitch))[xx]; };
    // In a picture one pixel wide, both xl and xr are 0, so the pixel is its own neighbour.
    unsigned xl = x ? x - 1 : 0, xr = x + 1 < width ? x + 1 : x;
    unsigned yu = y ? y - 1 : 0, yd = y + 1 < height ? y + 1 : y;
    return {at(xl, yu), at(x, yu), at(xr, yu), at(xl, y), at(x, y), at(xr, y), at(xl, yd), at(x, yd), at(xr, yd)};
}

template <typename P>
void Scale2(uint8_t* dst, unsigned dpitch, const uint8_t* src, unsigned spitch, unsigned width, unsigned height) {
    for (unsigned y = 0; y < height; y++) {
        P* out0 = (P*)(dst + (size_t)(2 * y) * dpitch);
        P* out1 = (P*)(dst + (size_t)(2 * y + 1) * dpitch);
        for (unsigned x = 0; x < width; x++) {
            Around<P> n = Gather<P>(src, spitch, width, height, x, y);
            P e0 = n.E, e1 = n.E, e2 = n.E, e3 = n.E;
            // Corners change only where both pairs of opposite neighbours differ; otherwise the
            // block stays plain E. With B = D = 1 and E = F = H = 0, e0 becomes 1 and the other
            // three stay 0.
            if (n.B != n.H && n.D != n.F) {
                if (n.D == n.B) e0 = n.D;
                if (n.B == n.F) e1 = n.F;
                if (n.D == n.H) e2 = n.D;
                if (n.H == n.F) e3 = n.F;
            }
            out0[2 * x] = e0;
            out0[2 * x + 1] = e1;
            out1[2 * x] = e2;
            out1[2 * x + 1] = e3;
        }
    }
}

template <typename P>
void Scale3(uint8_t* dst, unsigned dpitch, const uint8_t* src, unsigned spitch, unsigned width, unsigned height) {
    for (unsigned y = 0; y < height; y++) {
        P* out[3];
        for (unsigned r = 0; r < 3; r++) out[r] = (P*)(dst + (size_t)(3 * y + r) * dpitch);
        for (unsigned x = 0; x < width; x++) {
            Around<P> n = Gather<P>(src, spitch, width, height, x, y);
            P e[9];
            for (P& p : e) p = n.E;
            // The centre e[4] is not reassigned below, so it keeps the source pixel.
            if (n.B != n.H && n.D != n.F) {
                if (n.D == n.B) e[0] = n.D;
                // A side's middle pixel takes the neighbour's colour only if E also differs from
                // the corner at the far end of that side. With B = D = 1 and the rest 0, e[0]
                // becomes 1 but e[1] stays 0; if C were 1 as well, e[1] would become 1.
                if ((n.D == n.B && n.E != n.C) || (n.B == n.F && n.E != n.A)) e[1] = n.B;
                if (n.B == n.F) e[2] = n.F;
                if ((n.D == n.B && n.E != n.G) || (n.D == n.H && n.E != n.A)) e[3] = n.D;
                if ((n.B == n.F && n.E != n.I) || (n.H == n.F && n.E != n.C)) e[5] = n.F;
                if (n.D == n.H) e[6] = n.D;
                if ((n.D == n.H && n.E != n.I) || (n.H == n.F && n.E != n.G)) e[7] = n.H;
                if (n.H == n.F) e[8] = n.F;
            }
            // The block is stored row by row, so e[5] lands in the middle output row, third
            // column.
            for (unsigned r = 0; r < 3; r++)
                for (unsigned c = 0; c < 3; c++) out[r][3 * x + c] = e[r * 3 + c];
        }
    }
}

template <typename P>
void ScaleBy(unsigned factor, uint8_t* dst, unsigned dpitch, const uint8_t* src, unsigned spitch, unsigned width,
             unsigned height) {
    if (factor == 2)
        Scale2<P>(dst, dpitch, src, spitch, width, height);
    else if (factor == 3)
        Scale3<P>(dst, dpitch, src, spitch, width, height);
}

}  // namespace

void scale(unsigned factor, void* dst, unsigned dst_pitch, const void* src, unsigned src_pitch,
           unsigned pixel_size, unsigned width, unsigned height) {
    if (!width || !height) return;
    uint8_t* d = (uint8_t*)dst;
    const uint8_t* s = (const uint8_t*)src;
    // Pixels are only compared and copied whole, so just their size matters here, not their colour
    // layout.
    switch (pixel_size) {
        case 1: ScaleBy<uint8_t>(factor, d, dst_pitch, s, src_pitch, width, height); break;
        case 2: ScaleBy<uint16_t>(factor, d, dst_pitch, s, src_pitch, width, height); break;
        case 4: ScaleBy<uint32_t>(factor, d, dst_pitch, s, src_pitch, width, height); break;
        default: break;
    }
}
