// The picture unit's frame loop and scanline renderer. The loop is the only
// place that runs the CPU: it hands X6502_Run slices of picture dots and, at
// fixed dots between them, raises the status flags and the NMI, calls the
// boards' hooks, evaluates and draws sprites and finishes the rows of XBuf.
// The background of the current row is drawn lazily, up to the dot the CPU has
// reached, whenever something it reads is about to change.
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define ZAMO_WIDE_FETCH 1
#endif

#include "cart.h"
#include "genie.h"
#include "input.h"
#include "palette.h"
#include "ppu.h"
#include "video.h"
#include "x6502.h"
#include "zamo.h"

// The NSF player's frame hook, defined by its module, and null when that
// module is not linked in.
void DoNSFFrame(void) __attribute__((weak));

// The row being drawn: Pline is where its next background pixel goes, null
// outside a row's drawing window; Plinef is the row's start.
static uint8_t* Pline;
static uint8_t* Plinef;
// The row's background pixels when all of them are still only in a kept
// row's colours, or null: the row is finished from there, and copied over
// first when something else reads or writes the row.
static const uint8_t* keptPixels;
static int32_t firsttile;    // next tile fetch of the row, 0-34
static int32_t linestartts;  // nominal row start in 1/48 CPU cycles
static int32_t tofix;        // the row's vertical address step is still due
static uint32_t pshift[2];   // background pattern shifters, planes 0 and 1
static uint32_t atlatch;     // attributes of the last two fetches, older in bits 0-1
static int32_t norecurse;    // set while the hooked fetch loop runs
// Where the plain path last coloured the two fetches still in the shifters
// (the row, or tileRow), or null when something else wrote there since.
static uint8_t* lookaheadAt;
// The time stamp of the latest status read of the row that left the
// catch-up to later, and whether there is one.
static int32_t statusReadAt;
static bool statusReadLeft;
// The same for the catch-up of the row's set-up, when the set-up came late
// enough to have fetches to make.
static int32_t setUpAt;
static bool setUpLeft;

// Sprites found for the next row, one record each: plane 0 in bits 0-7,
// plane 1 in bits 8-15, attributes in bits 16-23, X in bits 24-31.
static uint32_t SPRBUF[64];
static uint8_t numsprites;
static uint8_t SpriteBlurp;  // the first record is sprite 0
// Sprite pixels of the next row, 8 spare bytes for sprites past the right
// edge: 0x80 none, else the colour number, + 0x40 behind the background.
static uint8_t sprlinebuf[256 + 8];
static int32_t spork;  // sprlinebuf holds the current row's sprites
// The span of sprlinebuf that holds sprite pixels; at first, all of it
// holds what no drawing put there.
static int32_t sprFirstX = 0, sprEndX = (int32_t)sizeof sprlinebuf;
static int32_t sphitx = 256;  // X of sprite 0 on this row; 256 when no hit can come
static uint8_t sphitdata;     // its opaque pixels, bit 7 leftmost on screen

// ppulut1 and ppulut2 spread a pattern byte into eight 4-bit pixel fields
// (plane 0 into bit 0, plane 1 into bit 1, bit 7 into field 0); ppulut3 gives
// bits 2-3 of each field from the attribute latch and the fine scroll.
static uint32_t ppulut1[256];
static uint32_t ppulut2[256];
static uint32_t ppulut3[128];

// What the host processor has for the wide paths. Asked through
// __builtin_cpu_init, as this may run before the constructors that set it up.
#if defined(__x86_64__) || defined(__i386__)
[[maybe_unused]] static bool HostHasSsse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}
static bool HostHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
[[maybe_unused]] static bool HostHasSsse3() { return false; }
static bool HostHasAvx2() { return false; }
#endif

// Whether the 16 bytes at a and b are the same: one compare on x86-64.
static inline bool Same16(const uint8_t* a, const uint8_t* b) {
#ifdef ZAMO_WIDE_FETCH
    const __m128i eq = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)a), _mm_loadu_si128((const __m128i*)b));
    return _mm_movemask_epi8(eq) == 0xFFFF;
#else
    return memcmp(a, b, 16) == 0;
#endif
}

static inline bool RenderingOn() { return (PPU[1] & 0x18) != 0; }
static inline bool IsNSF() { return ZAMOGameInfo && ZAMOGameInfo->kind == GIT_NSF; }
static inline bool MMC5Path() { return MMC5Hack.on && geniestage != 1; }
static inline bool LineHookWanted() { return RenderingOn() && (PPU[0] & 0x38) != 0x18; }

void ZAMOPPU_Init(void) {
    PPURender_UseWideFetch(true);
    for (uint32_t b = 0; b < 256; b++) {
        uint32_t fields = 0;
        for (uint32_t k = 0; k < 8; k++) fields |= ((b >> (7 - k)) & 1) << (4 * k);
        ppulut1[b] = fields;
        ppulut2[b] = fields << 1;
    }
    for (uint32_t a = 0; a < 16; a++) {
        for (uint32_t x = 0; x < 8; x++) {
            uint32_t fields = 0;
            for (uint32_t k = 0; k < 8; k++) fields |= ((a >> (((x + k) >> 3) * 2)) & 3) << (4 * k + 2);
            ppulut3[(a << 3) | x] = fields;
        }
    }
}

static void ForgetPatternCaches();
static void ForgetShifters();

void PPURender_Reset(void) {
    PPURender_SpriteRamChanged();
    ForgetPatternCaches();
    Pline = nullptr;
    Plinef = nullptr;
    keptPixels = nullptr;
    lookaheadAt = nullptr;
    ForgetShifters();
    statusReadLeft = false;
    firsttile = 0;
    tofix = 0;
    norecurse = 0;
    numsprites = 0;
    SpriteBlurp = 0;
    spork = 0;
    sphitx = 256;
}

// Dots since the row's nominal start at CPU time stamp ts.
static inline int32_t DotAt(int32_t ts) {
    uint32_t elapsed = (uint32_t)(ts * 48 - linestartts);
    // Two constant divisors, so that neither is a division instruction.
    return (int32_t)(PAL ? elapsed / 15u : elapsed / 16u);
}

static inline int32_t CurrentDot() { return DotAt(timestamp); }

static void VerticalStep() {
    if (!RenderingOn()) return;
    if ((RefreshAddr & 0x7000) != 0x7000) {
        RefreshAddr += 0x1000;
        return;
    }
    RefreshAddr &= ~0x7000;
    int32_t row = (RefreshAddr >> 5) & 0x1F;
    if (row == 29) {
        RefreshAddr = (RefreshAddr & ~0x03E0) ^ 0x0800;
    } else if (row == 31) {
        RefreshAddr &= ~0x03E0;
    } else {
        RefreshAddr += 0x20;
    }
}

// Until the row is finished only the sprite 0 check and the fills of
// clipped or hidden background look at its pixels: the check reads the kept
// ones where they are, the fills copy them over first.
__attribute__((noinline)) static void CopyKeptPixels() {
    memcpy(Plinef, keptPixels, 256);
    keptPixels = nullptr;
}

static inline void BringKeptPixels() {
    if (keptPixels) CopyKeptPixels();
}

// Eight pixels of the tile two fetches back, shifted by the fine scroll.
static inline void PutTile(uint8_t* out, uint32_t plane0, uint32_t plane1, uint32_t attributes,
                           uint32_t xoff, const uint8_t* pal) {
    uint32_t s = 8 - xoff;
    uint32_t fields = ppulut1[(plane0 >> s) & 0xFF] | ppulut2[(plane1 >> s) & 0xFF] |
                      ppulut3[(attributes << 3) | xoff];
    for (int k = 0; k < 8; k++) out[k] = pal[(fields >> (4 * k)) & 0x0F];
}

// The background palettes as drawn: a pixel of value 0 comes out as the
// backdrop + 0x40.
static inline void BackgroundPalette(uint8_t* pal) {
    for (int i = 0; i < 16; i++) pal[i] = (i & 3) ? PALRAM[i] : PALRAM[i] | 0x40;
}

// The plain path draws four pixels per lookup: for the background palette
// in force, the colours of four pixels by attribute and by the plane 1 and
// plane 0 nibbles. Rebuilt when the palette changes.
struct QuadColours {
    uint8_t source[16];  // PALRAM bytes 0-15 it was built from
    uint8_t quad[4][256][4];
};
static QuadColours quadColours;
static bool quadColoursBuilt;

static const QuadColours& CurrentQuadColours() {
    if (quadColoursBuilt && Same16(PALRAM, quadColours.source)) return quadColours;
    memcpy(quadColours.source, PALRAM, 16);
    uint8_t pal[16];
    BackgroundPalette(pal);
    for (uint32_t a = 0; a < 4; a++) {
        for (uint32_t n = 0; n < 256; n++) {
            for (uint32_t j = 0; j < 4; j++) {
                uint32_t value = ((n >> (3 - j)) & 1) | (((n >> (7 - j)) & 1) << 1);
                quadColours.quad[a][n][j] = pal[4 * a + value];
            }
        }
    }
    quadColoursBuilt = true;
    return quadColours;
}

// The eight colours of one tile row.
static inline void ColourTile(uint8_t* out, const QuadColours& qc, uint32_t attribute, uint32_t b0, uint32_t b1) {
    memcpy(out, qc.quad[attribute][(b1 & 0xF0) | (b0 >> 4)], 4);
    memcpy(out + 4, qc.quad[attribute][((b1 & 0x0F) << 4) | (b0 & 0x0F)], 4);
}

// Both quad indexes of a tile row at once: byte 0 of nibbles[0][b0] |
// nibbles[1][b1] indexes the left four pixels, byte 1 the right four.
struct NibbleTables {
    uint16_t of[2][256];
};
static constexpr NibbleTables MakeNibbleTables() {
    NibbleTables t{};
    for (uint32_t b = 0; b < 256; b++) {
        t.of[0][b] = (uint16_t)((b >> 4) | (b & 0x0F) << 8);
        t.of[1][b] = (uint16_t)((b & 0xF0) | (b & 0x0F) << 12);
    }
    return t;
}
static constexpr NibbleTables kNibbles = MakeNibbleTables();

static inline uint32_t QuadIndexes(uint32_t b0, uint32_t b1) { return kNibbles.of[0][b0] | kNibbles.of[1][b1]; }

static inline void ColourQuads(uint8_t* out, const uint8_t (*quad)[4], uint32_t both) {
    memcpy(out, quad[both & 0xFF], 4);
    memcpy(out + 4, quad[both >> 8], 4);
}

// The quad colours of two attributes.
struct QuadPair {
    const uint8_t (*left)[4];
    const uint8_t (*right)[4];
};

static inline void ColourRow(uint8_t* out, const uint8_t (*quad)[4], uint32_t b0, uint32_t b1) {
    ColourQuads(out, quad, QuadIndexes(b0, b1));
}

// The CHR ROM chip that holds all of the 4 KB pattern table at host address
// start, or -1 when none does.
static int32_t RomChipOf(const uint8_t* start) {
    const uintptr_t at = (uintptr_t)start;
    for (int32_t c = 0; c < MAX_CHIPS; c++) {
        const uintptr_t base = (uintptr_t)CHRptr[c];
        if (base && !CHRram[c] && at >= base && at + 0x1000 <= base + CHRsize[c]) return c;
    }
    return -1;
}

// The quad indexes of every tile row of one CHR ROM chip, at the offset of
// the row's plane 0 byte: ROM never changes, so they are worked out once per
// chip, the first time the plain fetch draws from it.
struct QuadIndexCache {
    const uint8_t* chip;  // the chip they were built from, null for none
    uint32_t size;
    std::vector<uint16_t> of;
};
static QuadIndexCache quadIndexCache;

// The cached quad indexes for a 4 KB pattern table at host address start,
// as a base indexed with the table's own offsets, or null when the table is
// not all in one CHR ROM chip.
static const uint16_t* CachedQuadIndexes(const uint8_t* start) {
    const int32_t c = RomChipOf(start);
    if (c < 0) return nullptr;
    if (quadIndexCache.chip != CHRptr[c] || quadIndexCache.size != CHRsize[c]) {
        const uint8_t* data = CHRptr[c];
        const uint32_t size = CHRsize[c];
        quadIndexCache.of.assign(size, 0);
        for (uint32_t i = 0; i + 8 < size; i++) quadIndexCache.of[i] = (uint16_t)QuadIndexes(data[i], data[i + 8]);
        quadIndexCache.chip = data;
        quadIndexCache.size = size;
    }
    return quadIndexCache.of.data() + (start - CHRptr[c]);
}

// A pattern byte spread over eight bytes, its bit 7 (the leftmost pixel)
// into bit 0 of byte 0.
struct PixelBits {
    uint64_t of[256];
};
static constexpr PixelBits MakePixelBits() {
    PixelBits t{};
    for (uint32_t b = 0; b < 256; b++) {
        for (uint32_t k = 0; k < 8; k++) t.of[b] |= (uint64_t)((b >> (7 - k)) & 1) << (8 * k);
    }
    return t;
}
static constexpr PixelBits kPixelBits = MakePixelBits();

// Sets the sprite 0 hit when one of its opaque pixels left of limit (256 at
// most) is over background that is not backdrop: all eight at once, one a
// byte, read from no further than the row's end.
static void CheckSpriteHitAt(int32_t limit) {
    const int32_t count = (limit < sphitx + 8 ? limit : sphitx + 8) - sphitx;
    if (count <= 0) return;
    const uint8_t* const row = keptPixels ? keptPixels : Plinef;
    const int32_t at = sphitx < 248 ? sphitx : 248;
    uint64_t pixels;
    memcpy(&pixels, row + at, 8);
    pixels >>= 8 * (sphitx - at);
    const uint64_t backdrop = (pixels >> 6) & 0x0101010101010101ull;
    const uint64_t counted = ~0ull >> (64 - 8 * count);
    if (kPixelBits.of[sphitdata] & ~backdrop & counted) {
        PPU[2] |= 0x40;
        sphitx = 256;
    }
}

static inline void CheckSpriteHit(int32_t limit) {
    if (sphitx != 256) CheckSpriteHitAt(limit);
}

// The values of a tile row's eight pixels, one a byte, leftmost first.
static inline uint64_t PixelValues(uint32_t b0, uint32_t b1) { return kPixelBits.of[b0] | kPixelBits.of[b1] << 1; }

// A tile's attribute as bits 2-3 of each of its eight pixel values: with
// them a value is the pixel's index into the sixteen background colours.
static constexpr uint64_t kAttributeBits[4] = {0, 0x0404040404040404ull, 0x0808080808080808ull,
                                               0x0C0C0C0C0C0C0C0Cull};

// Two attributes (bits 0-1 and 2-3 of the index) as pixel value bits, each
// twice: for one fetch, or for two side by side.
struct alignas(16) AttributePair {
    uint64_t left[2], right[2];
};
struct AttributePairs {
    AttributePair of[16];
};
static constexpr AttributePairs MakeAttributePairs() {
    AttributePairs t{};
    for (uint32_t i = 0; i < 16; i++) {
        const uint64_t left = kAttributeBits[i & 3], right = kAttributeBits[i >> 2];
        t.of[i] = {{left, left}, {right, right}};
    }
    return t;
}
static constexpr AttributePairs kAttributePairs = MakeAttributePairs();

// The pixel values of every tile row of one CHR ROM chip, row y of tile t at
// of[y * tiles + t], so that one row of a pattern table is indexed by the
// name byte; built once per chip, the first time the wide fetch draws from
// it, and kept for each chip, as boards may switch between chips often.
struct PixelRowCache {
    const uint8_t* chip;  // the chip they were built from, null for none
    uint32_t size;
    std::vector<uint64_t> of;
};
static PixelRowCache pixelRowCaches[MAX_CHIPS];

// The table last asked for, its rows of tile 0, and the distance between
// rows, for the next ask.
struct LastPixelRows {
    const uint8_t* table;
    const uint64_t* rows;
    uint32_t tiles;
};
static LastPixelRows lastPixelRows;

// The cached pixel values of row fineY of the 4 KB pattern table at host
// address start, indexed by name byte, or null when the table is not all in
// one CHR ROM chip.
__attribute__((noinline)) static const uint64_t* NewPixelRows(const uint8_t* start, uint32_t fineY);
static inline const uint64_t* CachedPixelRows(const uint8_t* start, uint32_t fineY) {
    if (start == lastPixelRows.table) return lastPixelRows.rows + fineY * lastPixelRows.tiles;
    return NewPixelRows(start, fineY);
}

#ifdef ZAMO_WIDE_FETCH
static void ForgetKeptRows();
#else
static void ForgetKeptRows() {}
#endif

// The same for a table other than the last one asked for.
static const uint64_t* NewPixelRows(const uint8_t* start, uint32_t fineY) {
    const int32_t c = RomChipOf(start);
    if (c < 0) return nullptr;
    const uint32_t offset = (uint32_t)(start - CHRptr[c]);
    if (offset & 0x0F) return nullptr;
    const uint32_t tiles = CHRsize[c] >> 4;
    PixelRowCache& cache = pixelRowCaches[c];
    if (cache.chip != CHRptr[c] || cache.size != CHRsize[c]) {
        const uint8_t* data = CHRptr[c];
        // The kept rows name their table rows by where they are, which the
        // new chip's may be.
        ForgetKeptRows();
        cache.of.resize((size_t)tiles * 8);
        for (uint32_t t = 0; t < tiles; t++) {
            const uint8_t* tile = data + t * 16;
            for (uint32_t y = 0; y < 8; y++) cache.of[y * tiles + t] = PixelValues(tile[y], tile[y + 8]);
        }
        cache.chip = data;
        cache.size = CHRsize[c];
    }
    lastPixelRows = {start, cache.of.data() + (offset >> 4), tiles};
    return lastPixelRows.rows + fineY * tiles;
}

static void ForgetPatternCaches() {
    quadIndexCache = {};
    for (PixelRowCache& cache : pixelRowCaches) cache = {};
    lastPixelRows = {};
    ForgetKeptRows();
}

// The plain path's fetched tiles, unshifted, eight colours per fetch; the
// screen pixels of fetch X1 are the eight from byte (X1 - 2) * 8 + fine scroll.
static uint8_t tileRow[34 * 8 + 8];

static inline uint32_t AttributeOf(const uint8_t* slot, uint32_t addr) {
    uint32_t byte = slot[0x3C0 + ((addr & 0x1F) >> 2) + ((addr >> 4) & 0x38)];
    return (byte >> ((addr & 2) + ((addr >> 4) & 4))) & 3;
}

static inline uint32_t NextColumn(uint32_t addr) { return (addr & 0x1F) == 0x1F ? addr ^ 0x041F : addr + 1; }

// The slots and pattern pages the fetches read, with zero blocks for any
// without memory.
struct FetchPages {
    const uint8_t* slot[4];
    const uint8_t* page[8];
};

static inline void LoadPages(FetchPages& fp, uint8_t* const* pages) {
    for (int i = 0; i < 4; i++) fp.slot[i] = vnapage[i] ? vnapage[i] : ppuZeroBlock;
    for (int i = 0; i < 8; i++) fp.page[i] = pages[i] ? pages[i] : ppuZeroBlock;
}

struct FetchState {
    uint32_t addr, plane0, plane1, at;
    uint8_t* out;
};

// The pattern bytes and attribute of the fetch at name-table address addr.
struct FetchedTile {
    uint32_t b0, b1, attribute;
};

static inline FetchedTile TileAt(uint32_t addr, uint32_t ptbase, uint8_t* const* pages) {
    const uint8_t* slot = vnapage[(addr >> 10) & 3];
    if (!slot) slot = ppuZeroBlock;
    const uint32_t p = ((uint32_t)slot[addr & 0x3FF] << 4) + ptbase;
    const uint8_t* page = pages[p >> 10];
    if (!page) page = ppuZeroBlock;
    return {page[p], page[p + 8], AttributeOf(slot, addr)};
}

// Whether the palette is the one the plain path's colours were built from.
static inline bool PaletteUnchanged() {
    return quadColoursBuilt && Same16(PALRAM, quadColours.source);
}

// Walks fetches from to end of the row from name-table address addr, in
// runs within one name table: put(dest, name, colours) for each, where dest
// starts at destAt(x1) for a run and advances eight bytes a fetch, and
// colours is what pick(attributes) gives for the attribute: attributes
// holds the attributes of two column pairs (bits 0-1 the left pair's), and
// pick gives .left and .right for them, once per attribute byte. Four
// fetches that share an attribute byte go in one put4(dest, names, both).
// Returns the address after the last fetch. With kWholeGroups a run's last
// columns, when fewer than four, still go in one put4, which then makes up
// to three fetches past the end: for a destination with room for them,
// which the next call overwrites before anything reads them.
template <bool kWholeGroups, typename DestAt, typename Pick, typename Put, typename Put4>
static inline uint32_t WalkFetches(uint32_t addr, int32_t from, int32_t end, DestAt destAt, Pick pick, Put put,
                                   Put4 put4) {
    for (int32_t x1 = from; x1 < end;) {
        const uint8_t* slot = vnapage[(addr >> 10) & 3];
        if (!slot) slot = ppuZeroBlock;
        const uint32_t column = addr & 0x1F;
        const uint8_t* names = slot + (addr & 0x3E0);
        const uint8_t* attributes = slot + 0x3C0 + ((addr >> 4) & 0x38);
        const uint32_t rowShift = (addr >> 4) & 4;
        int32_t run = 32 - (int32_t)column;
        if (run > end - x1) run = end - x1;
        uint8_t* dest = destAt(x1);
        auto fetch = [&](uint32_t c, auto colours) {
            put(dest, (uint32_t)names[c], colours);
            dest += 8;
        };
        auto single = [&](uint32_t c) { fetch(c, pick((attributes[c >> 2] >> ((c & 2) + rowShift)) & 3).left); };
        // Columns 4k to 4k + 3 share an attribute byte, 4k and 4k + 1 one
        // attribute, 4k + 2 and 4k + 3 the next.
        uint32_t c = column;
        const uint32_t stop = column + (uint32_t)run;
        for (; (c & 3) && c < stop; c++) single(c);
        for (; kWholeGroups ? c < stop : c + 4 <= stop; c += 4) {
            put4(dest, names + c, pick(((uint32_t)attributes[c >> 2] >> rowShift) & 0x0F));
            dest += 32;
        }
        if (!kWholeGroups) {
            for (; c < stop; c++) single(c);
        }
        x1 += run;
        addr = stop == 32 ? (addr & ~0x1Fu) ^ 0x400 : addr + (uint32_t)run;
    }
    return addr;
}

// The four pattern pages of the table in use, zero blocks for any without
// memory; each page is indexed with the full pattern address.
struct PatternTable {
    const uint8_t* page[4];
    bool onePiece;  // mapped as one 4 KB piece (most boards, most of the time)
};

static inline PatternTable TableOf(uint32_t ptbase, uint8_t* const* pages) {
    PatternTable t;
    for (uint32_t k = 0; k < 4; k++) {
        const uint8_t* page = pages[((ptbase >> 10) & 4) + k];
        t.page[k] = page ? page : ppuZeroBlock;
    }
    t.onePiece = t.page[1] == t.page[0] && t.page[2] == t.page[0] && t.page[3] == t.page[0];
    return t;
}

// The plain path's last two fetches of a call go one by one, through the
// shifters and the attribute latch, which hold them for the next call (only
// their low 16 and 4 bits are ever used); put(x1, tile) draws each.
template <typename Put>
static inline void FetchIntoShifters(FetchState& st, int32_t from, int32_t to, uint32_t ptbase,
                                     uint8_t* const* pages, Put put) {
    uint32_t addr = st.addr, p0 = st.plane0, p1 = st.plane1, at = st.at;
    for (int32_t x1 = from; x1 < to; x1++) {
        const FetchedTile tile = TileAt(addr, ptbase, pages);
        put(x1, tile);
        p0 = (p0 << 8) | tile.b0;
        p1 = (p1 << 8) | tile.b1;
        at = (at >> 2) | (tile.attribute << 2);
        addr = NextColumn(addr);
    }
    st.addr = addr;
    st.plane0 = p0;
    st.plane1 = p1;
    st.at = at;
}

static void FetchPlain(FetchState& st, int32_t from, int32_t to, uint32_t ptbase, uint32_t xoff,
                       uint8_t* const* pages) {
    const bool paletteSame = PaletteUnchanged();
    const QuadColours& qc = CurrentQuadColours();
    // Without fine scroll a fetched tile is exactly screen tile x1, so tiles
    // 0-31 are coloured straight into the row, two fetches before their
    // pixels count as drawn; a later catch-up colours those two again (and a
    // rendering-off fill or a shifted copy overwrites them). The row's bytes
    // may alias any global, so what the loops read of them is held in locals.
    uint8_t* const near = xoff == 0 ? Plinef : tileRow;
    auto tileAt = [near](int32_t x1) { return (x1 < 32 ? near : tileRow) + x1 * 8; };
    // The two tiles still in the shifters take their colours from the palette
    // in force now, as the pixels they have left are drawn now; the same
    // colours are still there when neither the palette nor their place
    // changed since the last call drew them.
    if (!(paletteSame && lookaheadAt == near)) {
        const uint32_t p0 = st.plane0, p1 = st.plane1, at = st.at;
        if (from >= 2) ColourTile(tileAt(from - 2), qc, at & 3, (p0 >> 8) & 0xFF, (p1 >> 8) & 0xFF);
        if (from >= 1) ColourTile(tileAt(from - 1), qc, (at >> 2) & 3, p0 & 0xFF, p1 & 0xFF);
    }
    const int32_t bulkEnd = to - 2 > from ? to - 2 : from;
    if (bulkEnd > from) {
        const PatternTable table = TableOf(ptbase, pages);
        // Fetches 32 and 33 go to tileRow, so a run ends at 32.
        auto bulk = [&](auto indexesOf) {
            auto walk = [&](int32_t start, int32_t end) {
                if (end <= start) return;
                st.addr = WalkFetches<false>(
                    st.addr, start, end, tileAt,
                    [&qc](uint32_t both) { return QuadPair{qc.quad[both & 3], qc.quad[both >> 2]}; },
                    [&](uint8_t* dest, uint32_t name, const uint8_t(*quad)[4]) {
                        ColourQuads(dest, quad, indexesOf((name << 4) + ptbase));
                    },
                    [&](uint8_t* dest, const uint8_t* names, const QuadPair& both) {
                        for (uint32_t k = 0; k < 4; k++) {
                            ColourQuads(dest + 8 * k, k < 2 ? both.left : both.right,
                                        indexesOf(((uint32_t)names[k] << 4) + ptbase));
                        }
                    });
            };
            walk(from, bulkEnd < 32 ? bulkEnd : 32);
            walk(from > 32 ? from : 32, bulkEnd);
        };
        // A table in one piece needs no page lookup per fetch, and one in CHR
        // ROM reads its tile rows' quad indexes ready made.
        const uint16_t* cached = table.onePiece ? CachedQuadIndexes(table.page[0] + (ptbase & 0x1000)) : nullptr;
        const uint8_t* whole = table.page[0];
        if (cached) {
            bulk([cached](uint32_t p) { return (uint32_t)cached[p & 0x0FFF]; });
        } else if (table.onePiece) {
            bulk([whole](uint32_t p) { return QuadIndexes(whole[p], whole[p + 8]); });
        } else {
            bulk([&table](uint32_t p) {
                const uint8_t* page = table.page[(p >> 10) & 3];
                return QuadIndexes(page[p], page[p + 8]);
            });
        }
    }
    FetchIntoShifters(st, bulkEnd, to, ptbase, pages, [&](int32_t x1, const FetchedTile& tile) {
        ColourRow(tileAt(x1), qc.quad[tile.attribute], tile.b0, tile.b1);
    });
    lookaheadAt = near;
    const int32_t first = from < 2 ? 2 : from;
    if (to > first) {
        if (xoff) {
            // Eight bytes at a time: most calls draw one or two tiles, where
            // a string copy costs more than the pixels.
            const uint8_t* src = tileRow + (first - 2) * 8 + xoff;
            uint8_t* out = st.out;
            for (int32_t x1 = first; x1 < to; x1++, src += 8, out += 8) memcpy(out, src, 8);
        }
        st.out += (to - first) * 8;
    }
}

#ifdef ZAMO_WIDE_FETCH
// The wide path's fetches: the values of their pixels (bits 0-1 the pattern,
// bits 2-3 the attribute), eight a fetch, fetch x1 from byte (x1 + 1) * 8,
// with a slot of zeros before fetch 0 (what the shifters take after a call
// that made fetch 0 only), and room for three fetches past fetch 33 (a
// call's last group of four makes all four) and 8 spare bytes.
// Screen pixel s of the row is the value of fetch (s + fine scroll) / 8,
// coloured when it counts as drawn, with the palette in force then.
alignas(16) static uint8_t fetchSlots[39 * 8];
static uint8_t* const fetchValues = fetchSlots + 8;

// Whole rows fetched from a table in one piece of CHR ROM, one record for
// each row of the name tables (fine Y, coarse Y, upper or lower table) and
// each pattern table, so that a picture scrolled up or down finds its rows
// too: what the row read
// (the four pages of its pattern table, and the names and attributes of both
// name tables side by side, whole rows of them) and the values of the
// fetches made from them. The values are kept for the 64 columns of both
// tables as one ring, left table first, so that a row starting at another
// column, scrolled sideways, takes them too; a column holds its values once
// a row fetched it or took it. A row that reads the same again takes the
// same values instead of fetching them. The bytes themselves are compared,
// so that no way of writing a name table has to tell the cache; the pages
// are CHR ROM that the pixel-row cache holds, and every rebuild of that
// cache forgets the kept rows.
constexpr int32_t kRowFetches = 34;
// A row's last group of four fetches goes past fetch 33 by up to three.
constexpr int32_t kMostRowFetches = kRowFetches + 3;
// The pixels of a whole row, those of fetches 2 to 33.
constexpr int32_t kRowPixels = (kRowFetches - 2) * 8;
// The values a whole row's pixels may come from, for any fine scroll, made
// a whole number of 32-pixel shuffles.
constexpr int32_t kColouredValues = (kRowPixels + 7 + 31) / 32 * 32;
static_assert(kColouredValues <= kMostRowFetches * 8, "a kept row's values cover its coloured ones");
// The ring's columns, and the first ones again after them, so that the
// fetches of a row from any column are side by side.
constexpr int32_t kRingColumns = 64;
constexpr int32_t kRingSlots = kRingColumns + kMostRowFetches;
// The address bits that name a row of the name tables: those but the
// column and the left or right table.
constexpr uint32_t kNameRowBits = 0x7BE0;
// Set in a kept row's address, so that a record never written or forgotten
// matches no row.
constexpr uint32_t kKept = 0x8000;
struct KeptRow {
    alignas(32) const uint8_t* tablePages[4];
    uint32_t addr;  // of the row last fetched or taken, with kKept set; 0 when none is kept
    uint32_t ptbase;
    uint32_t endAddr;        // the address after that row's last fetch
    int32_t written;         // the fetches it wrote, kRowFetches to kMostRowFetches
    const uint8_t* fetched;  // where in values its fetches are
    const uint64_t* rows;    // the table's cached pixel rows, by name
    uint64_t held;           // bit n: ring column n holds its values
    alignas(32) uint8_t names[2][32];
    alignas(16) uint8_t attributes[2][8];
    alignas(16) uint8_t values[kRingSlots * 8];
    // The values of that row's fetches coloured with the background palette
    // colouredFrom, when isColoured: a row drawn again with the same palette
    // takes its pixels from there, at the fine scroll's offset.
    bool isColoured;
    alignas(16) uint8_t colouredFrom[16];
    alignas(32) uint8_t coloured[kColouredValues];
};
// In the order rows are drawn: fine Y (which ptbase holds too), then coarse
// Y; then the pattern table, as a picture may switch between the two; then
// the name table.
static KeptRow keptRows[1024];
static inline KeptRow& KeptRowOf(uint32_t addr, uint32_t ptbase) {
    return keptRows[(ptbase & 7) | ((addr >> 2) & 0x2F8) | ((ptbase >> 4) & 0x100)];
}

static void ForgetKeptRows() {
    for (KeptRow& kept : keptRows) kept.addr = 0;
}

// The ring column of name-table address addr.
static inline uint32_t RingColumn(uint32_t addr) { return ((addr >> 5) & 0x20) | (addr & 0x1F); }

// The ring columns of a whole row's fetches from ring column start.
static inline uint64_t RowColumns(uint32_t start, int32_t fetches) {
    const uint64_t run = (1ull << fetches) - 1;
    return run << start | run >> ((kRingColumns - start) & 63);
}

// The left and right name tables of the row of name-table address addr.
static inline const uint8_t* SlotOfRow(uint32_t addr, uint32_t which) {
    const uint8_t* slot = vnapage[((addr >> 10) & 2) | which];
    return slot ? slot : ppuZeroBlock;
}

// Whether the pattern pages a row from addr reads, tablePages, and the names
// and attributes of its row in both name tables are those kept: sixteen
// bytes a step, as the processor has them at the least, and one test of all
// the differences at the end.
static inline bool SameRowBytes(const KeptRow& kept, uint32_t addr, uint8_t* const* tablePages) {
    const uint8_t* leftSlot = SlotOfRow(addr, 0);
    const uint8_t* rightSlot = SlotOfRow(addr, 1);
    const uint8_t* left = leftSlot + (addr & 0x3E0);
    const uint8_t* right = rightSlot + (addr & 0x3E0);
    const uint32_t attributes = 0x3C0 + ((addr >> 4) & 0x38);
    auto at = [](const void* p) { return _mm_loadu_si128((const __m128i*)p); };
    auto kept16 = [](const void* p) { return _mm_load_si128((const __m128i*)p); };
    const __m128i names = _mm_or_si128(
        _mm_or_si128(_mm_xor_si128(at(left), kept16(kept.names[0])),
                     _mm_xor_si128(at(left + 16), kept16(kept.names[0] + 16))),
        _mm_or_si128(_mm_xor_si128(at(right), kept16(kept.names[1])),
                     _mm_xor_si128(at(right + 16), kept16(kept.names[1] + 16))));
    const __m128i pages = _mm_or_si128(_mm_xor_si128(at(tablePages), kept16(kept.tablePages)),
                                       _mm_xor_si128(at(tablePages + 2), kept16(kept.tablePages + 2)));
    const __m128i bothAttributes = _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i*)(leftSlot + attributes)),
                                                      _mm_loadl_epi64((const __m128i*)(rightSlot + attributes)));
    const __m128i diff =
        _mm_or_si128(_mm_or_si128(names, pages), _mm_xor_si128(bothAttributes, kept16(kept.attributes)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) == 0xFFFF;
}

// When not null, fetches 0 to keptWritten - 1 of fetchValues are those at
// keptValues, in a kept row: a row taken from the kept ones is coloured from
// them, and they are copied over only before anything else reads or writes
// fetchValues.
static const uint8_t* keptValues;
static int32_t keptWritten;

// Copies fetches from to to - 1 of the kept values into fetchValues.
static inline void CopyKeptValues(int32_t from, int32_t to) {
    if (to > kMostRowFetches) to = kMostRowFetches;  // never, but the compiler cannot tell
    for (int32_t x1 = from; x1 < to; x1++) memcpy(fetchValues + x1 * 8, keptValues + x1 * 8, 8);
}

// Makes fetchValues hold all its fetches itself.
__attribute__((noinline)) static void BringKeptValues() {
    CopyKeptValues(0, keptWritten);
    keptValues = nullptr;
}

static inline void OwnValues() {
    if (keptValues) BringKeptValues();
}

// Stores the values of ring column n, in both its slots when it has two.
static inline void StoreRingColumn(KeptRow& kept, uint32_t n, uint64_t values) {
    memcpy(kept.values + n * 8, &values, 8);
    if (n < (uint32_t)kMostRowFetches) memcpy(kept.values + (kRingColumns + n) * 8, &values, 8);
}

// Works out the values of the ring columns in missing from the kept names
// and attributes, as the fetches would.
__attribute__((noinline)) static void FillRing(KeptRow& kept, uint64_t missing) {
    const uint32_t rowShift = (kept.addr >> 4) & 4;
    do {
        const uint32_t n = (uint32_t)__builtin_ctzll(missing);
        missing &= missing - 1;
        const uint32_t table = n >> 5, column = n & 0x1F;
        const uint32_t attribute = (kept.attributes[table][column >> 2] >> ((column & 2) + rowShift)) & 3;
        StoreRingColumn(kept, n, kept.rows[kept.names[table][column]] | kAttributeBits[attribute]);
    } while (missing);
}

// The number of fetches a whole row from ring column start writes: the last
// run of fetches starts at a column of four and ends before the next row's
// column; its last group goes on to the next column of four.
static inline int32_t RowWritten(uint32_t start) {
    return kRowFetches + (int32_t)((0u - (start + kRowFetches)) & 3);
}

// Makes the kept row the one from name-table address addr, in the same row
// of the name tables: the values of the ring columns it did not hold yet
// worked out first.
__attribute__((noinline)) static void MoveKeptRow(KeptRow& kept, uint32_t addr) {
    const uint32_t start = RingColumn(addr);
    const int32_t written = RowWritten(start);
    const uint64_t missing = RowColumns(start, written) & ~kept.held;
    if (missing) FillRing(kept, missing);
    kept.held |= missing;
    const uint32_t end = (start + kRowFetches) & (kRingColumns - 1);
    kept.addr = addr | kKept;
    kept.endAddr = (addr & kNameRowBits) | (end & 0x20) << 5 | (end & 0x1F);
    kept.written = written;
    kept.fetched = kept.values + start * 8;
    kept.isColoured = false;
}

// Takes the kept values of a row for fetchValues when the row reads what
// the kept one did, and tells whether it could: with kMoved, a row from
// another column of the kept one's row, else one from the same column.
template <bool kMoved>
static inline bool TakeKeptRow(uint32_t& addr, KeptRow& kept, uint32_t ptbase, uint8_t* const* pages) {
    const uint32_t moved = kept.addr ^ (addr | kKept);
    if (kMoved ? !moved || (moved & (kNameRowBits | kKept)) : moved != 0) return false;
    if (kept.ptbase != ptbase || !SameRowBytes(kept, addr, pages + ((ptbase >> 10) & 4))) return false;
    if (kMoved) MoveKeptRow(kept, addr);
    // Fetches the last kept row wrote past this one's stay as they were.
    if (keptValues && keptWritten > kept.written) CopyKeptValues(kept.written, keptWritten);
    keptValues = kept.fetched;
    keptWritten = kept.written;
    addr = kept.endAddr;
    return true;
}

// The values a call's pixels are coloured from.
static inline const uint8_t* ValuesNow() { return keptValues ? keptValues : fetchValues; }

// Keeps the row just fetched whole from addr with the pixel rows rows: its
// bytes, and its fetches' values as the only ones the ring holds.
__attribute__((noinline)) static void KeepRow(KeptRow& kept, uint32_t addr, uint32_t endAddr, const uint64_t* rows,
                                              uint32_t ptbase, uint8_t* const* pages) {
    memcpy(kept.tablePages, pages + ((ptbase >> 10) & 4), sizeof kept.tablePages);
    kept.ptbase = ptbase;
    kept.rows = rows;
    for (uint32_t which = 0; which < 2; which++) {
        const uint8_t* slot = SlotOfRow(addr, which);
        memcpy(kept.names[which], slot + (addr & 0x3E0), 32);
        memcpy(kept.attributes[which], slot + 0x3C0 + ((addr >> 4) & 0x38), 8);
    }
    const uint32_t start = RingColumn(addr);
    const int32_t written = RowWritten(start);
    const int32_t first = written < kRingColumns - (int32_t)start ? written : kRingColumns - (int32_t)start;
    memcpy(kept.values + start * 8, fetchValues, (size_t)first * 8);
    memcpy(kept.values, fetchValues + first * 8, (size_t)(written - first) * 8);
    memcpy(kept.values + kRingColumns * 8, kept.values, kMostRowFetches * 8);
    kept.held = RowColumns(start, written);
    kept.addr = addr | kKept;
    kept.endAddr = endAddr;
    kept.written = written;
    kept.fetched = kept.values + start * 8;
    kept.isColoured = false;
}

// Whether the kept row's values are coloured with the palette in force.
static inline bool ColouredNow(const KeptRow& kept) {
    return kept.isColoured && Same16(kept.colouredFrom, PALRAM);
}

// Byte k of kReverseBytes is byte 15 - k.
static constexpr uint8_t kReverseBytes[16] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// Set while the last two fetches are only in the values, those before
// fetch valuesTo, not in the shifters and the attribute latch: the wide path
// keeps them there, and SyncShifters brings them over before any other path
// draws (in this row or, after rendering was off, in a later one).
static bool shiftersInValues;
static int32_t valuesTo;

__attribute__((target("ssse3"))) static void ShiftersFromValues() {
    OwnValues();
    shiftersInValues = false;
    // Only their low 16 and 4 bits are ever used: reversed, the sixteen
    // bytes' bit 0 and bit 1 are plane 0 and plane 1 of both fetches, the
    // older one in the high byte.
    const uint8_t* last = fetchValues + (valuesTo - 2) * 8;
    const __m128i reversed = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)last),
                                              _mm_loadu_si128((const __m128i*)kReverseBytes));
    pshift[0] = (uint32_t)_mm_movemask_epi8(_mm_slli_epi16(reversed, 7));
    pshift[1] = (uint32_t)_mm_movemask_epi8(_mm_slli_epi16(reversed, 6));
    atlatch = ((uint32_t)last[0] >> 2 & 3) | ((uint32_t)last[8] & 0x0C);
}

__attribute__((target("ssse3"))) static inline void Colour16(uint8_t* out, const uint8_t* values, __m128i colours) {
    _mm_storeu_si128((__m128i*)out, _mm_shuffle_epi8(colours, _mm_loadu_si128((const __m128i*)values)));
}

// A row may come from the kept ones when it is fetched whole in one call,
// with no board or input hook about.
static inline bool RowMayBeKept(int32_t from, int32_t to) {
    return from == 0 && to == kRowFetches && !InputScanlineHook && !MMC5Path();
}

// The pattern table the fetches read: its first page, whether it is mapped
// in one piece (the same base for its four pages), and then, when that piece
// is CHR ROM, its cached pixel rows for the fine Y of ptbase.
struct WideTable {
    const uint8_t* whole;
    bool onePiece;
    const uint64_t* rows;
};

static inline WideTable WideTableOf(uint32_t ptbase, uint8_t* const* pages) {
    uint8_t* const* four = pages + ((ptbase >> 10) & 4);
    const uint8_t* whole = four[0] ? four[0] : ppuZeroBlock;
    const bool onePiece = four[1] == four[0] && four[2] == four[0] && four[3] == four[0];
    return {whole, onePiece, onePiece ? CachedPixelRows(whole + (ptbase & 0x1000), ptbase & 7) : nullptr};
}

// From now on the values hold the last two fetches, those before fetch to.
static inline void ValuesHoldShifters(int32_t to) {
    lookaheadAt = fetchValues;
    shiftersInValues = true;
    valuesTo = to;
}

// A call that fetches a whole row reading what the kept one of its name-table
// row read takes the kept values; gives the kept row it took, or null.
template <bool kMoved>
static inline KeptRow* FetchKeptRow(uint32_t& addr, int32_t from, int32_t to, uint32_t ptbase,
                                    uint8_t* const* pages) {
    if (!RowMayBeKept(from, to)) return nullptr;
    KeptRow& kept = KeptRowOf(addr, ptbase);
    if (!TakeKeptRow<kMoved>(addr, kept, ptbase, pages)) return nullptr;
    ValuesHoldShifters(to);
    return &kept;
}

// The wide path's fetches: their values into fetchValues. The shifters in
// st are read only when the two fetches still in them are not in the
// values, and left as they are: from then on the values hold the last two
// fetches. A whole row from CHR ROM is kept for its name-table row.
__attribute__((noinline)) static void FetchValues(FetchState& st, int32_t from, int32_t to, uint32_t ptbase,
                                                  uint8_t* const* pages) {
    OwnValues();
    auto store = [](int32_t x1, uint64_t values) { memcpy(fetchValues + x1 * 8, &values, 8); };
    // The values of the two fetches still in the shifters are there unless
    // another path drew since.
    if (lookaheadAt != fetchValues) {
        const uint32_t p0 = st.plane0, p1 = st.plane1, at = st.at;
        if (from >= 2) store(from - 2, PixelValues((p0 >> 8) & 0xFF, (p1 >> 8) & 0xFF) | kAttributeBits[at & 3]);
        if (from >= 1) store(from - 1, PixelValues(p0 & 0xFF, p1 & 0xFF) | kAttributeBits[(at >> 2) & 3]);
    }
    auto fetch = [&](auto valuesOf) {
        st.addr = WalkFetches<true>(
            st.addr, from, to, [](int32_t x1) { return fetchValues + x1 * 8; },
            [](uint32_t both) -> const AttributePair& { return kAttributePairs.of[both]; },
            [&](uint8_t* dest, uint32_t name, const uint64_t* attribute) {
                const uint64_t values = valuesOf(name) | attribute[0];
                memcpy(dest, &values, 8);
            },
            [&](uint8_t* dest, const uint8_t* names, const AttributePair& both) {
                auto two = [&](uint32_t k, const uint64_t* attribute) {
                    const __m128i values = _mm_set_epi64x((int64_t)valuesOf(names[k + 1]), (int64_t)valuesOf(names[k]));
                    _mm_storeu_si128((__m128i*)(dest + 8 * k),
                                     _mm_or_si128(values, _mm_load_si128((const __m128i*)attribute)));
                };
                two(0, both.left);
                two(2, both.right);
            });
    };
    // A table in one piece (the same base for its four pages) needs no page
    // lookup per fetch, and one in CHR ROM reads its tile rows' values ready
    // made.
    const WideTable table = WideTableOf(ptbase, pages);
    const uint8_t* whole = table.whole;
    if (const uint64_t* rows = table.rows) {
        const uint32_t addr = st.addr;
        fetch([rows](uint32_t name) { return rows[name]; });
        if (RowMayBeKept(from, to)) KeepRow(KeptRowOf(addr, ptbase), addr, st.addr, rows, ptbase, pages);
    } else if (table.onePiece) {
        fetch([whole, ptbase](uint32_t name) {
            const uint32_t p = (name << 4) + ptbase;
            return PixelValues(whole[p], whole[p + 8]);
        });
    } else {
        const PatternTable scattered = TableOf(ptbase, pages);
        fetch([&scattered, ptbase](uint32_t name) {
            const uint32_t p = (name << 4) + ptbase;
            const uint8_t* page = scattered.page[(p >> 10) & 3];
            return PixelValues(page[p], page[p + 8]);
        });
    }
    ValuesHoldShifters(to);
}

// The background colours for a shuffle: a pixel of value 0 comes out as its
// palette's first colour + 0x40.
__attribute__((target("ssse3"), always_inline)) static inline __m128i ShuffleColours() {
    return _mm_or_si128(_mm_loadu_si128((const __m128i*)PALRAM), _mm_set1_epi32(0x40));
}

// The last 16 or fewer of count pixels (a multiple of 8), from i on.
__attribute__((target("ssse3"), always_inline)) static inline void ColourTail(uint8_t* out, const uint8_t* values,
                                                                             int32_t i, int32_t count,
                                                                             __m128i colours) {
    if (i + 16 <= count) {
        Colour16(out + i, values + i, colours);
        i += 16;
    }
    if (i < count) {
        _mm_storel_epi64((__m128i*)(out + i), _mm_shuffle_epi8(colours, _mm_loadl_epi64((const __m128i*)(values + i))));
    }
}

// The values of the pixels drawn at fetch first on: those of the fetch two
// back, shifted by the fine scroll.
static inline const uint8_t* ValuesToColour(int32_t first, uint32_t xoff) {
    return ValuesNow() + (first - 2) * 8 + xoff;
}

// Both wide paths: a whole row from a kept one takes its pixels from the
// kept colours, coloured first by recolour(kept) when the palette changed,
// and leaves them there for keptPixels; tells whether it could. A row from
// the column the kept one was last taken from (kMoved false) is checked
// before either wide path is called, so that it costs no more than its
// checks; one from another column of its row (kMoved) is taken on the way
// into the walk.
template <bool kMoved, typename Recolour>
__attribute__((always_inline)) static inline bool ColourKeptRow(uint32_t& addr, uint8_t*& out, int32_t from,
                                                                int32_t to, uint32_t ptbase, uint32_t xoff,
                                                                uint8_t* const* pages, Recolour recolour) {
    KeptRow* const kept = FetchKeptRow<kMoved>(addr, from, to, ptbase, pages);
    if (!kept) return false;
    if (!ColouredNow(*kept)) recolour(*kept);
    keptPixels = kept->coloured + xoff;
    out += kRowPixels;
    return true;
}

// Colours a kept row's values with the palette in force.
template <typename Colour>
__attribute__((always_inline)) static inline void ColourKept(KeptRow& kept, Colour colour) {
    colour(kept.coloured, kept.fetched, kColouredValues);
    memcpy(kept.colouredFrom, PALRAM, 16);
    kept.isColoured = true;
}

// Else the fetches' values are walked, and the pixels that now count as
// drawn coloured from them.
template <typename Colour>
__attribute__((always_inline)) static inline void FetchAndColour(FetchState& st, int32_t from, int32_t to,
                                                                 uint32_t ptbase, uint32_t xoff,
                                                                 uint8_t* const* pages, Colour colour) {
    uint8_t* const out = st.out;
    FetchValues(st, from, to, ptbase, pages);
    const int32_t first = from < 2 ? 2 : from;
    if (to <= first) return;
    const int32_t count = (to - first) * 8;
    colour(out, ValuesToColour(first, xoff), count);
    st.out = out + count;
}

// The wide path: sixteen pixels a shuffle.
static constexpr auto kColour16 = [](uint8_t* out, const uint8_t* values, int32_t count)
                                      __attribute__((target("ssse3"))) {
    const __m128i colours = ShuffleColours();
    int32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        Colour16(out + i, values + i, colours);
        Colour16(out + i + 16, values + i + 16, colours);
    }
    ColourTail(out, values, i, count, colours);
};

__attribute__((target("ssse3"), noinline)) static void ColourKept16(KeptRow& kept) { ColourKept(kept, kColour16); }

__attribute__((target("ssse3"), noinline)) static void FetchWideWalked(FetchState& st, int32_t from, int32_t to,
                                                                       uint32_t ptbase, uint32_t xoff,
                                                                       uint8_t* const* pages) {
    if (!ColourKeptRow<true>(st.addr, st.out, from, to, ptbase, xoff, pages, ColourKept16))
        FetchAndColour(st, from, to, ptbase, xoff, pages, kColour16);
}

// The same with AVX2, thirty-two pixels a shuffle (the same sixteen colours
// in both halves).
static constexpr auto kColour32 = [](uint8_t* out, const uint8_t* values, int32_t count)
                                      __attribute__((target("avx2"))) {
    const __m128i colours = ShuffleColours();
    const __m256i colours2 = _mm256_broadcastsi128_si256(colours);
    int32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        _mm256_storeu_si256((__m256i*)(out + i),
                            _mm256_shuffle_epi8(colours2, _mm256_loadu_si256((const __m256i*)(values + i))));
    }
    ColourTail(out, values, i, count, colours);
};

__attribute__((target("avx2"), noinline)) static void ColourKept32(KeptRow& kept) { ColourKept(kept, kColour32); }

__attribute__((target("avx2"), noinline)) static void FetchWide32Walked(FetchState& st, int32_t from, int32_t to,
                                                                        uint32_t ptbase, uint32_t xoff,
                                                                        uint8_t* const* pages) {
    if (!ColourKeptRow<true>(st.addr, st.out, from, to, ptbase, xoff, pages, ColourKept32))
        FetchAndColour(st, from, to, ptbase, xoff, pages, kColour32);
}
#endif

// Whether the background goes the wide way, and whether that colours 32
// pixels a step: chosen at start from what the host processor has, and
// switchable for tests.
static bool wideFetch;
static bool wideColours;

bool PPURender_UseWideColours(bool wanted) {
#ifdef ZAMO_WIDE_FETCH
    wideColours = wanted && wideFetch && HostHasAvx2();
#else
    (void)wanted;
    wideColours = false;
#endif
    return wideColours;
}

bool PPURender_UseWideFetch(bool wanted) {
#ifdef ZAMO_WIDE_FETCH
    wideFetch = wanted && HostHasSsse3();
#else
    (void)wanted;
    wideFetch = false;
#endif
    PPURender_UseWideColours(true);
    return wideFetch;
}

// The shifters as at start, holding no fetch.
static void ForgetShifters() {
#ifdef ZAMO_WIDE_FETCH
    shiftersInValues = false;
#endif
    pshift[0] = pshift[1] = 0;
    atlatch = 0;
}

// Brings the last two fetches into the shifters for a path other than the
// wide one.
static inline void SyncShifters() {
#ifdef ZAMO_WIDE_FETCH
    if (shiftersInValues) ShiftersFromValues();
#endif
}

static inline void FetchBackground(FetchState& st, int32_t from, int32_t to, uint32_t ptbase, uint32_t xoff,
                                   uint8_t* const* pages) {
#ifdef ZAMO_WIDE_FETCH
    if (wideFetch) {
        (wideColours ? FetchWide32Walked : FetchWideWalked)(st, from, to, ptbase, xoff, pages);
        return;
    }
#endif
    FetchPlain(st, from, to, ptbase, xoff, pages);
}

// Boards that follow the bus see every fetch: the name-table address, the
// pattern address and the next name-table address. A bank switched inside a
// hook shows from the next fetch on.
__attribute__((noinline)) static void FetchHooked(FetchState& st, int32_t from, int32_t to, uint32_t ptbase,
                                                  uint32_t xoff, const uint8_t* pal) {
    norecurse = 1;
    uint32_t addr = st.addr, p0 = st.plane0, p1 = st.plane1, at = st.at;
    uint8_t* out = st.out;
    for (int32_t x1 = from; x1 < to; x1++) {
        if (x1 >= 2) {
            PutTile(out, p0, p1, at, xoff, pal);
            out += 8;
        }
        const uint8_t* slot = vnapage[(addr >> 10) & 3];
        if (!slot) slot = ppuZeroBlock;
        uint32_t name = slot[addr & 0x3FF];
        if (PPU_hook) PPU_hook(0x2000 | (addr & 0x0FFF));
        at = (at >> 2) | (AttributeOf(slot, addr) << 2);
        uint32_t p = (name << 4) + ptbase;
        const uint8_t* page = VPage[p >> 10];
        if (!page) page = ppuZeroBlock;
        if (PPU_hook) PPU_hook(p);
        p0 = (p0 << 8) | page[p];
        p1 = (p1 << 8) | page[p + 8];
        addr = NextColumn(addr);
        if (PPU_hook) PPU_hook(0x2000 | (addr & 0x0FFF));
    }
    st = {addr, p0, p1, at, out};
    norecurse = 0;
}

// The MMC5's split screen and extended attributes.
__attribute__((noinline)) static void FetchMMC5(FetchState& st, int32_t from, int32_t to, uint32_t ptbase,
                                                uint32_t xoff, const uint8_t* pal) {
    const uint8_t mode = MMC5Hack.CHRMode;
    const bool split = (MMC5Hack.SPMode & 0x80) != 0;
    if ((mode == 0 && !split) || mode > 1) {
        FetchBackground(st, from, to, ptbase, xoff, MMC5BGVPage);
        return;
    }
    FetchPages fp;
    LoadPages(fp, MMC5BGVPage);
    const uint8_t* exram = MMC5Hack.ExNTARAMPtr ? MMC5Hack.ExNTARAMPtr : ppuZeroBlock;
    const uint8_t* vrom = MMC5Hack.VROMPTR;
    const uint32_t splitColumn = MMC5Hack.SPMode & 0x1F;
    const bool splitRight = (MMC5Hack.SPMode & 0x40) != 0;
    uint32_t splitRow = ((scanline >> 3) + MMC5Hack.SPScroll) & 0x1F;
    if (splitRow >= 30) splitRow -= 30;
    const uint32_t fineY = (st.addr >> 12) & 7;

    uint32_t addr = st.addr, p0 = st.plane0, p1 = st.plane1, at = st.at;
    uint8_t* out = st.out;
    for (int32_t x1 = from; x1 < to; x1++) {
        if (x1 >= 2) {
            PutTile(out, p0, p1, at, xoff, pal);
            out += 8;
        }
        bool splitFetch = split && (mode == 1 || (splitRight ? (uint32_t)x1 >= splitColumn : (uint32_t)x1 < splitColumn));
        uint32_t b0 = 0, b1 = 0, attribute;
        if (splitFetch) {
            uint32_t name = exram[((splitRow << 5) | x1) & 0x3FF];
            uint32_t atbyte = exram[0x3C0 + ((x1 >> 2) & 7) + ((splitRow & 0x1C) << 1)];
            attribute = (atbyte >> ((x1 & 2) + ((splitRow & 2) << 1))) & 3;
            if (vrom) {
                const uint8_t* tile = vrom + ((MMC5Hack.SPPage & 0x3F & MMC5Hack.VROMMask) << 12) + name * 16 + fineY;
                b0 = tile[0];
                b1 = tile[8];
            }
        } else if (mode == 1) {
            const uint8_t* slot = fp.slot[(addr >> 10) & 3];
            uint32_t name = slot[addr & 0x3FF];
            uint32_t ex = exram[addr & 0x3FF];
            attribute = ex >> 6;
            if (vrom) {
                const uint8_t* tile =
                    vrom + ((ex & 0x3F & MMC5Hack.VROMMask) << 12) + (((name << 4) + ptbase) & 0x0FFF);
                b0 = tile[0];
                b1 = tile[8];
            }
        } else {
            const uint8_t* slot = fp.slot[(addr >> 10) & 3];
            uint32_t name = slot[addr & 0x3FF];
            attribute = AttributeOf(slot, addr);
            uint32_t p = (name << 4) + ptbase;
            b0 = fp.page[p >> 10][p];
            b1 = fp.page[p >> 10][p + 8];
        }
        at = (at >> 2) | (attribute << 2);
        p0 = (p0 << 8) | b0;
        p1 = (p1 << 8) | b1;
        addr = NextColumn(addr);
    }
    st = {addr, p0, p1, at, out};
}

// The catch-up a register read or write mid-row mostly asks for: a few
// fetches of the plain path, well inside the row, with the background shown,
// the palette and the two fetches in the shifters as the last call left
// them, and nothing else to do but the sprite 0 check. Draws exactly what
// the full path would, and tells whether it could.
static bool QuickCatchUp(int32_t to) {
    const int32_t from = firsttile;
    if (from < 3 || to > 32 || !(PPU[1] & 0x08) || PPU_hook || InputScanlineHook || MMC5Path()) return false;
    const uint32_t xoff = XOffset & 7;
    uint8_t* const near = xoff == 0 ? Plinef : tileRow;
    if (lookaheadAt != near || !PaletteUnchanged()) return false;
    const uint32_t ptbase = ((PPU[0] & 0x10) << 8) | ((RefreshAddr >> 12) & 7);
    uint32_t addr = (uint32_t)RefreshAddr, p0 = pshift[0], p1 = pshift[1], at = atlatch;
    for (int32_t x1 = from; x1 < to; x1++) {
        const FetchedTile tile = TileAt(addr, ptbase, VPage);
        ColourRow(near + x1 * 8, quadColours.quad[tile.attribute], tile.b0, tile.b1);
        p0 = (p0 << 8) | tile.b0;
        p1 = (p1 << 8) | tile.b1;
        at = (at >> 2) | (tile.attribute << 2);
        addr = NextColumn(addr);
    }
    uint8_t* out = Pline;
    if (xoff) {
        const uint8_t* src = tileRow + (from - 2) * 8 + xoff;
        for (int32_t x1 = from; x1 < to; x1++, src += 8) memcpy(out + (x1 - from) * 8, src, 8);
    }
    Pline = out + (to - from) * 8;
    RefreshAddr = (int32_t)addr;
    pshift[0] = p0;
    pshift[1] = p1;
    atlatch = at;
    firsttile = to;
    CheckSpriteHit(to * 8 - 16);
    return true;
}

// Makes the current row's fetches from to to, by whichever path draws them.
__attribute__((noinline)) static void FetchRow(int32_t from, int32_t to, uint32_t ptbase, uint32_t xoff) {
    if (MMC5Path() || PPU_hook) SyncShifters();
    FetchState st = {(uint32_t)RefreshAddr, pshift[0], pshift[1], atlatch, Pline};
    if (MMC5Path() || PPU_hook) {
        lookaheadAt = nullptr;
        uint8_t pal[16];
        BackgroundPalette(pal);
        if (MMC5Path()) {
            FetchMMC5(st, from, to, ptbase, xoff, pal);
        } else {
            FetchHooked(st, from, to, ptbase, xoff, pal);
        }
    } else {
        FetchBackground(st, from, to, ptbase, xoff, VPage);
    }
    RefreshAddr = (int32_t)st.addr;
    pshift[0] = st.plane0;
    pshift[1] = st.plane1;
    atlatch = st.at;
    Pline = st.out;
}

// A whole row that reads what the kept one of its name-table row read when
// it was last taken, from the same column, takes the kept pixels: checked
// here, before anything is handed to a path, as most rows of a still or
// vertically scrolled picture are such rows. Tells whether it could.
static inline bool TakeRowAgain(int32_t from, int32_t to, uint32_t ptbase, uint32_t xoff) {
#ifdef ZAMO_WIDE_FETCH
    if (!wideFetch || PPU_hook) return false;
    uint32_t addr = (uint32_t)RefreshAddr;
    if (!ColourKeptRow<false>(addr, Pline, from, to, ptbase, xoff, VPage, wideColours ? ColourKept32 : ColourKept16))
        return false;
    RefreshAddr = (int32_t)addr;
    return true;
#else
    (void)from, (void)to, (void)ptbase, (void)xoff;
    return false;
#endif
}

// Draws the current row's background from firsttile up to tile lasttile, that of
// dot lastpixel. Built into the frame loop's catch-up at the row's end, where
// the dot is known, as well as standing alone for the catch-ups of the CPU's
// reads and writes.
__attribute__((always_inline)) static inline void DrawToIn(int32_t lastpixel, int32_t lasttile) {
    if (!wideFetch) {
        SyncShifters();
        if (QuickCatchUp(lasttile)) return;
    }
    const uint8_t backdrop = PALRAM[0] | 0x40;
    const int32_t pixelsDrawn = lasttile * 8 - 16;

    if (!RenderingOn()) {
        SyncShifters();
        lookaheadAt = nullptr;
        // Only fetches 2-33 stand for screen pixels, so the row pointer stays
        // where a later fetch with rendering on expects it.
        int32_t from = firsttile < 2 ? 2 : firsttile;
        if (lasttile > from) {
            memset(Pline, backdrop, (lasttile - from) * 8);
            Pline += (lasttile - from) * 8;
        }
        firsttile = lasttile;
        if (lastpixel >= 268 && tofix) tofix = 0;
        if (InputScanlineHook && lastpixel >= 16)
            InputScanlineHook(Plinef, spork ? sprlinebuf : nullptr, linestartts, pixelsDrawn);
        return;
    }

    const uint32_t ptbase = ((PPU[0] & 0x10) << 8) | ((RefreshAddr >> 12) & 7);
    const uint32_t xoff = XOffset & 7;

    if (!TakeRowAgain(firsttile, lasttile, ptbase, xoff)) FetchRow(firsttile, lasttile, ptbase, xoff);

    if (firsttile <= 2 && lasttile > 2 && !(PPU[1] & 0x02)) {
        BringKeptPixels();
        memset(Plinef, backdrop, 8);
    }
    if (!(PPU[1] & 0x08)) {
        BringKeptPixels();
        int32_t start = firsttile - 2;
        int32_t count = lasttile - firsttile;
        if (start < 0) {
            count += start;
            start = 0;
        }
        if (count > 0) memset(Plinef + start * 8, backdrop, count * 8);
    }
    if (lastpixel >= 268 && tofix) {
        VerticalStep();
        tofix = 0;
    }
    CheckSpriteHit(pixelsDrawn);
    firsttile = lasttile;
    if (InputScanlineHook && lastpixel >= 16)
        InputScanlineHook(Plinef, spork ? sprlinebuf : nullptr, linestartts, pixelsDrawn);
}

static void DrawTo(int32_t lastpixel, int32_t lasttile) { DrawToIn(lastpixel, lasttile); }

// Draws the current row's background up to dot lastpixel; most calls find
// nothing to do.
static inline void RefreshLine(int32_t lastpixel) {
    if (norecurse) return;
    int32_t lasttile = lastpixel >> 3;
    if (lasttile > 34) lasttile = 34;
    if (lasttile > firsttile) DrawTo(lastpixel, lasttile);
}

// The catch-up at the row's end, after its last fetch.
static inline void RefreshRowEnd() {
    if (!norecurse && firsttile < 34) DrawToIn(272, 34);
}

void ZAMOPPU_LineUpdate(void) {
    if (Pline && !zamoindbg) RefreshLine(CurrentDot());
}

// Whether a board or an input hook follows the row's fetches as they are made.
static inline bool FetchesWatched() { return PPU_hook || InputScanlineHook || MMC5Hack.on; }

// The catch-up at the row's end when it draws the whole row, the background
// shown from the left edge, the wide path in use and nothing following the
// fetches, as on most rows: taken again from the kept row, else fetched,
// with none of the tests a catch-up of part of a row needs (the row's end
// never comes inside the hooked fetches, which need a hook). The vertical
// step and the sprite 0 check are left to the row's end.
static inline void EndRowCatchUp() {
    const uintptr_t watched = (uintptr_t)PPU_hook | (uintptr_t)InputScanlineHook | (uint32_t)MMC5Hack.on;
    if ((firsttile | watched) != 0 || !wideFetch || (PPU[1] & 0x0A) != 0x0A) {
        RefreshRowEnd();
        return;
    }
    const uint32_t ptbase = ((PPU[0] & 0x10) << 8) | ((RefreshAddr >> 12) & 7);
    const uint32_t xoff = XOffset & 7;
    if (!TakeRowAgain(0, 34, ptbase, xoff)) FetchRow(0, 34, ptbase, xoff);
    firsttile = 34;
}

// A status read sees what the row drew only through the sprite 0 hit, and
// every change to what the row draws catches it up first; so unless a hit
// may come on this row, or a board or input hook follows the fetches, the
// read only notes its dot. The row is drawn the same in one catch-up as in
// several.
void ZAMOPPU_StatusRead(int32_t when) {
    if (!Pline || zamoindbg) return;
    if (sphitx == 256 && !FetchesWatched()) {
        statusReadAt = when;
        statusReadLeft = true;
        return;
    }
    RefreshLine(DotAt(when));
}

void ZAMOPPU_CatchUpStatusReads(void) {
    if (setUpLeft) {
        setUpLeft = false;
        if (Pline && !zamoindbg) RefreshLine(DotAt(setUpAt));
    }
    if (Pline && !zamoindbg && statusReadLeft) RefreshLine(DotAt(statusReadAt));
}

// mayBeHooked false: no board or input hook is set.
template <bool mayBeHooked = true>
__attribute__((always_inline)) static inline void SetupRow(int32_t row) {
    if (mayBeHooked && InputScanlineHook) InputScanlineHook(nullptr, nullptr, 0, 0);
    Plinef = Pline = XBuf + 256 * row;
    lookaheadAt = nullptr;
    statusReadLeft = false;
    setUpLeft = false;
    linestartts = timestamp * 48 + X.budget;
    firsttile = 0;
    // Until the processor is a tile into the row there is nothing to draw.
    // Up to the row's third tile a catch-up only fills the shifters, which
    // the row's next catch-up fills the same, so it is left to that one, as
    // a status read's is; unless a hook follows the fetches.
    const int32_t dot = CurrentDot();
    if (dot >= 8 && !zamoindbg) {
        if (dot < 24 && !(mayBeHooked && FetchesWatched())) {
            setUpAt = timestamp;
            setUpLeft = true;
        } else {
            // The catch-up comes before the vertical step is due.
            tofix = 0;
            RefreshLine(dot);
        }
    }
    tofix = 1;
}

// Byte k of of[b] is 0xFF where bit 7 - k of b is set: a pattern byte's
// pixels as a mask over eight bytes of a row, leftmost first.
struct ByteMasks {
    uint64_t of[256];
};
static constexpr ByteMasks MakeByteMasks(bool mirrored) {
    ByteMasks t{};
    for (uint32_t b = 0; b < 256; b++) {
        for (uint32_t k = 0; k < 8; k++) {
            if (b & (0x80 >> k)) t.of[b] |= 0xFFull << (8 * (mirrored ? 7 - k : k));
        }
    }
    return t;
}
static constexpr ByteMasks kByteMasks = MakeByteMasks(false);
static constexpr ByteMasks kByteMasksMirrored = MakeByteMasks(true);  // for sprites flipped horizontally

static inline uint8_t ReverseBits(uint8_t b) {
    b = (uint8_t)((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = (uint8_t)((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return (uint8_t)((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Bit n of spriteRows[line] is set when sprite n is in range for the row
// after `line`; rebuilt whenever a sprite's Y or the sprite height changed.
// Only the picture's rows ask, so rows from 240 on stay empty.
static uint64_t spriteRows[256];
static uint32_t spriteRowsHeight;
bool spriteRowsStale = true;
// Sprite RAM as the rows and the sprites' fetch figures were built from it;
// for the rows only its Y bytes, 0 and 4 of every eight, count.
static uint8_t spriteRowsFrom[256];
static const uint64_t kSpriteYBytes = [] {
    static constexpr uint8_t bytes[8] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
    uint64_t mask;
    memcpy(&mask, bytes, 8);
    return mask;
}();

// Whether any byte of sprite RAM, and whether any sprite's Y, is not what
// the rows and fetch figures were built from: with the height, the Ys alone
// decide the rows, and a game's sprite DMA often writes the same bytes again.
struct SpriteRamChanges {
    bool any, ys;
};
static SpriteRamChanges SpriteRamChangedSince() {
    uint64_t changed = 0, ys = 0;
    for (uint32_t k = 0; k < 256; k += 8) {
        uint64_t now, then;
        memcpy(&now, SPRAM + k, 8);
        memcpy(&then, spriteRowsFrom + k, 8);
        changed |= now ^ then;
        ys |= (now ^ then) & kSpriteYBytes;
    }
    return {changed != 0, ys != 0};
}

// Each sprite sets its bit in the rows it covers; a sprite on row 239 reaches
// row 254 at most.
template <uint32_t kHeight>
static inline void MarkSpriteRows() {
    memset(spriteRows, 0, sizeof spriteRows);
    for (uint32_t n = 0; n < 64; n++) {
        const uint32_t y = SPRAM[n * 4];
        if (y >= 240) continue;
        const uint64_t bit = 1ull << n;
        uint64_t* const rows = spriteRows + y;
        for (uint32_t k = 0; k < kHeight; k++) rows[k] |= bit;
    }
    // A sprite low on the picture marks rows past its end, which no row asks for.
    memset(spriteRows + 240, 0, 16 * sizeof spriteRows[0]);
}

__attribute__((noinline)) static void BuildSpriteRows(uint32_t height) {
    if (height == 16) {
        MarkSpriteRows<16>();
    } else {
        MarkSpriteRows<8>();
    }
    spriteRowsHeight = height;
}

// The pattern address of a sprite's row without its row within the tile:
// by tile number, for 8x8 sprites from table 0 or 0x1000, and for 8x16.
struct SpriteTileAddresses {
    uint16_t of[3][256];
};
static constexpr SpriteTileAddresses MakeSpriteTileAddresses() {
    SpriteTileAddresses t{};
    for (uint32_t tile = 0; tile < 256; tile++) {
        t.of[0][tile] = (uint16_t)(tile << 4);
        t.of[1][tile] = (uint16_t)((tile << 4) + 0x1000);
        t.of[2][tile] = (uint16_t)(((tile & 1) << 12) + ((tile & 0xFE) << 4));
    }
    return t;
}
static constexpr SpriteTileAddresses kSpriteTileAddresses = MakeSpriteTileAddresses();

// The offset of row t of a sprite (t below its height) from its tile's
// address, for 8x8 and 8x16 sprites, at index t, flipped vertically at 16 + t.
struct SpriteRowOffsets {
    uint8_t of[2][32];
};
static constexpr SpriteRowOffsets MakeSpriteRowOffsets() {
    SpriteRowOffsets o{};
    for (uint32_t t = 0; t < 16; t++) {
        o.of[0][t] = (uint8_t)(t & 7);
        o.of[0][16 + t] = (uint8_t)(7 - (t & 7));
        o.of[1][t] = (uint8_t)(t + (t & 8));
        o.of[1][16 + t] = (uint8_t)(23 - t - (t & 8));
    }
    return o;
}
static constexpr SpriteRowOffsets kSpriteRowOffsets = MakeSpriteRowOffsets();

// Sprite n's four bytes as one number, Y in bits 0-7.
static inline uint32_t SpriteBytes(uint32_t n) {
    const uint8_t* spr = SPRAM + 4 * n;
    return (uint32_t)spr[0] | (uint32_t)spr[1] << 8 | (uint32_t)spr[2] << 16 | (uint32_t)spr[3] << 24;
}

// What a row's fetch needs of sprite n, worked out once when sprite RAM or
// the sprite size or table changes rather than on each row the sprite is on:
// its record without the pattern bytes, its tile's pattern address, its Y,
// and 16 when it is flipped vertically (where its row offsets start).
struct SpriteFetch {
    uint32_t record;
    uint16_t tileAddress;
    uint8_t y, flip;
};
static SpriteFetch spriteFetches[64];
static uint32_t spriteFetchesMode = UINT32_MAX;  // the PPU[0] & 0x28 they were built for

__attribute__((noinline)) static void BuildSpriteFetches(uint32_t mode) {
    const uint16_t* tileAddresses = kSpriteTileAddresses.of[(mode & 0x20) ? 2 : (mode & 0x08) ? 1 : 0];
    for (uint32_t n = 0; n < 64; n++) {
        const uint32_t bytes = SpriteBytes(n);
        spriteFetches[n] = {bytes >> 16 << 16, tileAddresses[(bytes >> 8) & 0xFF], (uint8_t)bytes,
                            (uint8_t)((bytes >> 19) & 0x10)};
    }
    spriteFetchesMode = mode;
}

// Records the sprites of inRange, lower numbers first, up to the limit; with
// a board watching the bus, it sees the two pattern fetches of each of the
// first eight, and the empty slots' fetches (from tableBase, which only
// those use).
template <bool kWatched>
static void FetchSprites(uint64_t inRange, bool tall, uint32_t tableBase, uint8_t* const* pages) {
    const uint32_t limit = (uint32_t)maxsprites < 64 ? (uint32_t)maxsprites : 64;
    SpriteBlurp = limit && (inRange & 1);
    const uint32_t line = (uint32_t)scanline;
    const uint8_t* rowOffsets = kSpriteRowOffsets.of[tall];
    uint32_t* rec = SPRBUF;
    uint32_t* const full = SPRBUF + limit;
    if (inRange && rec != full) {
        do {
            const SpriteFetch& sprite = spriteFetches[__builtin_ctzll(inRange)];
            inRange &= inRange - 1;
            // Rows of sprites in range are below the height; bits 4-7 of the
            // difference are then clear.
            const uint32_t t = (line - sprite.y) & 0x0F;
            const size_t address = (size_t)sprite.tileAddress + rowOffsets[sprite.flip | t];
            const uint8_t* page = pages[address >> 10];
            if (!page) page = ppuZeroBlock;
            const uint32_t plane0 = page[address];
            if (kWatched && rec < SPRBUF + 8) {
                PPU_hook(0x2000);
                PPU_hook((uint32_t)address);
            }
            *rec++ = sprite.record | (uint32_t)page[address + 8] << 8 | plane0;
            if (!inRange) break;
        } while (rec != full);
    }
    const uint32_t count = (uint32_t)(rec - SPRBUF);
    numsprites = (uint8_t)count;
    if (inRange || count > 8) {
        PPU[2] |= 0x20;
    } else if (kWatched) {
        for (uint32_t k = count; k < 8; k++) {
            PPU_hook(0x2000);
            PPU_hook(tableBase);
        }
    }
}

// Finds the sprites of the row after `scanline`.
static void FetchSpriteData() {
    numsprites = 0;
    SpriteBlurp = 0;
    const uint32_t mode = PPU[0] & 0x28;
    const bool tall = (mode & 0x20) != 0;
    // The rows' height follows the mode they were last built in.
    if (spriteRowsStale || spriteFetchesMode != mode) {
        const uint32_t height = tall ? 16 : 8;
        const SpriteRamChanges changed = SpriteRamChangedSince();
        if (changed.any) memcpy(spriteRowsFrom, SPRAM, sizeof spriteRowsFrom);
        if (spriteRowsHeight != height || changed.ys) BuildSpriteRows(height);
        if (spriteFetchesMode != mode || changed.any) BuildSpriteFetches(mode);
        spriteRowsStale = false;
    }
    const uint64_t inRange = spriteRows[scanline & 0xFF];
    if (!inRange && !PPU_hook) return;
    uint8_t* const* pages = MMC5Path() ? MMC5SPRVPage : VPage;
    if (PPU_hook) {
        FetchSprites<true>(inRange, tall, mode == 0x08 ? 0x1000 : 0, pages);
    } else {
        FetchSprites<false>(inRange, tall, 0, pages);
    }
}

// Colours 1 and 2 of each sprite palette, in front and behind, at the
// sprite's attributes & 0x23, each repeated over eight bytes, and the XOR of
// colours 1, 2 and 3, which gives colour 3 where both planes are set. Built
// again when the sprite half of the palette is not what they were built from.
struct alignas(32) SpriteColours {
    uint64_t first, second, allThree;
};
static SpriteColours spriteColours[0x24];
static uint8_t spriteColoursFrom[16];
static bool spriteColoursBuilt;

// Out of line, so that the draw, which mostly finds them built, keeps few
// registers to save.
__attribute__((noinline)) static void BuildSpriteColours() {
    memcpy(spriteColoursFrom, PALRAM + 16, 16);
    constexpr uint64_t bytes = 0x0101010101010101ull;
    for (uint32_t k = 0; k < 8; k++) {
        const uint8_t* pal = PALRAM + 16 + 4 * (k & 3);
        const uint8_t behind = (k & 4) ? 0x40 : 0;
        const uint64_t first = bytes * (uint8_t)(pal[1] | behind), second = bytes * (uint8_t)(pal[2] | behind);
        spriteColours[(k & 3) | (k & 4) << 3] = {first, second, first ^ second ^ bytes * (uint8_t)(pal[3] | behind)};
    }
    spriteColoursBuilt = true;
}

static inline void UpdateSpriteColours() {
    if (!spriteColoursBuilt || !Same16(spriteColoursFrom, PALRAM + 16)) BuildSpriteColours();
}

// By a sprite's attributes, the masks of its pattern bytes and its colours
// (which UpdateSpriteColours keeps to the palette).
struct SpriteLook {
    const uint64_t* masks;
    const SpriteColours* colours;
};
struct SpriteLooks {
    SpriteLook of[256];
};
static constexpr SpriteLooks MakeSpriteLooks() {
    SpriteLooks t{};
    for (uint32_t a = 0; a < 256; a++) {
        t.of[a] = {(a & 0x40) ? kByteMasksMirrored.of : kByteMasks.of, spriteColours + (a & 0x23)};
    }
    return t;
}
static constexpr SpriteLooks kSpriteLooks = MakeSpriteLooks();

// Draws the found sprites into sprlinebuf, last to first, so that lower
// numbers end on top. Outside the span the last drawing used, sprlinebuf
// holds 0x80 throughout, so only that span needs clearing first; a row
// finished without its sprites leaves them to a later row, so the span is
// cleared here rather than when a row is finished.
static void RefreshSprites() {
    spork = 0;
    if (!numsprites) return;
    static constexpr uint8_t clear[16] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                          0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    for (int32_t x = sprFirstX; x < sprEndX; x += 16) {
        memcpy(sprlinebuf + (x < (int32_t)sizeof sprlinebuf - 16 ? x : (int32_t)sizeof sprlinebuf - 16), clear, 16);
    }
    int32_t last = -8;
    UpdateSpriteColours();
    for (int32_t n = numsprites - 1; n >= 0; n--) {
        const uint32_t rec = SPRBUF[n];
        if (!(rec & 0xFFFF)) continue;
        const int32_t x = (int32_t)(rec >> 24);
        last = x > last ? x : last;
        // Byte k of the eight is screen pixel x + k: the planes as byte
        // masks pick colour 1, 2 or 3 in every byte at once, and the opaque
        // pixels replace what is there.
        const SpriteLook& look = kSpriteLooks.of[(rec >> 16) & 0xFF];
        const uint64_t plane0 = look.masks[rec & 0xFF], plane1 = look.masks[(rec >> 8) & 0xFF];
        const SpriteColours& c = *look.colours;
        // Plane 0 alone gives colour 1, plane 1 alone colour 2, both colour
        // 3; zero where neither is set.
        const uint64_t low = plane0 & c.first;
        const uint64_t pixels = low ^ (plane1 & (c.second ^ (plane0 & c.allThree)));
        uint64_t line;
        memcpy(&line, sprlinebuf + x, 8);
        line = (line & ~(plane0 | plane1)) | pixels;
        memcpy(sprlinebuf + x, &line, 8);
    }
    // The span starts at the row's left edge: the row is finished in the
    // same steps for every block, so only its end is worth knowing.
    sprFirstX = last < 0 ? 256 : 0;
    sprEndX = last + 8;
    const uint32_t rec0 = SPRBUF[0];
    if (SpriteBlurp && !(PPU[2] & 0x40) && (rec0 & 0xFFFF)) {
        const uint8_t opaque = (uint8_t)(rec0 | rec0 >> 8);
        sphitx = (int32_t)(rec0 >> 24);
        sphitdata = (rec0 & 0x400000) ? ReverseBits(opaque) : opaque;
    }
    SpriteBlurp = 0;
    spork = 1;
}

// Turns the drawn row into host-palette indices in one pass of W-byte
// blocks, its background read from background (the row itself, or the kept
// pixels it was taken from), each a few wide steps: sprites first when the row takes them
// (which leaves sprlinebuf's first 256 bytes clear), then greyscale keeps
// the column bits (keep) and emphasis sets the high bits (set). A sprite
// pixel (bit 7 clear) shows when it is in front (bit 6 clear) or the
// background there is backdrop (bit 6 set). Outside the span the sprites
// drew, sprlinebuf holds 0x80, which leaves the background as it is; so
// every block takes the same steps, whatever the span. With and without
// sprites are functions of their own, so that neither path's loads are
// shaped by the other's.
template <int32_t W, bool kSprites>
__attribute__((always_inline)) static inline void MapRowIn(uint8_t* row, const uint8_t* background, int8_t keep,
                                                           int8_t set) {
    typedef int8_t Block __attribute__((vector_size(W)));
    typedef uint8_t UBlock __attribute__((vector_size(W)));
    auto finish = [row, keep, set](int32_t x, const Block& in) {
        const Block px = (in & keep) | set;
        memcpy(row + x, &px, W);
    };
    if (!kSprites) {
#pragma GCC unroll 16
        for (int32_t x = 0; x < 256; x += W) {
            Block px;
            memcpy(&px, background + x, W);
            finish(x, px);
        }
        return;
    }
#pragma GCC unroll 16
    for (int32_t x = 0; x < 256; x += W) {
        Block px, spr;
        memcpy(&px, background + x, W);
        memcpy(&spr, sprlinebuf + x, W);
        // The background shows where (spr & ~px) + 0x40 has bit 7 set:
        // where no sprite pixel is (0x80 stays set), or where one behind
        // (bit 6) is over background that is not backdrop (bit 6 clear),
        // its bit 6 then carrying into bit 7. No background pixel has bit
        // 7 set, so nothing else sets it.
        const Block shows = (Block)((UBlock)(spr & ~px) + 0x40) < 0;
        // One store of the block's width (memset makes two of half of it).
        UBlock none{};
        none += 0x80;
        memcpy(sprlinebuf + x, &none, W);
        finish(x, (px & shows) | (spr & ~shows));
    }
}

typedef void (*MapRowFunction)(uint8_t* row, const uint8_t* background, int8_t keep, int8_t set);
static void MapRowNarrow(uint8_t* row, const uint8_t* background, int8_t keep, int8_t set) {
    MapRowIn<16, false>(row, background, keep, set);
}
static void MapRowNarrowSprites(uint8_t* row, const uint8_t* background, int8_t keep, int8_t set) {
    MapRowIn<16, true>(row, background, keep, set);
}
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) static void MapRowWide(uint8_t* row, const uint8_t* background, int8_t keep,
                                                        int8_t set) {
    MapRowIn<32, false>(row, background, keep, set);
}
__attribute__((target("avx2"))) static void MapRowWideSprites(uint8_t* row, const uint8_t* background, int8_t keep,
                                                               int8_t set) {
    MapRowIn<32, true>(row, background, keep, set);
}
#endif

static bool wideRows = HostHasAvx2();

bool PPURender_WideRows(bool wanted) { return wideRows = wanted && HostHasAvx2(); }

// For each mask register value, the bits of a finished pixel that greyscale
// keeps and those emphasis sets.
struct RowBits {
    int8_t keep, set;
};
struct RowBitsTable {
    RowBits of[256];
};
static constexpr RowBitsTable MakeRowBits() {
    RowBitsTable t{};
    for (uint32_t mask = 0; mask < 256; mask++) {
        const bool grey = (mask & 0x18) && (mask & 0x01);
        const uint32_t emphasis = mask >> 5;
        t.of[mask].keep = (int8_t)((grey ? 0x30 : 0xFF) & (emphasis ? 0xFF : 0x3F));
        t.of[mask].set = (int8_t)(emphasis == 7 ? 0xC0 : emphasis ? 0x40 : 0x80);
    }
    return t;
}
static constexpr RowBitsTable kRowBits = MakeRowBits();

// Finishes the drawn row: hidden layers, sprites, greyscale and emphasis.
// Its background is in the row, or still in a kept row's colours.
static void FinishRow(uint8_t* row) {
    const uint8_t* background = keptPixels ? keptPixels : row;
    keptPixels = nullptr;
    if (rendis & 2) {
        memset(row, PALRAM[0] | 0x40, 256);
        background = row;
    }
    bool sprites = false;
    if ((PPU[1] & 0x10) && spork) {
        spork = 0;
        if (!(rendis & 1)) {
            sprites = sprEndX > sprFirstX;
            // The left column's sprite pixels are dropped here rather than
            // masked in every block: the row's sprites are used up.
            if (!(PPU[1] & 0x04) && sprFirstX < 8) memset(sprlinebuf + sprFirstX, 0x80, 8 - sprFirstX);
        }
    }
    const RowBits bits = kRowBits.of[PPU[1]];
#if defined(__x86_64__) || defined(__i386__)
    const MapRowFunction map = wideRows ? (sprites ? MapRowWideSprites : MapRowWide)
                                        : (sprites ? MapRowNarrowSprites : MapRowNarrow);
#else
    const MapRowFunction map = sprites ? MapRowNarrowSprites : MapRowNarrow;
#endif
    map(row, background, bits.keep, bits.set);
    // What is left to clear is what the sprites drew past the right edge.
    if (sprites) {
        sprFirstX = 256;
        if (sprEndX <= 256) sprEndX = 0;
    }
}

static void HorizontalCopy() {
    if (RenderingOn()) RefreshAddr = (RefreshAddr & 0xFBE0) | (TempAddr & 0x041F);
}

static void CountRowEmphasis() { deempcnt[deemp & 7]++; }

// The row's end at dot 256: what is left of it drawn and finished, and the
// next row's sprites fetched.
static void EndRow() {
    EndRowCatchUp();
    if (tofix) {
        VerticalStep();
        tofix = 0;
    }
    CheckSpriteHit(256);
    Pline = nullptr;
    FinishRow(Plinef);
    sphitx = 256;
    if (RenderingOn()) FetchSpriteData();
}

// Whether the rows' sprites in range are up to date, built in the mode the
// rows' ends fetch in.
static bool SpriteRowsKnown() { return !spriteRowsStale && spriteFetchesMode == (PPU[0] & 0x28u); }

// Whether EndRow of the row `ahead` rows on, run once the rows before it
// ended and began as they would, leaves what a status read returns as it
// is: no sprite 0 hit can come on the row (for a later row, the set-up
// before it found none: see NextRowLeavesStatus), and the next row's
// sprites, from rows that are up to date, cannot newly set the overflow flag
// (more in range than the eight or the limit, whichever is lower). A status
// read changes nothing this looks at, and on such a row only notes its time,
// which the row's end and the rows after it never look at; nor do the
// rows' ends change what this looks at but the sprite 0 check.
static bool EndRowLeavesStatus(int32_t ahead) {
    if (ahead == 0 && sphitx != 256) return false;
    if ((PPU[2] & 0x20) || !RenderingOn()) return true;
    if (!SpriteRowsKnown()) return false;
    const uint32_t limit = (uint32_t)maxsprites < 8 ? (uint32_t)maxsprites : 8;
    // At most limit in range: clearing that many of the lowest leaves none.
    // (A count of bits would be a library call on the baseline processor.)
    uint64_t inRange = spriteRows[(scanline + ahead) & 0xFF];
    for (uint32_t n = 0; n < limit && inRange; n++) inRange &= inRange - 1;
    return inRange == 0;
}

// Whether the set-up after the row `ahead` rows on, once the rows before it
// ended and began as they would, begins a row on which no sprite 0 hit can
// come: its status reads then only note their time, which the set-up after
// drops, and the set-up changes nothing a status read returns.
static bool NextRowLeavesStatus(int32_t ahead) {
    if (!(PPU[1] & 0x10) || (PPU[2] & 0x40) || !maxsprites) return true;
    return SpriteRowsKnown() && !(spriteRows[(scanline + ahead) & 0xFF] & 1);
}

// Whether the slices of a row may run as one, the frame loop's work between
// them done where each would have ended: while no hook looks at the row.
static bool SlicesMayJoin() {
    // One test for all, as it is asked between every two rows.
    return !((uintptr_t)GameHBIRQHook | (uintptr_t)GameHBIRQHook2 | (uintptr_t)PPU_hook |
             (uintptr_t)InputScanlineHook | (uint32_t)MMC5Hack.on);
}

// The work between two rows: false at the frame's end.
template <bool mayBeHooked = true>
__attribute__((always_inline)) static inline bool BeginNextRow() {
    if (PPU[1] & 0x10) RefreshSprites();
    if (mayBeHooked && GameHBIRQHook2 && RenderingOn()) GameHBIRQHook2();
    scanline++;
    if (scanline >= 240) return false;
    SetupRow<mayBeHooked>(scanline);
    return true;
}

// Between two joined rows; a row with a hook is run on its own. The hooks
// are looked for once, first, so that without any the work between the rows
// looks for none of them again.
static void NextRowEvent() {
    if (SlicesMayJoin()) {
        BeginNextRow<false>();
    } else if (BeginNextRow()) {
        X6502_EndEvents();
    }
}

// Each row from the 16 dots before it to the next row's start (the frame's
// end after the last): the 256 dots to its end, the 6 to the horizontal copy,
// the 63 after it. The row's end may change what a status read sees; the
// next row's set-up also looks at the time, but besides the row's start
// only for its catch-up: none from the third tile on can come round a
// waiting ring (no instruction of one takes that long), and the one it may
// leave to later only a write of the data register or a new genie map ask
// for, not a ring or the events after it, before the next set-up drops it.
// Round a status ring a row's end and set-up are passed over while the rows
// keep the status as it is. And the copy alone.
static constexpr SliceEvent kRowEventPattern[] = {{CountRowEmphasis, 256, true, false},
                                                  {EndRow, 6, false, false, EndRowLeavesStatus},
                                                  {HorizontalCopy, 63, true, false},
                                                  {NextRowEvent, 16, false, true, NextRowLeavesStatus, true}};
constexpr int32_t kRowEventCount = sizeof kRowEventPattern / sizeof kRowEventPattern[0];
static constexpr SliceEventList<240 * kRowEventCount> kRowEvents =
    MakeSliceEventList<240 * kRowEventCount>(kRowEventPattern);
static constexpr SliceEvent kCopyEventPattern[] = {{HorizontalCopy, 63, true, false}};
static constexpr SliceEventList<1> kCopyEvent = MakeSliceEventList<1>(kCopyEventPattern);

// While no hook looks at the rows, the rest of the frame's rows run as one
// joined run, until a row's set-up finds a hook.
static void DrawRows() {
    for (;;) {
        CountRowEmphasis();
        if (MMC5Hack.on && RenderingOn() && MMC5Hack.hb) MMC5Hack.hb(scanline);
        X6502_Run(256);
        EndRow();
        if (GameHBIRQHook && LineHookWanted()) {
            X6502_Run(6);
            HorizontalCopy();
            X6502_Run(4);
            GameHBIRQHook();
            X6502_Run(59);
        } else if (SlicesMayJoin()) {
            X6502_RunWithEvents(6, kCopyEvent.of, 1);
        } else {
            X6502_Run(6);
            HorizontalCopy();
            X6502_Run(63);
            if (GameHBIRQHook && LineHookWanted()) GameHBIRQHook();
        }
        if (!BeginNextRow()) {
            X6502_Run(16);
            return;
        }
        if (!SlicesMayJoin()) {
            X6502_Run(16);
            continue;
        }
        X6502_RunWithEvents(16, kRowEvents.of + kRowEventCount * scanline, kRowEventCount * (240 - scanline));
        if (scanline >= 240) return;
    }
}

// The frame's emphasis palette: the emphasis 1-6 on most rows, ties to the
// lower one, 0 when no row had any.
static int32_t ChooseEmphasis() {
    int32_t best = 0, bestCount = 0;
    for (int32_t e = 1; e <= 6; e++) {
        if (deempcnt[e] > bestCount) {
            best = e;
            bestCount = deempcnt[e];
        }
    }
    memset(deempcnt, 0, sizeof deempcnt);
    return best;
}

int32_t ZAMOPPU_Loop(void) {
    const int32_t lines = scanlines_per_frame;
    // Sprite RAM may have been written from outside the registers (a state).
    spriteRowsStale = true;
    if (ppudead) {
        memset(XBuf, 0x80, 256 * 240);
        X6502_Run(lines * 341);
        ppudead--;
        ZAMO_PutImage();
        return 1;
    }

    X6502_Run(341);
    PPU[2] |= 0x80;
    PPU[3] = 0;
    PPUSPL = 0;
    X6502_Run(12);
    if (IsNSF()) {
        if (DoNSFFrame) DoNSFFrame();
    } else if (PPU[0] & 0x80) {
        TriggerNMI();
    }
    X6502_Run(lines * 341 - 82534);
    PPU[2] &= 0x1F;
    X6502_Run(256);

    if (RenderingOn()) {
        if (GameHBIRQHook && (PPU[0] & 0x38) != 0x18) GameHBIRQHook();
        if (PPU_hook) {
            for (int i = 0; i < 42; i++) {
                PPU_hook(0x2000);
                PPU_hook(0);
            }
        }
        if (GameHBIRQHook2) GameHBIRQHook2();
    }
    X6502_Run(69);
    if (RenderingOn()) {
        RefreshAddr = TempAddr;
        if (PPU_hook) PPU_hook(RefreshAddr & 0x3FFF);
    }

    numsprites = 0;
    spork = 0;
    // The sprite row built after the last visible row belongs to no row.
    sphitx = 256;
    SetupRow(0);
    // The odd frame's dot is skipped only while rendering is on, as on the
    // console; the flag itself flips every frame.
    X6502_Run(16 - ((kook & 1) && RenderingOn() ? 1 : 0));
    kook = (kook & 1) ^ 1;

    if (IsNSF()) {
        X6502_Run(240 * 341);
    } else {
        scanline = 0;
        deemp = PPU[1] >> 5;
        DrawRows();
        if (MMC5Hack.on && RenderingOn() && MMC5Hack.hb) MMC5Hack.hb(240);
        SetNESDeemph(ChooseEmphasis(), 0);
    }
    ZAMO_PutImage();
    return 1;
}

// The time stamp before which a read of 0x2002 returns what it returns now (until),
// and the one (deferUntil) before which its catch-up of the row may be left
// to one later catch-up, which then draws the same. Both need that no hook
// follows the drawing. Without a row being drawn nothing changes; on a row
// with no sprite 0 hit to come a read only notes its time stamp (see
// ZAMOPPU_StatusRead), so any number of them leave what the last leaves.
// Else the hit can come only once a catch-up draws past sprite 0's X, and a
// catch-up from the vertical step at dot 268 on steps the address before the
// row's last fetches, so that one catch-up past it draws other pixels than
// two. The frame loop changes what this looks at (the row, the sprite 0
// check, the flags) only between slices, so the answer holds to the slice's
// end at most. The time stamp itself when a read may differ now.
StatusSteadiness ZAMOPPU_StatusSteadyUntil(void) {
    if (zamoindbg || FetchesWatched()) return {timestamp, timestamp};
    if (!Pline) return {INT32_MAX, INT32_MAX};
    if (timestamp * 48 < linestartts) return {timestamp, timestamp};
    if (sphitx == 256) return {INT32_MAX, INT32_MAX};
    const int32_t dotCycles = PAL ? 15 : 16;
    auto dotTime = [dotCycles](int32_t dot) { return (linestartts + dot * dotCycles + 47) / 48; };
    // The first catch-up that checks pixel sphitx ends on tile (sphitx + 16) / 8 + 1.
    const int32_t hitDot = ((sphitx + 16) / 8 + 1) * 8;
    const int32_t hitAt = dotTime(hitDot);
    return {hitAt, hitDot < 268 ? hitAt : dotTime(268)};
}
