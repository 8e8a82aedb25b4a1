// The CPU address space: handler tables, work RAM and open bus.
#include "memory.h"

#include "cart.h"
#include "x6502.h"
#include "zamo.h"

readfunc ARead[0x10000];
writefunc BWrite[0x10000];
uint8_t RAM[0x800];
int32_t RWWrap;
readfunc* AReadG;
writefunc* BWriteG;

uint8_t ANull(uint32_t) { return X.dataBus; }
void BNull(uint32_t, uint8_t) {}
uint8_t ARAML(uint32_t address) { return RAM[address]; }
void BRAML(uint32_t address, uint8_t value) { RAM[address] = value; }
uint8_t ARAMH(uint32_t address) { return RAM[address & 0x7FF]; }
void BRAMH(uint32_t address, uint8_t value) { RAM[address & 0x7FF] = value; }
uint32_t hand(uint32_t address) { return address; }

// Ranges are cut to the 16-bit address space, so a faulty caller cannot
// write past the tables.
static void ClampRange(int32_t& start, int32_t& end) {
    if (start < 0) start = 0;
    if (end > 0xFFFF) end = 0xFFFF;
}

uint8_t* ReadBase[32];
uint32_t readBaseChanges;

namespace {

constexpr uint32_t kPageSize = 0x800;

// What each page's readers are, as far as ReadBase is concerned.
enum ReadKind : uint8_t { kHandlers, kWorkRAM, kCartridge };
ReadKind readKind[32];

bool IsRAMReader(readfunc f) { return f == ARAML || f == ARAMH; }

void ClassifyReadPage(uint32_t page) {
    const readfunc* h = ARead + page * kPageSize;
    ReadKind kind = kHandlers;
    if (h[0] == CartBR)
        kind = kCartridge;
    else if (page < 4 && IsRAMReader(h[0]))
        kind = kWorkRAM;
    for (uint32_t i = 1; i < kPageSize && kind != kHandlers; i++) {
        if (kind == kCartridge ? h[i] != CartBR : !IsRAMReader(h[i])) kind = kHandlers;
    }
    readKind[page] = kind;
    ZAMO_PRGPageChanged(page);
}

}  // namespace

void ZAMO_PRGPageChanged(uint32_t page) {
    if (page >= 32) return;
    readBaseChanges++;
    switch (readKind[page]) {
    case kCartridge: ReadBase[page] = Page[page]; break;
    // The work RAM repeats every 2 KB, so each of its pages reads it from its
    // own start; the base is formed as an integer, as it lies outside RAM.
    case kWorkRAM: ReadBase[page] = (uint8_t*)((uintptr_t)RAM - page * kPageSize); break;
    default: ReadBase[page] = nullptr; break;
    }
}

void ZAMO_ReadHandlersChanged(int32_t start, int32_t end) {
    ClampRange(start, end);
    for (int32_t page = start / (int32_t)kPageSize; page <= end / (int32_t)kPageSize; page++)
        ClassifyReadPage(page);
}

void SetReadHandler(int32_t start, int32_t end, readfunc handler) {
    if (!handler) handler = ANull;
    ClampRange(start, end);
    for (int32_t a = start; a <= end; a++) {
        if (RWWrap && a >= 0x8000)
            AReadG[a - 0x8000] = handler;
        else
            ARead[a] = handler;
    }
    ZAMO_ReadHandlersChanged(start, end);
}

void SetWriteHandler(int32_t start, int32_t end, writefunc handler) {
    if (!handler) handler = BNull;
    ClampRange(start, end);
    for (int32_t a = start; a <= end; a++) {
        if (RWWrap && a >= 0x8000)
            BWriteG[a - 0x8000] = handler;
        else
            BWrite[a] = handler;
    }
}

readfunc GetReadHandler(int32_t address) {
    address &= 0xFFFF;
    if (RWWrap && address >= 0x8000) return AReadG[address - 0x8000];
    return ARead[address];
}

writefunc GetWriteHandler(int32_t address) {
    address &= 0xFFFF;
    if (RWWrap && address >= 0x8000) return BWriteG[address - 0x8000];
    return BWrite[address];
}

int32_t AllocGenieRW(void) {
    if (RWWrap) return 1;  // the side tables already exist
    AReadG = (readfunc*)ZAMO_malloc(0x8000 * sizeof(readfunc));
    if (!AReadG) return 0;
    BWriteG = (writefunc*)ZAMO_malloc(0x8000 * sizeof(writefunc));
    if (!BWriteG) {
        ZAMO_free(AReadG);
        AReadG = nullptr;
        return 0;
    }
    // Until the board installs its own, the game's side of 0x8000-0xFFFF is empty.
    for (int i = 0; i < 0x8000; i++) {
        AReadG[i] = ANull;
        BWriteG[i] = BNull;
    }
    RWWrap = 1;
    return 1;
}

void FlushGenieRW(void) {
    if (!RWWrap) return;
    for (int i = 0; i < 0x8000; i++) {
        ARead[0x8000 + i] = AReadG[i];
        BWrite[0x8000 + i] = BWriteG[i];
    }
    ZAMO_ReadHandlersChanged(0x8000, 0xFFFF);
    ZAMO_free(AReadG);
    ZAMO_free(BWriteG);
    AReadG = nullptr;
    BWriteG = nullptr;
    RWWrap = 0;
}

void ZAMO_ResetMemoryMap(void) {
    SetReadHandler(0x0000, 0xFFFF, ANull);
    SetWriteHandler(0x0000, 0xFFFF, BNull);
    SetReadHandler(0x0000, 0x07FF, ARAML);
    SetWriteHandler(0x0000, 0x07FF, BRAML);
    SetReadHandler(0x0800, 0x1FFF, ARAMH);
    SetWriteHandler(0x0800, 0x1FFF, BRAMH);
}
