// Placeholder processor record; the interpreter is being written.
#include "x6502.h"

X6502State X;
X6502State XSave;
void (*X6502_Run)(int32_t dots) = X6502_RunNormal;
void (*MapIRQHook)(int32_t cycles);
const uint8_t CycTable[256] = {};
uint8_t ZNTable[256];
StateField SFCPU[] = {{nullptr, 0, nullptr}};
StateField SFCPUC[] = {{nullptr, 0, nullptr}};

void X6502_RunNormal(int32_t) {}
void X6502_RunDebug(int32_t) {}
void X6502_IRQBegin(uint32_t bits) { X.interrupts |= bits; }
void X6502_IRQEnd(uint32_t bits) { X.interrupts &= ~bits; }
void TriggerNMI(void) { X.interrupts |= ZAMO_IQNMI; }
void TriggerNMI2(void) { X.interrupts |= ZAMO_IQNMI2; }
uint8_t X6502_DMR(uint32_t) { return 0; }
void X6502_DMW(uint32_t, uint8_t) {}
void X6502_Init(void) {}
void X6502_Power(void) {}
void X6502_Reset(void) {}
void X6502_Debug(void (*)(X6502State*), uint8_t (*)(X6502State*, uint32_t, uint8_t),
                 void (*)(X6502State*, uint32_t, uint8_t)) {}
void ZAMOI_NMI(void) {}
void ZAMOI_IRQ(void) {}
void ZAMOI_GetIVectors(uint16_t*, uint16_t*, uint16_t*) {}
