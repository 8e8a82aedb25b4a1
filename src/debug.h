// The debugging interface for a debugger front end: memory peeks, pokes and
// dumps without side effects, a one-line 6502 disassembler, address-range
// breakpoints fired by the processor's trial pass, and a callback before
// every instruction.
#pragma once
#include <cstdint>

#include "x6502.h"

using BreakPointHandler = void (*)(X6502State* cpu, uint32_t type, uint32_t address);

constexpr uint32_t BPT_READ = 0x01;
constexpr uint32_t BPT_WRITE = 0x02;
constexpr uint32_t BPT_OPCODE = 0x04;  // only accesses to the instruction's own opcode address

struct BreakPointEntry {
    BreakPointEntry* next;
    BreakPointHandler handler;
    uint32_t start, end;  // inclusive
    uint32_t type;
};
extern BreakPointEntry* BreakPoints;
extern BreakPointEntry* LastBP;

// A disassembler row: mnemonic, access class (0 none, 1 reads, 2 writes,
// 3 both), then (mode << 16) | opcode codes ended by -1.
struct OpcodeInfo {
    const char* name;
    int32_t type;
    int32_t modes[10];
};
extern const OpcodeInfo optable[];
extern const int32_t optableCount;

// The longest line ZAMOI_Disassemble writes, with its terminating zero.
constexpr int32_t DISASSEMBLY_MAX = 48;

uint8_t ZAMOI_MemSafePeek(uint32_t address);
void ZAMOI_MemDump(uint32_t start, uint32_t count, void (*callback)(uint32_t address, uint8_t value));
void ZAMOI_MemPoke(uint32_t address, uint8_t value, int32_t hard);
void ZAMOI_DumpMem(const char* path, uint32_t first, uint32_t last);
void ZAMOI_LoadMem(const char* path, uint32_t start, int32_t hard);
// text must hold DISASSEMBLY_MAX bytes.
uint16_t ZAMOI_Disassemble(X6502State* cpu, uint32_t address, char* text);

int32_t ZAMOI_AddBreakPoint(uint32_t type, uint32_t start, uint32_t end, BreakPointHandler handler);
int32_t ZAMOI_SetBreakPoint(uint32_t index, uint32_t type, uint32_t start, uint32_t end, BreakPointHandler handler);
int32_t ZAMOI_GetBreakPoint(uint32_t index, uint32_t* type, uint32_t* start, uint32_t* end,
                            BreakPointHandler* handler);
int32_t ZAMOI_ListBreakPoints(void (*callback)(uint32_t type, uint32_t start, uint32_t end, BreakPointHandler handler));
int32_t ZAMOI_DeleteBreakPoint(uint32_t index);
void ZAMOI_SetCPUCallback(void (*callback)(X6502State* cpu));

uint8_t ReadHandler(X6502State* cpu, uint32_t address);
void WriteHandler(X6502State* cpu, uint32_t address, uint8_t value);
