// Cartridge memory mapping: chip registration, PRG and CHR banks, the rule
// for chips smaller than a bank, absent chips, the dummy block, name tables.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver.h"
#include "ppu_scene.h"

namespace {

// A chip whose every byte tells its own offset apart from its neighbours'.
std::vector<uint8_t> MakeChip(uint32_t size) {
    // The size need not be a power of two or a whole number of pages; the cases use such sizes to
    // reach the masking and repeat rules.
    std::vector<uint8_t> chip(size);
    // Adds 7 for each 256-byte block, so equal low bytes in nearby blocks differ: offset 0x000
    // holds 0, 0x100 holds 7 and 0x800 holds 56. The pattern comes round again after 64 KB, since
    // 256 x 7 is a multiple of 256.
    for (uint32_t i = 0; i < size; i++) chip[i] = (uint8_t)((i >> 8) * 7 + i);
    return chip;
}

// Offset into the chip of the byte mapped at CPU address A.
long PrgOffset(uint32_t A, const std::vector<uint8_t>& chip) {
    // Page entries are biased: the full CPU address is added, not the offset in the page. With
    // chip offset 0x2000 mapped at 0x8000, Page[16] is chip + 0x2000 - 0x8000. The subtraction is
    // done on integers because the page may not belong to this chip at all.
    return (long)((uintptr_t)(Page[A >> 11] + A) - (uintptr_t)chip.data());
}
// The same bias holds for the picture unit's table, with 1 KB pages and so a shift of 10.
long ChrOffset(uint32_t A, const std::vector<uint8_t>& chip) {
    return (long)((uintptr_t)(VPage[A >> 10] + A) - (uintptr_t)chip.data());
}

// Takes the real address, with the page bias already undone by the caller. The end of the block is
// exclusive.
bool InsideDummy(const uint8_t* p) {
    return (uintptr_t)p >= (uintptr_t)nothing && (uintptr_t)p < (uintptr_t)nothing + sizeof nothing;
}

// Brackets each test with a reset, because chips, pages and write bits are globals, and many tests
// register vectors that are gone by the time TearDown runs.
class CartMapping : public ::testing::Test {
protected:
    void SetUp() override {
        // The CHR functions write through VPageR, so a table left selected earlier would receive
        // this test's pages while the checks read VPage.
        VPageR = VPage;
        ResetCartMapping();
    }
    void TearDown() override {
        ResetCartMapping();
        // Pages with no chip share this block, so one stray write would show up as data in all of
        // them. Checking after each test ties the damage to the test that did it.
        for (uint8_t b : nothing) ASSERT_EQ(b, 0) << "the dummy block was written";
    }
};

using PrgFunc = void (*)(int32_t, uint32_t, uint32_t);
using ChrFunc = void (*)(int32_t, uint32_t, uint32_t);
// Gives setchr8r the signature of its siblings. It takes no address because an 8 KB bank fills the
// whole pattern area, so the A of a case has no effect here.
void Chr8(int32_t chip, uint32_t, uint32_t V) { setchr8r(chip, V); }

struct PrgKind {
    const char* name;
    PrgFunc map;
    uint32_t bank;
};
const PrgKind prgKinds[] = {{"setprg2r", setprg2r, 0x800},    {"setprg4r", setprg4r, 0x1000},
                            {"setprg8r", setprg8r, 0x2000},   {"setprg16r", setprg16r, 0x4000},
                            {"setprg32r", setprg32r, 0x8000}};
struct ChrKind {
    const char* name;
    ChrFunc map;
    uint32_t bank;
};
const ChrKind chrKinds[] = {{"setchr1r", setchr1r, 0x400},
                            {"setchr2r", setchr2r, 0x800},
                            {"setchr4r", setchr4r, 0x1000},
                            {"setchr8r", Chr8, 0x2000}};

// A mask is the size divided by the bank size, minus one, in unsigned arithmetic. 0x6000 bytes
// hold twelve 2 KB banks (mask 11) and one whole 16 KB bank (mask 0), but no 32 KB bank, so 0 - 1
// wraps to 0xFFFFFFFF. That all-ones value marks a chip smaller than the bank.
TEST_F(CartMapping, MasksAreBankCountsMinusOne) {
    struct Case {
        uint32_t size, m2, m4, m8, m16, m32;
    };
    const Case prg[] = {
        {0x80000, 255, 127, 63, 31, 15}, {0x6000, 11, 5, 2, 0, 0xFFFFFFFF},
        {0x800, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {0, ~0u, ~0u, ~0u, ~0u, ~0u}};
    // One byte is enough despite the large sizes given: the chip is registered but not mapped or
    // read here.
    static uint8_t data[1];
    for (const Case& c : prg) {
        SetupCartPRGMapping(3, data, c.size, 5);
        EXPECT_EQ(PRGptr[3], data);
        EXPECT_EQ(PRGsize[3], c.size);
        EXPECT_EQ(PRGmask2[3], c.m2) << c.size;
        EXPECT_EQ(PRGmask4[3], c.m4) << c.size;
        EXPECT_EQ(PRGmask8[3], c.m8) << c.size;
        EXPECT_EQ(PRGmask16[3], c.m16) << c.size;
        EXPECT_EQ(PRGmask32[3], c.m32) << c.size;
        // The RAM argument 5 comes back as 1 on the PRG side, whereas the CHR side below keeps the
        // same 5.
        EXPECT_EQ(PRGram[3], 1);
    }
    // 12 KB gives 12, 6 and 3 banks of 1, 2 and 4 KB, and a single whole 8 KB bank, hence mask 0.
    SetupCartCHRMapping(2, data, 0x3000, 5);
    EXPECT_EQ(CHRmask1[2], 11u);
    EXPECT_EQ(CHRmask2[2], 5u);
    EXPECT_EQ(CHRmask4[2], 2u);
    EXPECT_EQ(CHRmask8[2], 0u);
    EXPECT_EQ(CHRram[2], 5);  // stored as given
    // 1 KB is less than one 2 KB bank, so this mask wraps just as on the PRG side.
    SetupCartCHRMapping(2, data, 0x400, 0);
    EXPECT_EQ(CHRmask2[2], 0xFFFFFFFFu);
}

// Two rules meet here: a chip of at least one bank selects by ANDing the number with the mask, and
// a smaller chip ignores the number and repeats through the window.
TEST_F(CartMapping, PrgBanksAreChosenByMaskAndSmallChipsRepeat) {
    struct Case {
        const char* what;
        uint32_t size;
        PrgFunc map;
        uint32_t A, V;
        std::vector<long> pageOffsets;  // per 2 KB page of the window
    };
    // The mask is an AND, not a remainder, which shows when the bank count is no power of two. 24
    // KB has three 8 KB banks and mask 2, so bank 5 gives 5 & 2 = 0 and offset 0, where a
    // remainder would give bank 2. Bank 2 itself passes the mask and lands at 0x4000.
    const Case cases[] = {
        {"bank 9 of mask 7 is bank 1", 0x10000, setprg8r, 0x8000, 9, {0x2000, 0x2800, 0x3000, 0x3800}},
        {"16 KB as 32 KB is seen twice", 0x4000, setprg32r, 0x8000, 0,
         {0, 0x800, 0x1000, 0x1800, 0x2000, 0x2800, 0x3000, 0x3800, 0, 0x800, 0x1000, 0x1800, 0x2000,
          0x2800, 0x3000, 0x3800}},
        {"2 KB as 8 KB four times", 0x800, setprg8r, 0xE000, 3, {0, 0, 0, 0}},
        {"4 KB as 8 KB halves twice", 0x1000, setprg8r, 0x6000, 7, {0, 0x800, 0, 0x800}},
        {"24 KB by AND", 0x6000, setprg8r, 0xA000, 5, {0, 0x800, 0x1000, 0x1800}},
        {"24 KB bank 2", 0x6000, setprg8r, 0xA000, 2, {0x4000, 0x4800, 0x5000, 0x5800}},
        {"16 KB bank of 32 KB", 0x8000, setprg16r, 0xC000, 3,
         {0x4000, 0x4800, 0x5000, 0x5800, 0x6000, 0x6800, 0x7000, 0x7800}},
        {"2 KB bank", 0x8000, setprg2r, 0x9800, 13, {0x6800}},
        {"4 KB bank", 0x8000, setprg4r, 0xF000, 6, {0x6000, 0x6800}},
        {"2 KB chip as 4 KB twice", 0x800, setprg4r, 0x5000, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        // The chip of the previous round has been freed, so its registration and pages must go
        // before anything new is mapped.
        ResetCartMapping();
        std::vector<uint8_t> chip = MakeChip(c.size);
        SetupCartPRGMapping(4, chip.data(), c.size, 0);
        c.map(4, c.A, c.V);
        // The length of the offset list sets how many 2 KB pages are checked, so it has to cover
        // the window of the function under test: sixteen entries for 32 KB.
        for (size_t k = 0; k < c.pageOffsets.size(); k++) {
            const uint32_t A = c.A + (uint32_t)k * 0x800;
            EXPECT_EQ(PRGIsMapped[A >> 11], 1) << c.what;
            EXPECT_EQ(PrgOffset(A, chip), c.pageOffsets[k]) << c.what << " page " << k;
            // Reads through both CPU read functions, one inside the page and one at its last byte,
            // so a page that starts right but is biased wrongly cannot pass on its pointer alone.
            EXPECT_EQ(CartBR(A + 0x123), chip[c.pageOffsets[k] + 0x123]) << c.what;
            EXPECT_EQ(CartBROB(A + 0x7FF), chip[c.pageOffsets[k] + 0x7FF]) << c.what;
        }
        // After a reset the dummy block counts as mapped, so the page below the window is expected
        // to hold 1, not 0.
        EXPECT_EQ(PRGIsMapped[(c.A >> 11) - 1], 1) << "the page before keeps the dummy";
    }
}

TEST_F(CartMapping, ChrBanksAreChosenByMaskAndSmallChipsRepeat) {
    struct Case {
        const char* what;
        uint32_t size;
        ChrFunc map;
        uint32_t A, V;
        std::vector<long> pageOffsets;  // per 1 KB page from A
    };
    // Bank 0x85 of a 128 KB chip is masked with 127 to 5, giving 5 x 0x400 = 0x1400. The 3 KB chip
    // has one whole 2 KB bank and mask 0, so bank 1 becomes bank 0 and its last 1 KB cannot be
    // reached in 2 KB banks.
    const Case cases[] = {
        {"1 KB bank wraps", 0x20000, setchr1r, 0x1C00, 0x85, {0x1400}},
        {"2 KB bank", 0x2000, setchr2r, 0x0800, 3, {0x1800, 0x1C00}},
        {"4 KB bank", 0x4000, setchr4r, 0x1000, 2, {0x2000, 0x2400, 0x2800, 0x2C00}},
        {"8 KB bank", 0x8000, Chr8, 0, 5,
         {0x2000, 0x2400, 0x2800, 0x2C00, 0x3000, 0x3400, 0x3800, 0x3C00}},
        {"2 KB chip as 4 KB twice", 0x800, setchr4r, 0x0000, 1, {0, 0x400, 0, 0x400}},
        {"1 KB chip as 8 KB", 0x400, Chr8, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"3 KB chip by a mask of 0", 0xC00, setchr2r, 0x1000, 1, {0, 0x400}},
    };
    for (const Case& c : cases) {
        ResetCartMapping();
        std::vector<uint8_t> chip = MakeChip(c.size);
        SetupCartCHRMapping(0, chip.data(), c.size, 0);
        c.map(0, c.A, c.V);
        for (size_t k = 0; k < c.pageOffsets.size(); k++) {
            const uint32_t A = c.A + (uint32_t)k * 0x400;
            EXPECT_EQ(ChrOffset(A, chip), c.pageOffsets[k]) << c.what << " page " << k;
            // The picture unit's pages have no read function in use here, so the last byte of the
            // page is fetched through the table directly.
            EXPECT_EQ(VPage[A >> 10][A + 0x3FF], chip[c.pageOffsets[k] + 0x3FF]) << c.what;
        }
    }
}

// Whatever the chip size, bank number or address, every mapped page lies
// wholly inside its chip, and a page that cannot is left unmapped.
TEST_F(CartMapping, NoBankReachesPastItsChip) {
    // Includes chips below one page (0x200) and chips that end partway through a page (0x600),
    // where rounding up would run past the end.
    const uint32_t sizes[] = {0x200, 0x400, 0x600, 0x800, 0xC00, 0x1000, 0x1800, 0x2000,
                              0x3000, 0x4000, 0x6000, 0x8000, 0x14000, 0x20000};
    // The two largest numbers matter most when the mask is all ones: multiplied by a bank size
    // unmasked, they would overflow or point far away.
    const uint32_t banks[] = {0, 1, 2, 3, 5, 7, 8, 15, 16, 31, 255, 0x7FFFFFFF, 0xFFFFFFFF};
    for (uint32_t size : sizes) {
        std::vector<uint8_t> chip = MakeChip(size);
        const uintptr_t lo = (uintptr_t)chip.data(), hi = lo + size;
        for (const PrgKind& kind : prgKinds) {
            // 0x8123 is not page aligned, a large bank at 0xF800 runs over the top of memory, and
            // 0x1FFFF shifts to page 63 although the CPU has 32 pages.
            for (uint32_t A : {0x0000u, 0x6000u, 0x8123u, 0xC000u, 0xF800u, 0x1FFFFu}) {
                for (uint32_t V : banks) {
                    ResetCartMapping();
                    SetupCartPRGMapping(1, chip.data(), size, 1);
                    kind.map(1, A, V);
                    // Looks at all 32 pages instead of the requested window, so a page set in the
                    // wrong place is checked as well.
                    for (uint32_t p = 0; p < 32; p++) {
                        const uintptr_t first = (uintptr_t)(Page[p] + p * 0x800);
                        // The chip is registered as RAM, so a write flag on a page still showing
                        // the dummy block would let the CPU modify that block.
                        if (InsideDummy(Page[p] + p * 0x800)) {
                            ASSERT_EQ(PRGIsRAM[p], 0);
                            continue;
                        }
                        ASSERT_EQ(PRGIsMapped[p], 1);
                        // Both ends are tested because a page may start inside the chip and still
                        // end beyond it.
                        ASSERT_TRUE(first >= lo && first + 0x800 <= hi)
                            << kind.name << " size " << size << " A " << A << " V " << V;
                    }
                }
            }
        }
        for (const ChrKind& kind : chrKinds) {
            // 0x1C00 is the last 1 KB page, so banks of 2 KB and 4 KB placed there would extend
            // beyond the eight pages of the table.
            for (uint32_t A : {0x0000u, 0x0C00u, 0x1000u, 0x1C00u, 0x1234u}) {
                for (uint32_t V : banks) {
                    ResetCartMapping();
                    SetupCartCHRMapping(1, chip.data(), size, 1);
                    kind.map(1, A, V);
                    for (uint32_t p = 0; p < 8; p++) {
                        const uint8_t* page = VPage[p] + p * 0x400;
                        if (InsideDummy(page)) {
                            // PPUCHRRAM has one bit per 1 KB page; the bit must be clear wherever
                            // the dummy block is visible.
                            ASSERT_EQ(PPUCHRRAM & (1 << p), 0);
                            continue;
                        }
                        const uintptr_t first = (uintptr_t)page;
                        ASSERT_TRUE(first >= lo && first + 0x400 <= hi)
                            << kind.name << " size " << size << " A " << A << " V " << V;
                    }
                }
            }
        }
    }
}

TEST_F(CartMapping, AbsentChipLeavesPagesUnmappedReadingOpenBus) {
    // 1 KB is half a CPU page, so no 2 KB page fits in this chip even though it is registered.
    std::vector<uint8_t> tiny = MakeChip(0x400);
    SetupCartPRGMapping(2, tiny.data(), 0x400, 1);
    struct Case {
        const char* what;
        std::function<void()> map;
        uint32_t A;
    };
    const Case cases[] = {
        {"chip 0 absent", [] { setprg16(0x8000, 0); }, 0x8000},
        {"chip number out of range", [] { setprg8r(32, 0x6000, 0); }, 0x6000},
        {"negative chip number", [] { setprg8r(-1, 0xE000, 0); }, 0xE000},
        {"chip below one page", [] { setprg2r(2, 0x5000, 0); }, 0x5000},
    };
    for (const Case& c : cases) {
        // The reset leaves pages marked as mapped, so the 0 expected below must come from the
        // mapping call itself. It also forgets the chips, hence the new registration after it.
        ResetCartMapping();
        SetupCartPRGMapping(2, tiny.data(), 0x400, 1);
        c.map();
        // Separates the two read functions: on an unmapped page CartBROB returns this bus value,
        // while CartBR follows the page pointer and finds the dummy block's 0.
        X.dataBus = 0x5C;
        EXPECT_EQ(PRGIsMapped[c.A >> 11], 0) << c.what;
        EXPECT_EQ(PRGIsRAM[c.A >> 11], 0) << c.what;
        EXPECT_EQ(CartBROB(c.A + 0x155), 0x5C) << c.what;
        EXPECT_EQ(CartBR(c.A + 0x155), 0) << c.what << ": the dummy block, not address 0";
        // The write must be dropped for want of the RAM flag; otherwise it would land in the dummy
        // block and the next read would give 0xFF.
        CartBW(c.A + 0x155, 0xFF);
        EXPECT_EQ(CartBR(c.A + 0x155), 0) << c.what;
        EXPECT_EQ(CartPageAddress(c.A), nullptr) << c.what;
    }
    // A page later mapped again reads its chip.
    std::vector<uint8_t> rom = MakeChip(0x4000);
    // setprg16 uses chip 0, so the call that found nothing in the first case now finds a 16 KB
    // chip.
    SetupCartPRGMapping(0, rom.data(), 0x4000, 0);
    setprg16(0x8000, 0);
    EXPECT_EQ(CartBROB(0x8155), rom[0x155]);
    EXPECT_EQ(CartPageAddress(0x8155), rom.data() + 0x155);
}

TEST_F(CartMapping, OnlyRamPagesAreWritten) {
    std::vector<uint8_t> wram(0x2000, 0), rom = MakeChip(0x8000);
    // A full copy shows a write that landed anywhere in the ROM, not just at the address tried.
    const std::vector<uint8_t> romBefore = rom;
    SetupCartPRGMapping(0, rom.data(), 0x8000, 0);
    SetupCartPRGMapping(1, wram.data(), 0x2000, 1);
    setprg8r(1, 0x6000, 0);
    setprg32(0x8000, 0);
    // The first two writes reach the second and the last byte of the 8 KB RAM. The third aims at
    // ROM and must vanish.
    CartBW(0x6001, 0x42);
    CartBW(0x7FFF, 0x43);
    CartBW(0x8001, 0x44);
    EXPECT_EQ(wram[1], 0x42);
    EXPECT_EQ(wram[0x1FFF], 0x43);
    EXPECT_EQ(rom, romBefore);
    EXPECT_EQ(CartBR(0x6001), 0x42);
    // ROM mapped over the RAM's page takes its write permission away.
    setprg8(0x6000, 1);
    // This address now leads to ROM offset 0x2001. The write may change neither that ROM nor the
    // RAM that was visible here before.
    CartBW(0x6001, 0x99);
    EXPECT_EQ(rom, romBefore);
    EXPECT_EQ(wram[1], 0x42);
}

TEST_F(CartMapping, ResetShowsZeroBytesEverywhere) {
    std::vector<uint8_t> prg = MakeChip(0x8000), chr = MakeChip(0x2000);
    // Both chips are registered as RAM so that write permissions are set before the reset and
    // their clearing can be seen.
    SetupCartPRGMapping(0, prg.data(), 0x8000, 1);
    SetupCartCHRMapping(0, chr.data(), 0x2000, 1);
    setprg32(0x8000, 0);
    setchr8(0);
    mirrorhard = 1;
    ResetCartMapping();
    // A nonzero bus value tells the dummy block from open bus: after a reset CartBROB must give 0,
    // not 0xAA.
    X.dataBus = 0xAA;
    // The odd step visits each page at shifting offsets, rather than the same few bytes every
    // time.
    for (uint32_t A = 0; A < 0x10000; A += 0x7F) {
        ASSERT_EQ(CartBR(A), 0) << A;
        ASSERT_EQ(CartBROB(A), 0) << A;
        ASSERT_EQ(CartPageAddress(A), nullptr) << A;
    }
    for (uint32_t A = 0; A < 0x2000; A += 0x3F) {
        ASSERT_EQ(VPage[A >> 10][A], 0) << A;
        // The two MMC5 tables hold page pointers of their own, so a reset that missed them would
        // leave them aimed at the old chip.
        ASSERT_EQ(MMC5SPRVPage[A >> 10][A], 0) << A;
        ASSERT_EQ(MMC5BGVPage[A >> 10][A], 0) << A;
    }
    for (int p = 0; p < 32; p++) EXPECT_EQ(PRGIsRAM[p], 0);
    EXPECT_EQ(PPUCHRRAM, 0);  // the picture unit may not write the dummy block
    EXPECT_EQ(mirrorhard, 0);
    for (int i = 0; i < MAX_CHIPS; i++) {
        EXPECT_EQ(PRGptr[i], nullptr);
        EXPECT_EQ(CHRptr[i], nullptr);
        EXPECT_EQ(PRGsize[i], 0u);
        EXPECT_EQ(CHRsize[i], 0u);
    }
}

// Bit n of PPUCHRRAM belongs to the 1 KB page at n x 0x400, and each mapping changes the bits of
// its own window alone. ROM at 0x0C00 clears bit 3 (0xFF to 0xF7), ROM at 0x1000 clears bits 4 to
// 7 (0x07), and RAM at 0x1800 sets bits 6 and 7 (0xC7).
TEST_F(CartMapping, ChrWriteBitsFollowTheChip) {
    std::vector<uint8_t> rom = MakeChip(0x8000), ram(0x2000);
    SetupCartCHRMapping(0, rom.data(), 0x8000, 0);
    SetupCartCHRMapping(1, ram.data(), 0x2000, 1);
    setchr8r(1, 0);
    EXPECT_EQ(PPUCHRRAM, 0xFF);
    setchr1(0x0C00, 5);
    EXPECT_EQ(PPUCHRRAM, 0xF7);
    setchr4(0x1000, 1);
    EXPECT_EQ(PPUCHRRAM, 0x07);
    setchr2r(1, 0x1800, 3);
    EXPECT_EQ(PPUCHRRAM, 0xC7);
    setchr8(0);
    EXPECT_EQ(PPUCHRRAM, 0x00);

    // An absent chip changes neither pages nor bits.
    uint8_t* const pages[8] = {VPage[0], VPage[1], VPage[2], VPage[3],
                               VPage[4], VPage[5], VPage[6], VPage[7]};
    // CHR differs from PRG here: a missing PRG chip unmaps the window, while a missing CHR chip
    // leaves the earlier pages in place.
    setchr8r(7, 0);
    setchr1r(40, 0, 0);
    for (int p = 0; p < 8; p++) EXPECT_EQ(VPage[p], pages[p]);
    EXPECT_EQ(PPUCHRRAM, 0x00);
}

TEST_F(CartMapping, ChrFunctionsWriteTheTableVPageRPointsAt) {
    std::vector<uint8_t> rom = MakeChip(0x2000);
    SetupCartCHRMapping(0, rom.data(), 0x2000, 0);
    uint8_t* const before = VPage[2];
    // Redirects the CHR functions to the second table; VPage must then keep its old pointer while
    // VPageG receives the chip.
    VPageR = VPageG;
    setchr8(0);
    EXPECT_EQ(VPage[2], before);
    EXPECT_EQ(VPageG[2] + 0x800, rom.data() + 0x800);
    VPageR = VPage;
}

TEST_F(CartMapping, VramBuffersSetTheirWriteBits) {
    std::vector<uint8_t> vram(0x8000);
    // Starting from no bits shows which ones each call adds; bits set by earlier calls stay set.
    PPUCHRRAM = 0;
    setvram4(0x1000, vram.data());
    EXPECT_EQ(PPUCHRRAM, 0xF0);
    EXPECT_EQ(VPage[5] + 0x1400, vram.data() + 0x400);
    // The setvramb functions take a bank number in units of their own size: bank 3 of 1 KB is
    // offset 0xC00, and address 0x0400 adds bit 1, so 0xF0 becomes 0xF2.
    setvramb1(vram.data(), 0x0400, 3);
    EXPECT_EQ(PPUCHRRAM, 0xF2);
    EXPECT_EQ(VPage[1] + 0x0400, vram.data() + 0xC00);
    // Bank 2 of 2 KB starts at 0x1000 and fills pages 2 and 3, so page 3 shows offset 0x1400 and
    // bits 2 and 3 turn 0xF2 into 0xFE.
    setvramb2(vram.data(), 0x0800, 2);
    EXPECT_EQ(PPUCHRRAM, 0xFE);
    EXPECT_EQ(VPage[3] + 0x0C00, vram.data() + 0x1400);
    setvramb4(vram.data(), 0x0000, 1);
    EXPECT_EQ(VPage[0] + 0x0000, vram.data() + 0x1000);
    // Bank 2 of 8 KB starts at 0x4000, and its last page is 0x1C00 further on, at 0x5C00.
    setvramb8(vram.data(), 2);
    EXPECT_EQ(PPUCHRRAM, 0xFF);
    EXPECT_EQ(VPage[7] + 0x1C00, vram.data() + 0x5C00);
    PPUCHRRAM = 0;
    setvram8(vram.data());
    EXPECT_EQ(PPUCHRRAM, 0xFF);
    for (uint32_t A = 0; A < 0x2000; A += 0x400) EXPECT_EQ(VPage[A >> 10] + A, vram.data() + A);
}

TEST_F(CartMapping, MirroringKindsFillTheFourSlots) {
    uint8_t* const lo = NTARAM;
    uint8_t* const hi = NTARAM + 0x400;
    struct Case {
        int32_t kind;
        std::vector<uint8_t*> slots;
    };
    const Case cases[] = {{MI_H, {lo, lo, hi, hi}},
                          {MI_V, {lo, hi, lo, hi}},
                          {MI_0, {lo, lo, lo, lo}},
                          {MI_1, {hi, hi, hi, hi}}};
    for (const Case& c : cases) {
        SetupCartMirroring(4 - c.kind, 0, nullptr);  // something else first
        // Cleared so that the 0x0F below can only come from setmirror.
        PPUNTARAM = 0;
        setmirror(c.kind);
        for (int s = 0; s < 4; s++) EXPECT_EQ(vnapage[s], c.slots[s]) << c.kind << " slot " << s;
        EXPECT_EQ(PPUNTARAM, 0x0F);
    }
    // Another kind keeps the slots but still makes them writable.
    setmirror(MI_V);
    // 5 is none of the four kinds, so the slots of MI_V must survive while the write bits go from
    // 0x01 to 0x0F.
    PPUNTARAM = 0x01;
    setmirror(5);
    EXPECT_EQ(vnapage[1], hi);
    EXPECT_EQ(vnapage[2], lo);
    EXPECT_EQ(PPUNTARAM, 0x0F);
}

TEST_F(CartMapping, HardWiredMirroringIgnoresSetmirrorOnly) {
    uint8_t extra[0x800];
    // Four screens take slots 0 and 1 from the console's own NTARAM and slots 2 and 3 from the
    // cartridge's buffer.
    SetupCartMirroring(4, 1, extra);
    EXPECT_EQ(vnapage[0], NTARAM);
    EXPECT_EQ(vnapage[1], NTARAM + 0x400);
    EXPECT_EQ(vnapage[2], extra);
    EXPECT_EQ(vnapage[3], extra + 0x400);
    EXPECT_EQ(PPUNTARAM, 0x0F);
    EXPECT_EQ(mirrorhard, 1);

    // A value setmirror would not produce: had any of the calls got past the hard-wired flag, it
    // would read 0x0F.
    PPUNTARAM = 0x03;
    for (int32_t kind : {0, 1, 2, 3, 7}) setmirror(kind);
    EXPECT_EQ(vnapage[2], extra);
    EXPECT_EQ(PPUNTARAM, 0x03);

    // The arguments are NTARAM page numbers for slots 0 to 3. This call ignores the hard-wired
    // flag and leaves the write bits alone.
    setmirrorw(1, 0, 1, 0);
    EXPECT_EQ(vnapage[0], NTARAM + 0x400);
    EXPECT_EQ(vnapage[1], NTARAM);
    EXPECT_EQ(vnapage[2], NTARAM + 0x400);
    EXPECT_EQ(PPUNTARAM, 0x03);
    // The second argument is the write permission and the third the slot: 0 clears bit 0 (0x03 to
    // 0x02), and the next call's 1 sets bit 3 (0x0A).
    setntamem(extra, 0, 0);
    EXPECT_EQ(vnapage[0], extra);
    EXPECT_EQ(PPUNTARAM, 0x02);
    setntamem(extra + 0x400, 1, 3);
    EXPECT_EQ(vnapage[3], extra + 0x400);
    EXPECT_EQ(PPUNTARAM, 0x0A);
    setntamem(extra, 1, 4);  // no slot 4
    setntamem(nullptr, 1, 2);
    // Slot 2 still holds the page from setmirrorw, so the null pointer was refused before either
    // the slot or its bit changed.
    EXPECT_EQ(vnapage[2], NTARAM + 0x400);
    EXPECT_EQ(PPUNTARAM, 0x0A);

    // The next game's initial mirroring takes effect and clears the flag.
    SetupCartMirroring(MI_V, 0, nullptr);
    EXPECT_EQ(vnapage[1], NTARAM + 0x400);
    EXPECT_EQ(vnapage[2], NTARAM);
    EXPECT_EQ(mirrorhard, 0);
    setmirror(MI_0);
    EXPECT_EQ(vnapage[3], NTARAM);

    // Four screens without their memory still give every slot memory.
    SetupCartMirroring(4, 1, nullptr);
    // Checks for some memory without fixing which, so that name table accesses do not go through a
    // null pointer.
    for (int s = 0; s < 4; s++) EXPECT_NE(vnapage[s], nullptr);
}

// Which mapping functions first bring the picture line up to the present dot:
// a catch-up in the middle of a row draws pixels, which the renderer shows to
// the light-sensing hook, so the hook serves as a spy. Each function runs at
// dot 130 of a row of its own.
TEST(CartCatchUp, ChrAndNameTableFunctionsCatchUpPrgAndBufferSetUpsDoNot) {
    using ppuscene::BareUnit;
    using ppuscene::StandInCpu;
    // Static storage lets the hook and the actions below reach these without capturing them; a
    // lambda with captures would not convert to a plain function pointer.
    static int32_t drawCalls;
    static uint8_t prg[0x8000], extra[0x800];
    struct Case {
        const char* name;
        void (*call)(void);
        bool catchesUp;
    };
    static const Case cases[] = {
        {"setprg2", [] { setprg2(0x8000, 1); }, false},
        {"setprg4r", [] { setprg4r(0, 0x9000, 1); }, false},
        {"setprg8", [] { setprg8(0xA000, 2); }, false},
        {"setprg16r", [] { setprg16r(0, 0xC000, 1); }, false},
        {"setprg32", [] { setprg32(0x8000, 0); }, false},
        {"setchr1", [] { setchr1(0x0400, 1); }, true},
        {"setchr2r", [] { setchr2r(0, 0x0800, 1); }, true},
        {"setchr4", [] { setchr4(0x1000, 1); }, true},
        {"setchr8", [] { setchr8(0); }, true},
        {"setchr1r of an unregistered chip", [] { setchr1r(7, 0, 0); }, false},
        {"setchr8r of an unregistered chip", [] { setchr8r(7, 0); }, false},
        {"setvram8", [] { setvram8(BareUnit::chr); }, false},
        {"setvram4", [] { setvram4(0x1000, BareUnit::chr); }, false},
        {"setvramb1", [] { setvramb1(BareUnit::chr, 0x0400, 1); }, true},
        {"setvramb2", [] { setvramb2(BareUnit::chr, 0x0800, 1); }, true},
        {"setvramb4", [] { setvramb4(BareUnit::chr, 0x1000, 1); }, true},
        {"setvramb8", [] { setvramb8(BareUnit::chr, 0); }, true},
        {"setmirror", [] { setmirror(MI_H); }, true},
        {"setmirror while hard-wired",
         [] {
             // The flag is raised for this call alone, so the later cases run without it. Catching
             // up is expected even though the mirroring itself is refused.
             mirrorhard = 1;
             setmirror(MI_V);
             mirrorhard = 0;
         },
         true},
        {"setmirrorw", [] { setmirrorw(0, 1, 0, 1); }, true},
        {"setntamem", [] { setntamem(NTARAM, 1, 2); }, true},
        {"SetupCartMirroring one-screen", [] { SetupCartMirroring(MI_0, 0, nullptr); }, true},
        {"SetupCartMirroring four-screen", [] { SetupCartMirroring(4, 0, extra); }, false},
    };
    constexpr int count = sizeof cases / sizeof cases[0];
    // Starts out false, so a case that should catch up also fails if its action never runs.
    static bool caughtUp[count];

    BareUnit::Setup();
    SetupCartPRGMapping(0, prg, sizeof prg, 0);
    // Counts calls that carry a row of pixels; calls with a null row draw nothing and are left
    // out.
    InputScanlineHook = [](uint8_t* row, uint8_t*, uint32_t, int32_t) {
        if (row) drawCalls++;
    };
    std::vector<std::pair<int32_t, std::function<void()>>> actions;
    for (int i = 0; i < count; i++) {
        // Cases sit four rows apart, from row 20 to row 108 for the 23rd, so one case's catch-up
        // leaves the next a fresh row. At dot 130 about half the row is still waiting to be drawn.
        actions.push_back({ppuscene::CycleAt(20 + 4 * i, 130), [i] {
                               // Sampled right before the call, so drawing done earlier in the
                               // frame is not credited to it.
                               int32_t before = drawCalls;
                               cases[i].call();
                               caughtUp[i] = drawCalls != before;
                           }});
    }
    StandInCpu::Start(std::move(actions));
    StandInCpu::Frame();
    // The hook and the unit are put back before the results are checked, so later tests do not
    // inherit them.
    InputScanlineHook = nullptr;
    BareUnit::Restore();
    for (int i = 0; i < count; i++) EXPECT_EQ(caughtUp[i], cases[i].catchesUp) << cases[i].name;
}

}  // namespace
