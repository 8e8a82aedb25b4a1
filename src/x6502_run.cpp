// The normal interpreter: the processor's hot loop.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "cart.h"
#include "x6502_exec.h"

namespace {

// The jumps and branches, which may close a waiting loop.
constexpr bool MayLoopOnItself(uint8_t op) { return op == 0x4C || (op & 0x1F) == 0x10; }

// Whether a branch is taken with the flags p: its opcode's top two bits pick
// the flag (N, V, C, Z), the next the flag's value that takes it.
constexpr uint8_t kBranchFlags[4] = {N_FLAG, V_FLAG, C_FLAG, Z_FLAG};
constexpr bool BranchTaken(uint8_t op, uint8_t p) {
    return (op & 0x20) ? (p & kBranchFlags[op >> 6]) != 0 : !(p & kBranchFlags[op >> 6]);
}

// The opcodes that change neither P nor anything else through the waiting-
// loop helpers: the stores, the pushes, JSR, RTS, JMP indirect, TXS, the
// operations that do nothing and the jams.
struct OpcodeSet {
    bool of[256];
};
constexpr OpcodeSet MakeLeavesP() {
    OpcodeSet t{};
    for (uint8_t op : {0x81, 0x85, 0x8D, 0x91, 0x95, 0x99, 0x9D, 0x84, 0x8C, 0x94, 0x86, 0x8E, 0x96,  // stores
                       0x83, 0x87, 0x8F, 0x97, 0x93, 0x9F, 0x9B, 0x9C, 0x9E,                    // SAX, SH*
                       0x48, 0x08, 0x20, 0x60, 0x6C, 0x9A,
                       0xEA, 0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xFA, 0x80, 0x82, 0x89, 0xC2, 0xE2, 0x04, 0x44,
                       0x64, 0x14, 0x34, 0x54, 0x74, 0xD4, 0xF4, 0x0C, 0x1C, 0x3C, 0x5C, 0x7C, 0xDC, 0xFC,
                       0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2})
        t.of[op] = true;
    return t;
}
constexpr OpcodeSet kLeavesP = MakeLeavesP();

// The opcodes that read no operand first (RdAfter), so that their label puts
// the opcode on the bus: those of one byte, BRK, the operations that do
// nothing but skip an operand, and the jams. The others' first read puts the
// opcode on the bus only where a handler may see it; a branch not taken
// puts it there itself.
constexpr OpcodeSet MakeBusAtLabel() {
    OpcodeSet t{};
    for (uint32_t op = 0; op < 256; op++)
        t.of[op] = (op & 0x0F) == 0x08 || (op & 0x0F) == 0x0A || ((op & 0x0F) == 0x02 && op != 0xA2);
    for (uint8_t op : {0x00, 0x80, 0x89, 0x04, 0x44, 0x64, 0x14, 0x34, 0x54, 0x74, 0xD4, 0xF4}) t.of[op] = true;
    return t;
}
constexpr OpcodeSet kBusAtLabel = MakeBusAtLabel();

// The interpreter keeps its registers in host registers: a helper that
// takes their address is handed a copy. The flags before are stored apart
// from the flags, so that the compiler does not carry the two bytes as one
// pair through the whole loop for the copy's sake.
CPU_INLINE void CopyRegs(Regs& to, const Regs& from) {
    to.PC = from.PC;
    to.A = from.A;
    to.X = from.X;
    to.Y = from.Y;
    to.S = from.S;
    to.P = from.P;
    __asm__ volatile("" ::: "memory");
    to.prevP = from.prevP;
}

// Whether a ring may be gone round now: no board hook counts cycles, no
// interrupt can be entered, the cycles since the last hand-over are only the
// loop's last instruction's own (no DMA) and the slice is not spent.
CPU_INLINE bool MayRunRing(const Slice& s, int32_t extra, uint8_t p) {
    if (MapIRQHook) return false;
    // IRQ requests held off by the I flag leave each round as it is.
    if (RequestMayEnter(p)) return false;
    return timestamp - s.handedAt == extra && timestamp < s.stop;
}

// Whether rounds may be charged at once now: as MayRunRing, and the sound
// unit has no work at the next hand-over.
CPU_INLINE bool MaySkipRounds(const Slice& s, int32_t extra, uint8_t p) {
    return MayRunRing(s, extra, p) && soundHandedLimit >= 0;
}

// While the slice runs, the hand-overs are kept in cpuHandedAt and lag in
// soundHanded (see HandOver); what the slice and the waiting-loop helpers
// keep of them (s.handedAt, soundHanded) is brought up to date before they
// look, and taken back once they changed it.
CPU_INLINE void LendHandOver(Slice& s) {
    s.handedAt = cpuHandedAt;
    ZAMO_SoundCatchUp();
}

CPU_INLINE void TakeHandOver(const Slice& s) {
    cpuHandedAt = soundHandedAt = s.handedAt;
    ZAMO_SoundSetHandStop();
}

// Charges up to rounds rounds of round cycles, each handed over at its
// start, as many as the sound unit takes before it has work to do (the
// stop for the hand-overs stays where it was).
CPU_INLINE void ChargeRounds(Slice& s, int32_t round, int32_t rounds) {
    const int32_t soundRounds = (soundHandedLimit - soundHanded) / round;
    if (soundRounds < rounds) rounds = soundRounds;
    if (rounds <= 0) return;
    timestamp += rounds * round;
    soundHanded += round * rounds;
    s.handedAt += round * rounds;
    cpuHandedAt = soundHandedAt = s.handedAt;
}

// A few instructions in cartridge ROM that read zero page, immediates or
// plain memory and set only registers and flags, closed by a branch back to
// the first (a program waiting for an interrupt to change a flag in memory):
// when a round brings the registers back to what they were, nothing in the
// next rounds can differ until an interrupt, DMA or the sound unit acts. The
// last taken backward branch over two bytes or more (a loop that reads
// memory has an operand; count-down loops of one instruction are left out)
// and the state it left:
// The record outlives the slice: the frame loop between two slices writes
// no memory such a loop can read (work RAM and plain cartridge pages), and
// anything it changes that matters (interrupts, the map, the board's cycle
// hook, the sound unit's work) is looked at before rounds are charged. What
// runs between frames (cheats, states, the host) may write memory, so a
// record holds only within its frame, and a power-on, reset or state load
// drops it.
struct FlagLoop {
    uint32_t at;  // 0x10000: none
    int32_t timestamp;
    uint64_t frame;  // timestampbase then
    uint32_t mapChanges;  // readBaseChanges then: the code's pages still the same
    uint8_t A, X, Y, S, P;
    // The last loop looked at and its round's cycles (0: it does more than
    // wait), valid while the map is as it was.
    uint32_t roundAt, roundTarget, roundChanges;
    int32_t round;
    bool readsStatus;  // the round reads the picture unit's status once
};
constexpr FlagLoop kNoFlagLoop{0x10000, 0, 0, 0, 0, 0, 0, 0, 0, 0x10000, 0x10000, 0, 0, false};
FlagLoop flagLoop = kNoFlagLoop;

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

// Whether an absolute operand is the picture unit's status register (or a
// mirror) read through its own handler.
CPU_INLINE bool StatusRegister(uint32_t address) {
    return (address & 0xE007) == 0x2002 && ARead[address] == A2002;
}

// The cycles of a round from target through the branch at at (base cycles
// base, extra when taken), or 0 unless every instruction and operand byte
// comes from cartridge ROM, every instruction is pure and every operand
// read plain but at most one of the status register (status).
int32_t PureRoundCycles(uint32_t target, uint32_t at, int32_t base, int32_t extra, bool& status) {
    status = false;
    if (!RomPage(at >> 11) || !RomPage(((at + 1) & 0xFFFF) >> 11)) return 0;
    int32_t cycles = base + extra;
    for (uint32_t pc = target; pc < at;) {
        if (!RomPage(pc >> 11)) return 0;
        const uint8_t op = ReadBase[pc >> 11][pc];
        const uint32_t length = kPureLengths.of[op];
        if (!length || pc + length > at || !RomPage((pc + length - 1) >> 11)) return 0;
        if (length == 3) {
            const uint32_t address = ReadBase[(pc + 1) >> 11][pc + 1] | (uint32_t)ReadBase[(pc + 2) >> 11][pc + 2] << 8;
            if (!ReadBase[address >> 11]) {
                if (status || !StatusRegister(address)) return 0;
                status = true;
            }
        }
        cycles += kCycles[op];
        pc += length;
    }
    return cycles;
}

// The counting instruction of the last delay loop gone round in this slice
// (0x10000: none), for the slice's end to arm the ring with.
uint32_t countLoopAt = 0x10000;

// DEX, DEY, INX or INY closed by a BNE back to it (a delay loop) changes only
// its register and flags from one round to the next. While no board hook
// counts cycles, no interrupt can be entered and the sound unit stays idle,
// the rounds that keep the branch taken and fit in the slice are charged at
// once, the register and flags set as they would end. at: the BNE, in
// cartridge ROM like the counting instruction; base: its cycles. The slice's
// end arms the ring with the loop (countLoopAt).
CPU_INLINE void SkipCountRounds(Slice& s, Regs& r, uint32_t at, int32_t base) {
    const uint32_t target = at - 1;
    if (!RomPage(target >> 11) || !RomPage(((at + 1) & 0xFFFF) >> 11)) return;
    const uint8_t op = ReadBase[target >> 11][target];
    const bool onX = op == 0xCA || op == 0xE8, down = op == 0xCA || op == 0x88;
    if (!onX && op != 0x88 && op != 0xC8) return;
    countLoopAt = target;
    const uint8_t count = onX ? r.X : r.Y;
    const int32_t extra = ((at + 2) ^ target) & 0xFF00 ? 2 : 1;
    if (MapIRQHook) return;
    LendHandOver(s);
    if (!MaySkipRounds(s, extra, r.P)) return;
    const int32_t round = kCycles[op] + base + extra;
    // The rounds before the one that reaches zero.
    const int32_t left = down ? count - 1 : 255 - count;
    const int32_t rounds = std::min({left, (s.stop - timestamp - 1) / round, (soundHandedLimit - soundHanded) / round});
    if (rounds <= 0) return;
    ChargeRounds(s, round, rounds);
    const uint8_t after = (uint8_t)(down ? count - rounds : count + rounds);
    if (onX)
        r.X = after;
    else
        r.Y = after;
    // The flags come from the count, as does prevP, which the BNE found.
    SetNZ(r, after);
    r.prevP = r.P;
}

// A waiting loop found to come round to the same registers, step by step:
// what each instruction costs, and the registers and open bus at its start as
// the interpreter keeps them there (prevP holds the flags at the start of the
// step before). Since every round repeats the last, any number of its
// instructions can be charged at once, ending on the same instruction,
// registers and counts as running them would. Armed while a slice ended
// inside it with nothing else run since, so that the next slice goes on at
// once.
struct LoopStep {
    Regs start;
    uint8_t cycles;   // base cycles, handed over at the instruction's start
    uint8_t extra;    // the taken branch's cycles after the hand-over
    uint8_t bus;      // the last byte read before it
    uint8_t pending;  // the cycles not yet handed over at its start
    uint8_t op;
    bool reads;       // whether it reads after the hand-over (all but NOP, CLC, SEC)
    uint8_t startsAt; // cycles from the round's first step to this one's start
    // In a ring that reads the status register: the cycles from this step's
    // start to the read of the first step at or after it that reads it.
    uint8_t readAfter;
};
// The longest round a ring may have: 16 bytes of two-cycle instructions and
// a branch that crosses a page.
constexpr int32_t kMaxRound = 36;
// A ring's end while it is not armed: no time stamp the lean way takes (it
// leaves those below zero to the interpreter).
constexpr int32_t kNoRing = INT32_MIN;
struct WaitRing {
    LoopStep step[17];  // at most 16 bytes of one-byte instructions and the branch
    uint32_t steps;
    int32_t round;
    // A ring that reads the status register: the step that reads it, the
    // cycles from the round's start to the read, and the value it reads.
    bool status;
    uint32_t statusStep;
    int32_t statusReadAt;
    uint8_t statusValue;
    // A delay loop (SkipCountRounds): the counting instruction and the BNE,
    // whose registers differ from round to round in the count alone, on X or
    // Y, counting down or up. Its steps hold the other registers.
    bool counting;
    uint8_t countBack;  // 1 counting down, 255 up: the count a step earlier
    uint32_t countShift;  // the count's place in the eight bytes of Regs
    uint64_t countBase[2];  // those bytes but the count and the N and Z flags
    bool plain;  // neither a status nor a counting ring
    // Whether the sound unit's work at a hand-over may stop the ring: an
    // interrupt may then be entered (the I flag is clear), or a sample
    // fetch leaves its byte on the bus of a step that reads nothing after it.
    bool soundMayStop;
    uint64_t roundInverse;  // 2^32 / round, rounded up
    // For each cycle c of a round (0 to round): the first step that starts
    // at c or later, and how far into the round it starts (round for the
    // next round's first step).
    uint8_t stepFrom[kMaxRound + 1], stepStartFrom[kMaxRound + 1];
    uint32_t next;  // the step to run next
    // The interrupt requests that may be entered in the ring: its
    // instructions leave the I flag as it is.
    uint32_t blockingRequests;
    // When the slice that armed it ended; kNoRing while it is not armed.
    int32_t endTimestamp = kNoRing;
    uint64_t frame;
    uint32_t mapChanges;
};
WaitRing waitRing;

// Records that the slice left the ring at time stamp end, in this frame and
// over this map: what ResumeRing and the lean way check it by.
CPU_INLINE void MarkRingEnd(WaitRing& w, bool armed, int32_t end) {
    w.endTimestamp = armed ? end : kNoRing;
    w.frame = timestampbase;
    w.mapChanges = readBaseChanges;
}

// Sets the ring's round of cycles, and what follows from it and the steps'
// starts, the ring going on from its first step; false for a round longer
// than the tables hold.
bool SetRound(WaitRing& w, int32_t round) {
    if (round <= 0 || round > kMaxRound) return false;
    w.round = round;
    w.roundInverse = (1ull << 32) / (uint32_t)round + 1;
    w.next = 0;
    w.plain = !w.status && !w.counting;
    w.blockingRequests = w.step[0].start.P & I_FLAG ? kAlways : ~0u;
    w.soundMayStop = !(w.step[0].start.P & I_FLAG);
    for (uint32_t j = 0; j < w.steps; j++) w.soundMayStop |= !w.step[j].reads;
    uint32_t i = 0;
    for (int32_t c = 0; c <= round; c++) {
        while (i < w.steps && w.step[i].startsAt < c) i++;
        w.stepFrom[c] = (uint8_t)(i < w.steps ? i : 0);
        w.stepStartFrom[c] = (uint8_t)(i < w.steps ? w.step[i].startsAt : round);
    }
    if (w.status) {
        for (uint32_t j = 0; j < w.steps; j++)
            w.step[j].readAfter =
                (uint8_t)(w.statusReadAt - w.step[j].startsAt + (w.statusStep < j ? round : 0));
    }
    return true;
}

// Arms the ring as the one instruction of a loop that jumps or branches to
// itself in cartridge ROM (base and extra: its cycles before and after the
// hand-over), the slice ending at its start with r, so that the next slices
// take the lean way.
__attribute__((noinline)) void ArmIdleRing(WaitRing& w, const Regs& r, int32_t base, int32_t extra) {
    w.step[0] = LoopStep{r, (uint8_t)base, (uint8_t)extra, X.dataBus, (uint8_t)extra,
                         ReadBase[r.PC >> 11][r.PC], true, 0, 0};
    w.steps = 1;
    w.status = w.counting = false;
    if (!SetRound(w, base + extra)) return;
    MarkRingEnd(w, true, timestamp);
}

// A jump or taken branch that lands on itself (a program waiting for an
// interrupt) changes nothing but the time from one round to the next. While
// no board hook counts cycles, no interrupt can be entered and the sound unit
// stays idle, the rounds that fit in the slice are charged at once, with the
// counts they would have had one by one. at: the instruction, length bytes
// long, read straight from memory; base and extra: its cycles before and
// after the hand-over; r: the registers it left. A slice that ends this way
// in cartridge ROM arms the ring for the next.
CPU_INLINE void SkipIdleRounds(Slice& s, const Regs& r, uint32_t at, uint32_t length, int32_t base,
                               int32_t extra) {
    const uint32_t last = ((at + length - 1) & 0xFFFF) >> 11;
    if (!ReadBase[at >> 11] || !ReadBase[last] || MapIRQHook) return;
    LendHandOver(s);
    if (!MaySkipRounds(s, extra, r.P)) return;
    const int32_t round = base + extra;  // cycles per round, all handed at its start
    // One instruction a round: the slice ends after the round that reaches it.
    ChargeRounds(s, round, (s.stop - timestamp + round - 1) / round);
    if (timestamp >= s.stop && RomPage(at >> 11) && RomPage(last)) {
        Regs held;
        CopyRegs(held, r);
        ArmIdleRing(waitRing, held, base, extra);
    }
}

// Arms the ring as the delay loop whose counting instruction is at target
// (SkipCountRounds found one there earlier in the slice), the slice ending
// with r at one of its two instructions, if the loop is still there.
__attribute__((noinline)) void ArmCountRing(WaitRing& w, const Regs& r, uint32_t target) {
    const uint32_t at = target + 1, operand = (at + 1) & 0xFFFF;
    if (!RomPage(target >> 11) || !RomPage(operand >> 11)) return;
    const uint8_t op = ReadBase[target >> 11][target];
    if ((op != 0xCA && op != 0xE8 && op != 0x88 && op != 0xC8) || ReadBase[at >> 11][at] != 0xD0 ||
        ReadBase[operand >> 11][operand] != 0xFD)
        return;
    const uint8_t extra = ((at + 2) ^ target) & 0xFF00 ? 2 : 1;
    Regs start = r;
    start.PC = (uint16_t)target;
    // The same loop over the same map with the same other registers, as
    // the ring still holds it: only where it goes on changes.
    if (w.counting && w.step[0].start.PC == target && w.mapChanges == readBaseChanges) {
        Regs base = start;
        base.P &= ~(N_FLAG | Z_FLAG);
        base.prevP = base.P;
        uint64_t bytes;
        memcpy(&bytes, &base, sizeof base);
        if ((bytes & ~(0xFFull << w.countShift)) == w.countBase[0]) {
            w.next = r.PC == target ? 0 : 1;
            MarkRingEnd(w, true, timestamp);
            return;
        }
    }
    w.step[0] = LoopStep{start, kCycles[op], 0, ReadBase[operand >> 11][operand], extra, op, false, 0, 0};
    start.PC = (uint16_t)at;
    w.step[1] = LoopStep{start, kCycles[0xD0], extra, op, 0, 0xD0, true, kCycles[op], 0};
    w.steps = 2;
    w.status = false;
    w.counting = true;
    w.countBack = op == 0xCA || op == 0x88 ? 1 : 255;
    w.countShift = 8 * (op == 0xCA || op == 0xE8 ? offsetof(Regs, X) : offsetof(Regs, Y));
    for (uint32_t i = 0; i < 2; i++) {
        Regs base = w.step[i].start;
        base.P &= ~(N_FLAG | Z_FLAG);
        base.prevP = base.P;
        memcpy(&w.countBase[i], &base, sizeof base);
        w.countBase[i] &= ~(0xFFull << w.countShift);
    }
    if (!SetRound(w, kCycles[op] + kCycles[0xD0] + extra)) return;
    w.next = r.PC == target ? 0 : 1;
    MarkRingEnd(w, true, timestamp);
}

CPU_INLINE bool SameRegs(const Regs& a, const Regs& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Steps through one pure instruction (kPureLengths) at t.PC - 1.
void PureStep(Regs& t, uint8_t op) {
#define CPU_PURE_CASE(n) \
    case 0x##n: ExecuteOp<Pass::Normal, 0x##n>(t); break;
    switch (op) {
        CPU_PURE_CASE(EA) CPU_PURE_CASE(18) CPU_PURE_CASE(38)
        CPU_PURE_CASE(A9) CPU_PURE_CASE(A2) CPU_PURE_CASE(A0) CPU_PURE_CASE(C9) CPU_PURE_CASE(E0)
        CPU_PURE_CASE(C0) CPU_PURE_CASE(29) CPU_PURE_CASE(09) CPU_PURE_CASE(49)
        CPU_PURE_CASE(A5) CPU_PURE_CASE(A6) CPU_PURE_CASE(A4) CPU_PURE_CASE(C5) CPU_PURE_CASE(E4)
        CPU_PURE_CASE(C4) CPU_PURE_CASE(25) CPU_PURE_CASE(05) CPU_PURE_CASE(45) CPU_PURE_CASE(24)
        CPU_PURE_CASE(AD) CPU_PURE_CASE(AE) CPU_PURE_CASE(AC) CPU_PURE_CASE(CD) CPU_PURE_CASE(EC)
        CPU_PURE_CASE(CC) CPU_PURE_CASE(2D) CPU_PURE_CASE(0D) CPU_PURE_CASE(4D) CPU_PURE_CASE(2C)
        default: break;
    }
#undef CPU_PURE_CASE
}

// Lays out the loop from r.PC through the branch at at, which PureRoundCycles
// found pure, by stepping through one round from r; false unless the round
// comes back to r. Its reads are plain, so stepping them again changes
// nothing but the open bus, which is put back; a read of the status register
// is stepped as the debugging view reads it, without its effects (the value
// a read would return now, which is what every round reads while the
// picture unit says it is steady).
bool BuildRing(WaitRing& w, const Regs& r, uint32_t at, int32_t extra, int32_t round, bool status) {
    const uint8_t bus = X.dataBus;
    const int32_t debugging = zamoindbg;
    zamoindbg = 1;
    Regs t = r;
    uint32_t n = 0, cycles = 0;
    uint8_t busBefore = bus, pending = (uint8_t)extra;
    w.status = status;
    w.counting = false;
    w.statusValue = (uint8_t)(PPU[2] | (PPUGenLatch & 0x1F));
    while (t.PC < at) {
        const uint16_t pc = t.PC;
        const uint8_t op = ReadBase[pc >> 11][pc];
        if (status && kPureLengths.of[op] == 3 &&
            !ReadBase[(ReadBase[(pc + 2) >> 11][pc + 2] << 8 | ReadBase[(pc + 1) >> 11][pc + 1]) >> 11]) {
            w.statusStep = n;
            w.statusReadAt = (int32_t)cycles + kCycles[op];
        }
        w.step[n++] =
            LoopStep{t, kCycles[op], 0, busBefore, pending, op, kPureLengths.of[op] > 1, (uint8_t)cycles, 0};
        cycles += kCycles[op];
        t.prevP = t.P;
        X.dataBus = op;
        t.PC++;
        PureStep(t, op);
        busBefore = X.dataBus;
        pending = 0;
    }
    zamoindbg = debugging;
    X.dataBus = bus;
    const uint8_t branch = ReadBase[at >> 11][at];
    w.step[n++] = LoopStep{t, kCycles[branch], (uint8_t)extra, busBefore, 0, branch, true, (uint8_t)cycles, 0};
    w.steps = n;
    if (!SetRound(w, round)) return false;
    // After the branch: the registers the round started from, the flags at
    // the start of the branch in prevP.
    t.PC = r.PC;
    t.prevP = t.P;
    return w.step[n - 1].start.PC == at && SameRegs(t, r);
}

// How far a ring may go: its steps start before stop, and the status
// register reads it stands for before deferUntil leave their catch-ups of the
// row to the last of them; reads from there on catch up one by one.
struct RingBounds {
    int32_t stop, deferUntil;
};

// The bounds for a ring in a slice that stops at stop: for a ring that reads
// the status register, stop is INT32_MIN unless the register reads the value
// the ring was laid out with and goes on doing so; then the slice's stop, or
// earlier so that every read the ring stands for (at most 4 cycles into its
// step, and a sample fetch's 4 more) comes before the picture unit may change
// what it reads.
CPU_INLINE RingBounds StatusRingStop(int32_t stop, const WaitRing& w) {
    // A read clears the vertical blank flag, so the next one would differ.
    if ((PPU[2] & 0x80) || (uint8_t)(PPU[2] | (PPUGenLatch & 0x1F)) != w.statusValue) return {INT32_MIN, 0};
    const StatusSteadiness steady = ZAMOPPU_StatusSteadyUntil();
    return {steady.until - 8 < stop ? steady.until - 8 : stop, steady.deferUntil};
}
CPU_INLINE RingBounds RingStop(int32_t stop, const WaitRing& w) {
    return w.status ? StatusRingStop(stop, w) : RingBounds{stop, INT32_MAX};
}

// The registers of a counting ring at step (0: the counting instruction, 1:
// the BNE) with count in its register, as the eight bytes of Regs. At the
// BNE, prevP holds the flags from before the count changed.
CPU_INLINE uint64_t CountRegs(const WaitRing& w, uint32_t step, uint8_t count) {
    const uint64_t flags = ZNTable[count];
    const uint64_t before = step == 0 ? flags : ZNTable[(uint8_t)(count + w.countBack)];
    return w.countBase[step] | (uint64_t)count << w.countShift | flags << (8 * offsetof(Regs, P)) |
           before << (8 * offsetof(Regs, prevP));
}

// The count a counting ring holds in the registers held (as the bytes of
// Regs), or -1 unless they are the ring's at its next step with a BNE still
// to be taken there.
CPU_INLINE int32_t CountHeld(const WaitRing& w, uint64_t held) {
    const uint8_t count = (uint8_t)(held >> w.countShift);
    return held != CountRegs(w, w.next, count) || (w.next == 1 && count == 0) ? -1 : count;
}

// The counting steps a counting ring starts from one that finds count (the
// last of them finds it zero).
CPU_INLINE uint32_t CountsToZero(const WaitRing& w, uint8_t count) {
    return w.countBack == 1 ? (count ? count : 256u) : 256u - count;
}

// The BNEs in a row a counting ring takes from the one that finds count.
CPU_INLINE uint32_t TakenFrom(const WaitRing& w, uint8_t count) {
    return w.countBack == 1 ? count : (uint8_t)(0 - count);
}

// Hands the sound unit, which has work there, the cycles of a ring step's
// hand-over (t: its time stamp, handed: the cycles handed before it), as the
// interpreter would with the instruction's opcode on the bus; a sample fetch
// moves t on. False if the ring must stop after the step: an interrupt may
// then be entered, or the fetch left its byte on the bus of a step that
// reads nothing after it (leftOnBus).
CPU_INLINE bool HandStepToSound(const LoopStep& step, int32_t& t, int32_t& handed, int32_t cycles,
                                int32_t& leftOnBus) {
    timestamp = t;
    soundHanded = handed;
    X.dataBus = step.op;
    ZAMO_SoundCPUStep(cycles);
    handed = soundHanded;
    t = timestamp;
    bool goesOn = true;
    if (!step.reads && X.dataBus != step.op) {
        leftOnBus = X.dataBus;
        goesOn = false;
    }
    if (RequestMayEnter(step.start.P)) goesOn = false;
    return goesOn;
}

// Runs the ring from its next step until b.stop. Where the sound unit has
// work, it is handed the cycles as the interpreter would; the ring stops
// after that step if an interrupt may then be entered, or if a sample fetch
// left its byte on the bus of a step that reads nothing after it. The status
// register reads it stood for leave what they would: the unit's data bus
// latch, the write toggle and the row drawn up to the dot of the last read.
// A counting ring (kCount) keeps its count apart from the steps' registers
// and stops at the BNE that finds it zero.
template <bool kStatus, bool kCount>
CPU_INLINE void RunRingOf(Slice& s, Regs& r, WaitRing& w, RingBounds b) {
    int32_t t = timestamp, handedAt = s.handedAt, handed = soundHanded;
    int32_t lastStatusRead = INT32_MIN;  // one whose catch-up is still due
    bool statusRead = false;
    uint32_t i = w.next;
    int32_t leftOnBus = -1;
    bool goesOn = true, wholeRounds = false;
    uint8_t count = 0;
    if constexpr (kCount) {
        uint64_t held;
        memcpy(&held, &r, sizeof held);
        count = (uint8_t)(held >> w.countShift);
    }
    // Whole rounds from step i while the next still starts before the stop
    // (and their reads come before deferUntil) and the sound unit stays idle;
    // the quotient by the inverse is exact below 2^32 / round. Looked at
    // first, and again each time the sound unit had work and the ring goes on.
    // The last hand-over in them hands what is pending at step i's start,
    // and before it any cycles a sample fetch took, which the unit's room
    // must hold too.
    auto chargeWholeRounds = [&]() {
        const int32_t unit = soundHandedLimit - handed - (t - handedAt - w.step[i].pending);
        const int32_t room =
            kStatus ? std::min({b.stop - 1 - t, b.deferUntil - 1 - t, unit}) : std::min(b.stop - 1 - t, unit);
        if (room < w.round) return;
        uint32_t rounds = (uint32_t)(((uint64_t)std::min(room, 1 << 20) * w.roundInverse) >> 32);
        if constexpr (kCount) {
            // Each round counts once and takes the BNE once, the count first
            // from the counting instruction.
            const uint32_t taken = TakenFrom(w, i == 0 ? (uint8_t)(count - w.countBack) : count);
            if (rounds > taken) rounds = taken;
            count = (uint8_t)(count - rounds * w.countBack);
        }
        const int32_t cycles = (int32_t)rounds * w.round;
        t += cycles;
        handed += cycles;
        handedAt += cycles;
        if constexpr (kStatus) {
            int32_t toRead = w.statusReadAt - w.step[i].startsAt;
            if (toRead <= 0) toRead += w.round;
            lastStatusRead = t - w.round + toRead;
            statusRead = true;
        }
    };
    chargeWholeRounds();
    while (goesOn && t < b.stop) {
        if (kCount && i == 1 && count == 0) break;
        const LoopStep& step = w.step[i];
        t += step.cycles;
        const int32_t cycles = t - handedAt;
        handedAt = t;
        if (handed + cycles <= soundHandedLimit) {
            handed += cycles;
        } else {
            wholeRounds = true;
            if (!HandStepToSound(step, t, handed, cycles, leftOnBus)) goesOn = false;
        }
        if (kStatus && i == w.statusStep) {
            statusRead = true;
            if (t >= b.deferUntil) {
                if (lastStatusRead != INT32_MIN) ZAMOPPU_StatusRead(lastStatusRead);
                ZAMOPPU_StatusRead(t);
                lastStatusRead = INT32_MIN;
            } else {
                lastStatusRead = t;
            }
        }
        t += step.extra;
        if (kCount && i == 0) count = (uint8_t)(count - w.countBack);
        i = i + 1 == w.steps ? 0 : i + 1;
        if (wholeRounds && goesOn) {
            wholeRounds = false;
            chargeWholeRounds();
        }
    }
    timestamp = t;
    soundHanded = handed;
    s.handedAt = handedAt;
    w.next = i;
    if constexpr (kCount) {
        const uint64_t regs = CountRegs(w, i, count);
        memcpy(&r, &regs, sizeof r);
    } else {
        r = w.step[i].start;
    }
    X.dataBus = leftOnBus >= 0 ? (uint8_t)leftOnBus : w.step[i].bus;
    MarkRingEnd(w, goesOn && t >= s.stop, t);
    if (kStatus && statusRead) {
        PPUGenLatch = w.statusValue;
        vtoggle = 0;
        if (lastStatusRead != INT32_MIN) ZAMOPPU_StatusRead(lastStatusRead);
    }
}

__attribute__((noinline)) void RunStatusRing(Slice& s, Regs& r, WaitRing& w) {
    const RingBounds b = StatusRingStop(s.stop, w);
    if (b.stop > timestamp) RunRingOf<true, false>(s, r, w, b);
}

// Runs the ring as far as RingStop lets it, if it lets it run at all.
void RunRing(Slice& s, Regs& r, WaitRing& w) {
    if (w.status)
        RunStatusRing(s, r, w);
    else if (w.counting)
        RunRingOf<false, true>(s, r, w, {s.stop, INT32_MAX});
    else
        RunRingOf<false, false>(s, r, w, {s.stop, INT32_MAX});
}

// At the start of a slice: goes on round the ring the last slice ended in
// while nothing has run, been mapped or been requested since.
CPU_INLINE void ResumeRing(Slice& s, Regs& r) {
    WaitRing& w = waitRing;
    // A slice too short for an instruction leaves everything as it was.
    if (w.endTimestamp == kNoRing || SliceSpent(s)) return;
    const int32_t end = w.endTimestamp;
    w.endTimestamp = kNoRing;
    const LoopStep& step = w.step[w.next];
    if (timestamp != end || timestampbase != w.frame || readBaseChanges != w.mapChanges || X.dataBus != step.bus)
        return;
    if (w.counting) {
        uint64_t held;
        memcpy(&held, &r, sizeof held);
        if (CountHeld(w, held) < 0) return;
    } else if (!SameRegs(r, step.start)) {
        return;
    }
    // RunRing hands the sound unit its work step by step, even at the first.
    if (MayRunRing(s, step.pending, r.P)) RunRing(s, r, w);
}

// ResumeRing on a copy of the registers (see CopyRegs), made only while a
// ring is armed and the slice has room.
CPU_INLINE void ResumeRingOf(Slice& s, Regs& r) {
    if (waitRing.endTimestamp == kNoRing || SliceSpent(s)) return;
    Regs held;
    CopyRegs(held, r);
    ResumeRing(s, held);
    r = held;
}

// The registers as the record holds them, in the layout of Regs.
static_assert(offsetof(X6502State, A) - offsetof(X6502State, PC) == offsetof(Regs, A) &&
                  offsetof(X6502State, X) - offsetof(X6502State, PC) == offsetof(Regs, X) &&
                  offsetof(X6502State, Y) - offsetof(X6502State, PC) == offsetof(Regs, Y) &&
                  offsetof(X6502State, S) - offsetof(X6502State, PC) == offsetof(Regs, S) &&
                  offsetof(X6502State, P) - offsetof(X6502State, PC) == offsetof(Regs, P) &&
                  offsetof(X6502State, prevP) - offsetof(X6502State, PC) == offsetof(Regs, prevP) &&
                  sizeof(Regs) == 8,
              "the record's registers lie as Regs");
CPU_INLINE bool RecordHolds(const Regs& r) { return memcmp(&X.PC, &r, sizeof r) == 0; }
CPU_INLINE void StoreRecord(const Regs& r) { memcpy(&X.PC, &r, sizeof r); }

// Where a ring that goes on from step from at the time stamp stops in a
// slice of cycles more: at the first step that starts at or after the stop.
struct RingEnd {
    uint32_t next;
    int32_t end, ran;  // ran: the cycles from the time stamp to end
    // The whole rounds from the start of from's round, and the cycles into
    // the round after them at which the slice stops.
    uint32_t rounds, rest;
};
CPU_INLINE RingEnd RingEndAfter(const WaitRing& w, const LoopStep& from, uint32_t cycles) {
    const uint32_t into = (uint32_t)from.startsAt + cycles;
    const uint32_t rounds = (uint32_t)((into * w.roundInverse) >> 32);
    const uint32_t rest = into - rounds * (uint32_t)w.round;
    const int32_t ran = (int32_t)(rounds * (uint32_t)w.round + w.stepStartFrom[rest] - from.startsAt);
    return {w.stepFrom[rest], timestamp + ran, ran, rounds, rest};
}

// Leaves the record but its budget as the ring leaves it at step next at
// end.
CPU_INLINE void LeaveRing(WaitRing& w, RingEnd e, int32_t handed) {
    const LoopStep& to = w.step[e.next];
    X.pendingCycles = to.pending;
    timestamp = e.end;
    soundHanded = handed;
    StoreRecord(to.start);
    X.dataBus = to.bus;
    w.next = e.next;
    w.endTimestamp = e.end;
}

// The sound unit's handed cycles once the ring went from step from to step
// to in ran cycles; every hand-over on the way leaves the unit idle if the
// last does.
CPU_INLINE int32_t HandedAfter(const LoopStep& from, const LoopStep& to, int32_t ran) {
    return soundHanded + ran + from.pending - to.pending;
}

void RunSlice(int64_t budget);

// A lean slice's budget in whole cycles, rounded up: a sixteenth, then a
// third (the budget is positive and within kLeanBudget).
CPU_INLINE uint32_t LeanCycles(int32_t budget) {
    return (uint32_t)((((uint32_t)budget + 47) >> 4) * 0xAAAAAAABull >> 33);
}

// The counting steps a counting ring starts in ran cycles from step from,
// one a round.
CPU_INLINE uint32_t CountedIn(const WaitRing& w, const LoopStep& from, int32_t ran) {
    return (uint32_t)((from.startsAt + ran + w.round - 1) / w.round) - (from.startsAt != 0);
}

// Whether the lean slice leaves timed events to its end (see
// X6502_RunWithEvents); round a status ring, the last read's catch-up then
// waits for them: its time stamp, and that of its instruction's start.
bool eventsLate;
struct {
    int32_t at = INT32_MIN, stepAt;
} lateStatusRead;

// A lean slice (RunLeanSlice) of a plain ring, of a counting ring whose
// BNEs are all taken in it, or of a status ring whose reads may all leave
// their catch-ups to the last, in which the sound unit has work at a
// hand-over: runs it as RunRingOf would, the quiet stretches from the table
// of the steps' starts and each hand-over with work as its own step, the
// cycles a sample fetch takes left pending for the next. If the ring must
// stop at such a step, the rest of the slice is run by the interpreter.
// While the unit works the record holds the budget the slice began with and
// DMA charges the slice, as in the interpreter's slice. budget: the slice's
// dots added (64 bits wide only as RunSlice takes it); count: a counting
// ring's count.
__attribute__((noinline)) void RunLeanSoundSlice(int64_t wide, uint8_t count = 0) {
    WaitRing& w = waitRing;
    const int32_t budget = (int32_t)wide;
    const int32_t start = timestamp, stop = timestamp + (int32_t)LeanCycles(budget);
    int32_t pending = X.pendingCycles, lastRead = INT32_MIN, lastReadStart = 0, leftOnBus = -1;
    bool goesOn = true, armed = false;
    X.budget = budget;
    cpuSliceRunning = true;
    do {
        const LoopStep& from = w.step[w.next];
        // The last status read in the steps that start before the end.
        auto readsTo = [&](int32_t end, const LoopStep& to) {
            const int32_t last = end + to.readAfter - w.round;
            if (w.status && last >= timestamp + from.readAfter) {
                lastRead = last;
                lastReadStart = last - w.step[w.statusStep].cycles;
            }
        };
        // The first step whose hand-over reaches past the unit's room (the
        // cycles from the time stamp to the end of its base cycles): the one
        // before the first that starts past the room, if it ends past it.
        const int32_t left = stop - timestamp, room = soundHandedLimit - soundHanded - pending;
        uint32_t i = w.next;
        int32_t ran = 0;
        if (room >= left + w.round) {
            ran = left;
        } else if (room >= 0) {
            const RingEnd past = RingEndAfter(w, from, (uint32_t)room + 1);
            const uint32_t before = (past.next ? past.next : w.steps) - 1;
            const int32_t ranBefore = past.ran - w.step[before].cycles - w.step[before].extra;
            const bool inBefore = ranBefore + w.step[before].cycles > room;
            i = inBefore ? before : past.next;
            ran = inBefore ? ranBefore : past.ran;
        }
        if (ran >= left) {
            // Every step that starts in the slice hands over within the room.
            const RingEnd e = RingEndAfter(w, from, (uint32_t)left);
            readsTo(e.end, w.step[e.next]);
            if (w.counting) count = (uint8_t)(count - CountedIn(w, from, e.ran) * w.countBack);
            LeaveRing(w, e, soundHanded + e.ran + pending - w.step[e.next].pending);
            armed = true;
            break;
        }
        const LoopStep& step = w.step[i];
        // The count as step i starts, and as it ends.
        if (w.counting) count = (uint8_t)(count - (CountedIn(w, from, ran) + (i == 0)) * w.countBack);
        readsTo(timestamp + ran, step);
        const int32_t stepPending = ran ? step.pending : pending;
        int32_t t = timestamp + ran + step.cycles, handedBefore = soundHanded + ran + pending - stepPending;
        const int32_t handedAt = t;
        goesOn = HandStepToSound(step, t, handedBefore, stepPending + step.cycles, leftOnBus);
        if (w.status && i == w.statusStep) {
            lastRead = t;
            lastReadStart = handedAt - step.cycles;
        }
        t += step.extra;
        timestamp = t;
        soundHanded = handedBefore;
        pending = t - handedAt;
        w.next = i + 1 == w.steps ? 0 : i + 1;
    } while (goesOn && timestamp < stop);
    if (!armed) {
        const LoopStep& to = w.step[w.next];
        StoreRecord(to.start);
        X.dataBus = leftOnBus >= 0 ? (uint8_t)leftOnBus : to.bus;
        X.pendingCycles = pending;
        MarkRingEnd(w, goesOn, timestamp);
    }
    if (w.counting) {
        // The registers are the steps' but for the count and its flags.
        const uint64_t after = CountRegs(w, w.next, count);
        memcpy(&X.PC, &after, sizeof after);
    }
    cpuSliceRunning = false;
    X.budget = budget - 48 * (timestamp - start);
    if (lastRead != INT32_MIN) {
        PPUGenLatch = w.statusValue;
        vtoggle = 0;
        // After the events left late, if any (the ring then does not stop).
        if (eventsLate)
            lateStatusRead = {lastRead, lastReadStart};
        else
            ZAMOPPU_StatusRead(lastRead);
    }
    if (!goesOn && timestamp < stop) RunSlice(X.budget);
}

// A counting ring goes the lean way (RunLeanSlice) while every BNE on the
// way is taken; else the slice is run by the interpreter.
__attribute__((noinline)) void RunLeanCountSlice(WaitRing& w, const LoopStep& from, int32_t budget,
                                                 uint32_t cycles) {
    uint64_t held;
    memcpy(&held, &X.PC, sizeof held);
    const int32_t heldCount = CountHeld(w, held);
    if (heldCount < 0) return RunSlice(budget);
    const uint8_t count = (uint8_t)heldCount;
    const RingEnd e = RingEndAfter(w, from, cycles);
    // The counting steps that start in the slice, one a round (the counting
    // instruction starts each round): one for each round begun before the
    // end, less the one begun before the slice when it began at the BNE.
    // A sample fetch on the way only leaves fewer.
    const uint32_t counted = e.rounds + (e.rest != 0) - w.next;
    if (counted >= CountsToZero(w, count)) return RunSlice(budget);
    const int32_t handed = HandedAfter(from, w.step[e.next], e.ran);
    // Its counting step reads nothing after its hand-over, so that the
    // sound unit's work may stop it: not past events left late.
    if (handed > soundHandedLimit) return eventsLate ? RunSlice(budget) : RunLeanSoundSlice(budget, count);
    X.budget = budget - 48 * e.ran;
    LeaveRing(w, e, handed);
    // The registers are the steps' but for the count and its flags.
    const uint64_t after = CountRegs(w, e.next, (uint8_t)(count - counted * w.countBack));
    memcpy(&X.PC, &after, sizeof after);
}

// The reads from firstRead to lastRead, one a round, of a ring that reads
// the status register, the last at or after deferUntil: from there on each
// read catches up, the last read before it first. While they run the record
// holds the budget the slice began with.
__attribute__((noinline)) void CatchUpRingReads(const WaitRing& w, int32_t firstRead, int32_t lastRead,
                                                int32_t deferUntil, int32_t budget) {
    X.budget = budget;
    int32_t read = firstRead;
    if (firstRead < deferUntil) {
        read += (deferUntil - firstRead + w.round - 1) / w.round * w.round;
        ZAMOPPU_StatusRead(read - w.round);
    }
    for (; read <= lastRead; read += w.round) ZAMOPPU_StatusRead(read);
}

// A ring that reads the status register goes the lean way (RunLeanSlice)
// while the picture unit stays steady to the slice's end; the reads it
// stands for leave their catch-ups as RunRingOf leaves them. Else the slice
// is run by the interpreter.
__attribute__((noinline)) void RunLeanStatusSlice(int32_t budget, uint32_t cycles) {
    WaitRing& w = waitRing;
    // The picture unit first, while little else is at hand.
    const RingBounds bounds = StatusRingStop(timestamp + (int32_t)cycles, w);
    if (bounds.stop < timestamp + (int32_t)cycles) return RunSlice(budget);
    const LoopStep& from = w.step[w.next];
    if (!RecordHolds(from.start)) return RunSlice(budget);
    const RingEnd e = RingEndAfter(w, from, cycles);
    const LoopStep& to = w.step[e.next];
    const int32_t handed = HandedAfter(from, to, e.ran);
    if (handed > soundHandedLimit)
        return bounds.deferUntil == INT32_MAX && !(eventsLate && w.soundMayStop) ? RunLeanSoundSlice(budget)
                                                                                  : RunSlice(budget);
    // The reads: in the steps over the register that start in the slice,
    // one a round, from the first to the last (the one before the end's step).
    const int32_t firstRead = timestamp + from.readAfter;
    const int32_t lastRead = e.end + to.readAfter - w.round;
    if (lastRead < firstRead) {
        X.budget = budget - 48 * e.ran;
        LeaveRing(w, e, handed);
        return;
    }
    const bool deferred = lastRead < bounds.deferUntil;
    if (!deferred) {
        // Events left late leave every read's catch-up to the last.
        if (eventsLate) return RunSlice(budget);
        CatchUpRingReads(w, firstRead, lastRead, bounds.deferUntil, budget);
    }
    // No hook can look at the budget during the last read's catch-up: with
    // one the picture unit is never steady.
    X.budget = budget - 48 * e.ran;
    LeaveRing(w, e, handed);
    PPUGenLatch = w.statusValue;
    vtoggle = 0;
    // The last read, whose catch-up is still due: after the events left
    // late, if any.
    if (!deferred) return;
    if (eventsLate)
        lateStatusRead = {lastRead, lastRead - w.step[w.statusStep].cycles};
    else
        ZAMOPPU_StatusRead(lastRead);
}

// Most slices in a frame where the program waits either are spent before
// their first instruction or go round the armed ring to their end, the sound
// unit staying idle. Those are run here as the interpreter's way through
// BeginSlice, ResumeRing, RunRing and EndSlice would run them, with the ring's
// end worked out from the table of its steps' starts. budget: the slice's
// dots added, within kLeanBudget, the time stamp within kLeanTimestamp (where
// the clamps of BeginSliceAt leave the counts as they are). False, nothing
// changed, for any other slice.
constexpr int64_t kLeanBudget = 1 << 26;
constexpr uint32_t kLeanTimestamp = INT32_MAX - (1 << 24);
// Whether a slice's budget (its dots added) and the time stamp lie there.
CPU_INLINE bool InLeanRange(int64_t budget) {
    return (uint64_t)(budget + kLeanBudget) <= 2 * kLeanBudget && (uint32_t)timestamp <= kLeanTimestamp;
}
CPU_INLINE bool RunLeanSlice(int32_t budget) {
    if (budget <= 0) {
        X.budget = budget;
        if ((uint32_t)X.pendingCycles > (uint32_t)kMaxPendingCycles) X.pendingCycles = 0;
        return true;
    }
    WaitRing& w = waitRing;
    const LoopStep& from = w.step[w.next];
    // A sound unit with work at the next hand-over (a limit below zero) is
    // caught with the other hand-overs: no slice hands over fewer than none.
    if (timestamp != w.endTimestamp || timestampbase != w.frame || readBaseChanges != w.mapChanges ||
        X.dataBus != from.bus || X.pendingCycles != from.pending || MapIRQHook || (X.interrupts & w.blockingRequests))
        return false;
    const uint32_t cycles = LeanCycles(budget);
    if (!w.plain) {
        if (w.counting)
            RunLeanCountSlice(w, from, budget, cycles);
        else
            RunLeanStatusSlice(budget, cycles);
        return true;
    }
    if (!RecordHolds(from.start)) return false;
    const RingEnd e = RingEndAfter(w, from, cycles);
    const int32_t handed = HandedAfter(from, w.step[e.next], e.ran);
    if (handed <= soundHandedLimit) {
        X.budget = budget - 48 * e.ran;
        LeaveRing(w, e, handed);
    } else {
        RunLeanSoundSlice(budget);
    }
    return true;
}

// A round that came back to the registers it started from; true when the
// ring ran, leaving the loop at another step.
__attribute__((noinline)) bool SkipFlagRound(Slice& s, Regs& r, uint32_t at, int32_t base,
                                             FlagLoop& last) {
    LendHandOver(s);
    const int32_t extra = ((at + 2) ^ r.PC) & 0xFF00 ? 2 : 1;
    if (last.roundAt != at || last.roundTarget != r.PC || last.roundChanges != readBaseChanges) {
        last.roundAt = at;
        last.roundTarget = r.PC;
        last.roundChanges = readBaseChanges;
        last.round = PureRoundCycles(r.PC, at, base, extra, last.readsStatus);
    }
    const int32_t round = last.round;
    if (!round) return false;
    // Exactly one round since the last time, over the same pages.
    if (timestamp - last.timestamp != round || last.mapChanges != readBaseChanges || !MaySkipRounds(s, extra, r.P) ||
        !BuildRing(waitRing, r, at, extra, round, last.readsStatus))
        return false;
    if (RingStop(s.stop, waitRing).stop <= timestamp + round) return false;
    RunRing(s, r, waitRing);
    TakeHandOver(s);
    return true;
}

// The same on a copy of the registers, so that the interpreter's own never
// have their address taken and may stay in host registers.
CPU_INLINE bool SkipFlagRoundOf(Slice& s, Regs& r, uint32_t at, int32_t base, FlagLoop& last) {
    Regs held;
    CopyRegs(held, r);
    const bool ran = SkipFlagRound(s, held, at, base, last);
    r = held;
    return ran;
}

// Looked at only while the slice has room for more than one round of the
// shortest loops (five cycles); a loop already found to do more than wait is
// not recorded again.
CPU_INLINE void SkipFlagRounds(Slice& s, Regs& r, uint32_t at, int32_t base, FlagLoop& last) {
    if (last.roundAt == at && last.round == 0 && last.roundChanges == readBaseChanges) return;
    if (last.at == at && last.A == r.A && last.X == r.X && last.Y == r.Y && last.S == r.S && last.P == r.P &&
        last.frame == timestampbase && s.stop - timestamp > 5 && SkipFlagRoundOf(s, r, at, base, last)) {
        last.at = 0x10000;
        return;
    }
    last.at = at;
    last.timestamp = timestamp;
    last.frame = timestampbase;
    last.mapChanges = readBaseChanges;
    last.A = r.A;
    last.X = r.X;
    last.Y = r.Y;
    last.S = r.S;
    last.P = r.P;
}

// The stop for the one compare before each instruction: the slice's, unless
// a request may be entered at the next check or the one after (prevP or P
// with I clear).
CPU_INLINE int32_t CheckStop(const Slice& s, const Regs& r) {
    return RequestMayEnter(r.prevP & r.P) ? INT32_MIN : s.stop;
}

}  // namespace

void X6502_ForgetLoops(void) {
    flagLoop = kNoFlagLoop;
    waitRing.endTimestamp = kNoRing;
    waitRing.counting = false;
    countLoopAt = 0x10000;
}

// The hand-over of an instruction's base cycles, before it acts: while the
// board has no cycle hook and the sound unit would only let the cycles wait,
// the time stamp is noted for ZAMO_SoundCatchUp; else the cycles since the
// last hand-over go to the hooks as ChargeAndHandOver hands them.
__attribute__((noinline)) void HandOverEach(int32_t at) {
    const int32_t handed = at - cpuHandedAt;
    ZAMO_SoundCatchUp();
    ZAMO_SoundCPUStep(handed);
    cpuHandedAt = soundHandedAt = at;
    ZAMO_SoundSetHandStop();
}

CPU_INLINE void HandOver(int32_t cycles, uint8_t op) {
    const int32_t at = timestamp + cycles;
    timestamp = at;
    if (__builtin_expect(at <= soundHandStop, 1)) {
        cpuHandedAt = at;
        return;
    }
    // The hooks find the opcode on the bus.
    X.dataBus = op;
    if (MapIRQHook) {
        // A board that counts cycles is handed every instruction's, here in
        // line: the stop then stays below any time stamp, so that soundHanded
        // lacks none of the earlier ones.
        const int32_t handed = at - cpuHandedAt;
        cpuHandedAt = soundHandedAt = at;
        MapIRQHook(handed);
        ZAMO_SoundCPUStep(handed);
    } else {
        HandOverEach(at);
    }
}

// The opcode's fetch: from a plain page it leaves the opcode for its label
// or its operand's read to put on the bus.
CPU_INLINE uint8_t FetchOp(uint32_t address) {
    const uint8_t* base = ReadBase[address >> 11];
    if (__builtin_expect(base != nullptr, 1)) return base[address];
    return X.dataBus = ARead[address](address);
}

// The events X6502_RunWithEvents has yet to apply, each where the slice
// before it would have ended, the budget of the slices after the first and
// that of a dot.
namespace {
constexpr SliceEvent kNoEvent = {nullptr, 0, false, false};  // after a list's last, with no dots left
const SliceEvent* nextEvent;
int32_t eventsLeft, laterBudget, eventDot;
bool eventsEnded;       // X6502_EndEvents was called
bool eventsHandedBack;  // a slice ended at a timed event, its ring left to the lean way
}  // namespace

void X6502_EndEvents(void) {
    eventsLeft = 0;
    eventsEnded = true;
}

// The normal interpreter dispatches through a table of labels, each ending in
// its own copy of the loop head, so that the host predicts the jump to the
// next opcode from the one before it. Each label is that opcode's ExecuteOp.
// Apart from the lean way in, which has a function of its own so that it
// does not pay for the interpreter's registers. budget: the slice's dots
// added, within kBudgetLimit; 64 bits wide only so that X6502_RunNormal hands
// on the value it tested as it holds it.
namespace {
__attribute__((noinline)) void RunSlice(int64_t budget) {
#define CPU_LABEL_ADDRESS(n) &&op_##n,
    static void* const labels[256] = {CPU_ALL_OPCODES(CPU_LABEL_ADDRESS)};
#undef CPU_LABEL_ADDRESS

    Slice s = BeginSliceAt((int32_t)budget - laterBudget);
    Regs r = LoadRegs();
    ResumeRingOf(s, r);
    TakeHandOver(s);
    uint8_t op;
    // A slice spent before its first instruction (most often by the ring)
    // ends as the check below would end it.
    if (SliceSpent(s)) goto done;

    // One compare before each instruction stands for the slice's end and the
    // interrupt check: cpuStop is the slice's stop while no request can be
    // entered by the next two checks, and lowered by every request and by the
    // instructions that clear I while one is held off.
    cpuStop = CheckStop(s, r);

// The opcode fetch and the jump to its label. PC moves on after the read,
// which leaves the compiler the old and the new PC in one host register.
#define CPU_DISPATCH()                \
    do {                              \
        op = FetchOp(r.PC);           \
        r.PC++;                       \
        goto* labels[op];             \
    } while (0)

// After an opcode that leaves P as it found it (kLeavesP), prevP already
// holds P.
#define CPU_NEXT(leavesP)                           \
    do {                                            \
        if (timestamp >= cpuStop) goto check;       \
        if constexpr (!(leavesP)) r.prevP = r.P;    \
        CPU_DISPATCH();                             \
    } while (0)

    CPU_NEXT(false);

check:
    if (SliceSpent(s)) goto done;
    if (!MayInterrupt(r)) {
        cpuStop = CheckStop(s, r);
        r.prevP = r.P;
        CPU_DISPATCH();
    }
    flagLoop.at = 0x10000;
    if (CheckInterrupts<Pass::Normal>(r) && SliceSpent(s)) {
        r.prevP = r.P;
        goto done;
    }
    cpuStop = CheckStop(s, r);
    r.prevP = r.P;
    CPU_DISPATCH();

#define CPU_OPCODE_BODY(n)                                                          \
    op_##n:                                                                         \
    if constexpr (kBusAtLabel.of[0x##n]) X.dataBus = 0x##n;                         \
    if constexpr (MayLoopOnItself(0x##n)) {                                         \
        const uint16_t at = (uint16_t)(r.PC - 1);                                   \
        HandOver(kCycles[0x##n], 0x##n);                                            \
        ExecuteOp<Pass::Normal, 0x##n>(r);                                          \
        /* How far back it went (forward: above 0xFFFF0000), so that one        \
           compare passes over the branches that can close no loop; one not     \
           taken closes none. */                                                   \
        const uint32_t back = (uint32_t)(at - r.PC);                                \
        if ((0x##n == 0x4C || BranchTaken(0x##n, r.P)) &&                           \
            back <= (0x##n == 0x4C ? 0u : 16u)) {                                   \
            if (back == 0) {                                                        \
                if (0x##n == 0x4C)                                                  \
                    SkipIdleRounds(s, r, at, 3, kCycles[0x##n], 0);                 \
                else                                                                \
                    SkipIdleRounds(s, r, at, 2, kCycles[0x##n],                     \
                                   (at >> 8) == ((at + 2) >> 8) ? 1 : 2);            \
            } else if (back >= 2) {                                                 \
                SkipFlagRounds(s, r, at, kCycles[0x##n], flagLoop);                 \
            } else if (0x##n == 0xD0) {                                             \
                SkipCountRounds(s, r, at, kCycles[0x##n]);                          \
            }                                                                       \
            /* A loop's own way on, so that the other branches need not take   \
               the time stamp again after these calls. */                           \
            CPU_NEXT(kLeavesP.of[0x##n]);                                           \
        }                                                                           \
    } else {                                                                        \
        HandOver(kCycles[0x##n], 0x##n);                                            \
        ExecuteOp<Pass::Normal, 0x##n>(r);                                          \
        if constexpr (0x##n == 0x58 || 0x##n == 0x28 || 0x##n == 0x40) {             \
            if (X.interrupts) cpuStop = INT32_MIN;                                   \
        }                                                                           \
    }                                                                               \
    CPU_NEXT(kLeavesP.of[0x##n]);
    CPU_ALL_OPCODES(CPU_OPCODE_BODY)
#undef CPU_OPCODE_BODY

done:
    if (countLoopAt != 0x10000) {
        if ((uint32_t)(r.PC - countLoopAt) <= 1) {
            Regs held;
            CopyRegs(held, r);
            ArmCountRing(waitRing, held, countLoopAt);
        }
        countLoopAt = 0x10000;
    }
    if (__builtin_expect(eventsLeft != 0, 0)) {
        // A slice's end as the frame loop would see it, the event, then the
        // next slice's beginning. The events touch neither the sound unit nor
        // the board's counts, so the hand-over stays pending across them as
        // within a slice, unless a ring is to be gone on round; and only one
        // that looks at the time sees the budget and the pending cycles, so
        // for the others they stay in the slice until it ends.
        const SliceEvent& e = *nextEvent++;
        eventsLeft--;
        if (e.timed) {
            s.handedAt = cpuHandedAt;
            SyncSlice(s);
        }
        e.apply();
        // A ring to go round may go the lean way from the next row on.
        if (e.timed && eventsLeft && waitRing.endTimestamp != kNoRing) {
            eventsHandedBack = true;
            goto end;
        }
        ExtendSpentSlice(s, e.dots * eventDot);
        if (waitRing.endTimestamp != kNoRing) {
            LendHandOver(s);
            ResumeRingOf(s, r);
            TakeHandOver(s);
        }
        if (SliceSpent(s)) goto done;
        cpuStop = CheckStop(s, r);
        CPU_NEXT(false);
    }
#undef CPU_NEXT
#undef CPU_DISPATCH
    // After the last call, so that the slice's own copy of the hand-over
    // need not be kept.
end:
    LendHandOver(s);
    StoreRegs(r);
    EndSlice(s);
}
}  // namespace

// The budget is worked out once here for both ways; only counts from a state
// can lie outside the lean way's range, and they are held to theirs.
void X6502_RunNormal(int32_t dots) {
    const int64_t wide = SliceBudget(dots);
    if (!InLeanRange(wide)) return RunSlice(HeldBudget(wide));
    if (!RunLeanSlice((int32_t)wide)) RunSlice(wide);
}

// How far (1/48 cycles) before the time stamp at the ideal time of event e
// lies, in a run whose events from stop on begin at the ideal time end.
CPU_INLINE uint32_t IdealBefore(int32_t at, uint32_t end, const SliceEvent& e, const SliceEvent& stop, int32_t dot) {
    return 48u * (uint32_t)at - (end - (uint32_t)((e.restDots - stop.restDots) * dot));
}

// Applies the events a lean slice left to its end, which went on past some
// that look at the time: each of those finds the time stamp and budget of
// an instruction boundary at its stop. end: the ideal time (1/48 cycles) of
// the slice's end, where the events from stop on begin; dot: a dot's budget.
__attribute__((noinline)) void ApplyLeftLate(const SliceEvent* stop, uint32_t end, int32_t dot) {
    const int32_t at = timestamp, budget = X.budget;
    for (const SliceEvent *e = nextEvent, *last = nextEvent + eventsLeft; e != last; e++) {
        if (!e->timed) {
            e->apply();
            continue;
        }
        const uint32_t back = IdealBefore(at, end, *e, *stop, dot);
        timestamp = at - (int32_t)(back / 48);
        X.budget = -(int32_t)(back % 48);
        e->apply();
    }
    timestamp = at;
    X.budget = budget;
    eventsLeft = 0;
}

// After the events a lean slice round a status ring left late (from first
// to last): the catch-up of its last status read, if it came after the last
// timed one, whose set-up drops what came before; as ApplyLeftLate, that
// one found the first time stamp at or after its ideal time.
__attribute__((noinline)) void CatchUpLateStatusRead(const SliceEvent* first, const SliceEvent* last,
                                                     const SliceEvent& stop, uint32_t end, int32_t dot) {
    while (last != first && !last[-1].timed) last--;
    const int32_t lastAt =
        last == first ? INT32_MIN : timestamp - (int32_t)(IdealBefore(timestamp, end, last[-1], stop, dot) / 48);
    if (lateStatusRead.stepAt >= lastAt) ZAMOPPU_StatusRead(lateStatusRead.at);
    lateStatusRead.at = INT32_MIN;
}

// The dots after the first slice's that a lean slice which leaves timed
// events to its end may take round a status or counting ring: while the
// sound unit's work cannot stop it or it has none, and round a counting
// ring while the count lasts, less a round and a step for the rounding to
// whole steps.
CPU_INLINE int64_t LateRoomDots(const WaitRing& w, int32_t dots, int32_t dot) {
    if (w.plain) return INT64_MAX;
    int32_t room = w.soundMayStop ? soundHandedLimit - soundHanded - X.pendingCycles - kMaxRound : INT32_MAX / 48;
    if (w.counting) {
        uint64_t held;
        memcpy(&held, &X.PC, sizeof held);
        const int32_t count = CountHeld(w, held);
        const int32_t counts = count < 0 ? 0 : (int32_t)(CountsToZero(w, (uint8_t)count) - 1) * w.round - kMaxRound;
        room = std::min(room, counts);
    }
    return ((int64_t)room * 48 - X.budget) / dot - dots;
}

// The slices as one where the counts allow it: the interpreter applies each
// event at the first instruction boundary at or after the stop of the slice
// before it, where that slice would have ended. The lean way only reads
// memory and the status register, which the events leave alone and which
// leave them alone, so it applies the events at its end: up to the first
// that looks at the time, or, round a ring over the status register, the
// first that may change what it reads (its steadiness holds to a slice's end
// at most), which is applied where that slice ends. An event whose
// steadiness the state before the slice decides is passed over when it
// holds: the ring's reads change nothing that test looks at. An event that
// looks at the time only as lateInRing allows is passed over too: round a
// plain or counting ring, which read memory alone, and round a status ring
// where steadyAhead allows it, so that the ring may pass over several rows.
// The interpreter hands the rest back to the lean way at a timed event where
// it left a ring.
void X6502_RunWithEvents(int32_t dots, const SliceEvent* events, int32_t count) {
    eventsEnded = false;
    eventsHandedBack = false;
    const int32_t dot = DotsBudget(1);
    eventDot = dot;
    // Neither the slices nor the events change the interpreter.
    const bool normal = X6502_Run == X6502_RunNormal;
    while (count && normal) {
        const WaitRing& w = waitRing;
        const bool resumable = timestamp == w.endTimestamp;
        const bool statusRing = w.status && !w.counting && resumable;
        const SliceEvent& first = events[0];
        int32_t lean = first.lean[statusRing], leanDots = first.leanDots[statusRing];
        // Round a status ring, past each event that is steady as things
        // will be, the timed ones among them applied late; if the sound
        // unit's work may stop the ring, only while it has none up to the
        // slice's end (its work is left to a slice that ends at the next
        // timed event).
        bool late = false;
        const int64_t roomDots = LateRoomDots(w, dots, dot);
        if (statusRing) {
            for (int32_t ahead = 0; lean < count;) {
                const SliceEvent& e = events[lean];
                if (!e.steadyAhead || (e.timed && !e.lateInRing)) break;
                int32_t passed = lean + 1, passedDots = leanDots + e.dots;
                if (passed < count) {
                    passedDots += events[passed].leanDots[1];
                    passed += events[passed].lean[1];
                }
                if ((e.timed && passedDots > roomDots) || !e.steadyAhead(ahead)) break;
                if (e.timed) {
                    late = true;
                    ahead++;
                }
                lean = passed;
                leanDots = passedDots;
            }
        }
        // Round a plain ring or a counting ring, past each event that may
        // be applied late (round a counting ring, while the count lasts).
        while ((w.plain || w.counting) && resumable && lean < count && events[lean].lateInRing) {
            int32_t passed = lean + 1, passedDots = leanDots + events[lean].dots;
            if (passed < count) {
                passedDots += events[passed].leanDots[0];
                passed += events[passed].lean[0];
            }
            if (passedDots > roomDots) break;
            late = true;
            lean = passed;
            leanDots = passedDots;
        }
        const int32_t leanBudget = leanDots * dot;
        const int64_t leanWide = (int64_t)X.budget + dots * dot + leanBudget;
        if (InLeanRange(leanWide)) {
            nextEvent = events;
            eventsLeft = lean;
            laterBudget = leanBudget;
            eventsLate = late;
            const bool ran = RunLeanSlice((int32_t)leanWide);
            eventsLate = false;
            if (ran) {
                laterBudget = 0;
                // Those the slice left to its end (an interpreter's slice
                // within it may have applied some); none of them ends the
                // rest.
                if (!late) {
                    const SliceEvent* left = nextEvent;
                    for (const SliceEvent* end = left + eventsLeft; left != end; left++) left->apply();
                    eventsLeft = 0;
                } else if (eventsEnded) {
                    return;
                } else if (eventsHandedBack) {
                    // An interpreter's slice within it stopped at a timed event.
                    eventsHandedBack = false;
                    dots = nextEvent[-1].dots;
                    count -= (int32_t)(nextEvent - events);
                    events = nextEvent;
                    continue;
                } else {
                    // The slice ends where the events from lean on begin.
                    const SliceEvent& stop = lean < count ? events[lean] : kNoEvent;
                    const uint32_t end = 48u * (uint32_t)timestamp + (uint32_t)X.budget;
                    ApplyLeftLate(&stop, end, dot);
                    if (lateStatusRead.at != INT32_MIN) CatchUpLateStatusRead(events, events + lean, stop, end, dot);
                }
                if (lean == count) return;
                events[lean].apply();
                dots = events[lean].dots;
                count = eventsEnded ? 0 : count - lean - 1;
                events += lean + 1;
                continue;
            }
        }
        const int64_t wide = (int64_t)X.budget + (dots + first.restDots) * dot;
        if (!InLeanRange(wide)) break;
        nextEvent = events;
        eventsLeft = count;
        laterBudget = first.restDots * dot;
        RunSlice(wide);
        laterBudget = 0;
        eventsHandedBack = false;
        if (!eventsLeft) return;
        dots = nextEvent[-1].dots;
        events = nextEvent;
        count = eventsLeft;
    }
    // One slice at a time.
    eventsLeft = 0;
    laterBudget = 0;
    X6502_Run(dots);
    for (int32_t i = 0; i < count && !eventsEnded; i++) {
        events[i].apply();
        X6502_Run(events[i].dots);
    }
}

#undef CPU_ALL_OPCODES
#undef CPU_OPCODE_ROW
