// The console's 6502: an NMOS interpreter with binary arithmetic only, run in
// budgets of picture dots. Memory goes through the handler tables, except
// zero page, zero-page pointers and the stack, which come straight from RAM,
// and reads of pages with plain readers, which come through ReadBase.
#include "x6502.h"

#include <climits>
#include <cstring>

#include "x6502_exec.h"

X6502State X;
X6502State XSave;
void (*X6502_Run)(int32_t dots) = X6502_RunNormal;
void (*MapIRQHook)(int32_t cycles);
uint8_t ZNTable[256];

const uint8_t CycTable[256] = {CPU_CYCLE_COUNTS};
#undef CPU_CYCLE_COUNTS

StateField SFCPU[] = {
    {&X.PC, 2 | SFMULTI, "PC"},
    {&X.A, 1, "A"},
    {&X.P, 1, "P"},
    {&X.X, 1, "X"},
    {&X.Y, 1, "Y"},
    {&X.S, 1, "S"},
    {RAM, 0x800, "RAM"},
    {nullptr, 0, nullptr},
};

StateField SFCPUC[] = {
    {&X.jammed, 1, "JAMM"},
    {&X.interrupts, 4 | SFMULTI, "IQLB"},
    {&X.pendingCycles, 4 | SFMULTI, "ICoa"},
    {&X.budget, 4 | SFMULTI, "ICou"},
    {&timestampbase, 8 | SFMULTI, "TSBS"},
    {nullptr, 0, nullptr},
};

bool cpuSliceRunning;
int32_t cpuStop;

namespace {

// DMA outside a slice charges the record itself.
void ChargeDMA(int32_t cycles = 1) {
    timestamp += cycles;
    if (!cpuSliceRunning) {
        X.budget -= 48 * cycles;
        X.pendingCycles += cycles;
    }
}

// With the memory hooks set, the debugger first runs the instruction as a
// trial on a copy of the record, so that breakpoints fire before it acts.
void TrialPass(void) {
    int32_t savedTimestamp = timestamp;
    XSave = X;
    X.preExecuting = 1;
    zamoindbg = 1;
    Regs t = LoadRegs();
    uint8_t op = Rd<Pass::Trial>(t.PC);
    t.PC++;
    Execute<Pass::Trial>(t, op);
    XSave.interrupts = X.interrupts;
    XSave.cpuHook = X.cpuHook;
    XSave.readHook = X.readHook;
    XSave.writeHook = X.writeHook;
    timestamp = savedTimestamp;
    X = XSave;
    zamoindbg = 0;
}

}  // namespace

// The record is kept whole between instructions here, for the hooks.
void X6502_RunDebug(int32_t dots) {
    Slice s = BeginSlice(dots);
    while (!SliceSpent(s)) {
        Regs r = LoadRegs();
        if (X.interrupts && CheckInterrupts<Pass::Debug>(r) && SliceSpent(s)) {
            r.prevP = r.P;
            StoreRegs(r);
            break;
        }
        StoreRegs(r);
        SyncSlice(s);
        if (X.cpuHook) X.cpuHook(&X);
        if (X.readHook || X.writeHook) TrialPass();
        r = LoadRegs();
        r.prevP = r.P;
        uint8_t op = FetchOpcode<Pass::Debug>(s, r);
        Execute<Pass::Debug>(r, op);
        StoreRegs(r);
    }
    EndSlice(s);
}

static void Request(uint32_t bits) {
    X.interrupts |= bits;
    cpuStop = INT32_MIN;
}

void X6502_IRQBegin(uint32_t bits) { Request(bits); }
void X6502_IRQEnd(uint32_t bits) { X.interrupts &= ~bits; }
void TriggerNMI(void) { Request(ZAMO_IQNMI); }
void TriggerNMI2(void) { Request(ZAMO_IQNMI2); }
void ZAMOI_NMI(void) { Request(ZAMO_IQNMI); }
void ZAMOI_IRQ(void) { Request(ZAMO_IQTEMP); }

uint8_t X6502_DMR(uint32_t address) {
    ChargeDMA();
    address &= 0xFFFF;
    X.dataBus = ARead[address](address);
    return X.dataBus;
}

void X6502_DMW(uint32_t address, uint8_t value) {
    ChargeDMA();
    address &= 0xFFFF;
    BWrite[address](address, value);
}

void X6502_DMACycles(int32_t cycles) { ChargeDMA(cycles); }

void X6502_Init(void) {
    memset(&X, 0, sizeof X);
    ZNTable[0] = Z_FLAG;
    for (int v = 1; v < 256; v++) ZNTable[v] = v & N_FLAG;
    X6502_Run = X6502_RunNormal;
}

void X6502_Power(void) {
    X.interrupts = ZAMO_IQRESET;
    timestamp = 0;
    X.A = X.X = X.Y = X.S = X.P = X.prevP = 0;
    X.PC = 0;
    X.pendingCycles = 0;
    X.jammed = 0;
    X.dataBus = 0;
    X.budget = 0;
    X6502_ForgetLoops();
}

void X6502_Reset(void) {
    X.interrupts = ZAMO_IQRESET;
    X6502_ForgetLoops();
}

void X6502_StateLoaded(void) {
    if (X.pendingCycles < 0 || X.pendingCycles > kMaxPendingCycles) X.pendingCycles = 0;
    X6502_ForgetLoops();
}

void X6502_Debug(void (*cpuHook)(X6502State*), uint8_t (*readHook)(X6502State*, uint32_t),
                 void (*writeHook)(X6502State*, uint32_t, uint8_t)) {
    X.cpuHook = cpuHook;
    X.readHook = readHook;
    X.writeHook = writeHook;
    X6502_Run = (cpuHook || readHook || writeHook) ? X6502_RunDebug : X6502_RunNormal;
}

void ZAMOI_GetIVectors(uint16_t* reset, uint16_t* irq, uint16_t* nmi) {
    int32_t wasInDebugger = zamoindbg;
    zamoindbg = 1;
    auto readVector = [](uint32_t address) -> uint16_t {
        uint8_t lo = X.dataBus = ARead[address](address);
        uint8_t hi = X.dataBus = ARead[address + 1](address + 1);
        return (uint16_t)(lo | hi << 8);
    };
    *reset = readVector(0xFFFC);
    *nmi = readVector(0xFFFA);
    *irq = readVector(0xFFFE);
    zamoindbg = wasInDebugger;
}
