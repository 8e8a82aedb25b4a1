// The background's two fetch paths, the wide one (SSSE3 shuffles over
// cached pixel values, 16 or, with AVX2, 32 pixels a step) and the portable
// one, must draw the same frames.
// Random pictures are drawn both ways with the register changes and
// catch-ups that move the row's state between calls: fine and coarse
// scroll, address writes, the pattern table, rendering and clipping, the
// palette under sprites, bank switches and CHR RAM writes, and a bus watcher that takes
// the row over to the hooked path and hands it back. Pictures drawn again
// after one change each show that the wide way takes a row from what it kept
// of it only when the row reads just what it read then, and colours it with
// the palette in force.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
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

using Actions = std::vector<std::pair<int32_t, std::function<void()>>>;

// A random picture for case c, drawn the chosen way; romSeed, when not 0,
// gives CHR ROM other contents.
void Prepare(const FetchCase& c, Way way, Random& random, uint32_t romSeed = 0) {
    BareUnit::Setup(c.seed & 1);
    PPURender_UseWideFetch(way != Way::Portable);
    PPURender_UseWideColours(way == Way::Wide32);
    for (uint8_t& b : BareUnit::chr) b = (uint8_t)random();
    for (uint8_t& b : rom) b = (uint8_t)random();
    if (romSeed) {
        Random other{romSeed};
        for (uint8_t& b : rom) b = (uint8_t)other();
    }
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
}

// The catch-ups and random register changes of case c over a frame.
Actions FrameActions(const FetchCase& c, Random& random) {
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
    return actions;
}

uint32_t DrawFrame(const FetchCase& c, Way way) {
    Random random{c.seed};
    Prepare(c, way, random);
    StandInCpu::Start(FrameActions(c, random));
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

// The name-table address n fetches after addr along a row.
uint32_t ColumnsOn(uint32_t addr, uint32_t n) {
    for (uint32_t k = 0; k < n; k++) addr = (addr & 0x1F) == 0x1F ? addr ^ 0x041F : addr + 1;
    return addr;
}

// A name the top row fetches: the sixth.
uint32_t ShownName() { return 0x2000 | ColumnsOn((uint32_t)TempAddr & 0x0FFF, 5); }

// The attribute byte of that name.
uint32_t ShownAttribute() {
    const uint32_t a = ShownName();
    return 0x23C0 | (a & 0x0C00) | ((a >> 4) & 0x38) | ((a >> 2) & 7);
}

// Writes through the data port, keeping the scroll.
void WriteThroughPort(uint32_t address, uint8_t value) {
    const int32_t scroll = TempAddr;
    BareUnit::SetAddress(address);
    BareUnit::Write(0x2007, value);
    TempAddr = scroll;
}

// The chip and 4 KB bank of CHR ROM that the background table is mapped to.
struct TableBank {
    uint32_t half;
    int32_t chip;
    uint32_t bank;
};
TableBank BackgroundBank(Chr chr) {
    const uint32_t half = (PPU[0] & 0x10) << 8;
    const uint32_t offset = (uint32_t)(VPage[half >> 10] + half - rom);
    const uint32_t chipSize = chr == Chr::TwoRomChips ? sizeof rom / 2 : sizeof rom;
    return {half, (int32_t)(offset / chipSize), (offset % chipSize) >> 12};
}

// Port reads the frames' actions made, in order.
std::vector<uint32_t> portReads;

// Register changes and catch-ups all through the frame.
Actions Busy(const FetchCase& c, Random& random) {
    FetchCase busy = c;
    busy.catchUpEvery = 7;
    busy.changes = 400;
    return FrameActions(busy, random);
}

// Rendering switched off right after row 100 was fetched (its fetches end
// at dot 272 from the row's set-up), before the address goes back to the
// row's start, and the data port read there: it reads where the row's
// fetches left the address. Rendering comes back on at row 130.
Actions ReadWhereTheRowEnded(const FetchCase&, Random&) {
    return {{CycleAt(100, 274), [] { BareUnit::Write(0x2001, 0x00); }},
            {CycleAt(100, 290),
             [] {
                 BareUnit::Read(0x2007);
                 portReads.push_back(BareUnit::Read(0x2007));
                 portReads.push_back((uint32_t)RefreshAddr);
             }},
            {CycleAt(130, 0), [] { BareUnit::Write(0x2001, 0x1E); }}};
}

// Rendering off for row 50, on for row 51, and off again until the middle of
// row 52: row 52 starts from the fetches row 51 left in the shifters.
Actions BackOnMidRow(const FetchCase&, Random&) {
    auto mask = [](uint8_t value) { return [value] { BareUnit::Write(0x2001, value); }; };
    return {{CycleAt(50, 0), mask(0x00)},
            {CycleAt(51, 0), mask(0x1E)},
            {CycleAt(52, 0), mask(0x00)},
            {CycleAt(52, 100), mask(0x1E)}};
}

// The sprite 0 hit flag read at the end of every row, after the row was
// fetched whole: the rows a kept one gives are checked for the hit too.
Actions HitFlagEachRow(const FetchCase&, Random&) {
    Actions actions;
    for (int32_t row = 0; row < 240; row++) {
        actions.push_back({CycleAt(row, 300), [] { portReads.push_back(BareUnit::Read(0x2002) & 0x40); }});
    }
    return actions;
}

// What changes before the second frame and again before the fourth; the
// first, third and fifth draw what the frame before drew, so that the wide
// way takes the rows it fetched whole from what it kept of them. Most
// changes undo themselves the second time.
struct RedrawCase {
    const char* name;
    std::function<void(const FetchCase&, Way)> change;
    Actions (*during)(const FetchCase&, Random&);  // the changed frames' actions, or null
};

const RedrawCase RedrawCases[] = {
    {"nothing", [](const FetchCase&, Way) {}, nullptr},
    {"a name through the port", [](const FetchCase&, Way) { WriteThroughPort(ShownName(), 0x5A ^ 0xFF); }, nullptr},
    {"an attribute through the port",
     [](const FetchCase&, Way) {
         const uint32_t a = ShownAttribute();
         const uint8_t* slot = vnapage[(a >> 10) & 3];
         WriteThroughPort(a, (uint8_t)~slot[a & 0x3FF]);
     },
     nullptr},
    {"a name in memory, then a state load",
     [](const FetchCase&, Way) {
         const uint32_t a = ShownName();
         vnapage[(a >> 10) & 3][a & 0x3FF] ^= 0x5A;
         ZAMOPPU_SaveState();
         ZAMOPPU_LoadState(0);
     },
     nullptr},
    {"an attribute in memory",
     [](const FetchCase&, Way) {
         const uint32_t a = ShownAttribute();
         vnapage[(a >> 10) & 3][a & 0x3FF] ^= 0xFF;
     },
     nullptr},
    {"a background colour through the port",
     [](const FetchCase&, Way) { WriteThroughPort(0x3F06, (uint8_t)((PALRAM[6] ^ 0x15) & 0x3F)); }, nullptr},
    {"the backdrop through the port",
     [](const FetchCase&, Way) { WriteThroughPort(0x3F00, (uint8_t)((PALRAM[0] ^ 0x2A) & 0x3F)); }, nullptr},
    {"the table's bank",
     [](const FetchCase& c, Way) {
         const TableBank now = BackgroundBank(c.chr);
         if (c.chr == Chr::TwoRomChips) {
             setchr4r(now.chip ^ 1, now.half, now.bank);  // the same bank of the other chip
         } else {
             setchr4(now.half, now.bank ^ 1);
         }
     },
     nullptr},
    {"the other table", [](const FetchCase&, Way) { PPU[0] ^= 0x10; }, nullptr},
    {"the mirroring", [](const FetchCase&, Way) { setmirror(vnapage[1] == vnapage[0] ? MI_V : MI_H); }, nullptr},
    {"coarse X", [](const FetchCase&, Way) { TempAddr ^= 0x0003; }, nullptr},
    // Sideways on, into the name table beside at the row's end.
    {"a tile to the right", [](const FetchCase&, Way) { TempAddr = (int32_t)ColumnsOn((uint32_t)TempAddr, 1); },
     nullptr},
    {"half a screen to the right",
     [](const FetchCase&, Way) { TempAddr = (int32_t)ColumnsOn((uint32_t)TempAddr, 16); }, nullptr},
    {"fine X", [](const FetchCase&, Way) { XOffset ^= 3; }, nullptr},
    {"fine Y", [](const FetchCase&, Way) { TempAddr ^= 0x3000; }, nullptr},
    {"up a row",
     [](const FetchCase&, Way) { TempAddr = (TempAddr & ~0x03E0) | ((((TempAddr >> 5) & 0x1F) + 1) % 30) << 5; },
     nullptr},
    {"a new game, its CHR ROM where the last one's was",
     [](const FetchCase& c, Way way) {
         Random again{c.seed};
         Prepare(c, way, again, 77);
     },
     nullptr},
    {"register changes and catch-ups", nullptr, Busy},
    {"a port read where a row ended", nullptr, ReadWhereTheRowEnded},
    {"rendering back on mid-row", nullptr, BackOnMidRow},
    {"the background's left column hidden", [](const FetchCase&, Way) { PPU[1] ^= 0x02; }, nullptr},
    {"the background hidden", [](const FetchCase&, Way) { PPU[1] ^= 0x08; }, nullptr},
    // With all emphasis on a finished pixel has bit 6 set, which in a row not
    // yet drawn would read as background value 0, where no hit comes.
    {"sprite 0 moved, all emphasis",
     [](const FetchCase&, Way) {
         SPRAM[0] = (uint8_t)(SPRAM[0] * 5 % 224);
         SPRAM[3] = (uint8_t)(SPRAM[3] * 3 + 17);
         PPU[1] ^= 0xE0;
     },
     HitFlagEachRow},
};

// Five frames of a random picture with the case's changes; the checksum of
// each, then what the port reads gave.
std::vector<uint32_t> DrawRedrawn(const FetchCase& c, const RedrawCase& r, Way way) {
    Random random{c.seed};
    Prepare(c, way, random);
    portReads.clear();
    std::vector<uint32_t> results;
    for (int frame = 0; frame < 5; frame++) {
        Actions actions;
        if (frame == 1 || frame == 3) {
            if (r.change) r.change(c, way);
            if (r.during) actions = r.during(c, random);
        }
        StandInCpu::Start(std::move(actions));
        StandInCpu::Frame();
        results.push_back(ppuscene::FrameCrc());
    }
    results.insert(results.end(), portReads.begin(), portReads.end());
    return results;
}

TEST_F(PpuFetch, RowsDrawnAgainMatchThePortablePath) {
    if (!PPURender_UseWideFetch(true)) GTEST_SKIP() << "the host has no SSSE3";
    const bool has32 = PPURender_UseWideColours(true);
    const FetchCase pictures[] = {
        {"rom", Chr::Rom, 0, 0, 4},
        {"two rom chips", Chr::TwoRomChips, 0, 0, 9},
    };
    for (const FetchCase& c : pictures) {
        for (const RedrawCase& r : RedrawCases) {
            SCOPED_TRACE(std::string(c.name) + ", " + r.name);
            const std::vector<uint32_t> portable = DrawRedrawn(c, r, Way::Portable);
            if (r.change && std::string(r.name) != "nothing") {
                EXPECT_NE(portable[1], portable[0]) << "the change shows";
            }
            EXPECT_EQ(DrawRedrawn(c, r, Way::Wide16), portable) << "16 a step";
            if (has32) {
                EXPECT_EQ(DrawRedrawn(c, r, Way::Wide32), portable) << "32 a step";
            }
        }
    }
}

// A board that starts following the bus on a picture drawn before sees every
// fetch of every row, also of the rows the wide way would take again from
// what it kept of them: as many as on a picture the portable way draws.
TEST_F(PpuFetch, BusWatcherSeesRowsDrawnAgain) {
    if (!PPURender_UseWideFetch(true)) GTEST_SKIP() << "the host has no SSSE3";
    const bool has32 = PPURender_UseWideColours(true);
    static int32_t calls;
    auto watched = [](Way way) {
        const FetchCase c = {"rom", Chr::Rom, 0, 0, 4};
        Random random{c.seed};
        Prepare(c, way, random);
        for (int frame = 0; frame < 2; frame++) {
            StandInCpu::Start();
            StandInCpu::Frame();
        }
        const uint32_t plain = ppuscene::FrameCrc();
        calls = 0;
        PPU_hook = [](uint32_t) { calls++; };
        StandInCpu::Start();
        StandInCpu::Frame();
        PPU_hook = nullptr;
        EXPECT_EQ(ppuscene::FrameCrc(), plain);
        return calls;
    };
    const int32_t portable = watched(Way::Portable);
    EXPECT_GE(portable, 240 * 34 * 3);
    EXPECT_EQ(watched(Way::Wide16), portable) << "16 a step";
    if (has32) {
        EXPECT_EQ(watched(Way::Wide32), portable) << "32 a step";
    }
}

}  // namespace
