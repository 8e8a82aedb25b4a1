// Which bank-switching functions let the picture unit catch up to the
// present dot first: every call of ZAMOPPU_LineUpdate is counted through the
// linker-wrapped symbol.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver.h"
#include "testhost.h"

namespace {

// Zeroed just before each row's call, so catch-ups made by that row's own set-up do not count.
int lineUpdates;

}  // namespace

// The linker sends calls from other object files to the __wrap_ label and binds the __real_ label
// to the original function. The labels spell out mangled names, so a changed signature needs new
// ones here.
void real_ZAMOPPU_LineUpdate(void) __asm__("__real__Z18ZAMOPPU_LineUpdatev");
void wrap_ZAMOPPU_LineUpdate(void) __asm__("__wrap__Z18ZAMOPPU_LineUpdatev");
void wrap_ZAMOPPU_LineUpdate(void) {
    lineUpdates++;
    // The real catch-up still runs, so the functions under test see its normal effects.
    real_ZAMOPPU_LineUpdate();
}

namespace {

std::vector<uint8_t> prg(0x8000), chr(0x8000), vram(0x2000), extra(0x800);

struct Case {
    const char* call;
    std::function<void()> run;
    // The exact number of catch-ups: a second one in a single call fails the row just as a missing
    // one does.
    int updates;
};

TEST(CartCatchUp, ExactlyThePatternAndNameTableChangesCatchUp) {
    testhost::Clear();
    // Each call is wrapped in a lambda so that it runs inside the loop below, after the fresh
    // mapping, and not while the table is built.
    const Case cases[] = {
        {"setprg2", [] { setprg2(0x8000, 1); }, 0},
        {"setprg4", [] { setprg4(0x8000, 1); }, 0},
        {"setprg8", [] { setprg8(0x8000, 1); }, 0},
        {"setprg16", [] { setprg16(0x8000, 1); }, 0},
        {"setprg32", [] { setprg32(0x8000, 1); }, 0},
        {"setprg8r", [] { setprg8r(1, 0x6000, 0); }, 0},
        {"setprg8r absent", [] { setprg8r(9, 0x6000, 0); }, 0},
        {"setchr1", [] { setchr1(0x0400, 3); }, 1},
        {"setchr2", [] { setchr2(0x0800, 3); }, 1},
        {"setchr4", [] { setchr4(0x1000, 3); }, 1},
        {"setchr8", [] { setchr8(3); }, 1},
        {"setchr1r", [] { setchr1r(1, 0x0400, 3); }, 1},
        {"setchr2r", [] { setchr2r(1, 0x0800, 3); }, 1},
        {"setchr4r", [] { setchr4r(1, 0x1000, 3); }, 1},
        {"setchr8r", [] { setchr8r(1, 0); }, 1},
        {"setchr1r absent", [] { setchr1r(9, 0x0400, 3); }, 0},
        {"setchr8r absent", [] { setchr8r(9, 0); }, 0},
        {"setvram8", [] { setvram8(vram.data()); }, 0},
        {"setvram4", [] { setvram4(0x1000, vram.data()); }, 0},
        {"setvramb1", [] { setvramb1(vram.data(), 0x0400, 1); }, 1},
        {"setvramb2", [] { setvramb2(vram.data(), 0x0800, 1); }, 1},
        {"setvramb4", [] { setvramb4(vram.data(), 0x1000, 1); }, 1},
        {"setvramb8", [] { setvramb8(vram.data(), 0); }, 1},
        {"setmirror", [] { setmirror(MI_V); }, 1},
        {"setmirror other kind", [] { setmirror(9); }, 1},
        {"setmirror hard-wired", [] { mirrorhard = 1; setmirror(MI_H); }, 1},
        {"setmirrorw", [] { setmirrorw(0, 1, 1, 0); }, 1},
        {"setntamem", [] { setntamem(extra.data(), 1, 2); }, 1},
        {"SetupCartMirroring horizontal", [] { SetupCartMirroring(0, 0, nullptr); }, 1},
        {"SetupCartMirroring vertical", [] { SetupCartMirroring(1, 1, nullptr); }, 1},
        {"SetupCartMirroring one screen", [] { SetupCartMirroring(3, 1, nullptr); }, 1},
        {"SetupCartMirroring four screens", [] { SetupCartMirroring(4, 1, extra.data()); }, 0},
        {"ResetCartMapping", [] { ResetCartMapping(); }, 0},
        {"SetupCartPRGMapping", [] { SetupCartPRGMapping(2, prg.data(), 0x8000, 0); }, 0},
        {"SetupCartCHRMapping", [] { SetupCartCHRMapping(2, chr.data(), 0x8000, 0); }, 0},
        {"CartBR", [] { CartBR(0x8000); }, 0},
        {"CartBW", [] { CartBW(0x6000, 1); }, 0},
        {"CartBROB", [] { CartBROB(0xC000); }, 0},
    };
    for (const Case& c : cases) {
        // Every row starts from this page pointer and a newly registered pair of chips, whatever
        // the row before it mapped.
        VPageR = VPage;
        ResetCartMapping();
        SetupCartPRGMapping(0, prg.data(), prg.size(), 0);
        // Chip 1 is the same 8 KB buffer for program and character banks. It holds a single 8 KB
        // bank, hence bank 0 in the setchr8r row, while the 32 KB of chip 0 allow setchr8(3). Chip
        // 9 is not registered, which is what the absent rows rely on.
        SetupCartPRGMapping(1, vram.data(), vram.size(), 1);
        SetupCartCHRMapping(0, chr.data(), chr.size(), 0);
        SetupCartCHRMapping(1, vram.data(), vram.size(), 1);
        lineUpdates = 0;
        c.run();
        EXPECT_EQ(lineUpdates, c.updates) << c.call;
    }
    // The last row's set-up would otherwise stay registered for tests that run later in the same
    // process.
    ResetCartMapping();
}

}  // namespace
