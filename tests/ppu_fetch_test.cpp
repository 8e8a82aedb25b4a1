// The background's two fetch paths, the wide one (SSSE3 shuffles over
// cached pixel values, 16 or, with AVX2, 32 pixels a step) and the portable
// one, must draw the same frames.
// Random pictures are drawn both ways with the register changes and
// catch-ups that move the row's state between calls: fine and coarse
// scroll, address writes, the pattern table, rendering and clipping, the
// palette under sprites, bank switches and CHR RAM writes, and a bus watcher that takes
// the row over to the hooked path and hands it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "ppu_scene.h"

namespace {

using ppuscene::BareUnit;
using ppuscene::CycleAt;
using ppuscene::StandInCpu;

enum class Chr { Ram, Rom, RomScattered, RomWithHoles, TwoRomChips };

struct FetchCase {
    const char* name;
    Chr chr;
    int32_t catchUpEvery;  // cycles between catch-ups, 0 for none
    int32_t changes;       // random register changes in the frame
    uint32_t seed;
};

const FetchCase FetchCases[] = {
    {"ram, rows whole", Chr::Ram, 0, 0, 1},
    {"ram, changes", Chr::Ram, 0, 400, 2},
    {"ram, frequent catch-ups", Chr::Ram, 5, 400, 3},
    {"rom, rows whole", Chr::Rom, 0, 0, 4},
    {"rom, changes", Chr::Rom, 0, 400, 5},
    {"rom, frequent catch-ups", Chr::Rom, 7, 400, 6},
    {"rom in scattered 1 KB banks", Chr::RomScattered, 11, 400, 7},
    {"rom with unmapped pages", Chr::RomWithHoles, 3, 400, 8},
    {"two rom chips", Chr::TwoRomChips, 0, 400, 9},
};

static uint8_t rom[0x8000];

struct Random {
    uint32_t state;
    uint32_t operator()() { return (state = state * 1103515245u + 12345u) >> 16; }
    uint32_t Below(uint32_t n) { return (*this)() % n; }
};

// A bus watcher that only watches.
void Watch(uint32_t) {}

void MapBanks(Chr chr, Random& random) {
    if (chr == Chr::Rom) {
        setchr8(random.Below(4));
        return;
    }
    if (chr == Chr::TwoRomChips) {
        setchr4r((int32_t)random.Below(2), 0x0000, random.Below(4));
        setchr4r((int32_t)random.Below(2), 0x1000, random.Below(4));
        return;
    }
    for (uint32_t slot = 0; slot < 8; slot++) setchr1(slot * 0x400, random.Below(32));
    if (chr == Chr::RomWithHoles) VPage[random.Below(8)] = nullptr;
}

// How the background is drawn: the portable way, or the wide way colouring
// 16 or 32 pixels a step.
enum class Way { Portable, Wide16, Wide32 };

uint32_t DrawFrame(const FetchCase& c, Way way) {
    BareUnit::Setup(c.seed & 1);
    PPURender_UseWideFetch(way != Way::Portable);
    PPURender_UseWideColours(way == Way::Wide32);
    Random random{c.seed};
    for (uint8_t& b : BareUnit::chr) b = (uint8_t)random();
    for (uint8_t& b : rom) b = (uint8_t)random();
    for (uint8_t& b : NTARAM) b = (uint8_t)random();
    for (uint8_t& b : PALRAM) b = (uint8_t)(random() & 0x3F);
    // Sprites behind the background show where its pixels have value 0.
    for (uint8_t& b : SPRAM) b = (uint8_t)random();
    if (c.chr != Chr::Ram) {
        ResetCartMapping();
        if (c.chr == Chr::TwoRomChips) {
            SetupCartCHRMapping(0, rom, sizeof rom / 2, 0);
            SetupCartCHRMapping(1, rom + sizeof rom / 2, sizeof rom / 2, 0);
        } else {
            SetupCartCHRMapping(0, rom, sizeof rom, 0);
        }
        MapBanks(c.chr, random);
    }
    TempAddr = (int32_t)(random() & 0x7FFF);
    XOffset = (uint8_t)random.Below(8);
    PPU[0] = (uint8_t)(random() & 0x10);
    PPU[1] = 0x1E;
    kook = 0;

    using Actions = std::vector<std::pair<int32_t, std::function<void()>>>;
    Actions actions;
    const int32_t start = CycleAt(0, 0), end = CycleAt(239, 340);
    if (c.catchUpEvery) {
        for (int32_t cycle = start; cycle < end; cycle += c.catchUpEvery) {
            actions.push_back({cycle, ZAMOPPU_LineUpdate});
        }
    }
    static const uint8_t masks[] = {0x1E, 0x18, 0x12, 0x00, 0x1A, 0x0E, 0x1E};
    for (int32_t n = 0; n < c.changes; n++) {
        const int32_t cycle = start + (int32_t)random.Below((uint32_t)(end - start));
        const uint32_t value = random();
        std::function<void()> change;
        switch (random.Below(8)) {
            case 0:
                change = [value] {
                    BareUnit::Read(0x2002);
                    BareUnit::Write(0x2005, (uint8_t)value);
                };
                break;
            case 1:
                change = [value] { BareUnit::SetAddress(value & 0x3FFF); };
                break;
            case 2:
                change = [value] { BareUnit::Write(0x2000, (uint8_t)(value & 0x13)); };
                break;
            case 3:
                change = [value] { BareUnit::Write(0x2001, masks[value % sizeof masks]); };
                break;
            case 4:
                change = [value] {
                    ZAMOPPU_LineUpdate();
                    PALRAM[value & 0x0F] = (uint8_t)((value >> 4) & 0x3F);
                };
                break;
            case 5:
                change = [value, chr = c.chr] {
                    ZAMOPPU_LineUpdate();
                    if (chr == Chr::Ram) {
                        BareUnit::chr[(value * 7) & 0x1FFF] ^= 0x5A;
                    } else {
                        Random again{value};
                        MapBanks(chr, again);
                    }
                };
                break;
            case 6:
                change = [value] {
                    ZAMOPPU_LineUpdate();
                    NTARAM[(value * 3) & 0x7FF] = (uint8_t)(value >> 3);
                };
                break;
            default:
                change = [value] {
                    ZAMOPPU_LineUpdate();
                    PPU_hook = (value & 1) ? Watch : nullptr;
                };
                break;
        }
        actions.push_back({cycle, std::move(change)});
    }
    std::stable_sort(actions.begin(), actions.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    StandInCpu::Start(std::move(actions));
    StandInCpu::Frame();
    return ppuscene::FrameCrc();
}

struct PpuFetch : ::testing::Test {
    void TearDown() override {
        BareUnit::Restore();
        PPURender_UseWideFetch(true);
    }
};

TEST_F(PpuFetch, WideAndPortablePathsDrawTheSameFrames) {
    if (!PPURender_UseWideFetch(true)) GTEST_SKIP() << "the host has no SSSE3";
    const bool has32 = PPURender_UseWideColours(true);
    for (const FetchCase& c : FetchCases) {
        SCOPED_TRACE(c.name);
        const uint32_t portable = DrawFrame(c, Way::Portable);
        EXPECT_EQ(DrawFrame(c, Way::Wide16), portable) << "16 a step";
        if (has32) {
            EXPECT_EQ(DrawFrame(c, Way::Wide32), portable) << "32 a step";
        }
    }
}

}  // namespace
