// The processor hands the cycles of every instruction to the board's hook
// and then to the sound unit, once per instruction, watched here through a
// linker-wrapped sound hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu_testbus.h"
#include "testhost.h"

namespace {

std::vector<std::string> calls;

void BoardHook(int32_t cycles) { calls.push_back("board " + std::to_string(cycles)); }

}  // namespace

// The sound unit itself is left out: only the calls are recorded.
void SoundHookSeen(int32_t cycles) __asm__("__wrap__Z17ZAMO_SoundCPUHooki");
void SoundHookSeen(int32_t cycles) { calls.push_back("sound " + std::to_string(cycles)); }

namespace {

void SpriteDmaWrite(uint32_t, uint8_t page) {
    for (uint32_t i = 0; i < 256; i++) X6502_DMW(0x2004, X6502_DMR(page << 8 | i));
}

struct CpuHooks : ::testing::Test {
    void SetUp() override {
        testhost::Clear();
        cputest::ResetMachine();
        memset(cputest::flat + 0x8000, 0xEA, 0x8000);
        cputest::SetVector(0xFFFE, 0xA000);
        // No cycles wait in line: every hand-over reaches the hook.
        soundHandedLimit = -1;
        calls.clear();
    }
    void TearDown() override { MapIRQHook = nullptr; }
};

TEST_F(CpuHooks, SoundUnitFollowsTheBoardWithTheSameCountOncePerInstruction) {
    SetWriteHandler(0x4014, 0x4014, SpriteDmaWrite);
    // LDA $12FF,X crossing (4 + 1), STA $4014 (4 + 512), NOP, then an IRQ
    // entry (7) before the handler's NOP.
    cputest::Load(0x8000, {0xBD, 0xFF, 0x12, 0x8D, 0x14, 0x40, 0xEA});
    cputest::StartAt(0x8000, 0x20);
    X.X = 1;
    MapIRQHook = BoardHook;
    for (int i = 0; i < 3; i++) cputest::StepOne();
    X6502_IRQBegin(ZAMO_IQEXT);
    cputest::StepOne();
    cputest::StepOne();
    const std::vector<std::string> want = {"board 4",   "sound 4",   "board 5", "sound 5",
                                           "board 514", "sound 514", "board 9", "sound 9"};
    EXPECT_EQ(calls, want);
}

TEST_F(CpuHooks, SoundUnitIsCalledWithoutABoardHook) {
    cputest::StartAt(0x8000);
    cputest::StepOne();
    cputest::StepOne();
    EXPECT_EQ(calls, (std::vector<std::string>{"sound 2", "sound 2"}));
}

TEST_F(CpuHooks, JammedProcessorHandsOverTwoHundredFiftySevenCyclesARound) {
    cputest::Load(0x8000, {0x12});
    cputest::StartAt(0x8000);
    for (int i = 0; i < 3; i++) cputest::StepOne();
    EXPECT_EQ(calls, (std::vector<std::string>{"sound 2", "sound 257", "sound 257"}));
}

}  // namespace
