// Interrupt requests, their latencies, reset, jam, DMA and the per-instruction
// hand-over of cycles to the board and the sound unit.
#include <gtest/gtest.h>

#include "cpu_testbus.h"

namespace {

constexpr uint16_t kNmiHandler = 0x9000;
constexpr uint16_t kResetStart = 0x8000;
constexpr uint16_t kIrqHandler = 0xA000;

std::vector<int32_t> handed;
std::vector<int32_t> handedAt;  // timestamp seen by the hook
void RecordHandOver(int32_t cycles) {
    handed.push_back(cycles);
    handedAt.push_back(timestamp);
}

struct CpuInterrupts : ::testing::Test {
    void SetUp() override {
        cputest::ResetMachine();
        memset(cputest::flat + 0x8000, 0xEA, 0x8000);  // NOPs everywhere
        cputest::SetVector(0xFFFA, kNmiHandler);
        cputest::SetVector(0xFFFC, kResetStart);
        cputest::SetVector(0xFFFE, kIrqHandler);
        handed.clear();
        handedAt.clear();
    }
    void TearDown() override { MapIRQHook = nullptr; }
};

TEST_F(CpuInterrupts, IrqSourcesAreLevelsKeptByBit) {
    cputest::StartAt(0x8000, 0x24);
    X6502_IRQBegin(ZAMO_IQEXT);
    X6502_IRQBegin(ZAMO_IQDPCM);
    cputest::StepOne();
    EXPECT_EQ(X.PC, 0x8001) << "I set: no IRQ";
    X6502_IRQEnd(ZAMO_IQEXT);
    EXPECT_EQ(X.interrupts, ZAMO_IQDPCM);

    cputest::StartAt(0x8000, 0x20);
    X.interrupts = ZAMO_IQFCOUNT;
    cputest::StepOne();
    EXPECT_EQ(X.PC, kIrqHandler);
    EXPECT_EQ(X.interrupts, ZAMO_IQFCOUNT) << "taking the IRQ does not end the source";
    EXPECT_EQ(RAM[0x1FD], 0x80);
    EXPECT_EQ(RAM[0x1FC], 0x00);
    EXPECT_EQ(RAM[0x1FB], 0x20) << "pushed with the break bit clear";
    EXPECT_EQ(X.P & I_FLAG, I_FLAG);
    X6502_IRQEnd(ZAMO_IQFCOUNT);
    EXPECT_EQ(X.interrupts, 0u);
}

TEST_F(CpuInterrupts, CliTakesEffectOneInstructionLateAndRtiAtOnce) {
    // CLI; NOP; NOP with an IRQ waiting: the first NOP still runs.
    cputest::Load(0x8000, {0x58, 0xEA, 0xEA});
    cputest::StartAt(0x8000, 0x24);
    X6502_IRQBegin(ZAMO_IQEXT);
    cputest::StepOne();
    EXPECT_EQ(X.PC, 0x8001);
    cputest::StepOne();
    EXPECT_EQ(X.PC, 0x8002);
    cputest::StepOne();
    EXPECT_EQ(X.PC, kIrqHandler);

    // SEI with an IRQ raised during it: still taken once.
    cputest::Load(0x8000, {0x78, 0xEA});
    cputest::StartAt(0x8000, 0x20);
    X.interrupts = 0;
    cputest::StepOne();
    X6502_IRQBegin(ZAMO_IQEXT);
    cputest::StepOne();
    EXPECT_EQ(X.PC, kIrqHandler) << "SEI's I counts from the next instruction";
    X6502_IRQEnd(ZAMO_IQEXT);

    // RTI that restores a clear I: the IRQ comes right after it.
    cputest::Load(kIrqHandler, {0x40});
    cputest::StartAt(kIrqHandler, 0x24, 0xFA);
    RAM[0x1FB] = 0x20;  // P
    RAM[0x1FC] = 0x34;  // return address 0x8234
    RAM[0x1FD] = 0x82;
    X6502_IRQBegin(ZAMO_IQEXT);
    cputest::StepOne();
    EXPECT_EQ(X.PC, 0x8234);
    EXPECT_EQ(X.prevP, 0x20);
    cputest::StepOne();
    EXPECT_EQ(X.PC, kIrqHandler);
    EXPECT_EQ(timestamp, 6 + 7);

    // PLP clearing I, like CLI, waits one instruction.
    cputest::Load(0x8000, {0x28, 0xEA, 0xEA});
    cputest::StartAt(0x8000, 0x24, 0xFC);
    RAM[0x1FD] = 0x20;
    X6502_IRQBegin(ZAMO_IQEXT);
    cputest::StepOne();
    cputest::StepOne();
    EXPECT_EQ(X.PC, 0x8002);
    cputest::StepOne();
    EXPECT_EQ(X.PC, kIrqHandler);
}

TEST_F(CpuInterrupts, NmiIsAnEdgeTakenOnceEvenWithIrqsMasked) {
    cputest::StartAt(0x8000, 0x24);
    TriggerNMI();
    X6502_IRQBegin(ZAMO_IQEXT);
    X.prevP = X.P = 0x20;
    cputest::StepOne();
    EXPECT_EQ(X.PC, kNmiHandler) << "NMI before IRQ";
    EXPECT_EQ(X.interrupts, ZAMO_IQEXT);
    X6502_IRQEnd(ZAMO_IQEXT);

    cputest::StartAt(0x8000, 0x24);
    TriggerNMI();
    cputest::StepOne();
    EXPECT_EQ(X.PC, kNmiHandler);
    cputest::StepOne();
    EXPECT_EQ(X.PC, kNmiHandler + 1) << "taken only once";
}

TEST_F(CpuInterrupts, DelayedNmiComesAfterExactlyOneInstruction) {
    cputest::StartAt(0x8000, 0x24);
    TriggerNMI2();
    cputest::StepOne();
    EXPECT_EQ(X.PC, 0x8001);
    EXPECT_EQ(X.interrupts, ZAMO_IQNMI);
    cputest::StepOne();
    EXPECT_EQ(X.PC, kNmiHandler);
    EXPECT_EQ(X.interrupts, 0u);
}

TEST_F(CpuInterrupts, OneShotIrqIsDroppedAtTheNextCheck) {
    cputest::StartAt(0x8000, 0x24);
    ZAMOI_IRQ();
    cputest::StepOne();
    EXPECT_EQ(X.PC, 0x8001);
    EXPECT_EQ(X.interrupts, 0u);

    cputest::StartAt(0x8000, 0x20);
    ZAMOI_IRQ();
    cputest::StepOne();
    EXPECT_EQ(X.PC, kIrqHandler);
    EXPECT_EQ(X.interrupts, 0u);
}

TEST_F(CpuInterrupts, PowerOnLeavesResetPendingAndDropsOtherRequests) {
    X.A = 0x11;
    X.S = 0x80;
    TriggerNMI();
    X6502_IRQBegin(ZAMO_IQEXT);
    timestamp = 99;
    X6502_Power();
    EXPECT_EQ(X.interrupts, ZAMO_IQRESET);
    EXPECT_EQ(timestamp, 0);
    EXPECT_EQ(X.A, 0);
    EXPECT_EQ(X.S, 0);

    // The reset takes no cycles and moves S down by three, as the console's
    // suppressed pushes do; the first instruction comes from the vector.
    // LDA #$AA; PHA; PHA: from S = 0xFD the pushes go to 0x01FD and 0x01FC.
    cputest::Load(kResetStart, {0xA9, 0xAA, 0x48, 0x48});
    cputest::StepOne();
    EXPECT_EQ(X.PC, kResetStart + 2);
    EXPECT_EQ(timestamp, 2);
    EXPECT_EQ(X.P, I_FLAG | N_FLAG) << "the reset leaves only I, then LDA sets N";
    EXPECT_EQ(X.S, 0xFD);
    cputest::StepOne();
    cputest::StepOne();
    EXPECT_EQ(RAM[0x1FD], 0xAA);
    EXPECT_EQ(RAM[0x1FC], 0xAA);
    EXPECT_EQ(X.S, 0xFB);

    // A soft reset keeps the other registers, moves S down by three again and
    // drops every request.
    X6502_IRQBegin(ZAMO_IQEXT);
    X.P = C_FLAG | D_FLAG;
    X6502_Reset();
    EXPECT_EQ(X.interrupts, ZAMO_IQRESET);
    cputest::StepOne();
    EXPECT_EQ(X.PC, kResetStart + 2);
    EXPECT_EQ(X.P, C_FLAG | D_FLAG | I_FLAG | N_FLAG) << "a soft reset only sets I";
    EXPECT_EQ(X.S, 0xF8);
    EXPECT_EQ(X.A, 0xAA);
}

TEST_F(CpuInterrupts, JamHoldsTheProcessorUntilReset) {
    MapIRQHook = RecordHandOver;
    cputest::Load(0x8000, {0x02});
    cputest::SetVector(0xFFFC, 0x8100);
    cputest::StartAt(0x8000, 0x20);
    cputest::StepOne();
    EXPECT_EQ(X.jammed, 1);
    EXPECT_EQ(X.PC, 0x8000);
    TriggerNMI();
    X6502_IRQBegin(ZAMO_IQEXT);
    for (int i = 0; i < 3; i++) cputest::StepOne();
    EXPECT_EQ(X.PC, 0x8000);
    EXPECT_EQ(X.interrupts, ZAMO_IQNMI | ZAMO_IQEXT) << "the NMI waits";
    EXPECT_EQ(handed, (std::vector<int32_t>{2, 257, 257, 257}));

    X6502_Reset();
    cputest::StepOne();
    EXPECT_EQ(X.jammed, 0);
    EXPECT_EQ(X.PC, 0x8101);
}

TEST_F(CpuInterrupts, DmaChargesOneCyclePerAccess) {
    cputest::StartAt(0x8000);
    cputest::Poke(0x2010, 0x5A);
    X.budget = 1000;
    X.dataBus = 0;
    EXPECT_EQ(X6502_DMR(0x2010), 0x5A);
    EXPECT_EQ(X.dataBus, 0x5A);
    X6502_DMW(0x2011, 0x77);
    EXPECT_EQ(cputest::Peek(0x2011), 0x77);
    EXPECT_EQ(X.dataBus, 0x5A) << "a write leaves the bus alone";
    EXPECT_EQ(timestamp, 2);
    EXPECT_EQ(X.pendingCycles, 2);
    EXPECT_EQ(X.budget, 1000 - 96);
}

// Like the sprite DMA: a write to 0x4014 copies a page with DMA.
void SpriteDmaWrite(uint32_t, uint8_t page) {
    for (uint32_t i = 0; i < 256; i++) X6502_DMW(0x2004, X6502_DMR(page << 8 | i));
}

TEST_F(CpuInterrupts, HooksGetEveryCycleOncePerInstruction) {
    SetWriteHandler(0x4014, 0x4014, SpriteDmaWrite);
    // LDA $12FF,X (X = 1: 4 + 1); STA $4014 (4 + 512 of DMA); NOP; NOP with
    // an IRQ raised before it (2 + 7 of the entry); then the handler's NOP.
    cputest::Load(0x8000, {0xBD, 0xFF, 0x12, 0x8D, 0x14, 0x40, 0xEA, 0xEA});
    cputest::StartAt(0x8000, 0x20);
    X.X = 1;
    MapIRQHook = RecordHandOver;
    for (int i = 0; i < 3; i++) cputest::StepOne();
    X6502_IRQBegin(ZAMO_IQEXT);
    cputest::StepOne();  // the IRQ entry
    EXPECT_EQ(X.PC, kIrqHandler);
    cputest::StepOne();  // the handler's first NOP
    EXPECT_EQ(handed, (std::vector<int32_t>{4, 1 + 4, 512 + 2, 7 + 2}));
    // Each hand-over already counts the instruction's base cycles.
    EXPECT_EQ(handedAt, (std::vector<int32_t>{4, 9, 523, 532}));
    int32_t total = 0;
    for (int32_t n : handed) total += n;
    EXPECT_EQ(total, timestamp);
}

bool irqRaisedByHook;
void RaiseIrqOnce(int32_t) {
    if (!irqRaisedByHook) X6502_IRQBegin(ZAMO_IQEXT);
    irqRaisedByHook = true;
}

TEST_F(CpuInterrupts, IrqRaisedByTheCycleHookIsSeenAtTheNextCheck) {
    irqRaisedByHook = false;
    MapIRQHook = RaiseIrqOnce;
    cputest::StartAt(0x8000, 0x20);
    cputest::StepOne();
    EXPECT_EQ(X.PC, 0x8001) << "the instruction that raised it runs first";
    cputest::StepOne();
    EXPECT_EQ(X.PC, kIrqHandler);
}

TEST_F(CpuInterrupts, InterruptEntryEndingTheBudgetReturnsAtOnce) {
    cputest::StartAt(0x8000, 0x20);
    X6502_IRQBegin(ZAMO_IQEXT);
    cputest::StepOne();
    EXPECT_EQ(X.PC, kIrqHandler);
    EXPECT_EQ(timestamp, 7);
    EXPECT_EQ(X.prevP & I_FLAG, I_FLAG) << "prevP follows the I just set";
    X6502_IRQEnd(ZAMO_IQEXT);
}

TEST_F(CpuInterrupts, BrkPushesTheAddressAfterItsPaddingByte) {
    cputest::Load(0x8000, {0x00, 0xFF, 0xEA});
    cputest::StartAt(0x8000, 0x21);
    cputest::StepOne();
    EXPECT_EQ(X.PC, kIrqHandler);
    EXPECT_EQ(timestamp, 7);
    EXPECT_EQ(RAM[0x1FD], 0x80);
    EXPECT_EQ(RAM[0x1FC], 0x02);
    EXPECT_EQ(RAM[0x1FB], 0x31) << "pushed with the break bit set";
    EXPECT_EQ(X.P & I_FLAG, I_FLAG);
    EXPECT_EQ(X.prevP & I_FLAG, I_FLAG);
}

}  // namespace
