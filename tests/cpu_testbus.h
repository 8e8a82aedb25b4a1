// A bare machine for processor tests: the console's work RAM at 0x0000-0x07FF
// (the processor takes zero page and stack from it directly) and plain RAM
// behind handlers for the rest of the 64 KB.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "memory.h"
#include "sound.h"
#include "x6502.h"
#include "zamo.h"

namespace cputest {

inline uint8_t flat[0x10000];

inline uint8_t FlatRead(uint32_t address) { return flat[address]; }
inline void FlatWrite(uint32_t address, uint8_t value) { flat[address] = value; }

// The processor hands every instruction's cycles to the sound unit, so the
// unit is powered, with its frame interrupt off, and its registers unmapped.
inline void QuietSoundUnit() {
    ZAMO_ResetMemoryMap();
    ZAMOSND_Power();
    BWrite[0x4017](0x4017, 0x40);
    ZAMO_ResetMemoryMap();
}

// Fresh processor and memory map; every byte of memory is zero.
inline void ResetMachine() {
    X6502_Init();
    PAL = 0;
    MapIRQHook = nullptr;
    memset(flat, 0, sizeof flat);
    memset(RAM, 0, sizeof RAM);
    QuietSoundUnit();
    SetReadHandler(0x0800, 0xFFFF, FlatRead);
    SetWriteHandler(0x0800, 0xFFFF, FlatWrite);
    timestamp = 0;
}

inline void Poke(uint32_t address, uint8_t value) {
    if (address < 0x800)
        RAM[address] = value;
    else
        flat[address] = value;
}

inline uint8_t Peek(uint32_t address) { return address < 0x800 ? RAM[address] : flat[address]; }

inline void Load(uint32_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) Poke(address++ & 0xFFFF, b);
}

inline void SetVector(uint32_t address, uint16_t target) {
    Poke(address, target & 0xFF);
    Poke(address + 1, target >> 8);
}

// Processor state as after a reset taken at `pc`, with no request pending.
inline void StartAt(uint16_t pc, uint8_t p = 0x24, uint8_t s = 0xFD) {
    X6502_Power();
    X.interrupts = 0;
    X.PC = pc;
    X.P = X.prevP = p;
    X.S = s;
}

// One picture dot of budget from zero: every instruction costs at least two
// cycles (96 units), so exactly one interrupt entry or instruction runs.
inline void StepOne() {
    X.budget = 0;
    X6502_Run(1);
}

}  // namespace cputest
