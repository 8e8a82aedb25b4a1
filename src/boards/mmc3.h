// Nintendo's MMC3 (and its MMC6 form): the one core that every MMC3 board is
// built on. Boards change what the chip's bank numbers and mirroring bit mean
// by replacing the three wrappers; the register logic stays here. The boards
// themselves are declared in boards.h.
#pragma once
#include <cstdint>

#include "cartinfo.h"
#include "state.h"

extern uint8_t DRegBuf[8];  // R0, R1 2 KB CHR; R2-R5 1 KB CHR; R6, R7 8 KB PRG
extern uint8_t MMC3_cmd;    // bits 0-2 register index, bit 6 PRG mode, bit 7 CHR mode
extern uint8_t A000B;       // last mirroring bit handed to mwrap
extern uint8_t A001B;       // last RAM-control value; only mapper 49 reads it
extern uint8_t IRQLatch, IRQCount, IRQReload, IRQa;
extern uint8_t resetmode;   // always 0; kept for the state layout
extern uint8_t EXPREGS[8];  // the variants' extra registers; the core never uses them

// pwrap gets 0x8000/0xA000/0xC000/0xE000 and an 8 KB page, the fixed pages as
// 0xFE and 0xFF; cwrap a 1 KB slot address and page; mwrap the mirroring bit.
extern void (*pwrap)(uint32_t A, uint8_t V);
extern void (*cwrap)(uint32_t A, uint8_t V);
extern void (*mwrap)(uint8_t V);

extern uint8_t* WRAM;
extern int32_t wrams;     // work-RAM bytes; 0 = none
extern int32_t mmc3opts;  // bit 0 work RAM, bit 1 battery-backed
extern uint8_t* CHRRAM;   // the core's or a variant's CHR RAM, cleared at power-on
extern int32_t CHRRAMSize;

extern StateField MMC3_StateRegs[];

// prgKB and chrKB are the board's nominal sizes (chrKB 0: 8 KB of CHR RAM);
// banks wrap at the loaded chips' sizes. wramKB 1 is the MMC6's 1 KB.
void GenMMC3_Init(CartBoardInfo* info, int32_t prgKB, int32_t chrKB, int32_t wramKB, int32_t battery);
// The boards that wrap the MMC3 (512 KB PRG, 256 KB CHR) with outer
// registers in EXPREGS: their bank wrappers, their power-on, and the first
// count registers saved as "EXPR".
void GenMMC3_InitWrapped(CartBoardInfo* info, int32_t wramKB, int32_t battery, void (*pw)(uint32_t, uint8_t),
                         void (*cw)(uint32_t, uint8_t), void (*power)(void), uint32_t count);
// A variant's CHR RAM beside CHR ROM: chip 16, writable, saved under tag,
// recorded in CHRRAM so that power-on clears it and close frees it.
void GenMMC3_AddCHRRAM(int32_t bytes, const char* tag);
void GenMMC3Power(void);
void MMC3RegReset(void);
void GenMMC3Close(void);
void genmmc3restore(int32_t version);
void FixMMC3PRG(int32_t cmd);
void FixMMC3CHR(int32_t cmd);

void Mapper4_write(uint32_t A, uint8_t V);
void MMC3_IRQWrite(uint32_t A, uint8_t V);
void MMC3_hb(void);
void MMC3_hb_KickMasterHack(void);
void MMC3_hb_PALStarWarsHack(void);

uint8_t MAWRAM(uint32_t A);
void MBWRAM(uint32_t A, uint8_t V);
uint8_t MAWRAMMMC6(uint32_t A);
void MBWRAMMMC6(uint32_t A, uint8_t V);

void GENPWRAP(uint32_t A, uint8_t V);
void GENCWRAP(uint32_t A, uint8_t V);
void GENMWRAP(uint8_t V);
void GENNOMWRAP(uint8_t V);
