// The processor's save-state fields survive a save and a load.
#include <gtest/gtest.h>

#include <cstdio>

#include "cpu_testbus.h"
#include "state.h"

namespace {

// Saves the processor's state to a temporary file, loads it back and compares the result with what
// was set. Everything goes through the globals X, RAM and timestampbase, so each test resets the
// machine first. The file has to be rewound between the save and the load, which share one stream.
TEST(CpuState, RegistersRamAndCountersRoundTrip) {
    cputest::ResetMachine();
    X.PC = 0xC123;
    X.A = 0x11;
    X.X = 0x22;
    X.Y = 0x33;
    X.S = 0x44;
    X.P = 0xA5;
    // Differs from P, so the check after the load can tell a prevP rebuilt from P from one kept as
    // it was.
    X.prevP = 0x24;
    X.jammed = 1;
    X.interrupts = ZAMO_IQEXT | ZAMO_IQNMI;
    X.pendingCycles = 12345;
    X.budget = -77;
    timestampbase = 0x123456789ull;
    for (int i = 0; i < 0x800; i++) RAM[i] = (uint8_t)(i * 7);

    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ZAMOSS_SaveFP(file), 1);
    const X6502State saved = X;

    // Wipes the live values first; otherwise a load that restored nothing would still pass the
    // comparisons below.
    X6502_Power();
    X.interrupts = 0;
    timestampbase = 0;
    memset(RAM, 0, sizeof RAM);
    rewind(file);
    ASSERT_EQ(ZAMOSS_LoadFP(file), 1);
    fclose(file);

    EXPECT_EQ(X.PC, saved.PC);
    EXPECT_EQ(X.A, saved.A);
    EXPECT_EQ(X.X, saved.X);
    EXPECT_EQ(X.Y, saved.Y);
    EXPECT_EQ(X.S, saved.S);
    EXPECT_EQ(X.P, saved.P);
    EXPECT_EQ(X.prevP, saved.P) << "restored from P";
    EXPECT_EQ(X.jammed, 1);
    EXPECT_EQ(X.interrupts, saved.interrupts);
    EXPECT_EQ(X.pendingCycles, saved.pendingCycles);
    EXPECT_EQ(X.budget, saved.budget);
    EXPECT_EQ(timestampbase, 0x123456789ull);
    for (int i = 0; i < 0x800; i++) ASSERT_EQ(RAM[i], (uint8_t)(i * 7)) << i;
}

// A damaged state's pending cycles are handed to the board and sound hooks
// at the next instruction; more than a frame holds is dropped at load.
TEST(CpuState, PendingCyclesBeyondAFrameAreDroppedAtLoad) {
    // 33248 is the largest count kept. One cycle more loads as 0, and so do the negative counts.
    const struct {
        int32_t saved, loaded;
    } cases[] = {{33248, 33248}, {33249, 0}, {1 << 28, 0}, {-1, 0}, {INT32_MIN, 0}};
    for (const auto& c : cases) {
        cputest::ResetMachine();
        X.pendingCycles = c.saved;
        FILE* file = tmpfile();
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(ZAMOSS_SaveFP(file), 1);
        rewind(file);
        ASSERT_EQ(ZAMOSS_LoadFP(file), 1);
        fclose(file);
        EXPECT_EQ(X.pendingCycles, c.loaded) << c.saved;
    }
}

}  // namespace
