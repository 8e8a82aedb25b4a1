// Cycle counts: every opcode's base cycles, the extra cycles of page
// crossings and branches, interrupt entry, and the budget in picture dots.
#include <gtest/gtest.h>

#include <climits>

#include "cpu_testbus.h"

namespace {

std::vector<int32_t> handed;
void RecordHandOver(int32_t cycles) { handed.push_back(cycles); }

bool IsJam(uint8_t op) { return (op & 0x0F) == 0x02 && op != 0x82 && op != 0xA2 && op != 0xC2 && op != 0xE2; }

// Flags that keep a branch opcode from branching.
uint8_t FlagsForUntaken(uint8_t op) {
    static const uint8_t flag[4] = {N_FLAG, V_FLAG, C_FLAG, Z_FLAG};
    uint8_t f = flag[op >> 6];
    return (op & 0x20) ? 0x20 : (0x20 | f);
}

struct CpuCycles : ::testing::Test {
    void SetUp() override {
        cputest::ResetMachine();
        handed.clear();
    }
    void TearDown() override { MapIRQHook = nullptr; }
};

TEST_F(CpuCycles, EveryOpcodeTakesItsTableCyclesInDots) {
    for (int op = 0; op < 256; op++) {
        cputest::ResetMachine();
        handed.clear();
        MapIRQHook = RecordHandOver;
        // Operands 0x10 0x20: zero page 0x10, absolute 0x2010, pointers at
        // 0x10 pointing to 0x2010; X = Y = 0, so no page is ever crossed.
        cputest::Load(0x8000, {(uint8_t)op, 0x10, 0x20});
        cputest::SetVector(0x0010, 0x2010);
        bool branch = (op & 0x1F) == 0x10;
        cputest::StartAt(0x8000, branch ? FlagsForUntaken((uint8_t)op) : 0x24);
        X.budget = 0;
        X6502_Run(1);
        int32_t want = CycTable[op] + (IsJam((uint8_t)op) ? 255 : 0);
        EXPECT_EQ(timestamp, want) << "opcode " << std::hex << op;
        EXPECT_EQ(X.budget, 16 - 48 * want) << "opcode " << std::hex << op;
        ASSERT_EQ(handed.size(), 1u) << "opcode " << std::hex << op;
        EXPECT_EQ(handed[0], CycTable[op]) << "opcode " << std::hex << op;
    }
    // A few fixed points of the table.
    EXPECT_EQ(CycTable[0x00], 7);  // BRK
    EXPECT_EQ(CycTable[0x20], 6);  // JSR
    EXPECT_EQ(CycTable[0x6C], 5);  // JMP (ind)
    EXPECT_EQ(CycTable[0x9D], 5);  // STA abs,X
    EXPECT_EQ(CycTable[0xFE], 7);  // INC abs,X
    EXPECT_EQ(CycTable[0x13], 8);  // SLO (zp),Y
    EXPECT_EQ(CycTable[0xE2], 3);  // the one three-cycle immediate NOP
    EXPECT_EQ(CycTable[0x82], 2);
}

struct ExtraCase {
    const char* name;
    std::vector<uint8_t> code;  // at 0x8000 unless `at` says otherwise
    uint8_t x, y, p;
    int32_t cycles;
    uint16_t at;
};

TEST_F(CpuCycles, PageCrossingsAndBranchesAddTheirCycles) {
    const ExtraCase cases[] = {
        {"LDA abs,X same page", {0xBD, 0xFF, 0x12}, 0, 0, 0x24, 4, 0x8000},
        {"LDA abs,X crossing", {0xBD, 0xFF, 0x12}, 1, 0, 0x24, 5, 0x8000},
        {"LDA abs,Y crossing", {0xB9, 0x80, 0x12}, 0, 0x80, 0x24, 5, 0x8000},
        {"LDX abs,Y crossing", {0xBE, 0xFF, 0x12}, 0, 1, 0x24, 5, 0x8000},
        {"LDY abs,X crossing", {0xBC, 0xFF, 0x12}, 1, 0, 0x24, 5, 0x8000},
        {"LDA (zp),Y same page", {0xB1, 0x40}, 0, 0, 0x24, 5, 0x8000},
        {"LDA (zp),Y crossing", {0xB1, 0x40}, 0, 1, 0x24, 6, 0x8000},
        {"ADC abs,X crossing", {0x7D, 0xFF, 0x12}, 1, 0, 0x24, 5, 0x8000},
        {"NOP abs,X crossing", {0x1C, 0xFF, 0x12}, 1, 0, 0x24, 5, 0x8000},
        {"LAX abs,Y crossing", {0xBF, 0xFF, 0x12}, 0, 1, 0x24, 5, 0x8000},
        {"LAX (zp),Y crossing", {0xB3, 0x40}, 0, 1, 0x24, 6, 0x8000},
        {"LAS abs,Y crossing", {0xBB, 0xFF, 0x12}, 0, 1, 0x24, 5, 0x8000},
        {"STA abs,X crossing", {0x9D, 0xFF, 0x12}, 1, 0, 0x24, 5, 0x8000},
        {"STA (zp),Y crossing", {0x91, 0x40}, 0, 1, 0x24, 6, 0x8000},
        {"INC abs,X crossing", {0xFE, 0xFF, 0x12}, 1, 0, 0x24, 7, 0x8000},
        {"DCP abs,Y crossing", {0xDB, 0xFF, 0x12}, 0, 1, 0x24, 7, 0x8000},
        {"ISB (zp),Y crossing", {0xF3, 0x40}, 0, 1, 0x24, 8, 0x8000},
        {"BNE not taken", {0xD0, 0x10}, 0, 0, 0x26, 2, 0x8000},
        {"BNE taken", {0xD0, 0x10}, 0, 0, 0x24, 3, 0x8000},
        {"BNE taken across a page", {0xD0, 0x10}, 0, 0, 0x24, 4, 0x80FD},
        {"BEQ taken back across a page", {0xF0, 0xFC}, 0, 0, 0x26, 4, 0x8000},
        {"BCS taken, ending a page, to the next", {0xB0, 0x00}, 0, 0, 0x25, 3, 0x80FE},
        {"jam", {0x02}, 0, 0, 0x24, 257, 0x8000},
    };
    for (const ExtraCase& c : cases) {
        cputest::ResetMachine();
        cputest::Load(c.at, c.code);
        cputest::SetVector(0x0040, 0x12FF);
        cputest::StartAt(c.at, c.p);
        X.X = c.x;
        X.Y = c.y;
        cputest::StepOne();
        EXPECT_EQ(timestamp, c.cycles) << c.name;
    }
}

TEST_F(CpuCycles, InterruptEntryTakesSevenCycles) {
    cputest::SetVector(0xFFFA, 0x9000);
    cputest::SetVector(0xFFFE, 0xA000);
    cputest::Load(0x8000, {0xEA});

    cputest::StartAt(0x8000, 0x20);
    X6502_IRQBegin(ZAMO_IQEXT);
    cputest::StepOne();
    EXPECT_EQ(timestamp, 7);
    EXPECT_EQ(X.PC, 0xA000);
    EXPECT_EQ(X.budget, 16 - 7 * 48);
    EXPECT_EQ(X.interrupts, ZAMO_IQEXT) << "the source ends its own request";

    cputest::StartAt(0x8000, 0x24);
    TriggerNMI();
    cputest::StepOne();
    EXPECT_EQ(timestamp, 7);
    EXPECT_EQ(X.PC, 0x9000);
    EXPECT_EQ(X.interrupts, 0u);
}

TEST_F(CpuCycles, BudgetIsSixteenUnitsPerDotNtscAndFifteenPal) {
    memset(cputest::flat, 0xEA, sizeof cputest::flat);
    memset(RAM, 0xEA, sizeof RAM);
    cputest::StartAt(0x8000);

    // One line of 341 dots gives 5456 units, 56 5/6 NOPs: the 57th runs
    // past the end and the next line pays for it.
    X6502_Run(341);
    EXPECT_EQ(timestamp, 114);
    EXPECT_EQ(X.budget, 5456 - 57 * 96);
    X6502_Run(341);
    EXPECT_EQ(timestamp, 228);
    EXPECT_EQ(X.budget, 2 * 5456 - 114 * 96);

    // Over a frame the CPU gets dots * 16 / 48 cycles, up to one instruction.
    for (int pal = 0; pal < 2; pal++) {
        cputest::StartAt(0x8000);
        PAL = (uint8_t)pal;
        int lines = pal ? 312 : 262;
        for (int line = 0; line < lines; line++) X6502_Run(341);
        int64_t units = (int64_t)lines * 341 * (pal ? 15 : 16);
        EXPECT_EQ((int64_t)timestamp * 48 + X.budget, units);
        EXPECT_LE(X.budget, 0);
        EXPECT_GT(X.budget, -96);
    }
    PAL = 0;

    // A short slice that cannot pay for its instruction runs nothing.
    cputest::StartAt(0x8000);
    X6502_Run(1);
    EXPECT_EQ(timestamp, 2);
    for (int i = 0; i < 5; i++) X6502_Run(1);
    EXPECT_EQ(timestamp, 2) << "a budget of exactly zero does not run";
    X6502_Run(1);
    EXPECT_EQ(timestamp, 4);
}

TEST_F(CpuCycles, CountsFromARestoredStateAreHeldToARange) {
    memset(cputest::flat, 0xEA, sizeof cputest::flat);
    cputest::StartAt(0x8000);
    X.budget = INT32_MAX - 5;
    X6502_Run(341);
    EXPECT_EQ((int64_t)timestamp * 48 + X.budget, 1 << 28) << "no overflow, a bounded run";

    cputest::StartAt(0x8000);
    X.budget = INT32_MIN;
    X6502_Run(341);
    EXPECT_EQ(timestamp, 0);
    EXPECT_EQ(X.budget, -(1 << 28));

    // A time stamp near the top of its range: the slice stops where later
    // time stamps could overflow, the budget keeping what was not run.
    constexpr int32_t kStopLimit = INT32_MAX - (1 << 20);
    cputest::StartAt(0x8000);
    timestamp = kStopLimit - 9;
    X6502_Run(341);
    EXPECT_EQ(timestamp, kStopLimit + 1);
    EXPECT_EQ(X.budget, 5456 - 5 * 96);
    X6502_Run(341);
    EXPECT_EQ(timestamp, kStopLimit + 1) << "nothing starts past the limit";
    EXPECT_EQ(X.budget, 2 * 5456 - 5 * 96);

    cputest::StartAt(0x8000);
    X.pendingCycles = -9;
    MapIRQHook = RecordHandOver;
    cputest::StepOne();
    EXPECT_EQ(handed, (std::vector<int32_t>{2}));
}

}  // namespace
