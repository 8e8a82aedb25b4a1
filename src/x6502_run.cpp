// The normal interpreter: the processor's hot loop.
#include <initializer_list>

#include "cart.h"
#include "x6502_exec.h"

namespace {

// The jumps and branches, which may close a waiting loop.
constexpr bool MayLoopOnItself(uint8_t op) { return op == 0x4C || (op & 0x1F) == 0x10; }

// Whether rounds may be charged at once now: no board hook counts cycles, no
// interrupt can be entered, the cycles since the last hand-over are only the
// loop's last instruction's own (no DMA) and the slice is not spent.
CPU_INLINE bool MaySkipRounds(const Slice& s, int32_t extra, uint8_t p) {
    if (MapIRQHook) return false;
    // IRQ requests held off by the I flag leave each round as it is.
    if (X.interrupts & (ZAMO_IQRESET | ZAMO_IQNMI | ZAMO_IQNMI2 | ZAMO_IQTEMP)) return false;
    if (X.interrupts && !(p & I_FLAG)) return false;
    return timestamp - s.handedAt == extra && timestamp < s.stop && soundHandedLimit >= 0;
}

// Charges up to rounds rounds of round cycles, each handed over at its
// start, as many as the sound unit takes before it has work to do.
CPU_INLINE void ChargeRounds(Slice& s, int32_t round, int32_t rounds) {
    const int32_t soundRounds = (soundHandedLimit - soundHanded) / round;
    if (soundRounds < rounds) rounds = soundRounds;
    if (rounds <= 0) return;
    timestamp += rounds * round;
    soundHanded += round * rounds;
    s.handedAt += round * rounds;
}

// A jump or taken branch that lands on itself (a program waiting for an
// interrupt) changes nothing but the time from one round to the next. While
// no board hook counts cycles, no interrupt can be entered and the sound unit
// stays idle, the rounds that fit in the slice are charged at once, with the
// counts they would have had one by one. at: the instruction, length bytes
// long, read straight from memory; base and extra: its cycles before and
// after the hand-over; p: the flags.
CPU_INLINE void SkipIdleRounds(Slice& s, uint32_t at, uint32_t length, int32_t base, int32_t extra,
                               uint8_t p) {
    if (!ReadBase[at >> 11] || !ReadBase[((at + length - 1) & 0xFFFF) >> 11]) return;
    if (!MaySkipRounds(s, extra, p)) return;
    const int32_t round = base + extra;  // cycles per round, all handed at its start
    // One instruction a round: the slice ends after the round that reaches it.
    ChargeRounds(s, round, (s.stop - timestamp + round - 1) / round);
}

// A few instructions in cartridge ROM that read zero page, immediates or
// plain memory and set only registers and flags, closed by a branch back to
// the first (a program waiting for an interrupt to change a flag in memory):
// when a round brings the registers back to what they were, nothing in the
// next rounds can differ until an interrupt, DMA or the sound unit acts. The
// last taken backward branch over two bytes or more (a loop that reads
// memory has an operand; count-down loops of one instruction are left out)
// and the state it left:
struct FlagLoop {
    uint32_t at;  // 0x10000: none
    int32_t timestamp;
    uint32_t mapChanges;  // readBaseChanges then: the code's pages still the same
    uint8_t A, X, Y, S, P;
    uint32_t impure;  // a branch whose loop was found to do more, not looked at again
};

// Instructions a waiting loop may hold: their lengths, 3 being those that read
// an absolute address.
struct PureLengths {
    uint8_t of[256];
};
constexpr PureLengths MakePureLengths() {
    PureLengths t{};
    for (uint8_t op : {0xEA, 0x18, 0x38}) t.of[op] = 1;
    for (uint8_t op : {0xA9, 0xA2, 0xA0, 0xC9, 0xE0, 0xC0, 0x29, 0x09, 0x49,  // immediate
                       0xA5, 0xA6, 0xA4, 0xC5, 0xE4, 0xC4, 0x25, 0x05, 0x45, 0x24})  // zero page
        t.of[op] = 2;
    for (uint8_t op : {0xAD, 0xAE, 0xAC, 0xCD, 0xEC, 0xCC, 0x2D, 0x0D, 0x4D, 0x2C}) t.of[op] = 3;
    return t;
}
constexpr PureLengths kPureLengths = MakePureLengths();

// Whether a page reads straight from cartridge memory that no write reaches.
CPU_INLINE bool RomPage(uint32_t page) { return page >= 4 && ReadBase[page] && !PRGIsRAM[page]; }

// The cycles of a round from target through the branch at at (base cycles
// base, extra when taken), or 0 unless every instruction and operand byte
// comes from cartridge ROM, every instruction is pure and every operand
// read plain.
int32_t PureRoundCycles(uint32_t target, uint32_t at, int32_t base, int32_t extra) {
    if (!RomPage(at >> 11) || !RomPage(((at + 1) & 0xFFFF) >> 11)) return 0;
    int32_t cycles = base + extra;
    for (uint32_t pc = target; pc < at;) {
        if (!RomPage(pc >> 11)) return 0;
        const uint8_t op = ReadBase[pc >> 11][pc];
        const uint32_t length = kPureLengths.of[op];
        if (!length || pc + length > at || !RomPage((pc + length - 1) >> 11)) return 0;
        if (length == 3) {
            const uint32_t address = ReadBase[(pc + 1) >> 11][pc + 1] | (uint32_t)ReadBase[(pc + 2) >> 11][pc + 2] << 8;
            if (!ReadBase[address >> 11]) return 0;
        }
        cycles += kCycles[op];
        pc += length;
    }
    return cycles;
}

// A round that came back to the registers it started from.
__attribute__((noinline)) void SkipFlagRound(Slice& s, const Regs& r, uint32_t at, int32_t base,
                                             FlagLoop& last) {
    const int32_t extra = ((at + 2) ^ r.PC) & 0xFF00 ? 2 : 1;
    const int32_t round = PureRoundCycles(r.PC, at, base, extra);
    if (!round) {
        last.impure = at;
        return;
    }
    // Exactly one round since the last time, over the same pages.
    if (timestamp - last.timestamp == round && last.mapChanges == readBaseChanges && MaySkipRounds(s, extra, r.P))
        ChargeRounds(s, round, (s.stop - timestamp - 1) / round);  // the slice may end mid-round
}

// Looked at only while the slice has room for a few rounds of the shortest
// loops (five cycles), so that short slices do not pay for it.
CPU_INLINE void SkipFlagRounds(Slice& s, const Regs& r, uint32_t at, int32_t base, FlagLoop& last) {
    if (last.at == at && last.A == r.A && last.X == r.X && last.Y == r.Y && last.S == r.S && last.P == r.P &&
        last.impure != at && s.stop - timestamp > 20)
        SkipFlagRound(s, r, at, base, last);
    last.at = at;
    last.timestamp = timestamp;
    last.mapChanges = readBaseChanges;
    last.A = r.A;
    last.X = r.X;
    last.Y = r.Y;
    last.S = r.S;
    last.P = r.P;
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
    FlagLoop flagLoop{0x10000, 0, 0, 0, 0, 0, 0, 0, 0x10000};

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
    flagLoop.at = 0x10000;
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
        } else if (0x##n != 0x4C && r.PC + 2 <= at && at - r.PC <= 16) {             \
            SkipFlagRounds(s, r, at, kCycles[0x##n], flagLoop);                     \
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
