// The CPU address space: handler tables, work RAM and open bus.
#include "memory.h"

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

void SetReadHandler(int32_t start, int32_t end, readfunc handler) {
    if (!handler) handler = ANull;
    ClampRange(start, end);
    for (int32_t a = start; a <= end; a++) {
        if (RWWrap && a >= 0x8000)
            AReadG[a - 0x8000] = handler;
        else
            ARead[a] = handler;
    }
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
