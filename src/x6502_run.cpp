// The normal interpreter: the processor's hot loop.
#include "x6502_exec.h"

namespace {

// A jump or taken branch that lands on itself (a program waiting for an
// interrupt) changes nothing but the time from one round to the next. While
// no board hook counts cycles, no interrupt can be entered and the sound unit
// stays idle, the rounds that fit in the slice are charged at once, with the
// counts they would have had one by one. at: the instruction, length bytes
// long, read straight from memory; base and extra: its cycles before and
// after the hand-over; p: the flags.
constexpr bool MayLoopOnItself(uint8_t op) { return op == 0x4C || (op & 0x1F) == 0x10; }

CPU_INLINE void SkipIdleRounds(Slice& s, uint32_t at, uint32_t length, int32_t base, int32_t extra,
                               uint8_t p) {
    if (MapIRQHook) return;
    // IRQ requests held off by the I flag leave each round as it is.
    if (X.interrupts & (ZAMO_IQRESET | ZAMO_IQNMI | ZAMO_IQNMI2)) return;
    if (X.interrupts && !(p & I_FLAG)) return;
    if (!ReadBase[at >> 11] || !ReadBase[((at + length - 1) & 0xFFFF) >> 11]) return;
    // Only the instruction's own cycles since the last hand-over (no DMA).
    if (timestamp - s.handedAt != extra || timestamp >= s.stop) return;
    if (soundHandedLimit < 0) return;
    const int32_t round = base + extra;  // cycles per round, all handed at its start
    int32_t rounds = (s.stop - timestamp + round - 1) / round;
    const int32_t soundRounds = (soundHandedLimit - soundHanded) / round;
    if (soundRounds < rounds) rounds = soundRounds;
    if (rounds <= 0) return;
    timestamp += rounds * round;
    soundHanded += round * rounds;
    s.handedAt = timestamp - extra;
}

}  // namespace

// The normal interpreter dispatches through a table of labels, each ending in
// its own copy of the loop head, so that the host predicts the jump to the
// next opcode from the one before it. Each label is that opcode's ExecuteOp.
void X6502_RunNormal(int32_t dots) {
#define CPU_LABEL_ADDRESS(n) &&op_##n,
    static void* const labels[256] = {CPU_ALL_OPCODES(CPU_LABEL_ADDRESS)};
#undef CPU_LABEL_ADDRESS

    Slice s = BeginSlice(dots);
    Regs r = LoadRegs();
    uint8_t op;

#define CPU_NEXT()                                  \
    do {                                            \
        if (SliceSpent(s)) goto done;               \
        if (MayInterrupt(r)) goto interrupts;       \
        r.prevP = r.P;                              \
        op = Rd<Pass::Normal>(r.PC++);              \
        goto* labels[op];                           \
    } while (0)

    CPU_NEXT();

interrupts:
    if (CheckInterrupts<Pass::Normal>(r) && SliceSpent(s)) {
        r.prevP = r.P;
        goto done;
    }
    r.prevP = r.P;
    op = Rd<Pass::Normal>(r.PC++);
    goto* labels[op];

#define CPU_OPCODE_BODY(n)                                                          \
    op_##n:                                                                         \
    if constexpr (MayLoopOnItself(0x##n)) {                                         \
        const uint16_t at = (uint16_t)(r.PC - 1);                                   \
        ChargeAndHandOver(s, kCycles[0x##n]);                                       \
        ExecuteOp<Pass::Normal, 0x##n>(r);                                          \
        if (r.PC == at) {                                                           \
            if (0x##n == 0x4C)                                                      \
                SkipIdleRounds(s, at, 3, kCycles[0x##n], 0, r.P);                   \
            else                                                                    \
                SkipIdleRounds(s, at, 2, kCycles[0x##n],                            \
                               (at >> 8) == ((at + 2) >> 8) ? 1 : 2, r.P);           \
        }                                                                           \
    } else {                                                                        \
        ChargeAndHandOver(s, kCycles[0x##n]);                                       \
        ExecuteOp<Pass::Normal, 0x##n>(r);                                          \
    }                                                                               \
    CPU_NEXT();
    CPU_ALL_OPCODES(CPU_OPCODE_BODY)
#undef CPU_OPCODE_BODY
#undef CPU_NEXT

done:
    StoreRegs(r);
    EndSlice(s);
}

#undef CPU_ALL_OPCODES
#undef CPU_OPCODE_ROW
