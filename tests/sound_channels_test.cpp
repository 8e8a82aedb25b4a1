// The sound unit's registers, channel state and frame counter.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sound_fixture.h"

using namespace soundtest;

namespace {

struct SoundRegs : ::testing::Test {
    void SetUp() override { PowerOn(); }
    void TearDown() override { Quiet(); }
};

TEST_F(SoundRegs, LengthTableLoadsEveryIndexForEachChannel) {
    const uint8_t want[32] = {10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
                              12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};
    const uint32_t fourth[4] = {0x4003, 0x4007, 0x400B, 0x400F};
    Write(0x4015, 0x0F);
    for (int ch = 0; ch < 4; ch++)
        for (int i = 0; i < 32; i++) {
            Write(fourth[ch], (uint8_t)(i << 3));
            EXPECT_EQ(lengthcount[ch], want[i]) << "channel " << ch << " index " << i;
        }
}

TEST_F(SoundRegs, FourthRegisterWhileDisabledKeepsLengthButRestartsTheRest) {
    Write(0x4015, 0x00);
    Write(0x4001, 0xA3);  // sweep on, divider period 2
    Write(0x4002, 0x34);
    Write(0x4003, 0x0D);  // length index 1, period high bits 5
    EXPECT_EQ(lengthcount[0], 0);
    EXPECT_EQ(curfreq[0], 0x534);
    EXPECT_EQ(sweepon[0], 0x80);
    EXPECT_EQ(SweepCount[0], 3);
    EXPECT_EQ(RectDutyCount[0], 7);
    EXPECT_EQ(EnvUnits[0].restart, 1);
    Write(0x400F, 0x08);
    EXPECT_EQ(lengthcount[3], 0);
    EXPECT_EQ(EnvUnits[2].restart, 1);
    Write(0x400B, 0x08);
    EXPECT_EQ(lengthcount[2], 0);
    EXPECT_EQ(TriMode, 1);
}

TEST_F(SoundRegs, StatusWriteClearsLengthsOfDisabledChannels) {
    Write(0x4015, 0x0F);
    for (uint32_t a : {0x4003u, 0x4007u, 0x400Bu, 0x400Fu}) Write(a, 0x08);
    EXPECT_EQ(Read(0x4015), 0x0F);
    Write(0x4015, 0x05);
    EXPECT_EQ(lengthcount[0], 254);
    EXPECT_EQ(lengthcount[1], 0);
    EXPECT_EQ(lengthcount[2], 254);
    EXPECT_EQ(lengthcount[3], 0);
    EXPECT_EQ(Read(0x4015), 0x05);
}

TEST_F(SoundRegs, LengthCountersHaltOnTheirOwnBits) {
    Write(0x4015, 0x0F);
    Write(0x4000, 0x20);  // square 1 halted
    Write(0x4004, 0x00);
    Write(0x4008, 0x80);  // triangle halted
    Write(0x400C, 0x00);
    for (uint32_t a : {0x4003u, 0x4007u, 0x400Bu, 0x400Fu}) Write(a, 0x00);  // length 10
    ClockHalfFrame();
    EXPECT_EQ(lengthcount[0], 10);
    EXPECT_EQ(lengthcount[1], 9);
    EXPECT_EQ(lengthcount[2], 10);
    EXPECT_EQ(lengthcount[3], 9);
    for (int i = 0; i < 12; i++) ClockHalfFrame();
    EXPECT_EQ(lengthcount[1], 0);  // stops at zero
    EXPECT_EQ(Read(0x4015), 0x05);
}

struct SweepCase {
    uint8_t sweep;  // 0x4001 / 0x4005
    int32_t period;
    int32_t square1, square2;  // periods after one sweep clock
    bool stays_on;
};

TEST_F(SoundRegs, SweepRulesOfBothSquares) {
    const SweepCase cases[] = {
        {0x81, 0x100, 0x180, 0x180, true},  // up by half
        {0x89, 0x100, 0x07F, 0x080, true},  // down: square 1 takes one more
        {0x8A, 0x101, 0x0C0, 0x0C1, true},  // down by a quarter
        {0x88, 0x100, 0x100, 0x100, true},  // shift 0 never subtracts
        {0x80, 0x100, 0x100, 0x100, true},  // shift 0, target below 0x800: unchanged
        {0x80, 0x400, 0x000, 0x000, false}, // shift 0: target 0x800 silences
        {0x81, 0x600, 0x000, 0x000, false}, // target 0x900 silences
        {0x81, 0x000, 0x000, 0x000, true},  // period 0 never adds
        {0x01, 0x100, 0x100, 0x100, false}, // sweep off
    };
    for (const SweepCase& c : cases) {
        PowerOn();
        Write(0x4015, 0x03);
        Write(0x4001, c.sweep);
        Write(0x4005, c.sweep);
        Write(0x4002, c.period & 0xFF);
        Write(0x4006, c.period & 0xFF);
        Write(0x4003, (uint8_t)(0x08 | (c.period >> 8)));
        Write(0x4007, (uint8_t)(0x08 | (c.period >> 8)));
        ClockHalfFrame();
        EXPECT_EQ(curfreq[0], c.square1) << std::hex << (int)c.sweep << " " << c.period;
        EXPECT_EQ(curfreq[1], c.square2) << std::hex << (int)c.sweep << " " << c.period;
        EXPECT_EQ(sweepon[0] != 0, c.stays_on) << std::hex << (int)c.sweep << " " << c.period;
    }
}

TEST_F(SoundRegs, SweepDividerWaitsItsPeriod) {
    Write(0x4015, 0x01);
    Write(0x4001, 0xA1);  // divider period 2: reloads to 3
    Write(0x4002, 0x00);
    Write(0x4003, 0x09);  // 0x100
    std::vector<int32_t> periods;
    for (int i = 0; i < 7; i++) {
        ClockHalfFrame();
        periods.push_back(curfreq[0]);
    }
    EXPECT_EQ(periods, (std::vector<int32_t>{0x100, 0x100, 0x180, 0x180, 0x180, 0x240, 0x240}));
}

TEST_F(SoundRegs, EnvelopeDecaysAtItsSpeedAndLoops) {
    Write(0x4015, 0x01);
    Write(0x4000, 0x22);  // loop, speed 2
    Write(0x4003, 0x08);
    std::vector<int> decay;
    for (int i = 0; i < 48; i++) {
        // Each five-step write runs one step: one envelope clock.
        ClockHalfFrame();
        decay.push_back(EnvUnits[0].decay);
    }
    EXPECT_EQ(decay[0], 15);  // restart
    EXPECT_EQ(decay[2], 15);
    EXPECT_EQ(decay[3], 14);  // every speed + 1 clocks
    EXPECT_EQ(decay[6], 13);
    EXPECT_EQ(decay[45], 0);
    EXPECT_EQ(decay[47], 0);
    ClockHalfFrame();
    EXPECT_EQ(EnvUnits[0].decay, 15);  // looped
    Write(0x4000, 0x32);  // constant volume 2
    EXPECT_EQ(EnvUnits[0].speed, 2);
    EXPECT_EQ(EnvUnits[0].mode, 3);
    Write(0x400C, 0x1F);
    EXPECT_EQ(EnvUnits[2].speed, 15);
    EXPECT_EQ(EnvUnits[2].mode, 1);
}

TEST_F(SoundRegs, EnvelopeWithoutLoopStaysAtZero) {
    Write(0x400C, 0x00);  // speed 0: one clock per step
    Write(0x400F, 0x00);
    for (int i = 0; i < 40; i++) ClockHalfFrame();
    EXPECT_EQ(EnvUnits[2].decay, 0);
}

TEST_F(SoundRegs, LinearCounterReloadsThenCountsDown) {
    Write(0x4015, 0x04);
    Write(0x4008, 0x05);
    Write(0x400B, 0x08);
    ClockHalfFrame();
    EXPECT_EQ(TriCount, 5);
    EXPECT_EQ(TriMode, 0);  // control clear: the reload flag drops
    ClockHalfFrame();
    EXPECT_EQ(TriCount, 4);
    for (int i = 0; i < 10; i++) ClockHalfFrame();
    EXPECT_EQ(TriCount, 0);

    Write(0x4008, 0x85);  // control set: reload on every clock
    Write(0x400B, 0x08);
    for (int i = 0; i < 3; i++) ClockHalfFrame();
    EXPECT_EQ(TriCount, 5);
    EXPECT_EQ(TriMode, 1);
}

TEST_F(SoundRegs, NoiseRegistersAndShiftRegisterStart) {
    EXPECT_EQ(nreg, 1);
    Write(0x4015, 0x08);
    Write(0x400E, 0x8C);
    EXPECT_EQ(PSG[14], 0x8C);
    Write(0x400F, 0xF8);
    EXPECT_EQ(lengthcount[3], 30);
}

// Frame counter: after a write of 0x00 to 0x4017 the steps come 1, 2, 3, 0 a
// step length (7457.5 cycles) apart; lengths count on steps 2 and 0.
TEST_F(SoundRegs, FourStepModeClocksLengthsAndRaisesIrqOnTime) {
    Write(0x4015, 0x01);
    Write(0x4000, 0x00);
    Write(0x4003, 0x18);  // length 2
    Write(0x4017, 0x00);
    Cycles(14914);
    EXPECT_EQ(lengthcount[0], 2);
    Cycles(1);
    EXPECT_EQ(lengthcount[0], 1);
    Cycles(29829 - 14915);
    EXPECT_EQ(lengthcount[0], 1);
    EXPECT_EQ(X.interrupts & ZAMO_IQFCOUNT, 0u);
    Cycles(1);  // 29830
    EXPECT_EQ(lengthcount[0], 0);
    EXPECT_EQ(X.interrupts & ZAMO_IQFCOUNT, ZAMO_IQFCOUNT);
    EXPECT_EQ(Read(0x4015), 0x40);
    EXPECT_EQ(X.interrupts & ZAMO_IQFCOUNT, 0u);
    EXPECT_EQ(Read(0x4015), 0x00);  // the flag reads once
    Cycles(29830);
    EXPECT_EQ(X.interrupts & ZAMO_IQFCOUNT, ZAMO_IQFCOUNT);  // and every four steps after
}

TEST_F(SoundRegs, FrameCounterOnPalUsesItsStepLength) {
    PowerOn(0, 0, 1);
    Write(0x4017, 0x00);
    Cycles(33251);
    EXPECT_EQ(X.interrupts & ZAMO_IQFCOUNT, 0u);
    Cycles(1);
    EXPECT_EQ(X.interrupts & ZAMO_IQFCOUNT, ZAMO_IQFCOUNT);
}

TEST_F(SoundRegs, DebuggerReadKeepsTheFrameFlag) {
    Write(0x4017, 0x00);
    Cycles(29830);
    zamoindbg = 1;
    EXPECT_EQ(Read(0x4015), 0x40);
    zamoindbg = 0;
    EXPECT_EQ(Read(0x4015), 0x40);
    EXPECT_EQ(Read(0x4015), 0x00);
}

TEST_F(SoundRegs, InhibitedAndFiveStepModesRaiseNoIrq) {
    for (uint8_t mode : {0x40, 0x80, 0xC0}) {
        PowerOn();
        Write(0x4017, mode);
        Cycles(40000);
        EXPECT_EQ(X.interrupts & ZAMO_IQFCOUNT, 0u) << (int)mode;
        EXPECT_EQ(SIRQStat & 0x40, 0) << (int)mode;
    }
}

TEST_F(SoundRegs, WriteTo4017EndsAPendingFrameIrq) {
    Write(0x4017, 0x00);
    Cycles(29830);
    ASSERT_NE(X.interrupts & ZAMO_IQFCOUNT, 0u);
    Write(0x4017, 0x00);
    EXPECT_EQ(X.interrupts & ZAMO_IQFCOUNT, 0u);
    EXPECT_EQ(Read(0x4015) & 0x40, 0);
}

// Five-step mode clocks at the write, then two and five step lengths later.
TEST_F(SoundRegs, FiveStepModeClocksAtOnceThenAtItsSteps) {
    Write(0x4015, 0x01);
    Write(0x4003, 0x00);  // length 10
    Write(0x4017, 0x80);
    EXPECT_EQ(lengthcount[0], 9);
    Cycles(14915);
    EXPECT_EQ(lengthcount[0], 8);
    Cycles(37288 - 14915 - 1);
    EXPECT_EQ(lengthcount[0], 8);
    Cycles(1);
    EXPECT_EQ(lengthcount[0], 7);

    PowerOn();
    Write(0x4015, 0x01);
    Write(0x4003, 0x00);
    Write(0x4017, 0x00);
    EXPECT_EQ(lengthcount[0], 10);  // mode 0 clocks nothing at the write
}

// ---- Sample channel -----------------------------------------------------------

std::vector<uint32_t> dmaReads;
uint8_t dmaByte;
uint8_t RecordingRead(uint32_t address) {
    dmaReads.push_back(address);
    return dmaByte;
}

struct SampleChannel : ::testing::Test {
    void SetUp() override {
        PowerOn();
        dmaReads.clear();
        dmaByte = 0x55;
        SetReadHandler(0x8000, 0xFFFF, RecordingRead);
    }
    void TearDown() override { Quiet(); }
};

TEST_F(SampleChannel, FetchCostsFourCyclesAndReadsTheAddressFourTimes) {
    Write(0x4012, 0x01);  // 0xC040
    Write(0x4013, 0x00);  // one byte
    Write(0x4015, 0x10);
    EXPECT_EQ(DMCSize, 1);
    EXPECT_EQ(Read(0x4015) & 0x10, 0x10);
    timestamp = 100;
    ZAMO_SoundCPUHook(2);
    EXPECT_EQ(timestamp, 104);
    EXPECT_EQ(X.pendingCycles, 4);
    EXPECT_EQ(dmaReads, (std::vector<uint32_t>{0xC040, 0xC040, 0xC040, 0xC040}));
    EXPECT_EQ(DMCHaveDMA, 1);
    EXPECT_EQ(DMCDMABuf, 0x55);
    // Length byte 0 plays one byte: the sample is over, its flag set even with
    // the interrupt disabled.
    EXPECT_EQ(DMCSize, 0);
    EXPECT_EQ(Read(0x4015), 0x80);
    EXPECT_EQ(Read(0x4015), 0x80);  // survives the read
    EXPECT_EQ(X.interrupts & ZAMO_IQDPCM, 0u);
    Write(0x4010, 0x80);  // a late enable raises it
    EXPECT_EQ(X.interrupts & ZAMO_IQDPCM, ZAMO_IQDPCM);
    Write(0x4010, 0x00);  // disabling clears flag and request
    EXPECT_EQ(X.interrupts & ZAMO_IQDPCM, 0u);
    EXPECT_EQ(Read(0x4015), 0x00);
}

TEST_F(SampleChannel, AddressWrapsFromFFFFTo8000) {
    Write(0x4010, 0x0F);  // fastest rate
    Write(0x4012, 0xFF);  // 0xFFC0
    Write(0x4013, 0x04);  // 65 bytes
    Write(0x4015, 0x10);
    for (int i = 0; i < 70 * 8 * 54 && DMCSize; i++) ZAMO_SoundCPUHook(1);
    ASSERT_EQ(dmaReads.size(), 65u * 4);
    EXPECT_EQ(dmaReads[63 * 4], 0xFFFFu);
    EXPECT_EQ(dmaReads[64 * 4], 0x8000u);
}

TEST_F(SampleChannel, LoopRestartsAndInterruptFires) {
    Write(0x4010, 0x4F);  // loop
    Write(0x4012, 0x00);
    Write(0x4013, 0x00);
    Write(0x4015, 0x10);
    for (int i = 0; i < 3 * 8 * 54 + 10; i++) ZAMO_SoundCPUHook(1);
    EXPECT_GE(dmaReads.size(), 8u);
    for (uint32_t a : dmaReads) EXPECT_EQ(a, 0xC000u);
    EXPECT_EQ(DMCSize, 1);
    EXPECT_EQ(SIRQStat & 0x80, 0);

    Write(0x4010, 0x8F);  // interrupt, no loop: ends after the byte in fetch
    for (int i = 0; i < 3 * 8 * 54 && !(SIRQStat & 0x80); i++) ZAMO_SoundCPUHook(1);
    EXPECT_EQ(X.interrupts & ZAMO_IQDPCM, ZAMO_IQDPCM);
    Write(0x4015, 0x10);  // a status write acknowledges and restarts
    EXPECT_EQ(X.interrupts & ZAMO_IQDPCM, 0u);
    EXPECT_EQ(DMCSize, 1);
    Write(0x4015, 0x00);
    EXPECT_EQ(DMCSize, 0);
}

// The processor hands its cycles over through ZAMO_SoundCPUStep, which lets
// them wait while nothing is due. Stepped that way or through the hook at
// every step, the unit must do the same things at the same steps: fetches,
// frame steps, interrupts, and the counters once the waiting cycles are
// taken off (an idle sample channel's bits among them).
struct HandOverTrace {
    std::vector<std::string> steps;
    void Record(int step) {
        ZAMO_SoundSync();
        char line[200];
        snprintf(line, sizeof line,
                 "%d ts=%d fh=%d acc=%d size=%d dma=%d addr=%04X irq=%X bits=%d level=%d shift=%02X", step,
                 timestamp, fhcnt, DMCacc, DMCSize, DMCHaveDMA, DMCAddress, X.interrupts, DMCBitCount, RawDALatch,
                 DMCShift);
        steps.push_back(line);
    }
};

HandOverTrace PlayWithHandOvers(bool inLine) {
    HandOverTrace trace;
    DMCBitCount = 0;  // power-on keeps it; both runs start from the same place
    Write(0x4017, 0x00);  // four steps, frame interrupt on
    Write(0x4010, 0x4E);  // looping, a fast rate
    Write(0x4012, 0x00);
    Write(0x4013, 0x01);  // 17 bytes
    Write(0x4015, 0x10);
    // Instruction-sized hand-overs of 2 to 7 cycles.
    size_t reads = dmaReads.size();
    for (int i = 0; i < 40000; i++) {
        const int32_t cycles = 2 + (i * 7 + i / 5) % 6;
        dmaByte = (uint8_t)(i * 73 + i / 11);  // bytes whose bits move the level both ways
        timestamp += cycles;
        if (inLine)
            ZAMO_SoundCPUStep(cycles);
        else
            ZAMO_SoundCPUHook(cycles);
        if (i == 20000) Write(0x4015, 0x00);  // the sample stops, then starts again
        if (i == 20330) Write(0x4010, 0x40);  // idle bits count at the rate in force
        if (i == 20430) Write(0x4010, 0x4E);
        if (i == 20500) Write(0x4015, 0x10);
        if (i == 30000) Write(0x4017, 0x80);  // five steps, restarted mid-way
        // A direct level write lands between bits that wait: those before it
        // move the level first.
        if (i % 1013 == 500) Write(0x4011, (uint8_t)(i * 37));
        if (i % 97 == 0 || dmaReads.size() != reads) trace.Record(i);
        reads = dmaReads.size();
    }
    return trace;
}

TEST_F(SampleChannel, InLineHandOverDoesWhatTheHookDoes) {
    HandOverTrace hook = PlayWithHandOvers(false);
    const size_t fetches = dmaReads.size();
    Quiet();
    SetUp();
    HandOverTrace inLine = PlayWithHandOvers(true);
    EXPECT_GT(fetches, 4u * 100);
    EXPECT_EQ(dmaReads.size(), fetches);
    ASSERT_EQ(inLine.steps.size(), hook.steps.size());
    for (size_t i = 0; i < hook.steps.size(); i++) ASSERT_EQ(inLine.steps[i], hook.steps[i]);
}

// With sound on at low quality the sample bits between fetches wait in the
// handed cycles too, and each queues its level change at its own time when
// taken off. Over frames of triangle, noise and sample playing, with writes
// that render between bits, the samples must be those of the hook at every
// step.
std::vector<int32_t> PlaySoundWithHandOvers(bool inLine) {
    PowerOn(48000, 0);
    DMCBitCount = 0;  // power-on keeps them; both runs start from the same place
    DMCShift = 0;
    SetReadHandler(0x8000, 0xFFFF, RecordingRead);
    Write(0x4017, 0x40);
    Write(0x4008, 0xFF);  // triangle on, long linear count
    Write(0x400A, 0x40);
    Write(0x400B, 0x08);
    Write(0x400C, 0x3A);  // noise at constant volume 10
    Write(0x400E, 0x03);
    Write(0x400F, 0x08);
    Write(0x4010, 0x4F);  // looping, the fastest rate
    Write(0x4012, 0x00);
    Write(0x4013, 0x03);
    Write(0x4015, 0x1C);
    std::vector<int32_t> samples;
    auto handOver = [&](int32_t cycles) {
        if (inLine)
            ZAMO_SoundCPUStep(cycles);
        else
            ZAMO_SoundCPUHook(cycles);
    };
    // A fetch's cycles, charged to the time stamp, go with the next.
    auto charge = [&](int32_t cycles) {
        timestamp += cycles;
        cycles += X.pendingCycles;
        X.pendingCycles = 0;
        return cycles;
    };
    auto length = [](int i) { return 2 + (i * 7 + i / 5) % 6; };
    int sinceFlush = 0;
    for (int i = 0; i < 200000; i += 2) {
        dmaByte = (uint8_t)(i * 73 + i / 11);
        // Instructions in pairs: where the first would only wait, the
        // interpreter may hand both over as one.
        const int32_t first = charge(length(i));
        if (inLine && soundHanded + first <= soundHandedLimit) {
            handOver(first + charge(length(i + 1)));
        } else {
            handOver(first);
            handOver(charge(length(i + 1)));
        }
        // The bits waiting at the start of a frame count from its time stamps.
        if (++sinceFlush == 3) Write(0x400A, 0x40);
        if (i % 422 == 100) Write(0x400E, (uint8_t)(i % 5));  // renders between bits
        if (i % 2026 == 500) Write(0x4011, (uint8_t)(i * 37));
        if (i == 20000) Write(0x4010, 0x4C);
        if (i == 30000) Write(0x4015, 0x0C);  // the sample stops mid-byte
        if (i == 33000) Write(0x4015, 0x1C);
        if (timestamp >= 25000) {  // short frames: their starts fall anywhere between frame steps
            const int32_t count = FlushEmulateSound();
            samples.insert(samples.end(), WaveFinal, WaveFinal + count);
            timestamp = 0;
            sinceFlush = 0;
        }
    }
    SoundOff();
    return samples;
}

TEST_F(SampleChannel, InLineHandOverSoundsAsTheHookDoes) {
    const std::vector<int32_t> hook = PlaySoundWithHandOvers(false);
    const std::vector<int32_t> inLine = PlaySoundWithHandOvers(true);
    ASSERT_GT(hook.size(), 20000u);
    ASSERT_EQ(inLine.size(), hook.size());
    for (size_t i = 0; i < hook.size(); i++) ASSERT_EQ(inLine[i], hook[i]) << "sample " << i;
}

struct LevelCase {
    uint8_t start, byte, end;
};

TEST_F(SampleChannel, OutputLevelStepsByTwoWithinItsRange) {
    const LevelCase cases[] = {{64, 0xFF, 80}, {64, 0x00, 48}, {120, 0xFF, 126}, {5, 0x00, 1},
                               {127, 0xFF, 127}, {0, 0x00, 0}, {64, 0x0F, 64}};
    for (const LevelCase& c : cases) {
        PowerOn();
        SetReadHandler(0x8000, 0xFFFF, RecordingRead);
        dmaByte = c.byte;
        Write(0x4010, 0x0F);
        Write(0x4011, c.start);
        Write(0x4013, 0x00);
        Write(0x4015, 0x10);
        // The byte waits for the bit counter's wrap, then plays its 8 bits.
        for (int i = 0; i < 20 * 54; i++) ZAMO_SoundCPUHook(1);
        EXPECT_EQ(RawDALatch, c.end) << (int)c.start << " " << (int)c.byte;
    }
}

TEST_F(SampleChannel, DirectLoadKeepsSevenBitsAndRateFollowsTable) {
    Write(0x4011, 0xFF);
    EXPECT_EQ(RawDALatch, 0x7F);
    const int32_t ntsc[16] = {428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 84, 72, 54};
    const int32_t pal[16] = {397, 353, 315, 297, 265, 235, 209, 198, 176, 148, 131, 118, 98, 78, 66, 50};
    for (int i = 0; i < 16; i++) {
        Write(0x4010, (uint8_t)i);
        EXPECT_EQ(DMCPeriod, ntsc[i]);
    }
    PAL = 1;
    for (int i = 0; i < 16; i++) {
        Write(0x4010, (uint8_t)i);
        EXPECT_EQ(DMCPeriod, pal[i]);
    }
    PAL = 0;
}

// ---- Life cycle and states --------------------------------------------------------

TEST_F(SoundRegs, ResetKeepsRegistersAndEnvelopesButStopsChannels) {
    Write(0x4015, 0x1F);
    Write(0x4000, 0x3A);
    Write(0x4003, 0x08);
    Write(0x4010, 0x0F);
    ClockHalfFrame();
    ZAMOSND_Reset();
    EXPECT_EQ(PSG[0], 0x3A);
    EXPECT_EQ(EnvUnits[0].speed, 10);
    EXPECT_EQ(EnvUnits[0].decay, 15);
    EXPECT_EQ(DMCPeriod, 54);
    EXPECT_EQ(lengthcount[0], 0);
    EXPECT_EQ(EnabledChannels, 0);
    EXPECT_EQ(DMCFormat, 0);
    EXPECT_EQ(nreg, 1);
    EXPECT_EQ(fhcnt, fhinc);
    EXPECT_EQ(IRQFrameMode, 0);

    ZAMOSND_Power();
    EXPECT_EQ(PSG[0], 0);
    EXPECT_EQ(EnvUnits[0].decay, 0);
    EXPECT_EQ(DMCPeriod, 428);
}

TEST_F(SoundRegs, StateFieldListHasItsFortyRowsInOrder) {
    const char* tags[] = {"FHCN", "FCNT", "PSG",  "ENCH", "IQFM", "NREG", "TRIM", "TRIC", "E0SP", "E1SP",
                          "E2SP", "E0MO", "E1MO", "E2MO", "E0D1", "E1D1", "E2D1", "E0DV", "E1DV", "E2DV",
                          "LEN0", "LEN1", "LEN2", "LEN3", "SWEE", "CRF1", "CRF2", "SWCT", "SIRQ", "5ACC",
                          "5BIT", "5ADD", "5SIZ", "5SHF", "5HVD", "5HVS", "5SZL", "5ADL", "5FMT", "RWDA"};
    int n = 0;
    while (ZAMOSND_STATEINFO[n].data) n++;
    ASSERT_EQ(n, 40);
    for (int i = 0; i < 40; i++) EXPECT_STREQ(ZAMOSND_STATEINFO[i].tag, tags[i]);
    EXPECT_EQ(ZAMOSND_STATEINFO[0].size, 4u | SFMULTI);
    EXPECT_EQ(ZAMOSND_STATEINFO[2].size, 16u);
    EXPECT_EQ(ZAMOSND_STATEINFO[5].size, 2u | SFMULTI);
}

TEST_F(SoundRegs, LoadedStateIsBroughtIntoRange) {
    DMCFormat = 0xFF;
    RawDALatch = 0xFF;
    DMCAddress = -1;
    DMCSize = 1 << 30;
    DMCBitCount = 200;
    DMCacc = -100000;
    fhcnt = -5;
    fcnt = 200;
    IRQFrameMode = 0xFF;
    nreg = 0xFFFF;
    TriCount = 0xFF;
    lengthcount[0] = -7;
    lengthcount[3] = 100000;
    curfreq[1] = 0x12345;
    for (EnvelopeUnit& env : EnvUnits) env.speed = env.mode = env.decay = 0xFF;
    PAL = 1;
    ZAMOSND_LoadState(ZMS_VERSION);
    PAL = 0;
    EXPECT_EQ(DMCPeriod, 50);  // from the table of the system now in force
    EXPECT_EQ(RawDALatch, 0x7F);
    EXPECT_EQ(DMCAddress, 0x7FFF);
    EXPECT_LE(DMCSize, 4081);
    EXPECT_LT(DMCBitCount, 8);
    EXPECT_GT(DMCacc, 0);
    EXPECT_GT(fhcnt, 0);
    EXPECT_LT(fcnt, 4);
    EXPECT_LT(IRQFrameMode, 4);
    EXPECT_LT(nreg, 0x8000);
    EXPECT_LT(TriCount, 0x80);
    EXPECT_EQ(lengthcount[0], 0);
    EXPECT_EQ(lengthcount[3], 254);
    EXPECT_LE(curfreq[1], 0x7FF);
    for (const EnvelopeUnit& env : EnvUnits) {
        EXPECT_LT(env.speed, 16);
        EXPECT_LT(env.mode, 4);
        EXPECT_LT(env.decay, 16);
    }
    // The machine still runs and renders from there.
    FSettings.soundRate = 48000;
    SetSoundVariables();
    Write(0x4015, 0x1F);
    timestamp = 0;
    Cycles(30000);
    EXPECT_GT(FlushEmulateSound(), 0);
    timestamp = 0;
    FSettings.soundRate = 0;
    SetSoundVariables();
}

// What the CPU can see of the unit (status bits, interrupts, sample fetches)
// continues the same way after a state is saved and loaded back.
TEST_F(SampleChannel, StateRoundTripContinuesTheSame) {
    Write(0x4015, 0x1F);
    Write(0x4000, 0x00);
    Write(0x4003, 0x38);
    Write(0x4008, 0x10);
    Write(0x400B, 0x48);
    Write(0x400F, 0x18);
    Write(0x4010, 0x4C);  // looping sample
    Write(0x4012, 0x10);
    Write(0x4013, 0x02);
    Write(0x4015, 0x1F);
    Write(0x4017, 0x00);
    Cycles(12345);
    auto trace = [] {
        std::vector<uint32_t> seen;
        for (int i = 0; i < 60; i++) {
            Cycles(1000);
            seen.push_back(Read(0x4015) | (X.interrupts & 0x300) << 8 | (uint32_t)dmaReads.size() << 20);
        }
        return seen;
    };
    FILE* fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(ZAMOSS_SaveFP(fp), 1);
    uint32_t interrupts = X.interrupts;
    dmaReads.clear();
    std::vector<uint32_t> first = trace();

    Write(0x4015, 0x00);
    Write(0x4017, 0xC0);
    Write(0x4010, 0x00);
    rewind(fp);
    ASSERT_EQ(ZAMOSS_LoadFP(fp), 1);
    fclose(fp);
    X.interrupts = interrupts;
    dmaReads.clear();
    EXPECT_EQ(trace(), first);
    EXPECT_EQ(DMCPeriod, 106);  // rebuilt from the rate index 12
}

}  // namespace
