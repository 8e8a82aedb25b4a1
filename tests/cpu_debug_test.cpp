// The debugging interpreter: a callback before every instruction, and with
// memory hooks a trial pass that sees the instruction's accesses first.
#include <gtest/gtest.h>

#include <string>

#include "cpu_testbus.h"
#include "ppu.h"
#include "testhost.h"

namespace {

// Shared by the three Note hooks, which append in the order they are called, so one comparison
// checks both the accesses and their sequence.
std::vector<std::string> seen;

void NoteInstruction(X6502State* x) {
    char text[32];
    snprintf(text, sizeof text, "I%04X A%02X", x->PC, x->A);
    seen.push_back(text);
}

// The hook does the read itself and its result is what the instruction gets, so it must pass the
// handler's value on. A 't' marks the trial pass, an 'r' the real one.
uint8_t NoteRead(X6502State* x, uint32_t address) {
    char text[32];
    snprintf(text, sizeof text, "%cR%04X", x->preExecuting ? 't' : 'r', address);
    seen.push_back(text);
    EXPECT_EQ(zamoindbg, x->preExecuting);
    return ARead[address](address);
}

// Like a breakpoint list: the trial pass writes nothing.
void NoteWrite(X6502State* x, uint32_t address, uint8_t value) {
    char text[32];
    snprintf(text, sizeof text, "%cW%04X=%02X", x->preExecuting ? 't' : 'r', address, value);
    seen.push_back(text);
    // With hooks set, the store is left to the hook. Writing in the trial as well would make the
    // INC below start from 0x42 and end at 0x43.
    if (!x->preExecuting) BWrite[address](address, value);
}

struct CpuDebug : ::testing::Test {
    void SetUp() override {
        cputest::ResetMachine();
        seen.clear();
    }
    // The selected interpreter and the hooks are global and would stay in force for later tests.
    void TearDown() override { X6502_Debug(nullptr, nullptr, nullptr); }
};

TEST_F(CpuDebug, HooksSelectTheDebuggingInterpreterAndBack) {
    EXPECT_EQ(X6502_Run, X6502_RunNormal);
    X6502_Debug(NoteInstruction, nullptr, nullptr);
    EXPECT_EQ(X6502_Run, X6502_RunDebug);
    EXPECT_EQ(X.cpuHook, NoteInstruction);
    X6502_Debug(nullptr, nullptr, nullptr);
    EXPECT_EQ(X6502_Run, X6502_RunNormal);
    EXPECT_EQ(X.cpuHook, nullptr);
}

TEST_F(CpuDebug, CallbackSeesTheRegistersBeforeEachInstruction) {
    // LDA #$12; LDA #$34
    cputest::Load(0x8000, {0xA9, 0x12, 0xA9, 0x34});
    cputest::StartAt(0x8000);
    X6502_Debug(NoteInstruction, nullptr, nullptr);
    cputest::StepOne();
    cputest::StepOne();
    // The second entry already shows A as 12, the first load's result. The 34 never appears, since
    // no third instruction runs.
    EXPECT_EQ(seen, (std::vector<std::string>{"I8000 A00", "I8002 A12"}));
    EXPECT_EQ(X.A, 0x34);
    EXPECT_EQ(timestamp, 4);
}

TEST_F(CpuDebug, TrialPassSeesEveryAccessThenTheRealPassRuns) {
    // INC $10 on zero page: with hooks even zero page goes through them.
    cputest::Load(0x8000, {0xE6, 0x10});
    RAM[0x10] = 0x41;
    cputest::StartAt(0x8000);
    X6502_Debug(nullptr, NoteRead, NoteWrite);
    cputest::StepOne();
    // The trial goes through the whole instruction, opcode and operand fetches included, before
    // the real pass repeats it.
    EXPECT_EQ(seen, (std::vector<std::string>{"tR8000", "tR8001", "tR0010", "tW0010=42", "rR8000",
                                              "rR8001", "rR0010", "rW0010=42"}));
    EXPECT_EQ(RAM[0x10], 0x42) << "written once, by the real pass";
    // INC on zero page costs 5 cycles; charging both passes would give 10.
    EXPECT_EQ(timestamp, 5) << "the trial charges nothing";
    EXPECT_EQ(X.PC, 0x8002);
    EXPECT_EQ(X.preExecuting, 0);
    EXPECT_EQ(zamoindbg, 0);
}

// Like the Note hooks but without the log, which would grow with every access of a long run.
uint8_t PassRead(X6502State*, uint32_t address) { return ARead[address](address); }
void PassWrite(X6502State* x, uint32_t address, uint8_t value) {
    if (!x->preExecuting) BWrite[address](address, value);
}
void CountInstruction(X6502State*) {}

// Holds copies, because the next run resets the global CPU state, time stamp and memory.
struct Snapshot {
    X6502State cpu;
    int32_t cycles;
    std::vector<uint8_t> memory;
};

Snapshot RunKlausFor(int32_t dots) {
    std::vector<uint8_t> image = testhost::ReadFile(std::string(ZAMO_TESTROMS) +
                                                    "/cpu/klaus_6502_functional/6502_functional_test.bin");
    EXPECT_EQ(image.size(), 0x10000u);
    // Keeps the copies below within bounds even if the image is missing or has the wrong size.
    image.resize(0x10000);
    cputest::ResetMachine();
    cputest::Load(0x0000, image);
    cputest::StartAt(0x0400);
    // Three dots make one CPU cycle, so 3000000 dots are about a million cycles, run in 1000
    // slices.
    for (int32_t done = 0; done < dots; done += 3000) X6502_Run(3000);
    Snapshot s{X, timestamp, std::vector<uint8_t>(cputest::flat, cputest::flat + 0x10000)};
    // The CPU's lowest addresses live in RAM and not in the flat array, so they are laid over the
    // start of the copy.
    memcpy(s.memory.data(), RAM, sizeof RAM);
    return s;
}

TEST_F(CpuDebug, RunsProgramsExactlyAsTheNormalInterpreter) {
    const int32_t dots = 3 * 1000000;
    Snapshot normal = RunKlausFor(dots);
    X6502_Debug(CountInstruction, PassRead, PassWrite);
    Snapshot debug = RunKlausFor(dots);
    X6502_Debug(nullptr, nullptr, nullptr);
    EXPECT_EQ(debug.cpu.PC, normal.cpu.PC);
    EXPECT_EQ(debug.cpu.A, normal.cpu.A);
    EXPECT_EQ(debug.cpu.X, normal.cpu.X);
    EXPECT_EQ(debug.cpu.Y, normal.cpu.Y);
    EXPECT_EQ(debug.cpu.S, normal.cpu.S);
    EXPECT_EQ(debug.cpu.P, normal.cpu.P);
    // The unspent budget must match too, or the two interpreters would drift apart in later
    // slices.
    EXPECT_EQ(debug.cpu.budget, normal.cpu.budget);
    EXPECT_EQ(debug.cycles, normal.cycles);
    EXPECT_TRUE(debug.memory == normal.memory);
}

}  // namespace
