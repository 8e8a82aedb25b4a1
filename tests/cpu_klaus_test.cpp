// Klaus Dormann's 6502 functional test: every binary-mode check passes, and
// this binary-only processor stops at the first decimal-mode check.
#include <gtest/gtest.h>

#include "cpu_testbus.h"
#include "testhost.h"

namespace {

// The program loops on itself at every failed check, and at its end.
int32_t RunUntilTrap(uint64_t maxCycles) {
    uint64_t cycles = 0;
    while (cycles < maxCycles) {
        int32_t before = timestamp;
        X6502_Run(3 * 100000);
        cycles += (uint32_t)(timestamp - before);
        timestamp = 0;
        uint16_t pc = X.PC;
        cputest::StepOne();
        if (X.PC == pc) return pc;
    }
    return -1;
}

TEST(CpuKlaus, BinaryTestsPassAndDecimalModeStopsAtItsFirstCheck) {
    std::vector<uint8_t> image =
        testhost::ReadFile(std::string(ZAMO_TESTROMS) + "/cpu/klaus_6502_functional/6502_functional_test.bin");
    ASSERT_EQ(image.size(), 0x10000u) << "cannot read the functional test image";
    cputest::ResetMachine();
    cputest::Load(0x0000, image);
    cputest::StartAt(0x0400);

    int32_t trap = RunUntilTrap(120000000);
    ASSERT_NE(trap, -1) << "no trap reached";
    // 0x3477 follows the first decimal ADC (test 0x29, number 0x2A stored);
    // any other trap is a failed binary check whose source line the
    // listing shows at that address.
    EXPECT_EQ(trap, 0x3477) << "trapped at " << std::hex << trap << " in test "
                            << (int)cputest::Peek(0x0200);
    EXPECT_EQ(cputest::Peek(0x0200), 0x2A);
}

}  // namespace
