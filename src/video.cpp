// The frame buffer and the interface drawn over it at the end of each frame:
// slot rows, tint and hue bars, the on-screen message, device cursors; the
// 8x8 font; and screen snapshots written as PNG files.
#include "video.h"

#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "filenames.h"
#include "input.h"
#include "loaders.h"
#include "movie.h"
#include "palette.h"
#include "state.h"
#include "utils.h"
#include "vsuni.h"
#include "zamo.h"

// Finishes each frame: ZAMO_PutImage saves a requested snapshot and paints the overlays, the
// message and the input display over XBuf. Requests travel through shared state:
// ZAMOI_SaveSnapshot sets dosnapsave, ZAMO_DispMessage fills errmsg and howlong, and the next
// ZAMO_PutImage acts on them. The font and the slot boxes are tables that constexpr functions
// build from text art. A snapshot passes from XBuf through PackDrawnRows as compressed rows, then
// through WritePNG into a temporary file that replaces the target. ZAMO_InitVirtualVideo must
// succeed first, since XBuf is null until then.
uint8_t* XBuf;
uint8_t* xbsave;
char errmsg[65];
int32_t howlong;
int32_t dosnapsave;
int32_t lastu;

namespace {

// Characters 0x20-0x7F, eight to a band, '#' a set pixel.
constexpr const char* FontArt[] = {
    // 0x20-0x27
    "........ ...#.... ..#.#... ..#.#... ...#.... .##..... ..##.... ...#....",
    "........ ...#.... ..#.#... ..#.#... ..####.. .##..#.. .#..#... ...#....",
    "........ ...#.... ........ .#####.. .#.#.... ....#... .#.#.... ..#.....",
    "........ ...#.... ........ ..#.#... ..###... ...#.... ..#..... ........",
    "........ ...#.... ........ .#####.. ...#.#.. ..#..... .#.#.#.. ........",
    "........ ........ ........ ..#.#... .####... .#..##.. .#..#... ........",
    "........ ...#.... ........ ..#.#... ...#.... ....##.. ..##.#.. ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 0x28-0x2F
    "....#... ..#..... ........ ........ ........ ........ ........ ........",
    "...#.... ...#.... ...#.... ...#.... ........ ........ ........ .....#..",
    "..#..... ....#... .#.#.#.. ...#.... ........ ........ ........ ....#...",
    "..#..... ....#... ..###... .#####.. ........ .#####.. ........ ...#....",
    "..#..... ....#... .#.#.#.. ...#.... ........ ........ ........ ..#.....",
    "...#.... ...#.... ...#.... ...#.... ...#.... ........ ........ .#......",
    "....#... ..#..... ........ ........ ...#.... ........ ...#.... ........",
    "........ ........ ........ ........ ..#..... ........ ........ ........",
    // 0x30-0x37
    "..###... ...#.... ..###... .#####.. ....#... .#####.. ...##... .#####..",
    ".#...#.. ..##.... .#...#.. ....#... ...##... .#...... ..#..... .....#..",
    ".#..##.. ...#.... .....#.. ...#.... ..#.#... .####... .#...... ....#...",
    ".#.#.#.. ...#.... ....#... ....#... .#..#... .....#.. .####... ...#....",
    ".##..#.. ...#.... ...#.... .....#.. .#####.. .....#.. .#...#.. ..#.....",
    ".#...#.. ...#.... ..#..... .#...#.. ....#... .#...#.. .#...#.. ..#.....",
    "..###... ..###... .#####.. ..###... ....#... ..###... ..###... ..#.....",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 0x38-0x3F
    "..###... ..###... ........ ........ ....#... ........ ..#..... ..###...",
    ".#...#.. .#...#.. ........ ........ ...#.... ........ ...#.... .#...#..",
    ".#...#.. .#...#.. ...#.... ...#.... ..#..... .#####.. ....#... .....#..",
    "..###... ..####.. ........ ........ .#...... ........ .....#.. ....#...",
    ".#...#.. .....#.. ........ ........ ..#..... .#####.. ....#... ...#....",
    ".#...#.. ....#... ...#.... ...#.... ...#.... ........ ...#.... ........",
    "..###... ..##.... ........ ...#.... ....#... ........ ..#..... ...#....",
    "........ ........ ........ ..#..... ........ ........ ........ ........",
    // 0x40-0x47
    "..###... ..###... .####... ..###... .###.... .#####.. .#####.. ..###...",
    ".#...#.. .#...#.. .#...#.. .#...#.. .#..#... .#...... .#...... .#...#..",
    ".#.###.. .#...#.. .#...#.. .#...... .#...#.. .#...... .#...... .#......",
    ".#.#.#.. .#####.. .####... .#...... .#...#.. .####... .####... .#.###..",
    ".#.###.. .#...#.. .#...#.. .#...... .#...#.. .#...... .#...... .#...#..",
    ".#...... .#...#.. .#...#.. .#...#.. .#..#... .#...... .#...... .#...#..",
    "..####.. .#...#.. .####... ..###... .###.... .#####.. .#...... ..####..",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 0x48-0x4F
    ".#...#.. ..###... ...###.. .#...#.. .#...... .#...#.. .#...#.. ..###...",
    ".#...#.. ...#.... ....#... .#..#... .#...... .##.##.. .#...#.. .#...#..",
    ".#...#.. ...#.... ....#... .#.#.... .#...... .#.#.#.. .##..#.. .#...#..",
    ".#####.. ...#.... ....#... .##..... .#...... .#.#.#.. .#.#.#.. .#...#..",
    ".#...#.. ...#.... ....#... .#.#.... .#...... .#...#.. .#..##.. .#...#..",
    ".#...#.. ...#.... .#..#... .#..#... .#...... .#...#.. .#...#.. .#...#..",
    ".#...#.. ..###... ..##.... .#...#.. .#####.. .#...#.. .#...#.. ..###...",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 0x50-0x57
    ".####... ..###... .####... ..####.. .#####.. .#...#.. .#...#.. .#...#..",
    ".#...#.. .#...#.. .#...#.. .#...... ...#.... .#...#.. .#...#.. .#...#..",
    ".#...#.. .#...#.. .#...#.. .#...... ...#.... .#...#.. .#...#.. .#...#..",
    ".####... .#...#.. .####... ..###... ...#.... .#...#.. .#...#.. .#.#.#..",
    ".#...... .#.#.#.. .#.#.... .....#.. ...#.... .#...#.. .#...#.. .#.#.#..",
    ".#...... .#..#... .#..#... .....#.. ...#.... .#...#.. ..#.#... .#.#.#..",
    ".#...... ..##.#.. .#...#.. .####... ...#.... ..###... ...#.... ..#.#...",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 0x58-0x5F
    ".#...#.. .#...#.. .#####.. ..###... ........ ..###... ...#.... ........",
    ".#...#.. .#...#.. .....#.. ..#..... .#...... ....#... ..#.#... ........",
    "..#.#... ..#.#... ....#... ..#..... ..#..... ....#... .#...#.. ........",
    "...#.... ...#.... ...#.... ..#..... ...#.... ....#... ........ ........",
    "..#.#... ...#.... ..#..... ..#..... ....#... ....#... ........ ........",
    ".#...#.. ...#.... .#...... ..#..... .....#.. ....#... ........ ........",
    ".#...#.. ...#.... .#####.. ..###... ........ ..###... ........ ........",
    "........ ........ ........ ........ ........ ........ ........ .#####..",
    // 0x60-0x67
    "..#..... ........ .#...... ........ .....#.. ........ ...##... ........",
    "...#.... ........ .#...... ........ .....#.. ........ ..#..#.. ........",
    "........ ..###... .####... ..###... ..####.. ..###... ..#..... ..####..",
    "........ .....#.. .#...#.. .#...... .#...#.. .#...#.. .###.... .#...#..",
    "........ ..####.. .#...#.. .#...... .#...#.. .#####.. ..#..... .#...#..",
    "........ .#...#.. .#...#.. .#...#.. .#...#.. .#...... ..#..... ..####..",
    "........ ..####.. .####... ..###... ..####.. ..###... ..#..... .....#..",
    "........ ........ ........ ........ ........ ........ ........ ..###...",
    // 0x68-0x6F
    ".#...... ...#.... ....#... .#...... ..##.... ........ ........ ........",
    ".#...... ........ ........ .#...... ...#.... ........ ........ ........",
    ".#.##... ..##.... ...##... .#..#... ...#.... .##.#... .#.##... ..###...",
    ".##..#.. ...#.... ....#... .#.#.... ...#.... .#.#.#.. .##..#.. .#...#..",
    ".#...#.. ...#.... ....#... .##..... ...#.... .#.#.#.. .#...#.. .#...#..",
    ".#...#.. ...#.... ....#... .#.#.... ...#.... .#...#.. .#...#.. .#...#..",
    ".#...#.. ..###... .#..#... .#..#... ..###... .#...#.. .#...#.. ..###...",
    "........ ........ ..##.... ........ ........ ........ ........ ........",
    // 0x70-0x77
    "........ ........ ........ ........ ..#..... ........ ........ ........",
    "........ ........ ........ ........ ..#..... ........ ........ ........",
    ".####... ..####.. .#.##... ..####.. .###.... .#...#.. .#...#.. .#...#..",
    ".#...#.. .#...#.. .##..#.. .#...... ..#..... .#...#.. .#...#.. .#...#..",
    ".#...#.. .#...#.. .#...... ..###... ..#..... .#...#.. .#...#.. .#.#.#..",
    ".####... ..####.. .#...... .....#.. ..#..#.. .#..##.. ..#.#... .#.#.#..",
    ".#...... .....#.. .#...... .####... ...##... ..##.#.. ...#.... ..#.#...",
    ".#...... .....#.. ........ ........ ........ ........ ........ ........",
    // 0x78-0x7F
    "........ ........ ........ ....#... ...#.... ..#..... ........ .######.",
    "........ ........ ........ ...#.... ...#.... ...#.... ........ .######.",
    ".#...#.. .#...#.. .#####.. ...#.... ...#.... ...#.... ..#..#.. .######.",
    "..#.#... .#...#.. ....#... ..#..... ...#.... ....#... .#.#.#.. .######.",
    "...#.... .#...#.. ...#.... ...#.... ...#.... ...#.... .#..#... .######.",
    "..#.#... ..####.. ..#..... ...#.... ...#.... ...#.... ........ .######.",
    ".#...#.. .....#.. .#####.. ....#... ...#.... ..#..... ........ .######.",
    "........ ..###... ........ ........ ........ ........ ........ ........",
};

// Turns the art into one byte per glyph row. Twelve bands of eight glyphs cover 0x20-0x7F; the
// other characters keep the zeros of the initialiser and draw as blanks.
constexpr std::array<uint8_t, 256 * 8> BuildFont() {
    std::array<uint8_t, 256 * 8> font{};
    for (int band = 0; band < 12; band++) {
        for (int row = 0; row < 8; row++) {
            const char* line = FontArt[band * 8 + row];
            for (int i = 0; i < 8; i++) {
                uint8_t bits = 0;
                // Glyphs in a line are nine characters apart, eight pixels and a space, hence i *
                // 9. Pixel k from the left becomes bit k: the top row of '!' is "...#....", which
                // gives 8, stored at (0x20 + 1) * 8 = 264.
                for (int k = 0; k < 8; k++)
                    if (line[i * 9 + k] == '#') bits |= (uint8_t)(1 << k);
                font[(0x20 + band * 8 + i) * 8 + row] = bits;
            }
        }
    }
    return font;
}

}  // namespace

const std::array<uint8_t, 256 * 8> fontdata2 = BuildFont();
// Row 0 of the band is inset by 81 and covers columns 81-174, while the two middle rows have inset
// 0 and span the full width, which gives the band its rounded ends.
const int32_t otable[7] = {81, 49, 30, 17, 8, 3, 0};

namespace {

// Box k: a black frame, interior colour 3, the digit (k + 1) % 10 in colour
// 1 with a black shadow one pixel down and right.
constexpr std::array<uint8_t, SlotBoxWidth * 121> BuildSlotBoxes() {
    // Boxes are 13 rows high but start 12 rows apart, so the bottom frame row of one is the top
    // frame row of the next: 9 * 12 + 13 = 121 rows.
    std::array<uint8_t, SlotBoxWidth * 121> img{};
    constexpr uint8_t black = 128, interior = 131, digitColour = 129;
    // A local copy is built because fontdata2 is const but not constexpr, so a constant expression
    // could not read it.
    std::array<uint8_t, 256 * 8> font = BuildFont();
    for (int k = 0; k < 10; k++) {
        int top = 12 * k;
        for (int r = 0; r < SlotBoxHeight; r++) {
            for (int c = 0; c < SlotBoxWidth; c++) {
                bool edge = r == 0 || r == SlotBoxHeight - 1 || c == 0 || c == SlotBoxWidth - 1;
                img[(top + r) * SlotBoxWidth + c] = edge ? black : interior;
            }
        }
        // Box 0 shows '1', box 8 shows '9' and box 9 shows '0', the order in which
        // ZAMO_DrawNumberRow lays the slots out.
        int glyph = '0' + (k + 1) % 10;
        for (int pass = 0; pass < 2; pass++) {
            int shift = pass == 0 ? 1 : 0;  // the shadow first, the digit over it
            for (int r = 0; r < 8; r++) {
                for (int c = 0; c < 8; c++) {
                    if (!(font[glyph * 8 + r] & (1 << c))) continue;
                    // The 8x8 glyph starts at column 7, row 3 of the box. With the shadow's shift
                    // it reaches column 15 and row 11 at most, inside the frame at column 20 and
                    // row 12.
                    int y = top + 3 + r + shift, x = 7 + c + shift;
                    img[y * SlotBoxWidth + x] = pass == 0 ? black : digitColour;
                }
            }
        }
    }
    return img;
}

}  // namespace

const std::array<uint8_t, SlotBoxWidth * 121> sstat = BuildSlotBoxes();

int32_t ZAMO_InitVirtualVideo(void) {
    // A repeated call keeps the buffer and only clears it again, so pointers to XBuf stay valid.
    if (!XBuf) {
        xbsave = (uint8_t*)ZAMO_malloc(256 * 256 + 8);
        if (!xbsave) return 0;
        // Rounds up to a multiple of 4, so an address ending in 5 moves to 8. The shift is at most
        // 3 bytes, which the 8 spare bytes of the allocation cover.
        uintptr_t start = ((uintptr_t)xbsave + 3) & ~(uintptr_t)3;
        XBuf = (uint8_t*)start;
    }
    // Clears all 256 rows, including the 16 below the last drawable row 239.
    memset(XBuf, 0x80, 256 * 256);
    return 1;
}

// The allocation is freed through xbsave because XBuf may point a few bytes into it. Both pointers
// are then nulled, so a second call does nothing and a later ZAMO_InitVirtualVideo allocates
// afresh.
void ZAMO_KillVirtualVideo(void) {
    ZAMO_free(xbsave);
    xbsave = nullptr;
    XBuf = nullptr;
}

// A new message replaces the current one and restarts the count, so there is no queue. errmsg
// keeps up to 64 characters, of which DrawMessage shows the first 32.
void ZAMO_DispMessage(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vsnprintf(errmsg, sizeof errmsg, format, ap);
    va_end(ap);
    howlong = 180;
}

// The text stays in errmsg; a zero count alone stops DrawMessage.
void ZAMO_ResetMessages(void) { howlong = 0; }

// Only sets a flag, so the picture is taken at the next ZAMO_PutImage, and several requests before
// then give one snapshot.
void ZAMOI_SaveSnapshot(void) { dosnapsave = 1; }

// Writes only the set pixels and leaves the background between them as it is. Nothing is clipped
// here: dest needs 8 rows of pitch bytes with 8 columns for each character, which DrawMessage
// ensures by cutting its text.
void DrawTextTrans(uint8_t* dest, int32_t pitch, const char* text, uint8_t colour) {
    uint8_t length = (uint8_t)strlen(text);
    for (int i = 0; i < length; i++) {
        // The cast matters where char is signed, since a byte of 0x80 or more would otherwise give
        // a negative index.
        const uint8_t* glyph = &fontdata2[(uint8_t)text[i] * 8];
        for (int r = 0; r < 8; r++) {
            for (int k = 0; k < 8; k++)
                if (glyph[r] & (1 << k)) dest[r * pitch + 8 * i + k] = colour;
        }
    }
}

// Keeps the low four bits and moves the pixel into palette entries 0xC0-0xCF, so 0x34 becomes
// 0xC4. Darkening a pixel twice gives the same result as once.
static uint8_t Darken(uint8_t pixel) { return (uint8_t)((pixel & 0x0F) | 0xC0); }

// Darkens 14 rows of 256 bytes in place, so dest must point at the start of a row with 13 more
// below it.
void DrawTextLineBG(uint8_t* dest) {
    for (int y = 0; y < 14; y++) {
        // The lower half mirrors the upper: row 13 uses entry 0 like row 0, and rows 6 and 7 both
        // use entry 6.
        int inset = otable[y < 7 ? y : 13 - y];
        for (int x = inset; x <= 255 - inset; x++) dest[y * 256 + x] = Darken(dest[y * 256 + x]);
    }
}

// Lines the overlays anchor to; outside the drawn rows nothing is anchored.
static bool LastLineDrawable(int32_t minimum) {
    return FSettings.lastLine >= minimum && FSettings.lastLine <= 239;
}

// Flags holds ten entries indexed by slot number, nonzero for a slot shown as filled. A current
// outside 0-9 matches no slot, so no box is highlighted.
void ZAMO_DrawNumberRow(uint8_t* frame, int32_t* flags, int32_t current) {
    if (!frame || !flags || !LastLineDrawable(35)) return;
    // The 13 rows end at lastLine - 22, above the message band that starts at lastLine - 16. With
    // lastLine at its minimum of 35 the boxes start at row 1.
    int top = FSettings.lastLine - 34;
    for (int i = 1; i <= 10; i++) {
        // Slot 0 comes last, to the right of slot 9.
        int slot = i % 10;
        // Boxes are 21 wide and 22 apart, which leaves a one-pixel gap. The first covers columns
        // 18-38 and the last 216-236, so the whole row fits in 256.
        int left = 22 * i - 4;
        const uint8_t* box = &sstat[12 * (i - 1) * SlotBoxWidth];
        for (int r = 0; r < SlotBoxHeight; r++) {
            uint8_t* row = frame + (top + r) * 256 + left;
            for (int c = 0; c < SlotBoxWidth; c++) {
                uint8_t v = box[r * SlotBoxWidth + c];
                // The interior of an unset slot lets the darkened picture show through. Other
                // pixels lose the offset of 128, so 131 is drawn as colour 3 and 129 as colour 1.
                row[c] = (!flags[slot] && v == 131) ? Darken(row[c]) : (uint8_t)(v - 128);
            }
        }
        // The highlight goes over the box already drawn, replacing its black frame with colour 4.
        if (slot == current) {
            for (int c = 0; c < SlotBoxWidth; c++) {
                frame[top * 256 + left + c] = 4;
                frame[(top + SlotBoxHeight - 1) * 256 + left + c] = 4;
            }
            for (int r = 0; r < SlotBoxHeight; r++) {
                frame[(top + r) * 256 + left] = 4;
                frame[(top + r) * 256 + left + SlotBoxWidth - 1] = 4;
            }
        }
    }
}

// PNG stores its numbers with the high byte first, so 256 is written as 00 00 01 00.
static void PutBE32(uint8_t* out, uint32_t v) {
    out[0] = (uint8_t)(v >> 24);
    out[1] = (uint8_t)(v >> 16);
    out[2] = (uint8_t)(v >> 8);
    out[3] = (uint8_t)v;
}

// Length, type, data and the CRC-32 of type and data.
static bool WriteChunk(FILE* file, const char* type, const uint8_t* data, uint32_t length) {
    uint8_t head[8];
    PutBE32(head, length);
    memcpy(head + 4, type, 4);
    // The CRC covers the type and the data but not the length, so it starts at head + 4 and is
    // carried on over the data.
    uint32_t crc = CalcCRC32(0, head + 4, 4);
    if (length) crc = CalcCRC32(crc, data, length);
    uint8_t tail[4];
    PutBE32(tail, crc);
    // The first short write ends the chain. An empty chunk skips the data write, which lets IEND
    // pass a null pointer.
    return fwrite(head, 1, 8, file) == 8 && (length == 0 || fwrite(data, 1, length, file) == length) &&
           fwrite(tail, 1, 4, file) == 4;
}

// The drawn rows, each a filter byte 0 and its 256 pixels, zlib-compressed.
// Returns the compressed length, 0 on failure; *out is then freed.
static uint32_t CompressRows(int32_t first, uint32_t rows, uint8_t** out) {
    // One extra byte per row holds the filter type, so 240 rows take 240 * 257 = 61680 bytes.
    uint32_t rawLength = rows * 257;
    // The bound is the worst case for this input, so compress cannot run out of room. It replaces
    // packedLength with the size actually used.
    uLongf packedLength = compressBound(rawLength);
    *out = (uint8_t*)ZAMO_malloc((uint32_t)packedLength);
    uint8_t* raw = (uint8_t*)ZAMO_malloc(rawLength);
    // Both allocations are tried before either is checked; freeing the one that may be null is
    // harmless.
    bool ok = *out && raw;
    if (ok) {
        for (uint32_t y = 0; y < rows; y++) {
            // Filter 0 means the row is stored unchanged, so the palette indices can be copied
            // straight in.
            raw[y * 257] = 0;
            memcpy(raw + y * 257 + 1, XBuf + (first + y) * 256, 256);
        }
        ok = compress(*out, &packedLength, raw, rawLength) == Z_OK;
    }
    ZAMO_free(raw);
    if (!ok) {
        ZAMO_free(*out);
        *out = nullptr;
        return 0;
    }
    return (uint32_t)packedLength;
}

// The name of the first free number from lastu on (the caller frees it),
// or null when 0-99998 are all taken.
static char* FindSnapshotName(int32_t* number) {
    // The search starts at the last number found, not at 0, so a long run of existing snapshots is
    // not probed again each time.
    for (int32_t u = lastu; u <= 99998; u++) {
        char* name = ZAMO_MakeFName(ZAMOMKF_SNAP, u, "png");
        if (!name) return nullptr;
        FILE* probe = ZAMOD_UTF8fopen(name, "rb");
        if (!probe) {
            // The number is remembered without adding one. Once its file exists the next search
            // steps past it, and if the write failed the number is used again.
            lastu = u;
            *number = u;
            return name;
        }
        fclose(probe);
        free(name);
    }
    return nullptr;
}

// The drawn rows of XBuf, compressed for a PNG; false when the drawn lines
// lie outside the buffer or compression fails.
static bool PackDrawnRows(uint32_t* rows, uint8_t** packed, uint32_t* packedLength) {
    int32_t first = FSettings.firstLine, last = FSettings.lastLine;
    if (!XBuf || first < 0 || last > 239 || last < first) return false;
    *rows = (uint32_t)(last - first + 1);
    *packedLength = CompressRows(first, *rows, packed);
    return *packedLength != 0;
}

// Carries the compressed picture through the untyped context pointer of ZAMO_WriteReplacing.
// WriteFrame owns packed and frees it after the write.
struct PackedImage {
    uint32_t rows;
    uint8_t* packed;
    uint32_t packedLength;
};

// Writes a 256-colour PNG of the packed rows with the host palette; false
// when any write fails.
static bool WritePNG(FILE* file, void* context) {
    const PackedImage* image = (const PackedImage*)context;
    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t header[13];
    PutBE32(header, 256);
    PutBE32(header + 4, image->rows);
    header[8] = 8;   // bits per pixel
    header[9] = 3;   // palette colours
    header[10] = 0;  // deflate
    header[11] = 0;  // filter method
    header[12] = 0;  // no interlace
    uint8_t colours[256 * 3];
    // The pixels are palette indices, so the file needs all 256 colours, read from the host at the
    // moment of writing.
    for (int i = 0; i < 256; i++) ZAMOD_GetPalette((uint8_t)i, &colours[3 * i], &colours[3 * i + 1], &colours[3 * i + 2]);

    // The order is fixed by the format: signature, header, palette before pixel data, end chunk
    // last. Each step runs only if the one before it succeeded.
    return fwrite(signature, 1, 8, file) == 8 && WriteChunk(file, "IHDR", header, sizeof header) &&
           WriteChunk(file, "PLTE", colours, sizeof colours) &&
           WriteChunk(file, "IDAT", image->packed, image->packedLength) && WriteChunk(file, "IEND", nullptr, 0);
}

// Writes the drawn rows of XBuf as a PNG at path; a failed write leaves no
// file behind.
static bool WriteFrame(const char* path) {
    PackedImage image = {0, nullptr, 0};
    // Packing comes before any file is opened, so an undrawable frame or a failed compression
    // leaves the disk untouched. CompressRows has already freed its buffer in that case.
    if (!PackDrawnRows(&image.rows, &image.packed, &image.packedLength)) return false;
    // Both failure results, 0 and -1, count as false here.
    bool ok = ZAMO_WriteReplacing(path, WritePNG, &image) == 1;
    ZAMO_free(image.packed);
    return ok;
}

// Writes the drawn rows of XBuf as a 256-colour PNG; the file's number, or
// -1 on failure.
static int32_t SaveSnapshot(void) {
    int32_t number = -1;
    char* name = FindSnapshotName(&number);
    bool ok = name && WriteFrame(name);
    // Reached with a null name when no number was free, which free accepts.
    free(name);
    return ok ? number : -1;
}

// Uses the given path as it is and leaves lastu and the on-screen message alone.
int32_t ZAMO_WriteFramePNG(const char* path) { return WriteFrame(path) ? 1 : 0; }

static void TakeRequestedSnapshot(void) {
    if (!dosnapsave) return;
    // Cleared before saving, so a failed snapshot is reported once and not tried again every
    // frame.
    dosnapsave = 0;
    int32_t number = SaveSnapshot();
    if (number < 0)
        ZAMO_DispMessage("Error saving screen snapshot.");
    else
        ZAMO_DispMessage("Screen snapshot %d saved.", number);
}

// The message, centred in a darkened band above the last drawn line. Only as
// many characters as fit in a row are drawn, so text never spills into the
// rows around it.
static void DrawMessage(void) {
    if (!howlong) return;
    // Counts down even when the band cannot be drawn, so a message expires after 180 frames either
    // way.
    howlong--;
    if (!XBuf || !LastLineDrawable(16)) return;
    int32_t last = FSettings.lastLine;
    // The band covers rows last - 16 to last - 3, and the text rows last - 13 to last - 6 lie
    // inside it. The minimum of 16 keeps the band's first row at 0 or below it on screen.
    DrawTextLineBG(XBuf + (last - 16) * 256);
    char shown[33];
    // A row holds 256 / 8 = 32 characters, so the copy stops there and shown has one byte left for
    // the closing zero.
    size_t length = strnlen(errmsg, sizeof shown - 1);
    memcpy(shown, errmsg, length);
    shown[length] = 0;
    // Each character takes four pixels on either side of column 128. A text of 24 characters
    // starts at column 32 and ends at 223; the full 32 start at column 0.
    DrawTextTrans(XBuf + (last - 13) * 256 + 128 - 4 * (int32_t)length, 256, shown, 4);
}

// Call once per frame, since each call uses up one frame of the message's time.
void ZAMO_PutImage(void) {
    if (ZAMOGameInfo && ZAMOGameInfo->kind == GIT_NSF) {
        // Here the draw call comes before the snapshot, so what it puts in XBuf is part of the
        // saved picture.
        DrawNSF(XBuf);
        TakeRequestedSnapshot();
    } else {
        // Taken before the overlays are painted, so slot rows and control bars do not appear in
        // the saved picture.
        TakeRequestedSnapshot();
        if (ZAMOGameInfo && ZAMOGameInfo->kind == GIT_VSUNI) ZAMO_VSUniDraw(XBuf);
        ZAMO_DrawSaveStates(XBuf);
        ZAMO_DrawMovies(XBuf);
        ZAMO_DrawNTSCControlBars(XBuf);
    }
    // Runs after the snapshot in both branches, so the saved file never contains this frame's
    // message, while the report of the snapshot itself shows in the same frame.
    DrawMessage();
    ZAMO_DrawInput(XBuf);
}
