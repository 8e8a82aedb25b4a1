// Cartridge memory mapping: the chip registries, the CPU and pattern page
// tables, bank switching, name-table layouts and the cartridge-space handlers.
#include "cart.h"

#include <cstdint>

#include "memory.h"
#include "ppu.h"
#include "x6502.h"

uint8_t* PRGptr[MAX_CHIPS];
uint32_t PRGsize[MAX_CHIPS];
uint32_t PRGmask2[MAX_CHIPS], PRGmask4[MAX_CHIPS], PRGmask8[MAX_CHIPS], PRGmask16[MAX_CHIPS],
    PRGmask32[MAX_CHIPS];
int32_t PRGram[MAX_CHIPS];
uint8_t* CHRptr[MAX_CHIPS];
uint32_t CHRsize[MAX_CHIPS];
uint32_t CHRmask1[MAX_CHIPS], CHRmask2[MAX_CHIPS], CHRmask4[MAX_CHIPS], CHRmask8[MAX_CHIPS];
int32_t CHRram[MAX_CHIPS];
uint8_t* Page[32];
uint8_t PRGIsRAM[32];
uint8_t PRGIsMapped[32];
uint8_t** VPageR = VPage;
uint8_t nothing[8192];
int32_t mirrorhard;

namespace {

constexpr uint32_t PRG_PAGE = 0x800;
constexpr uint32_t CHR_PAGE = 0x400;

// The base of a page whose first address A shows the byte at host: it lies
// outside the buffer, so it is formed as an integer, and base + address only
// ever lands inside the buffer again.
uint8_t* Base(const uint8_t* host, uint32_t A) { return (uint8_t*)((uintptr_t)host - A); }

bool HasPRG(int32_t chip) { return chip >= 0 && chip < MAX_CHIPS && PRGptr[chip]; }
bool HasCHR(int32_t chip) { return chip >= 0 && chip < MAX_CHIPS && CHRptr[chip]; }

// Every unmapped page shows the dummy block from its start, so that a plain
// read of it stays inside the block whatever the address.
void UnmapPRGPage(uint32_t page) {
    Page[page] = Base(nothing, page * PRG_PAGE);
    PRGIsRAM[page] = 0;
    PRGIsMapped[page] = 0;
    ZAMO_PRGPageChanged(page);
}

// host: where the byte of CPU address A lies; A is the page's first address.
void MapPRGPage(uint32_t page, uint8_t* host, uint32_t A, int32_t ram) {
    Page[page] = Base(host, A);
    PRGIsRAM[page] = ram ? 1 : 0;
    PRGIsMapped[page] = 1;
    ZAMO_PRGPageChanged(page);
}

// Maps a bank of bankSize bytes of the chip at A. A chip at least one bank
// large is indexed by the mask; a smaller one is shown in 2 KB pieces, which
// repeat it over the window; a chip below 2 KB cannot fill a page and leaves
// the window unmapped, so no page ever reaches past a chip's end.
void MapPRG(int32_t chip, uint32_t A, uint32_t V, uint32_t bankSize, uint32_t mask) {
    A &= 0xFFFF & ~(PRG_PAGE - 1);
    const uint32_t first = A / PRG_PAGE;
    uint32_t pages = bankSize / PRG_PAGE;
    if (first + pages > 32) pages = 32 - first;
    if (!HasPRG(chip) || PRGsize[chip] < PRG_PAGE) {
        for (uint32_t k = 0; k < pages; k++) UnmapPRGPage(first + k);
        return;
    }
    if (PRGsize[chip] >= bankSize) {
        uint8_t* window = PRGptr[chip] + (V & mask) * bankSize;
        for (uint32_t k = 0; k < pages; k++)
            MapPRGPage(first + k, window + k * PRG_PAGE, A + k * PRG_PAGE, PRGram[chip]);
        return;
    }
    const uint32_t perBank = bankSize / PRG_PAGE;
    for (uint32_t k = 0; k < pages; k++) {
        const uint32_t bank = (V * perBank + k) & PRGmask2[chip];
        MapPRGPage(first + k, PRGptr[chip] + bank * PRG_PAGE, A + k * PRG_PAGE, PRGram[chip]);
    }
}

// Pattern pages [first, first + count) of the table being written, their
// write bits set when writable and cleared otherwise.
void MarkCHRPages(uint32_t first, uint32_t count, bool writable) {
    const uint8_t bits = (uint8_t)(((1u << count) - 1) << first);
    if (writable)
        PPUCHRRAM |= bits;
    else
        PPUCHRRAM &= (uint8_t)~bits;
}

// The CHR counterpart of MapPRG, in 1 KB pages. A chip that is absent or
// below one page is not mapped at all, and then the line is not caught up.
void MapCHR(int32_t chip, uint32_t A, uint32_t V, uint32_t bankSize, uint32_t mask) {
    if (!HasCHR(chip) || CHRsize[chip] < CHR_PAGE) return;
    ZAMOPPU_LineUpdate();
    A &= 0x1FFF & ~(CHR_PAGE - 1);
    const uint32_t first = A / CHR_PAGE;
    uint32_t pages = bankSize / CHR_PAGE;
    if (first + pages > 8) pages = 8 - first;
    if (CHRsize[chip] >= bankSize) {
        uint8_t* window = CHRptr[chip] + (V & mask) * bankSize;
        for (uint32_t k = 0; k < pages; k++) VPageR[first + k] = Base(window, A);
    } else {
        const uint32_t perBank = bankSize / CHR_PAGE;
        for (uint32_t k = 0; k < pages; k++) {
            const uint32_t bank = (V * perBank + k) & CHRmask1[chip];
            VPageR[first + k] = Base(CHRptr[chip] + bank * CHR_PAGE, A + k * CHR_PAGE);
        }
    }
    MarkCHRPages(first, pages, CHRram[chip] != 0);
}

// Shows size bytes at window from picture address A (no catch-up here).
void MapVRAM(uint8_t* window, uint32_t A, uint32_t size) {
    A &= 0x1FFF & ~(CHR_PAGE - 1);
    const uint32_t first = A / CHR_PAGE;
    uint32_t pages = size / CHR_PAGE;
    if (first + pages > 8) pages = 8 - first;
    for (uint32_t k = 0; k < pages; k++) VPageR[first + k] = Base(window, A);
    MarkCHRPages(first, pages, true);
}

void SetSlots(uint8_t* s0, uint8_t* s1, uint8_t* s2, uint8_t* s3) {
    vnapage[0] = s0;
    vnapage[1] = s1;
    vnapage[2] = s2;
    vnapage[3] = s3;
}

// Name-table layouts 0 to 3; false for any other kind.
bool SetMirrorKind(int32_t kind) {
    uint8_t* const lo = NTARAM;
    uint8_t* const hi = NTARAM + 0x400;
    switch (kind) {
        case MI_H: SetSlots(lo, lo, hi, hi); return true;
        case MI_V: SetSlots(lo, hi, lo, hi); return true;
        case MI_0: SetSlots(lo, lo, lo, lo); return true;
        case MI_1: SetSlots(hi, hi, hi, hi); return true;
        default: return false;
    }
}

// Before the first game registers anything, every CPU page already shows the
// dummy block, so a cartridge read never goes through a null base.
const int pagesAtStart = [] {
    for (uint32_t i = 0; i < 32; i++) UnmapPRGPage(i);
    return 0;
}();

}  // namespace

void ResetCartMapping(void) {
    for (int i = 0; i < MAX_CHIPS; i++) {
        PRGptr[i] = nullptr;
        PRGsize[i] = 0;
        PRGmask2[i] = PRGmask4[i] = PRGmask8[i] = PRGmask16[i] = PRGmask32[i] = 0;
        PRGram[i] = 0;
        CHRptr[i] = nullptr;
        CHRsize[i] = 0;
        CHRmask1[i] = CHRmask2[i] = CHRmask4[i] = CHRmask8[i] = 0;
        CHRram[i] = 0;
    }
    // Every page shows the start of the dummy block: reads are zero bytes.
    for (uint32_t i = 0; i < 32; i++) {
        UnmapPRGPage(i);
        PRGIsMapped[i] = 1;
    }
    for (uint32_t i = 0; i < 8; i++) {
        VPageR[i] = Base(nothing, i * CHR_PAGE);
        MMC5SPRVPage[i] = Base(nothing, i * CHR_PAGE);
        MMC5BGVPage[i] = Base(nothing, i * CHR_PAGE);
    }
    // The dummy block must stay zero, so the picture unit may not write it.
    if (VPageR == VPage) PPUCHRRAM = 0;
    mirrorhard = 0;
}

void SetupCartPRGMapping(int32_t chip, uint8_t* data, uint32_t size, int32_t ram) {
    if (chip < 0 || chip >= MAX_CHIPS) return;
    PRGptr[chip] = data;
    PRGsize[chip] = size;
    PRGmask2[chip] = (size / 0x800) - 1;
    PRGmask4[chip] = (size / 0x1000) - 1;
    PRGmask8[chip] = (size / 0x2000) - 1;
    PRGmask16[chip] = (size / 0x4000) - 1;
    PRGmask32[chip] = (size / 0x8000) - 1;
    PRGram[chip] = ram ? 1 : 0;
}

void SetupCartCHRMapping(int32_t chip, uint8_t* data, uint32_t size, int32_t ram) {
    if (chip < 0 || chip >= MAX_CHIPS) return;
    CHRptr[chip] = data;
    CHRsize[chip] = size;
    CHRmask1[chip] = (size / 0x400) - 1;
    CHRmask2[chip] = (size / 0x800) - 1;
    CHRmask4[chip] = (size / 0x1000) - 1;
    CHRmask8[chip] = (size / 0x2000) - 1;
    CHRram[chip] = ram;
}

void SetupCartMirroring(int32_t m, int32_t hard, uint8_t* extra) {
    if (m < 4) {
        ZAMOPPU_LineUpdate();
        // The initial layout takes effect whatever mirrorhard said before.
        SetMirrorKind(m < 0 ? MI_H : m);
    } else if (extra) {
        SetSlots(NTARAM, NTARAM + 0x400, extra, extra + 0x400);
    } else {
        // Four screens without their extra memory: the console's own two.
        SetSlots(NTARAM, NTARAM + 0x400, NTARAM, NTARAM + 0x400);
    }
    PPUNTARAM = 0x0F;
    mirrorhard = hard;
}

void setprg2r(int32_t chip, uint32_t A, uint32_t V) {
    MapPRG(chip, A, V, 0x800, HasPRG(chip) ? PRGmask2[chip] : 0);
}
void setprg4r(int32_t chip, uint32_t A, uint32_t V) {
    MapPRG(chip, A, V, 0x1000, HasPRG(chip) ? PRGmask4[chip] : 0);
}
void setprg8r(int32_t chip, uint32_t A, uint32_t V) {
    MapPRG(chip, A, V, 0x2000, HasPRG(chip) ? PRGmask8[chip] : 0);
}
void setprg16r(int32_t chip, uint32_t A, uint32_t V) {
    MapPRG(chip, A, V, 0x4000, HasPRG(chip) ? PRGmask16[chip] : 0);
}
void setprg32r(int32_t chip, uint32_t A, uint32_t V) {
    MapPRG(chip, A, V, 0x8000, HasPRG(chip) ? PRGmask32[chip] : 0);
}
void setprg2(uint32_t A, uint32_t V) { setprg2r(0, A, V); }
void setprg4(uint32_t A, uint32_t V) { setprg4r(0, A, V); }
void setprg8(uint32_t A, uint32_t V) { setprg8r(0, A, V); }
void setprg16(uint32_t A, uint32_t V) { setprg16r(0, A, V); }
void setprg32(uint32_t A, uint32_t V) { setprg32r(0, A, V); }

void setchr1r(int32_t chip, uint32_t A, uint32_t V) {
    MapCHR(chip, A, V, 0x400, HasCHR(chip) ? CHRmask1[chip] : 0);
}
void setchr2r(int32_t chip, uint32_t A, uint32_t V) {
    MapCHR(chip, A, V, 0x800, HasCHR(chip) ? CHRmask2[chip] : 0);
}
void setchr4r(int32_t chip, uint32_t A, uint32_t V) {
    MapCHR(chip, A, V, 0x1000, HasCHR(chip) ? CHRmask4[chip] : 0);
}
void setchr8r(int32_t chip, uint32_t V) {
    MapCHR(chip, 0, V, 0x2000, HasCHR(chip) ? CHRmask8[chip] : 0);
}
void setchr1(uint32_t A, uint32_t V) { setchr1r(0, A, V); }
void setchr2(uint32_t A, uint32_t V) { setchr2r(0, A, V); }
void setchr4(uint32_t A, uint32_t V) { setchr4r(0, A, V); }
void setchr8(uint32_t V) { setchr8r(0, V); }

void setvram8(uint8_t* buf) {
    if (buf) MapVRAM(buf, 0, 0x2000);
}
void setvram4(uint32_t A, uint8_t* buf) {
    if (buf) MapVRAM(buf, A, 0x1000);
}
void setvramb1(uint8_t* buf, uint32_t A, uint32_t bank) {
    if (!buf) return;
    ZAMOPPU_LineUpdate();
    MapVRAM(buf + bank * 0x400, A, 0x400);
}
void setvramb2(uint8_t* buf, uint32_t A, uint32_t bank) {
    if (!buf) return;
    ZAMOPPU_LineUpdate();
    MapVRAM(buf + bank * 0x800, A, 0x800);
}
void setvramb4(uint8_t* buf, uint32_t A, uint32_t bank) {
    if (!buf) return;
    ZAMOPPU_LineUpdate();
    MapVRAM(buf + bank * 0x1000, A, 0x1000);
}
void setvramb8(uint8_t* buf, uint32_t bank) {
    if (!buf) return;
    ZAMOPPU_LineUpdate();
    MapVRAM(buf + bank * 0x2000, 0, 0x2000);
}

void setmirror(int32_t kind) {
    ZAMOPPU_LineUpdate();
    if (mirrorhard) return;
    SetMirrorKind(kind);
    PPUNTARAM = 0x0F;
}

void setmirrorw(int32_t a, int32_t b, int32_t c, int32_t d) {
    ZAMOPPU_LineUpdate();
    SetSlots(NTARAM + (a & 1) * 0x400, NTARAM + (b & 1) * 0x400, NTARAM + (c & 1) * 0x400,
             NTARAM + (d & 1) * 0x400);
}

void setntamem(uint8_t* buf, int32_t ram, uint32_t slot) {
    if (!buf || slot > 3) return;
    ZAMOPPU_LineUpdate();
    vnapage[slot] = buf;
    if (ram)
        PPUNTARAM |= (uint8_t)(1u << slot);
    else
        PPUNTARAM &= (uint8_t)~(1u << slot);
}

uint8_t CartBR(uint32_t A) { return Page[A >> 11][A]; }

void CartBW(uint32_t A, uint8_t V) {
    if (PRGIsRAM[A >> 11]) Page[A >> 11][A] = V;
}

uint8_t CartBROB(uint32_t A) {
    if (!PRGIsMapped[A >> 11]) return X.dataBus;
    return Page[A >> 11][A];
}

uint8_t* CartPageAddress(uint32_t A) {
    A &= 0xFFFF;
    if (!PRGIsMapped[A >> 11]) return nullptr;
    uint8_t* host = Page[A >> 11] + A;
    const uintptr_t at = (uintptr_t)host;
    const uintptr_t dummy = (uintptr_t)nothing;
    if (at >= dummy && at < dummy + sizeof nothing) return nullptr;
    return host;
}
