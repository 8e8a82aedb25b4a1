// The debugging interface: memory access without side effects, the
// disassembler and its opcode table, and the breakpoint list whose hooks the
// processor's debugging interpreter calls in its trial pass.
#include "debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cart.h"
#include "driver.h"
#include "memory.h"
#include "ppu.h"

// Reads from this code go through the ARead handlers with zamoindbg set, and the disassembler
// takes its opcode, operands and shown values from that same path. Breakpoints live in a singly
// linked list, where an entry's position is both its index for callers and its priority when
// ranges overlap. InstallHooks hands X6502_Debug the instruction callback, plus the read and write
// hooks while the list has entries, so it must run whenever the list starts or stops being empty
// or the callback changes. The hooks then search the list during the trial pass and call the first
// match.
BreakPointEntry* BreakPoints;
// Null exactly when the list is empty; adding relies on this to know whether to set the head or
// link to the tail.
BreakPointEntry* LastBP;
// Kept here so that a breakpoint change can pass the current callback to X6502_Debug again.
static void (*CPUHook)(X6502State* cpu);

// ---------------------------------------------------------------------------
// Memory.

// Reads with the flag set, restoring whatever it was, so that a call from a
// breakpoint handler inside the trial pass leaves the pass's flag alone.
static uint8_t SafeRead(uint32_t address) {
    address &= 0xFFFF;
    const int32_t was = zamoindbg;
    zamoindbg = 1;
    const uint8_t value = ARead[address](address);
    zamoindbg = was;
    return value;
}

uint8_t ZAMOI_MemSafePeek(uint32_t address) { return SafeRead(address); }

// Addresses wrap at 64K: start 0xFFFE with count 4 visits 0xFFFE, 0xFFFF, 0x0000 and 0x0001.
void ZAMOI_MemDump(uint32_t start, uint32_t count, void (*callback)(uint32_t address, uint8_t value)) {
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t address = (start + i) & 0xFFFF;
        callback(address, SafeRead(address));
    }
}

// A soft poke goes through the write handler, so it acts as a processor write would, registers
// included. A hard one stores straight into the memory behind the address.
void ZAMOI_MemPoke(uint32_t address, uint8_t value, int32_t hard) {
    address &= 0xFFFF;
    if (!hard) {
        BWrite[address](address, value);
        return;
    }
    const uint32_t page = address >> 11;
    // Pages are 2K, so 0x8000 is page 16. Page entries are indexed by the full CPU address, not
    // the offset within the page. An address whose page is not mapped is left alone without
    // notice.
    if (PRGIsMapped[page]) Page[page][address] = value;
}

void ZAMOI_DumpMem(const char* path, uint32_t first, uint32_t last) {
    FILE* file = ZAMOD_UTF8fopen(path, "wb");
    if (!file) return;
    // Both ends are included. The 32-bit counter can reach 0x10000, which ends the loop when last
    // is 0xFFFF; a first above last leaves an empty file.
    for (uint32_t address = first & 0xFFFF; address <= (last & 0xFFFF); address++) fputc(SafeRead(address), file);
    fclose(file);
}

void ZAMOI_LoadMem(const char* path, uint32_t start, int32_t hard) {
    FILE* file = ZAMOD_UTF8fopen(path, "rb");
    if (!file) return;
    int c;
    // Stops at 0xFFFF or at the end of the file, whichever comes first, without wrapping to 0.
    for (uint32_t address = start; address <= 0xFFFF && (c = fgetc(file)) != EOF; address++)
        ZAMOI_MemPoke(address, (uint8_t)c, hard);
    fclose(file);
}

// A read as the debugging interpreter makes it.
uint8_t RdMemHook(uint32_t address) {
    X.dataBus = X.readHook ? X.readHook(&X, address) : ARead[address](address);
    return X.dataBus;
}

// ---------------------------------------------------------------------------
// The disassembler.

enum : int32_t { IMM, REL, ZP, ZPX, ZPY, ABS, ABX, ABY, IND, INX, INY, IMP };

// Operand bytes after the opcode, indexed by mode. This table and fstrings must keep the order of
// the enum above.
static constexpr int32_t flengths[12] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 0};
static const char* const fstrings[12] = {"#$%02X",  "$%04X",   "$%02X",    "$%02X,X",   "$%02X,Y",   "$%04X",
                                         "$%04X,X", "$%04X,Y", "($%04X)", "($%02X,X)", "($%02X),Y", ""};

// For example C(ABS, 0x4C) is 0x5004C. Codes are never negative, which leaves -1 free as the end
// mark.
constexpr int32_t C(int32_t mode, int32_t opcode) { return (mode << 16) | opcode; }
#define IMPLIED(name, op) {name, 0, {C(IMP, op), -1}}
// The accumulator form is filed under IMP, so it prints the bare mnemonic with no operand.
#define SHIFT(name, cls, a, zp, zpx, abs, abx) {name, cls, {C(IMP, a), C(ZP, zp), C(ZPX, zpx), C(ABS, abs), C(ABX, abx), -1}}
#define ALU(name, imm, zp, zpx, abs, abx, aby, inx, iny)                                                      \
    {name, 1, {C(IMM, imm), C(ZP, zp), C(ZPX, zpx), C(ABS, abs), C(ABX, abx), C(ABY, aby), C(INX, inx), C(INY, iny), -1}}
#define BRANCH(name, op) {name, 1, {C(REL, op), -1}}

// The access class decides whether the disassembler reads and shows the value at the operand's
// address. The longest row, SBC with two immediate opcodes, has nine codes and the end mark, which
// fills modes completely.
const OpcodeInfo optable[] = {
    IMPLIED("BRK", 0x00), IMPLIED("RTI", 0x40), IMPLIED("RTS", 0x60),
    {"PHA", 2, {C(IMP, 0x48), -1}}, {"PHP", 2, {C(IMP, 0x08), -1}},
    {"PLA", 1, {C(IMP, 0x68), -1}}, {"PLP", 1, {C(IMP, 0x28), -1}},
    {"JMP", 0, {C(ABS, 0x4C), C(IND, 0x6C), -1}}, {"JSR", 0, {C(ABS, 0x20), -1}},
    IMPLIED("TAX", 0xAA), IMPLIED("TXA", 0x8A), IMPLIED("TAY", 0xA8), IMPLIED("TYA", 0x98),
    IMPLIED("TSX", 0xBA), IMPLIED("TXS", 0x9A), IMPLIED("DEX", 0xCA), IMPLIED("DEY", 0x88),
    IMPLIED("INX", 0xE8), IMPLIED("INY", 0xC8), IMPLIED("CLC", 0x18), IMPLIED("CLD", 0xD8),
    IMPLIED("CLI", 0x58), IMPLIED("CLV", 0xB8), IMPLIED("SEC", 0x38), IMPLIED("SED", 0xF8),
    IMPLIED("SEI", 0x78), IMPLIED("NOP", 0xEA),
    SHIFT("ASL", 1, 0x0A, 0x06, 0x16, 0x0E, 0x1E),
    {"DEC", 3, {C(ZP, 0xC6), C(ZPX, 0xD6), C(ABS, 0xCE), C(ABX, 0xDE), -1}},
    {"INC", 3, {C(ZP, 0xE6), C(ZPX, 0xF6), C(ABS, 0xEE), C(ABX, 0xFE), -1}},
    SHIFT("LSR", 3, 0x4A, 0x46, 0x56, 0x4E, 0x5E),
    SHIFT("ROL", 3, 0x2A, 0x26, 0x36, 0x2E, 0x3E),
    SHIFT("ROR", 3, 0x6A, 0x66, 0x76, 0x6E, 0x7E),
    ALU("ADC", 0x69, 0x65, 0x75, 0x6D, 0x7D, 0x79, 0x61, 0x71),
    ALU("AND", 0x29, 0x25, 0x35, 0x2D, 0x3D, 0x39, 0x21, 0x31),
    ALU("CMP", 0xC9, 0xC5, 0xD5, 0xCD, 0xDD, 0xD9, 0xC1, 0xD1),
    ALU("EOR", 0x49, 0x45, 0x55, 0x4D, 0x5D, 0x59, 0x41, 0x51),
    ALU("LDA", 0xA9, 0xA5, 0xB5, 0xAD, 0xBD, 0xB9, 0xA1, 0xB1),
    ALU("ORA", 0x09, 0x05, 0x15, 0x0D, 0x1D, 0x19, 0x01, 0x11),
    {"BIT", 1, {C(ZP, 0x24), C(ABS, 0x2C), -1}},
    {"CPX", 1, {C(IMM, 0xE0), C(ZP, 0xE4), C(ABS, 0xEC), -1}},
    {"CPY", 1, {C(IMM, 0xC0), C(ZP, 0xC4), C(ABS, 0xCC), -1}},
    {"LDX", 1, {C(IMM, 0xA2), C(ZP, 0xA6), C(ZPY, 0xB6), C(ABS, 0xAE), C(ABY, 0xBE), -1}},
    {"LDY", 1, {C(IMM, 0xA0), C(ZP, 0xA4), C(ZPX, 0xB4), C(ABS, 0xAC), C(ABX, 0xBC), -1}},
    {"SBC", 1, {C(IMM, 0xEB), C(IMM, 0xE9), C(ZP, 0xE5), C(ZPX, 0xF5), C(ABS, 0xED), C(ABX, 0xFD), C(ABY, 0xF9),
                C(INX, 0xE1), C(INY, 0xF1), -1}},
    {"STA", 2, {C(ZP, 0x85), C(ZPX, 0x95), C(ABS, 0x8D), C(ABX, 0x9D), C(ABY, 0x99), C(INX, 0x81), C(INY, 0x91), -1}},
    {"STX", 2, {C(ZP, 0x86), C(ZPY, 0x96), C(ABS, 0x8E), -1}},
    {"STY", 2, {C(ZP, 0x84), C(ZPX, 0x94), C(ABS, 0x8C), -1}},
    BRANCH("BCC", 0x90), BRANCH("BCS", 0xB0), BRANCH("BEQ", 0xF0), BRANCH("BNE", 0xD0),
    BRANCH("BMI", 0x30), BRANCH("BPL", 0x10), BRANCH("BVC", 0x50), BRANCH("BVS", 0x70),
};
const int32_t optableCount = sizeof optable / sizeof optable[0];
static_assert(sizeof optable / sizeof optable[0] == 56, "the 56 documented mnemonics");

#undef IMPLIED
#undef SHIFT
#undef ALU
#undef BRANCH

// The row and mode of an opcode; false for one the table does not list.
static bool FindOpcode(uint8_t opcode, const OpcodeInfo** row, int32_t* mode) {
    for (const OpcodeInfo& info : optable) {
        // The end mark must be tested before masking, since -1 & 0xFF is 0xFF and would pass for
        // that opcode.
        for (int32_t i = 0; i < 10 && info.modes[i] != -1; i++) {
            if ((info.modes[i] & 0xFF) == opcode) {
                *row = &info;
                *mode = info.modes[i] >> 16;
                return true;
            }
        }
    }
    return false;
}

// Appends to a line that never grows past DISASSEMBLY_MAX bytes.
struct Line {
    char* text;
    // Characters written so far, without the terminating zero; at most DISASSEMBLY_MAX - 1.
    size_t used;
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

void Line::Add(const char* format, ...) {
    if (used >= (size_t)DISASSEMBLY_MAX - 1) return;
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(text + used, DISASSEMBLY_MAX - used, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not what fitted. After a cut, used is set to 47, the
    // place of the terminating zero, and later calls add nothing.
    if (n > 0) used += (size_t)n < DISASSEMBLY_MAX - used ? (size_t)n : DISASSEMBLY_MAX - 1 - used;
}

// Returns the address of the next instruction, wrapped to 16 bits. Effective addresses use the
// registers in cpu as they are now, so for code not about to run they show where it would point
// with the present X and Y.
uint16_t ZAMOI_Disassemble(X6502State* cpu, uint32_t address, char* text) {
    address &= 0xFFFF;
    Line line{text, 0};
    text[0] = 0;
    const uint8_t opcode = SafeRead(address);
    line.Add("%02X ", opcode);
    const OpcodeInfo* row;
    int32_t mode;
    if (!FindOpcode(opcode, &row, &mode)) {
        // The six spaces stand for two absent operand bytes, so the text after the bytes starts at
        // column 9 whatever the length. An unlisted opcode counts as one byte.
        line.Add("      .db $%02X", opcode);
        return (uint16_t)(address + 1);
    }
    const int32_t length = flengths[mode];
    uint32_t operand = 0;
    for (int32_t i = 0; i < length; i++) {
        const uint8_t byte = SafeRead(address + 1 + i);
        // Low byte first: bytes 34 12 give 0x1234.
        operand |= (uint32_t)byte << (8 * i);
        line.Add("%02X ", byte);
    }
    const uint16_t next = (uint16_t)(address + 1 + length);
    if (length == 0) {
        line.Add("      %s", row->name);
        return next;
    }
    if (length == 1) line.Add("   ");
    line.Add("%s ", row->name);
    // A branch counts from the following instruction, with a signed offset: at 0x8000 an operand
    // of 0xFE gives 0x8002 - 2 = 0x8000.
    const uint32_t shown = mode == REL ? (uint16_t)(next + (int8_t)operand) : operand;
    line.Add(fstrings[mode], shown);

    const bool reads = row->type == 1 || row->type == 3;
    // Pure stores show where they write but not the old content.
    auto value = [&](uint32_t at) {
        if (reads) line.Add(" = $%02X", SafeRead(at));
    };
    switch (mode) {
        case ZP:
            // The address equals the printed operand, so it is repeated only to introduce a value.
            if (reads) {
                line.Add("    @ $%04X", operand);
                value(operand);
            }
            break;
        case ZPX:
        case ZPY: {
            // Indexing stays in page zero: operand 0xF0 with X 0x20 gives 0x10, not 0x110.
            const uint32_t at = (operand + (mode == ZPX ? cpu->X : cpu->Y)) & 0xFF;
            line.Add("    @ $%04X", at);
            value(at);
            break;
        }
        case ABS:
            if (reads) {
                line.Add("  @ $%04X", operand);
                value(operand);
            }
            break;
        case ABX:
        case ABY: {
            const uint32_t at = (operand + (mode == ABX ? cpu->X : cpu->Y)) & 0xFFFF;
            line.Add("  @ $%04X", at);
            value(at);
            break;
        }
        case INX: {
            const uint32_t pointer = (operand + cpu->X) & 0xFF;
            // The pointer's high byte also wraps in page zero, so a pointer at 0xFF takes it from
            // 0x00.
            const uint32_t at = SafeRead(pointer) | (SafeRead((pointer + 1) & 0xFF) << 8);
            line.Add("  @ $%04X", at);
            value(at);
            break;
        }
        case INY: {
            // Here Y is added after the pointer is fetched, so the sum can cross pages, unlike the
            // X form above.
            const uint32_t base = SafeRead(operand) | (SafeRead((operand + 1) & 0xFF) << 8);
            const uint32_t at = (base + cpu->Y) & 0xFFFF;
            line.Add("  @ $%04X", at);
            value(at);
            break;
        }
        case IND: {
            // The processor takes the high byte from the start of the
            // pointer's page when the pointer is its last byte.
            const uint32_t high = (operand & 0xFF00) | ((operand + 1) & 0xFF);
            // JMP ($10FF) takes its low byte from 0x10FF and its high byte from 0x1000.
            line.Add(" $%04X", SafeRead(operand) | (SafeRead(high) << 8));
            break;
        }
        default: break;
    }
    return next;
}

// ---------------------------------------------------------------------------
// Breakpoints.

static void InstallHooks(void) {
    if (BreakPoints)
        X6502_Debug(CPUHook, ReadHandler, WriteHandler);
    else
        X6502_Debug(CPUHook, nullptr, nullptr);
}

// The first breakpoint of the kind whose range holds the address fires; one
// limited to the opcode address fires only for that address.
static void CheckBreakPoints(uint32_t kind, uint32_t address) {
    for (BreakPointEntry* bp = BreakPoints; bp; bp = bp->next) {
        if (!(bp->type & kind) || address < bp->start || address > bp->end) continue;
        if ((bp->type & BPT_OPCODE) && address != XSave.PC) continue;
        // The search ends here even when the handler is null, so an earlier entry hides later ones
        // that overlap it. The entry is not touched after the call, so a handler may delete its
        // own breakpoint.
        if (bp->handler) bp->handler(&XSave, bp->type, address);
        return;
    }
}

// The read is made in both passes, because the instruction needs its operand either way; the check
// comes first and only in the trial pass.
uint8_t ReadHandler(X6502State* cpu, uint32_t address) {
    if (cpu->preExecuting && BreakPoints) CheckBreakPoints(BPT_READ, address);
    return ARead[address & 0xFFFF](address & 0xFFFF);
}

// The trial pass only checks breakpoints and drops the value, so memory changes once, in the real
// pass.
void WriteHandler(X6502State* cpu, uint32_t address, uint8_t value) {
    if (!cpu->preExecuting) {
        BWrite[address & 0xFFFF](address & 0xFFFF, value);
        return;
    }
    if (BreakPoints) CheckBreakPoints(BPT_WRITE, address);
}

// Appends, so existing indexes stay valid. Returns 0 when memory runs out. The range is stored as
// given, and a start above end matches nothing.
int32_t ZAMOI_AddBreakPoint(uint32_t type, uint32_t start, uint32_t end, BreakPointHandler handler) {
    BreakPointEntry* bp = (BreakPointEntry*)calloc(1, sizeof(BreakPointEntry));
    if (!bp) return 0;
    bp->handler = handler;
    bp->start = start;
    bp->end = end;
    bp->type = type;
    if (LastBP)
        LastBP->next = bp;
    else
        BreakPoints = bp;
    LastBP = bp;
    InstallHooks();
    return 1;
}

// Null when index is past the end. before receives the preceding entry, or null for the head,
// which is how deletion knows to move the list head.
static BreakPointEntry* At(uint32_t index, BreakPointEntry** before = nullptr) {
    BreakPointEntry* previous = nullptr;
    BreakPointEntry* bp = BreakPoints;
    for (uint32_t i = 0; bp && i < index; i++) {
        previous = bp;
        bp = bp->next;
    }
    if (before) *before = previous;
    return bp;
}

// Changes the entry in place, keeping its index; the list cannot become empty here, so the hooks
// stay as they are.
int32_t ZAMOI_SetBreakPoint(uint32_t index, uint32_t type, uint32_t start, uint32_t end, BreakPointHandler handler) {
    BreakPointEntry* bp = At(index);
    if (!bp) return 0;
    bp->type = type;
    bp->start = start;
    bp->end = end;
    bp->handler = handler;
    return 1;
}

// The outputs are written only on success.
int32_t ZAMOI_GetBreakPoint(uint32_t index, uint32_t* type, uint32_t* start, uint32_t* end,
                            BreakPointHandler* handler) {
    BreakPointEntry* bp = At(index);
    if (!bp) return 0;
    *type = bp->type;
    *start = bp->start;
    *end = bp->end;
    *handler = bp->handler;
    return 1;
}

int32_t ZAMOI_ListBreakPoints(void (*callback)(uint32_t type, uint32_t start, uint32_t end, BreakPointHandler handler)) {
    // The next link is read after the callback returns, so the callback must not delete the entry
    // it was given.
    for (BreakPointEntry* bp = BreakPoints; bp; bp = bp->next) callback(bp->type, bp->start, bp->end, bp->handler);
    return 1;
}

// Later entries move down by one index.
int32_t ZAMOI_DeleteBreakPoint(uint32_t index) {
    BreakPointEntry* previous;
    BreakPointEntry* bp = At(index, &previous);
    if (!bp) return 0;
    if (previous)
        previous->next = bp->next;
    else
        BreakPoints = bp->next;
    // Deleting the sole entry sets this to null, so the next addition starts a new list.
    if (LastBP == bp) LastBP = previous;
    free(bp);
    if (!BreakPoints) InstallHooks();
    return 1;
}

// A null callback removes the current one; breakpoints keep working.
void ZAMOI_SetCPUCallback(void (*callback)(X6502State* cpu)) {
    CPUHook = callback;
    InstallHooks();
}
