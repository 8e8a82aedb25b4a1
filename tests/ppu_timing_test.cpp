// The frame loop's timeline, stepped with a stand-in processor: slice
// lengths, the odd-frame dot, the dots of the vertical-blank flag, the NMI and
// the flag clear, the blank frames after power-on and reset, and the moments
// of the boards' line hooks.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "ppu_scene.h"

namespace {

using ppuscene::BareUnit;
using ppuscene::StandInCpu;

struct PpuTiming : ::testing::Test {
    // Static because the hook lambdas capture nothing; SetUp empties these records, which would
    // otherwise carry over from test to test.
    static inline std::vector<int64_t> hook1, hook2;
    static inline std::vector<int32_t> hookLines;
    void SetUp() override {
        BareUnit::Setup();
        StandInCpu::Start();
        hook1.clear();
        hook2.clear();
        hookLines.clear();
    }
    void TearDown() override { BareUnit::Restore(); }
    static int64_t Total() { return std::accumulate(StandInCpu::slices.begin(), StandInCpu::slices.end(), 0ll); }
    static void InstallHooks() {
        GameHBIRQHook = [] {
            // Run adds a slice to dots as it begins, so a hook called between two slices records
            // the sum of all slices before it.
            hook1.push_back(StandInCpu::dots);
            hookLines.push_back(scanline);
        };
        GameHBIRQHook2 = [] { hook2.push_back(StandInCpu::dots); };
    }
};

TEST_F(PpuTiming, FrameIsLinesTimes341AndEveryOtherFrameOneDotShorterWhileRendering) {
    struct Case {
        int pal;
        uint8_t mask;
        int64_t length;
    };
    // Lengths are lines times 341: 262 * 341 = 89342 and 312 * 341 = 106392.
    const Case cases[] = {{0, 0x18, 89342}, {0, 0x00, 89342}, {1, 0x18, 106392}, {1, 0x00, 106392}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pal " << c.pal << " mask " << (int)c.mask);
        PAL = (uint8_t)c.pal;
        ZAMOPPU_SetVideoSystem(c.pal);
        ZAMOPPU_Reset();
        // A reset brings back the blank frames, which run as one slice, so the count is zeroed to
        // time normal frames.
        ppudead = 0;
        PPU[1] = c.mask;
        for (int frame = 0; frame < 4; frame++) {
            StandInCpu::Frame();
            // Frames 1 and 3 of a case lose one dot when the mask is nonzero, for example 89341
            // instead of 89342.
            EXPECT_EQ(Total(), c.length - ((frame & 1) && c.mask ? 1 : 0)) << "frame " << frame;
        }
    }
}

TEST_F(PpuTiming, SlicesFollowTheTimeline) {
    PPU[1] = 0x18;
    StandInCpu::Frame();
    // 89342 - 82534 = 6808 dots, the stretch between the NMI and the flag clear.
    const int32_t rest = 262 * 341 - 82534;
    std::vector<int32_t> expected = {341, 12, rest, 256, 69, 16};
    // Each row adds 256 + 6 + 63 + 16 = 341 dots. The six slices before the rows make 7502, and
    // 7502 + 240 * 341 = 89342.
    for (int row = 0; row < 240; row++) expected.insert(expected.end(), {256, 6, 63, 16});
    EXPECT_EQ(StandInCpu::slices, expected);

    // With a line hook the horizontal blank is cut where it is called.
    InstallHooks();
    StandInCpu::Frame();
    // This second frame is odd, so its last slice before the rows is 15 instead of 16. In each row
    // the 63 dots split into 4 + 59 around the first hook.
    expected = {341, 12, rest, 256, 69, 15};
    for (int row = 0; row < 240; row++) expected.insert(expected.end(), {256, 6, 4, 59, 16});
    EXPECT_EQ(StandInCpu::slices, expected);
}

TEST_F(PpuTiming, VblankFlagNmiAndFlagClearAtTheirDots) {
    PPU[0] = 0x80;
    PPU[1] = 0x18;
    PPU[2] = 0x60;  // hit and overflow from the last frame
    PPU[3] = 0x44;
    PPUSPL = 3;
    X.interrupts = 0;
    StandInCpu::Frame();
    const auto& status = StandInCpu::status;
    const auto& irq = StandInCpu::interrupts;
    // Call 1 starts at dot 341, call 2 at 353, call 3 at 7161.
    EXPECT_EQ(status[0] & 0x80, 0);
    EXPECT_EQ(status[1] & 0x80, 0x80);
    // The flag is already up at dot 341 but the NMI is pending only 12 dots later, at call 2.
    EXPECT_EQ(irq[1] & ZAMO_IQNMI, 0u);
    EXPECT_EQ(irq[2] & ZAMO_IQNMI, (uint32_t)ZAMO_IQNMI);
    // The preset hit and overflow bits last through vertical blank and fall together with the flag
    // by dot 7161.
    EXPECT_EQ(status[2] & 0xE0, 0xE0);
    EXPECT_EQ(status[3] & 0xE0, 0);
    EXPECT_EQ(PPU[3], 0);
    EXPECT_EQ(PPUSPL, 0);

    // NMI off: the flag still rises, no NMI.
    PPU[0] = 0;
    X.interrupts = 0;
    StandInCpu::Frame();
    EXPECT_EQ(StandInCpu::status[1] & 0x80, 0x80);
    for (uint32_t bits : StandInCpu::interrupts) EXPECT_EQ(bits & (ZAMO_IQNMI | ZAMO_IQNMI2), 0u);
}

TEST_F(PpuTiming, TwoBlankFramesAfterPowerOnAndReset) {
    for (int reset = 0; reset < 2; reset++) {
        SCOPED_TRACE(reset ? "reset" : "power-on");
        if (reset) {
            ZAMOPPU_Reset();
        } else {
            ZAMOPPU_Power();
        }
        // Set after the power-on or reset, so NMI and rendering are both requested while the blank
        // frames must still raise no interrupt and call no hook.
        PPU[0] = 0x80;
        PPU[1] = 0x18;
        hook1.clear();
        hook2.clear();
        InstallHooks();
        X.interrupts = 0;
        // A fill other than 0x80 shows that the first blank frame really writes all 240 rows.
        memset(XBuf, 0x33, 256 * 240);
        for (int frame = 0; frame < 2; frame++) {
            StandInCpu::Frame();
            EXPECT_EQ(StandInCpu::slices, std::vector<int32_t>{89342});
            EXPECT_EQ(PPU[2] & 0x80, 0);
            EXPECT_EQ(X.interrupts, 0u);
            for (int i = 0; i < 256 * 240; i++) ASSERT_EQ(XBuf[i], 0x80) << i;
        }
        EXPECT_TRUE(hook1.empty());
        EXPECT_TRUE(hook2.empty());
        EXPECT_EQ(ppudead, 0);
        StandInCpu::Frame();
        EXPECT_EQ(StandInCpu::status[1] & 0x80, 0x80);
        EXPECT_NE(X.interrupts & ZAMO_IQNMI, 0u);
    }
}

TEST_F(PpuTiming, LineHooksAtTheirDots) {
    PPU[1] = 0x18;
    InstallHooks();
    StandInCpu::Frame();
    // One call for the pre-render line plus one for each of the 240 rows.
    ASSERT_EQ(hook1.size(), 241u);
    ASSERT_EQ(hook2.size(), 241u);
    EXPECT_EQ(hook1[0], 341 + 12 + 6808 + 256);
    EXPECT_EQ(hook2[0], 341 + 12 + 6808 + 256);
    for (int row = 0; row < 240; row++) {
        // 7486 is 341 + 12 + 6808 + 256 + 69. For row 0 the first hook falls at 7486 + 16 + 256 +
        // 10 = 7768, and the second at 7827, where row 1's set-up starts.
        const int64_t rowStart = 7486 + 341 * row;  // the row's set-up, 16 dots before pixel 0
        EXPECT_EQ(hook1[row + 1], rowStart + 16 + 256 + 10) << row;
        EXPECT_EQ(hook2[row + 1], rowStart + 16 + 256 + 69) << row;
        EXPECT_EQ(hookLines[row + 1], row);
    }
    // The odd frame is one dot shorter before row 0.
    StandInCpu::Frame();
    // The records keep growing while dots restarts with each frame, so index 241 is the second
    // frame's pre-render line and 242 its row 0.
    EXPECT_EQ(hook1[241 + 1], 7486 + 16 - 1 + 256 + 10);
}

TEST_F(PpuTiming, LineHooksNeedRenderingAndAPatternLayout) {
    InstallHooks();
    PPU[1] = 0x00;
    StandInCpu::Frame();
    EXPECT_TRUE(hook1.empty());
    EXPECT_TRUE(hook2.empty());

    // Sprites and background both from 0x1000 with 8x8 sprites: no line hook,
    // the second hook still runs.
    PPU[0] = 0x18;
    PPU[1] = 0x10;
    StandInCpu::Frame();
    EXPECT_TRUE(hook1.empty());
    EXPECT_EQ(hook2.size(), 241u);
    PPU[0] = 0x38;  // 8x16 sprites
    StandInCpu::Frame();
    // The first hook's record was still empty, so 241 calls all come from this frame.
    EXPECT_EQ(hook1.size(), 241u);
}

TEST_F(PpuTiming, MusicFramesRunWithoutRowsOrNmi) {
    GameInfo nsf = {};
    nsf.kind = GIT_NSF;
    // The pointer refers to a local object, so it is cleared again right after the frame.
    ZAMOGameInfo = &nsf;
    PPU[0] = 0x80;
    PPU[1] = 0x18 | 0x60;
    // Known values for scanline and lastd, so the checks below can tell that the music frame left
    // them alone.
    scanline = 0;
    lastd = 1;
    InstallHooks();
    X.interrupts = 0;
    memset(XBuf + 256, 0x33, 256 * 239);
    StandInCpu::Frame();
    ZAMOGameInfo = nullptr;
    // The 240 rows pass as a single slice of 81840 dots.
    EXPECT_EQ(StandInCpu::slices, (std::vector<int32_t>{341, 12, 262 * 341 - 82534, 256, 69, 16, 240 * 341}));
    EXPECT_EQ(X.interrupts & ZAMO_IQNMI, 0u) << "the player raises its own";
    EXPECT_EQ(scanline, 0);
    EXPECT_EQ(lastd, 1) << "no emphasis chosen";
    for (int i = 256; i < 256 * 240; i++) ASSERT_EQ(XBuf[i], 0x33) << i;
    EXPECT_EQ(hook1.size(), 1u) << "only the pre-render line";
}

TEST_F(PpuTiming, ScanlineIs240ThroughVerticalBlankAndThePreRenderLine) {
    static std::vector<int32_t> seen;
    seen.clear();
    // Start replaces the empty list from SetUp; actions must be in cycle order. At three dots a
    // cycle, 1000 is near dot 3000, in vertical blank, and 2480 near 7440, between the pre-render
    // hook at 7417 and row 0's set-up at 7486.
    StandInCpu::Start({{1000, [] { seen.push_back(scanline); }},
                       {2480, [] { seen.push_back(scanline); }},
                       {ppuscene::CycleAt(0, 100), [] { seen.push_back(scanline); }},
                       {ppuscene::CycleAt(239, 100), [] { seen.push_back(scanline); }}});
    PPU[1] = 0x18;
    StandInCpu::Frame();
    StandInCpu::Frame();
    ASSERT_EQ(seen.size(), 8u);
    // Four actions run in each of two frames; the last four values belong to the second frame,
    // whose vertical blank follows a drawn picture.
    EXPECT_EQ(std::vector<int32_t>(seen.begin() + 4, seen.end()), (std::vector<int32_t>{240, 240, 0, 239}));
}

}  // namespace
