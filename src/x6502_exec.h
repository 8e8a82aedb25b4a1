// The processor's instructions, addressing and time slices as inline code,
// shared by the normal interpreter (x6502_run.cpp, a file of its own so that
// editing the rest of the processor does not rebuild it) and the debugging
// interpreter (x6502.cpp).
#pragma once
#include <cstdint>
#include <cstring>

#include "memory.h"
#include "ppu.h"
#include "sound.h"
#include "x6502.h"
#include "zamo.h"

// clang-format off
#define CPU_CYCLE_COUNTS \
/*0x00*/ 7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6, \
/*0x10*/ 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, \
/*0x20*/ 6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6, \
/*0x30*/ 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, \
/*0x40*/ 6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6, \
/*0x50*/ 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, \
/*0x60*/ 6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6, \
/*0x70*/ 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, \
/*0x80*/ 2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, \
/*0x90*/ 2, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5, \
/*0xA0*/ 2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, \
/*0xB0*/ 2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4, \
/*0xC0*/ 2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, \
/*0xD0*/ 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, \
/*0xE0*/ 2, 6, 3, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, \
/*0xF0*/ 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
// clang-format on

// Set while a slice runs: DMA then charges the time stamp alone.
extern bool cpuSliceRunning;
// The normal interpreter's time stamp for its next look at the slice's end
// and the interrupt requests; every request lowers it.
extern int32_t cpuStop;

#define CPU_INLINE inline __attribute__((always_inline))

namespace {

// CycTable as a constant, so that each opcode's own code charges its base
// cycles as an immediate.
constexpr uint8_t kCycles[256] = {CPU_CYCLE_COUNTS};

// How an instruction reaches memory: the normal interpreter, the debugging
// interpreter's real pass (everything through the hooks or tables), and its
// trial pass (the same, but charging no time).
enum class Pass { Normal, Debug, Trial };

// The registers the run loop keeps in locals; the rest of the record stays in
// X because handlers, DMA and the interrupt sources use it mid-instruction.
struct Regs {
    uint16_t PC;
    uint8_t A, X, Y, S, P, prevP;
};

CPU_INLINE Regs LoadRegs() { return Regs{X.PC, X.A, X.X, X.Y, X.S, X.P, X.prevP}; }

CPU_INLINE void StoreRegs(const Regs& r) {
    X.PC = r.PC;
    X.A = r.A;
    X.X = r.X;
    X.Y = r.Y;
    X.S = r.S;
    X.P = r.P;
    X.prevP = r.prevP;
}

// Time is charged to the time stamp alone while a slice runs; the slice works
// out the budget and the cycles not yet handed over from it (see Slice).
template <Pass M>
CPU_INLINE void Charge(int32_t cycles) {
    if constexpr (M != Pass::Trial) timestamp += cycles;
}

template <Pass M>
CPU_INLINE uint8_t Rd(uint32_t address) {
    uint8_t value;
    if constexpr (M == Pass::Normal) {
        const uint8_t* base = ReadBase[address >> 11];
        value = base ? base[address] : ARead[address](address);
    } else
        value = X.readHook ? X.readHook(&X, address) : ARead[address](address);
    X.dataBus = value;
    return value;
}

template <Pass M>
CPU_INLINE void Wr(uint32_t address, uint8_t value) {
    if constexpr (M == Pass::Normal) {
        BWrite[address](address, value);
    } else {
        if (X.writeHook)
            X.writeHook(&X, address, value);
        else
            BWrite[address](address, value);
    }
}

// Zero page (data and pointers) and the stack: straight from the work RAM.
template <Pass M>
CPU_INLINE uint8_t RdRAM(uint32_t address) {
    if constexpr (M == Pass::Normal) {
        uint8_t value = RAM[address];
        X.dataBus = value;
        return value;
    } else {
        return Rd<M>(address);
    }
}

template <Pass M>
CPU_INLINE void WrRAM(uint32_t address, uint8_t value) {
    if constexpr (M == Pass::Normal)
        RAM[address] = value;
    else
        Wr<M>(address, value);
}

template <Pass M>
CPU_INLINE void Push(Regs& r, uint8_t value) {
    WrRAM<M>(0x100u + r.S, value);
    r.S--;
}

template <Pass M>
CPU_INLINE uint8_t Pull(Regs& r) {
    r.S++;
    return RdRAM<M>(0x100u + r.S);
}

CPU_INLINE void SetNZ(Regs& r, uint8_t v) { r.P = (r.P & ~(N_FLAG | Z_FLAG)) | ZNTable[v]; }

// A read whose bus value before it (bus) may not be on the bus yet: only a
// handler, which may look at the bus, needs it there; a plain page's byte
// replaces it at once.
template <Pass M>
CPU_INLINE uint8_t RdAfter(uint32_t address, uint8_t bus) {
    if constexpr (M == Pass::Normal) {
        const uint8_t* base = ReadBase[address >> 11];
        uint8_t value;
        if (base) {
            value = base[address];
        } else {
            X.dataBus = bus;
            value = ARead[address](address);
        }
        X.dataBus = value;
        return value;
    } else {
        return Rd<M>(address);
    }
}

// Addressing: each returns the effective address and advances PC. op: the
// opcode, which the normal interpreter leaves for the operand's read to put
// on the bus (RdAfter).
template <Pass M>
CPU_INLINE uint32_t ZpAddr(Regs& r, uint8_t op) {
    return RdAfter<M>(r.PC++, op);
}

template <Pass M>
CPU_INLINE uint32_t ZpIdxAddr(Regs& r, uint8_t op, uint8_t index) {
    return (RdAfter<M>(r.PC++, op) + index) & 0xFF;
}

// Two bytes, low first: one load where the host keeps that order.
CPU_INLINE uint32_t Le16(const uint8_t* p) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint16_t value;
    memcpy(&value, p, sizeof value);
    return value;
#else
    return p[0] | (uint32_t)p[1] << 8;
#endif
}

// kBus false: the operand is read next (RdAfter), and the normal
// interpreter leaves its high byte for that read to put on the bus.
template <Pass M, bool kBus = true>
CPU_INLINE uint32_t AbsAddr(Regs& r, uint8_t op) {
    if constexpr (M == Pass::Normal) {
        // Both bytes from one plain page: the same reads, looked up once.
        const uint32_t pc = r.PC;
        const uint8_t* base = ReadBase[pc >> 11];
        if (__builtin_expect(base && ((pc + 1) & 0x7FF) != 0, 1)) {
            const uint32_t address = Le16(base + pc);
            if constexpr (kBus) X.dataBus = (uint8_t)(address >> 8);
            r.PC += 2;
            return address;
        }
    }
    uint32_t lo = RdAfter<M>(r.PC, op);
    uint32_t hi = Rd<M>((uint16_t)(r.PC + 1));
    r.PC += 2;
    return lo | hi << 8;
}

// The operand of an absolute read.
template <Pass M>
CPU_INLINE uint8_t RdAbs(Regs& r, uint8_t op) {
    const uint32_t address = AbsAddr<M, false>(r, op);
    return RdAfter<M>(address, (uint8_t)(address >> 8));
}

// Reading instructions: a page crossing first reads the address the
// processor forms before fixing the high byte, then costs one cycle.
template <Pass M>
CPU_INLINE uint32_t IdxReadAddr(uint32_t base, uint8_t index) {
    uint32_t address = (base + index) & 0xFFFF;
    if ((address ^ base) & 0x100) {
        Rd<M>((base & 0xFF00) | (address & 0xFF));
        Charge<M>(1);
    }
    return address;
}

// The operand of an absolute indexed read.
template <Pass M>
CPU_INLINE uint8_t RdAbsIdx(Regs& r, uint8_t op, uint8_t index) {
    const uint32_t base = AbsAddr<M, false>(r, op);
    const uint32_t address = (base + index) & 0xFFFF;
    if ((address ^ base) & 0x100) {
        RdAfter<M>((base & 0xFF00) | (address & 0xFF), (uint8_t)(base >> 8));
        Charge<M>(1);
        return Rd<M>(address);
    }
    return RdAfter<M>(address, (uint8_t)(base >> 8));
}

// Storing and read-modify-write instructions always make that read.
template <Pass M>
CPU_INLINE uint32_t IdxWriteAddr(uint32_t base, uint8_t index) {
    Rd<M>((base & 0xFF00) | ((base + index) & 0xFF));
    return (base + index) & 0xFFFF;
}

// The same after an absolute operand.
template <Pass M>
CPU_INLINE uint32_t AbsIdxWriteAddr(Regs& r, uint8_t op, uint8_t index) {
    const uint32_t base = AbsAddr<M, false>(r, op);
    RdAfter<M>((base & 0xFF00) | ((base + index) & 0xFF), (uint8_t)(base >> 8));
    return (base + index) & 0xFFFF;
}

template <Pass M>
CPU_INLINE uint32_t IndXAddr(Regs& r, uint8_t op) {
    uint32_t pointer = (RdAfter<M>(r.PC++, op) + r.X) & 0xFF;
    uint32_t lo = RdRAM<M>(pointer);
    uint32_t hi = RdRAM<M>((pointer + 1) & 0xFF);
    return lo | hi << 8;
}

template <Pass M>
CPU_INLINE uint32_t IndPointer(Regs& r, uint8_t op) {
    uint32_t pointer = RdAfter<M>(r.PC++, op);
    uint32_t lo = RdRAM<M>(pointer);
    uint32_t hi = RdRAM<M>((pointer + 1) & 0xFF);
    return lo | hi << 8;
}

// Operations on a fetched value.
CPU_INLINE void Adc(Regs& r, uint8_t v) {
    uint32_t sum = r.A + v + (r.P & C_FLAG);
    uint8_t overflow = ((~(r.A ^ v) & (r.A ^ sum)) & 0x80) >> 1;
    r.A = (uint8_t)sum;
    r.P = (r.P & ~(C_FLAG | V_FLAG | N_FLAG | Z_FLAG)) | (sum >> 8) | overflow | ZNTable[r.A];
}

CPU_INLINE void Sbc(Regs& r, uint8_t v) { Adc(r, v ^ 0xFF); }

CPU_INLINE void Cmp(Regs& r, uint8_t reg, uint8_t v) {
    r.P = (r.P & ~(C_FLAG | N_FLAG | Z_FLAG)) | (reg >= v ? C_FLAG : 0) |
          ZNTable[(uint8_t)(reg - v)];
}

CPU_INLINE void Bit(Regs& r, uint8_t v) {
    r.P = (r.P & ~(N_FLAG | V_FLAG | Z_FLAG)) | (v & (N_FLAG | V_FLAG)) | ((r.A & v) ? 0 : Z_FLAG);
}

CPU_INLINE uint8_t Asl(Regs& r, uint8_t v) {
    r.P = (r.P & ~C_FLAG) | (v >> 7);
    v <<= 1;
    SetNZ(r, v);
    return v;
}

CPU_INLINE uint8_t Lsr(Regs& r, uint8_t v) {
    r.P = (r.P & ~C_FLAG) | (v & 1);
    v >>= 1;
    SetNZ(r, v);
    return v;
}

CPU_INLINE uint8_t Rol(Regs& r, uint8_t v) {
    uint8_t carry = v >> 7;
    v = (uint8_t)(v << 1) | (r.P & C_FLAG);
    r.P = (r.P & ~C_FLAG) | carry;
    SetNZ(r, v);
    return v;
}

CPU_INLINE uint8_t Ror(Regs& r, uint8_t v) {
    uint8_t carry = v & 1;
    v = (v >> 1) | (uint8_t)((r.P & C_FLAG) << 7);
    r.P = (r.P & ~C_FLAG) | carry;
    SetNZ(r, v);
    return v;
}

CPU_INLINE uint8_t Dec(Regs& r, uint8_t v) {
    v--;
    SetNZ(r, v);
    return v;
}

CPU_INLINE uint8_t Inc(Regs& r, uint8_t v) {
    v++;
    SetNZ(r, v);
    return v;
}

// The combined opcodes: a shift, INC or DEC, then an operation on A with the
// result.
CPU_INLINE uint8_t Slo(Regs& r, uint8_t v) {
    v = Asl(r, v);
    r.A |= v;
    SetNZ(r, r.A);
    return v;
}

CPU_INLINE uint8_t Rla(Regs& r, uint8_t v) {
    v = Rol(r, v);
    r.A &= v;
    SetNZ(r, r.A);
    return v;
}

CPU_INLINE uint8_t Sre(Regs& r, uint8_t v) {
    v = Lsr(r, v);
    r.A ^= v;
    SetNZ(r, r.A);
    return v;
}

CPU_INLINE uint8_t Rra(Regs& r, uint8_t v) {
    v = Ror(r, v);
    Adc(r, v);
    return v;
}

CPU_INLINE uint8_t Dcp(Regs& r, uint8_t v) {
    v--;
    Cmp(r, r.A, v);
    return v;
}

CPU_INLINE uint8_t Isb(Regs& r, uint8_t v) {
    v++;
    Sbc(r, v);
    return v;
}

// Read-modify-write: outside zero page the processor writes the unchanged
// byte back before the result. The operation is a template argument, so one
// copy of each serves every opcode that uses it.
using RmwOp = uint8_t (*)(Regs&, uint8_t);

template <Pass M, RmwOp Op>
CPU_INLINE void RmwMem(Regs& r, uint32_t address) {
    uint8_t v = Rd<M>(address);
    Wr<M>(address, v);
    Wr<M>(address, Op(r, v));
}

template <Pass M, RmwOp Op>
CPU_INLINE void RmwZp(Regs& r, uint32_t address) {
    WrRAM<M>(address, Op(r, RdRAM<M>(address)));
}

template <Pass M>
CPU_INLINE void Branch(Regs& r, uint8_t op, bool taken) {
    if (!taken) {
        if constexpr (M == Pass::Normal) X.dataBus = op;
        r.PC++;
        return;
    }
    int8_t offset = (int8_t)RdAfter<M>(r.PC, op);
    uint16_t next = r.PC + 1;
    uint16_t target = next + offset;
    // A page crossed (by at most one page either way) flips bit 8.
    Charge<M>(1 + (((next ^ target) >> 8) & 1));
    r.PC = target;
}

template <Pass M>
CPU_INLINE void EnterInterrupt(Regs& r, uint32_t vector) {
    Charge<M>(7);
    Push<M>(r, r.PC >> 8);
    Push<M>(r, r.PC & 0xFF);
    Push<M>(r, (r.P & ~B_FLAG) | U_FLAG);
    r.P |= I_FLAG;
    uint32_t lo = Rd<M>(vector);
    uint32_t hi = Rd<M>(vector + 1);
    r.PC = lo | hi << 8;
}

// The check before each instruction; true when an NMI or IRQ was entered.
template <Pass M>
CPU_INLINE bool CheckInterrupts(Regs& r) {
    uint32_t requests = X.interrupts;
    bool entered = false;
    if (requests & ZAMO_IQRESET) {
        // The reset sequence runs the three pushes of an interrupt entry with
        // writing suppressed, so S ends three lower (0xFD after power-on).
        r.S = (uint8_t)(r.S - 3);
        uint32_t lo = Rd<M>(0xFFFC);
        uint32_t hi = Rd<M>(0xFFFD);
        r.PC = lo | hi << 8;
        X.jammed = 0;
        // Only I is set: the other flags keep what they held (all clear after
        // power-on, which zeroes P).
        r.P |= I_FLAG;
        r.prevP = r.P;
        X.interrupts &= ~ZAMO_IQRESET;
    } else if (requests & ZAMO_IQNMI2) {
        X.interrupts = (X.interrupts & ~ZAMO_IQNMI2) | ZAMO_IQNMI;
    } else if (requests & ZAMO_IQNMI) {
        if (!X.jammed) {
            EnterInterrupt<M>(r, 0xFFFA);
            X.interrupts &= ~ZAMO_IQNMI;
            entered = true;
        }
    } else if (!(r.prevP & I_FLAG) && !X.jammed) {
        EnterInterrupt<M>(r, 0xFFFE);
        entered = true;
    }
    X.interrupts &= ~ZAMO_IQTEMP;
    return entered;
}

// The requests that the I flag does not hold off.
constexpr uint32_t kAlways = ZAMO_IQRESET | ZAMO_IQNMI | ZAMO_IQNMI2 | ZAMO_IQTEMP;

// Whether a request may be entered with the flags p in force.
CPU_INLINE bool RequestMayEnter(uint8_t p) {
    const uint32_t requests = X.interrupts;
    return (requests & kAlways) || (requests && !(p & I_FLAG));
}

// Whether the check before the next instruction can do anything: IRQ lines
// held off by the I flag in force (prevP) leave it nothing to do, so a game
// running with the sound unit's frame interrupt pending and masked does not
// take the check at every instruction.
CPU_INLINE bool MayInterrupt(const Regs& r) { return RequestMayEnter(r.prevP); }

// The eight addressing modes of the arithmetic group (ORA, AND, EOR, ADC,
// LDA, CMP, SBC) around opcode base B; BODY uses the fetched byte v.
#define READ_GROUP(B, BODY)                                                        \
    case B + 0x01: { uint8_t v = Rd<M>(IndXAddr<M>(r, kOp)); BODY; } break;            \
    case B + 0x05: { uint8_t v = RdRAM<M>(ZpAddr<M>(r, kOp)); BODY; } break;           \
    case B + 0x09: { uint8_t v = RdAfter<M>(r.PC++, kOp); BODY; } break;                    \
    case B + 0x0D: { uint8_t v = RdAbs<M>(r, kOp); BODY; } break;                        \
    case B + 0x11: { uint8_t v = Rd<M>(IdxReadAddr<M>(IndPointer<M>(r, kOp), r.Y)); BODY; } break; \
    case B + 0x15: { uint8_t v = RdRAM<M>(ZpIdxAddr<M>(r, kOp, r.X)); BODY; } break;   \
    case B + 0x19: { uint8_t v = RdAbsIdx<M>(r, kOp, r.Y); BODY; } break;               \
    case B + 0x1D: { uint8_t v = RdAbsIdx<M>(r, kOp, r.X); BODY; } break;

// The shifts, INC and DEC on memory: zp, abs, zp,X, abs,X around base B.
#define RMW_GROUP(B, OP)                                                           \
    case B + 0x06: RmwZp<M, OP>(r, ZpAddr<M>(r, kOp)); break;                           \
    case B + 0x0E: RmwMem<M, OP>(r, AbsAddr<M>(r, kOp)); break;                         \
    case B + 0x16: RmwZp<M, OP>(r, ZpIdxAddr<M>(r, kOp, r.X)); break;                   \
    case B + 0x1E: RmwMem<M, OP>(r, AbsIdxWriteAddr<M>(r, kOp, r.X)); break;

// The combined read-modify-write opcodes (SLO, RLA, SRE, RRA, DCP, ISB):
// (zp,X), zp, abs, (zp),Y, zp,X, abs,Y, abs,X around base B.
#define COMBO_GROUP(B, OP)                                                         \
    case B + 0x03: RmwMem<M, OP>(r, IndXAddr<M>(r, kOp)); break;                        \
    case B + 0x07: RmwZp<M, OP>(r, ZpAddr<M>(r, kOp)); break;                           \
    case B + 0x0F: RmwMem<M, OP>(r, AbsAddr<M>(r, kOp)); break;                         \
    case B + 0x13: RmwMem<M, OP>(r, IdxWriteAddr<M>(IndPointer<M>(r, kOp), r.Y)); break; \
    case B + 0x17: RmwZp<M, OP>(r, ZpIdxAddr<M>(r, kOp, r.X)); break;                   \
    case B + 0x1B: RmwMem<M, OP>(r, IdxWriteAddr<M>(AbsAddr<M>(r, kOp), r.Y)); break;   \
    case B + 0x1F: RmwMem<M, OP>(r, IdxWriteAddr<M>(AbsAddr<M>(r, kOp), r.X)); break;

// The SHA/SHX/SHY/TAS family stores a value ANDed with the high byte of the
// unindexed address plus one.
template <Pass M>
CPU_INLINE void StoreHigh(uint32_t base, uint8_t index, uint8_t value) {
    uint32_t address = IdxWriteAddr<M>(base, index);
    Wr<M>(address, value & (uint8_t)((base >> 8) + 1));
}

// Carries out one instruction; PC points after its opcode. The opcode is a
// template argument, so each copy keeps only its own case from the start and
// the compiler never inlines the whole switch into every opcode's label.
template <Pass M, uint32_t OP>
CPU_INLINE void ExecuteOp(Regs& r) {
    constexpr uint8_t kOp = (uint8_t)OP;
    switch (OP) {
        READ_GROUP(0x00, r.A |= v; SetNZ(r, r.A))
        READ_GROUP(0x20, r.A &= v; SetNZ(r, r.A))
        READ_GROUP(0x40, r.A ^= v; SetNZ(r, r.A))
        READ_GROUP(0x60, Adc(r, v))
        READ_GROUP(0xA0, r.A = v; SetNZ(r, r.A))
        READ_GROUP(0xC0, Cmp(r, r.A, v))
        READ_GROUP(0xE0, Sbc(r, v))

        RMW_GROUP(0x00, Asl)
        RMW_GROUP(0x20, Rol)
        RMW_GROUP(0x40, Lsr)
        RMW_GROUP(0x60, Ror)
        RMW_GROUP(0xC0, Dec)
        RMW_GROUP(0xE0, Inc)

        COMBO_GROUP(0x00, Slo)
        COMBO_GROUP(0x20, Rla)
        COMBO_GROUP(0x40, Sre)
        COMBO_GROUP(0x60, Rra)
        COMBO_GROUP(0xC0, Dcp)
        COMBO_GROUP(0xE0, Isb)

        // Accumulator shifts.
        case 0x0A: r.A = Asl(r, r.A); break;
        case 0x2A: r.A = Rol(r, r.A); break;
        case 0x4A: r.A = Lsr(r, r.A); break;
        case 0x6A: r.A = Ror(r, r.A); break;

        // Stores.
        case 0x81: Wr<M>(IndXAddr<M>(r, kOp), r.A); break;
        case 0x85: WrRAM<M>(ZpAddr<M>(r, kOp), r.A); break;
        case 0x8D: Wr<M>(AbsAddr<M>(r, kOp), r.A); break;
        case 0x91: Wr<M>(IdxWriteAddr<M>(IndPointer<M>(r, kOp), r.Y), r.A); break;
        case 0x95: WrRAM<M>(ZpIdxAddr<M>(r, kOp, r.X), r.A); break;
        case 0x99: Wr<M>(AbsIdxWriteAddr<M>(r, kOp, r.Y), r.A); break;
        case 0x9D: Wr<M>(AbsIdxWriteAddr<M>(r, kOp, r.X), r.A); break;
        case 0x84: WrRAM<M>(ZpAddr<M>(r, kOp), r.Y); break;
        case 0x8C: Wr<M>(AbsAddr<M>(r, kOp), r.Y); break;
        case 0x94: WrRAM<M>(ZpIdxAddr<M>(r, kOp, r.X), r.Y); break;
        case 0x86: WrRAM<M>(ZpAddr<M>(r, kOp), r.X); break;
        case 0x8E: Wr<M>(AbsAddr<M>(r, kOp), r.X); break;
        case 0x96: WrRAM<M>(ZpIdxAddr<M>(r, kOp, r.Y), r.X); break;

        // Index register loads and compares.
        case 0xA2: r.X = RdAfter<M>(r.PC++, kOp); SetNZ(r, r.X); break;
        case 0xA6: r.X = RdRAM<M>(ZpAddr<M>(r, kOp)); SetNZ(r, r.X); break;
        case 0xB6: r.X = RdRAM<M>(ZpIdxAddr<M>(r, kOp, r.Y)); SetNZ(r, r.X); break;
        case 0xAE: r.X = RdAbs<M>(r, kOp); SetNZ(r, r.X); break;
        case 0xBE: r.X = RdAbsIdx<M>(r, kOp, r.Y); SetNZ(r, r.X); break;
        case 0xA0: r.Y = RdAfter<M>(r.PC++, kOp); SetNZ(r, r.Y); break;
        case 0xA4: r.Y = RdRAM<M>(ZpAddr<M>(r, kOp)); SetNZ(r, r.Y); break;
        case 0xB4: r.Y = RdRAM<M>(ZpIdxAddr<M>(r, kOp, r.X)); SetNZ(r, r.Y); break;
        case 0xAC: r.Y = RdAbs<M>(r, kOp); SetNZ(r, r.Y); break;
        case 0xBC: r.Y = RdAbsIdx<M>(r, kOp, r.X); SetNZ(r, r.Y); break;
        case 0xE0: Cmp(r, r.X, RdAfter<M>(r.PC++, kOp)); break;
        case 0xE4: Cmp(r, r.X, RdRAM<M>(ZpAddr<M>(r, kOp))); break;
        case 0xEC: Cmp(r, r.X, RdAbs<M>(r, kOp)); break;
        case 0xC0: Cmp(r, r.Y, RdAfter<M>(r.PC++, kOp)); break;
        case 0xC4: Cmp(r, r.Y, RdRAM<M>(ZpAddr<M>(r, kOp))); break;
        case 0xCC: Cmp(r, r.Y, RdAbs<M>(r, kOp)); break;
        case 0x24: Bit(r, RdRAM<M>(ZpAddr<M>(r, kOp))); break;
        case 0x2C: Bit(r, RdAbs<M>(r, kOp)); break;

        // Register transfers, increments and flags.
        case 0xAA: r.X = r.A; SetNZ(r, r.X); break;
        case 0x8A: r.A = r.X; SetNZ(r, r.A); break;
        case 0xA8: r.Y = r.A; SetNZ(r, r.Y); break;
        case 0x98: r.A = r.Y; SetNZ(r, r.A); break;
        case 0xBA: r.X = r.S; SetNZ(r, r.X); break;
        case 0x9A: r.S = r.X; break;
        case 0xE8: r.X++; SetNZ(r, r.X); break;
        case 0xCA: r.X--; SetNZ(r, r.X); break;
        case 0xC8: r.Y++; SetNZ(r, r.Y); break;
        case 0x88: r.Y--; SetNZ(r, r.Y); break;
        case 0x18: r.P &= ~C_FLAG; break;
        case 0x38: r.P |= C_FLAG; break;
        case 0x58: r.P &= ~I_FLAG; break;
        case 0x78: r.P |= I_FLAG; break;
        case 0xB8: r.P &= ~V_FLAG; break;
        case 0xD8: r.P &= ~D_FLAG; break;
        case 0xF8: r.P |= D_FLAG; break;

        // Branches.
        case 0x10: Branch<M>(r, kOp, !(r.P & N_FLAG)); break;
        case 0x30: Branch<M>(r, kOp, r.P & N_FLAG); break;
        case 0x50: Branch<M>(r, kOp, !(r.P & V_FLAG)); break;
        case 0x70: Branch<M>(r, kOp, r.P & V_FLAG); break;
        case 0x90: Branch<M>(r, kOp, !(r.P & C_FLAG)); break;
        case 0xB0: Branch<M>(r, kOp, r.P & C_FLAG); break;
        case 0xD0: Branch<M>(r, kOp, !(r.P & Z_FLAG)); break;
        case 0xF0: Branch<M>(r, kOp, r.P & Z_FLAG); break;

        // Jumps, calls and the stack.
        case 0x4C: r.PC = AbsAddr<M>(r, kOp); break;
        case 0x6C: {
            uint32_t pointer = AbsAddr<M>(r, kOp);
            uint32_t lo = Rd<M>(pointer);
            uint32_t hi = Rd<M>((pointer & 0xFF00) | ((pointer + 1) & 0xFF));
            r.PC = lo | hi << 8;
            break;
        }
        case 0x20: {
            uint32_t lo = RdAfter<M>(r.PC++, kOp);
            Push<M>(r, r.PC >> 8);
            Push<M>(r, r.PC & 0xFF);
            uint32_t hi = Rd<M>(r.PC);
            r.PC = lo | hi << 8;
            break;
        }
        case 0x60: {
            uint32_t lo = Pull<M>(r);
            uint32_t hi = Pull<M>(r);
            r.PC = (lo | hi << 8) + 1;
            break;
        }
        case 0x40: {
            r.P = r.prevP = Pull<M>(r);
            uint32_t lo = Pull<M>(r);
            uint32_t hi = Pull<M>(r);
            r.PC = lo | hi << 8;
            break;
        }
        case 0x00: {
            r.PC++;
            Push<M>(r, r.PC >> 8);
            Push<M>(r, r.PC & 0xFF);
            Push<M>(r, r.P | B_FLAG | U_FLAG);
            r.P |= I_FLAG;
            r.prevP |= I_FLAG;
            uint32_t lo = Rd<M>(0xFFFE);
            uint32_t hi = Rd<M>(0xFFFF);
            r.PC = lo | hi << 8;
            break;
        }
        case 0x48: Push<M>(r, r.A); break;
        case 0x08: Push<M>(r, r.P | B_FLAG | U_FLAG); break;
        case 0x68: r.A = Pull<M>(r); SetNZ(r, r.A); break;
        case 0x28: r.P = Pull<M>(r); break;

        // No operation, with and without operands.
        case 0xEA: case 0x1A: case 0x3A: case 0x5A: case 0x7A: case 0xDA: case 0xFA: break;
        case 0x80: case 0x82: case 0x89: case 0xC2: case 0xE2:
        case 0x04: case 0x44: case 0x64:
        case 0x14: case 0x34: case 0x54: case 0x74: case 0xD4: case 0xF4: r.PC++; break;
        case 0x0C: Rd<M>(AbsAddr<M>(r, kOp)); break;
        case 0x1C: case 0x3C: case 0x5C: case 0x7C: case 0xDC: case 0xFC:
            Rd<M>(IdxReadAddr<M>(AbsAddr<M>(r, kOp), r.X));
            break;

        // SAX and LAX.
        case 0x83: Wr<M>(IndXAddr<M>(r, kOp), r.A & r.X); break;
        case 0x87: WrRAM<M>(ZpAddr<M>(r, kOp), r.A & r.X); break;
        case 0x8F: Wr<M>(AbsAddr<M>(r, kOp), r.A & r.X); break;
        case 0x97: WrRAM<M>(ZpIdxAddr<M>(r, kOp, r.Y), r.A & r.X); break;
        case 0xA3: r.A = r.X = Rd<M>(IndXAddr<M>(r, kOp)); SetNZ(r, r.A); break;
        case 0xA7: r.A = r.X = RdRAM<M>(ZpAddr<M>(r, kOp)); SetNZ(r, r.A); break;
        case 0xAF: r.A = r.X = Rd<M>(AbsAddr<M>(r, kOp)); SetNZ(r, r.A); break;
        case 0xB3: r.A = r.X = Rd<M>(IdxReadAddr<M>(IndPointer<M>(r, kOp), r.Y)); SetNZ(r, r.A); break;
        case 0xB7: r.A = r.X = RdRAM<M>(ZpIdxAddr<M>(r, kOp, r.Y)); SetNZ(r, r.A); break;
        case 0xBF: r.A = r.X = Rd<M>(IdxReadAddr<M>(AbsAddr<M>(r, kOp), r.Y)); SetNZ(r, r.A); break;

        // Immediate combinations.
        case 0x0B: case 0x2B:
            r.A &= RdAfter<M>(r.PC++, kOp);
            SetNZ(r, r.A);
            r.P = (r.P & ~C_FLAG) | (r.A >> 7);
            break;
        case 0x4B: {
            uint8_t t = r.A & RdAfter<M>(r.PC++, kOp);
            r.P = (r.P & ~C_FLAG) | (t & 1);
            r.A = t >> 1;
            SetNZ(r, r.A);
            break;
        }
        case 0x6B: {
            uint8_t t = r.A & RdAfter<M>(r.PC++, kOp);
            r.A = (uint8_t)((r.P & C_FLAG) << 7) | (t >> 1);
            r.P = (r.P & ~(C_FLAG | V_FLAG)) | (t >> 7) | ((((t >> 7) ^ (t >> 6)) & 1) << 6);
            SetNZ(r, r.A);
            break;
        }
        case 0x8B: r.A = (r.A | 0xEE) & r.X & RdAfter<M>(r.PC++, kOp); SetNZ(r, r.A); break;
        case 0xAB: r.A = r.X = (r.A | 0xEE) & RdAfter<M>(r.PC++, kOp); SetNZ(r, r.A); break;
        case 0xCB: {
            uint8_t v = RdAfter<M>(r.PC++, kOp);
            uint8_t ax = r.A & r.X;
            r.X = (uint8_t)(ax - v);
            r.P = (r.P & ~(C_FLAG | N_FLAG | Z_FLAG)) | (ax >= v ? C_FLAG : 0) | ZNTable[r.X];
            break;
        }
        case 0xEB: Sbc(r, RdAfter<M>(r.PC++, kOp)); break;

        // Stores of a value ANDed with the high address byte plus one.
        case 0x93: StoreHigh<M>(IndPointer<M>(r, kOp), r.Y, r.A & r.X); break;
        case 0x9F: StoreHigh<M>(AbsAddr<M>(r, kOp), r.Y, r.A & r.X); break;
        case 0x9B: r.S = r.A & r.X; StoreHigh<M>(AbsAddr<M>(r, kOp), r.Y, r.S); break;
        case 0x9C: StoreHigh<M>(AbsAddr<M>(r, kOp), r.X, r.Y); break;
        case 0x9E: StoreHigh<M>(AbsAddr<M>(r, kOp), r.Y, r.X); break;

        // LAS only reads its operand.
        case 0xBB: {
            uint8_t v = Rd<M>(IdxReadAddr<M>(AbsAddr<M>(r, kOp), r.Y));
            r.A = r.X = r.S = v & r.S;
            SetNZ(r, r.A);
            break;
        }

        // Jam: the processor stops on the opcode until a reset.
        case 0x02: case 0x12: case 0x22: case 0x32: case 0x42: case 0x52:
        case 0x62: case 0x72: case 0x92: case 0xB2: case 0xD2: case 0xF2:
            r.PC--;
            X.jammed = 1;
            Charge<M>(255);
            break;
    }
}

#undef READ_GROUP
#undef RMW_GROUP
#undef COMBO_GROUP

#define CPU_OPCODE_ROW(M, h)                                                             \
    M(h##0) M(h##1) M(h##2) M(h##3) M(h##4) M(h##5) M(h##6) M(h##7) M(h##8) M(h##9)   \
    M(h##A) M(h##B) M(h##C) M(h##D) M(h##E) M(h##F)
#define CPU_ALL_OPCODES(M)                                                               \
    CPU_OPCODE_ROW(M, 0) CPU_OPCODE_ROW(M, 1) CPU_OPCODE_ROW(M, 2) CPU_OPCODE_ROW(M, 3)   \
    CPU_OPCODE_ROW(M, 4) CPU_OPCODE_ROW(M, 5) CPU_OPCODE_ROW(M, 6) CPU_OPCODE_ROW(M, 7)   \
    CPU_OPCODE_ROW(M, 8) CPU_OPCODE_ROW(M, 9) CPU_OPCODE_ROW(M, A) CPU_OPCODE_ROW(M, B)   \
    CPU_OPCODE_ROW(M, C) CPU_OPCODE_ROW(M, D) CPU_OPCODE_ROW(M, E) CPU_OPCODE_ROW(M, F)

// The same for an opcode known only when it runs.
template <Pass M>
CPU_INLINE void Execute(Regs& r, uint8_t op) {
#define CPU_OPCODE_CASE(n) case 0x##n: ExecuteOp<M, 0x##n>(r); break;
    switch (op) { CPU_ALL_OPCODES(CPU_OPCODE_CASE) }
#undef CPU_OPCODE_CASE
}

// One run of the processor. Instructions run while the time stamp is below
// stop, the first cycle at which the budget (1/48 cycles) is spent; cycles
// charged after the time stamp reached handedAt have not yet been handed to
// the board and the sound unit. X.budget and X.pendingCycles follow from the
// time stamp when the slice ends: the budget from budgetAtZero, what it would
// be at time stamp zero (wrapping, like the time stamp's difference).
struct Slice {
    int32_t stop, handedAt;
    uint32_t budgetAtZero;
};

// The budget with a slice of dots added, before it is held to its range.
// The budget (1/48 cycles) that dots of the picture unit add.
CPU_INLINE int32_t DotsBudget(int32_t dots) { return dots * (PAL ? 15 : 16); }
CPU_INLINE int64_t SliceBudget(int32_t dots) { return (int64_t)X.budget + (int64_t)dots * (PAL ? 15 : 16); }

// A restored state may carry any counts, so the budget is held to a range
// where arithmetic on it cannot overflow for the rest of the slice.
constexpr int64_t kBudgetLimit = 1 << 28;
CPU_INLINE int32_t HeldBudget(int64_t budget) {
    return (int32_t)(budget < -kBudgetLimit ? -kBudgetLimit : budget > kBudgetLimit ? kBudgetLimit : budget);
}

// The first time stamp at which a budget from now is spent, kept below the
// time stamps that could overflow.
CPU_INLINE int32_t SliceStop(int32_t budget) {
    constexpr int32_t kStopLimit = INT32_MAX - (1 << 20);
    const int32_t cycles = budget > 0 ? (budget + 47) / 48 : 0;
    return timestamp > kStopLimit - cycles ? kStopLimit : timestamp + cycles;
}

// Begins a slice whose budget, the slice's dots added, is budget (within
// kBudgetLimit). The cycles not yet handed over are held to their range
// here too, once per slice.
CPU_INLINE Slice BeginSliceAt(int32_t budget) {
    cpuSliceRunning = true;
    X.budget = budget;
    if ((uint32_t)X.pendingCycles > (uint32_t)kMaxPendingCycles) X.pendingCycles = 0;
    return Slice{SliceStop(budget), timestamp - X.pendingCycles, (uint32_t)budget + 48u * (uint32_t)timestamp};
}

// Goes on from a spent slice with more budget, as beginning a slice of that
// budget would while the counts are within their ranges; X.budget follows
// from the slice when it ends. Only the slices of a run with events go on
// so, and the whole run lies in the lean way's range (its budget within
// 1 << 26, the time stamp 1 << 24 below its limit), where the stop needs no
// clamp.
CPU_INLINE void ExtendSpentSlice(Slice& s, int32_t more) {
    s.budgetAtZero += (uint32_t)more;
    const int32_t budget = (int32_t)(s.budgetAtZero - 48u * (uint32_t)timestamp);
    s.stop = timestamp + (budget > 0 ? (budget + 47) / 48 : 0);
}

// Adds a slice of dots to the budget and begins it.
CPU_INLINE Slice BeginSlice(int32_t dots) { return BeginSliceAt(HeldBudget(SliceBudget(dots))); }

CPU_INLINE void SyncSlice(const Slice& s) {
    X.budget = (int32_t)(s.budgetAtZero - 48u * (uint32_t)timestamp);
    X.pendingCycles = timestamp - s.handedAt;
}

CPU_INLINE void EndSlice(const Slice& s) {
    SyncSlice(s);
    cpuSliceRunning = false;
}

CPU_INLINE bool SliceSpent(const Slice& s) { return timestamp >= s.stop; }

// Charges the base cycles and hands everything counted since the last
// hand-over to the board and the sound unit, before the instruction acts.
CPU_INLINE void ChargeAndHandOver(Slice& s, int32_t cycles) {
    timestamp += cycles;
    int32_t handed = timestamp - s.handedAt;
    s.handedAt = timestamp;
    if (MapIRQHook) MapIRQHook(handed);
    ZAMO_SoundCPUStep(handed);
}

template <Pass M>
CPU_INLINE uint8_t FetchOpcode(Slice& s, Regs& r) {
    uint8_t op = Rd<M>(r.PC);
    ChargeAndHandOver(s, kCycles[op]);
    r.PC++;
    return op;
}

}  // namespace
