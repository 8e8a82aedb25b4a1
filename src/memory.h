// The CPU address space: one read and one write handler per address, the
// 2 KB work RAM with its mirrors, open bus, and the Game Genie side tables.
#pragma once
#include <cstdint>

using readfunc = uint8_t (*)(uint32_t address);
using writefunc = void (*)(uint32_t address, uint8_t value);

extern readfunc ARead[0x10000];
extern writefunc BWrite[0x10000];
extern uint8_t RAM[0x800];
extern int32_t RWWrap;
extern readfunc* AReadG;
extern writefunc* BWriteG;

// Where the processor may read a 2 KB page straight from memory, indexed with
// the full address: set while every address of the page has the plain
// cartridge reader or the work-RAM readers, null while its reads must go
// through their handlers. Kept up to date by the handler setters and by the
// cartridge's page mapping.
extern uint8_t* ReadBase[32];
// Counts the changes of ReadBase, so that the processor can tell whether
// pages it looked at earlier still show the same memory.
extern uint32_t readBaseChanges;
void ZAMO_ReadHandlersChanged(int32_t start, int32_t end);
void ZAMO_PRGPageChanged(uint32_t page);

void SetReadHandler(int32_t start, int32_t end, readfunc handler);
void SetWriteHandler(int32_t start, int32_t end, writefunc handler);
readfunc GetReadHandler(int32_t address);
writefunc GetWriteHandler(int32_t address);

uint8_t ANull(uint32_t address);
void BNull(uint32_t address, uint8_t value);
uint8_t ARAML(uint32_t address);
void BRAML(uint32_t address, uint8_t value);
uint8_t ARAMH(uint32_t address);
void BRAMH(uint32_t address, uint8_t value);
uint32_t hand(uint32_t address);

int32_t AllocGenieRW(void);
void FlushGenieRW(void);

// Power-on map: open bus and ignored writes everywhere, then the work RAM.
void ZAMO_ResetMemoryMap(void);
