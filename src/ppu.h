// The picture unit: registers, video memory, page pointers, the frame loop
// and the scanline renderer.
#pragma once
#include <cstdint>

#include "state.h"

extern uint8_t NTARAM[0x800];
extern uint8_t* vnapage[4];
extern uint8_t PPUNTARAM;
extern uint8_t* VPage[8];
extern uint8_t* VPageG[8];
extern uint8_t* MMC5SPRVPage[8];
extern uint8_t* MMC5BGVPage[8];
extern uint8_t PPUCHRRAM;
extern uint8_t PALRAM[0x20];
extern uint8_t SPRAM[0x100];
extern uint8_t PPU[4];
extern uint8_t PPUGenLatch;

extern void (*PPU_hook)(uint32_t address);
extern void (*GameHBIRQHook)(void);
extern void (*GameHBIRQHook2)(void);
extern int32_t scanline;
extern int32_t zamoindbg;

extern int32_t MMC5Hack;
extern uint8_t MMC5HackCHRMode;
extern uint8_t MMC5HackSPMode;
extern uint8_t MMC5HackSPScroll;
extern uint8_t MMC5HackSPPage;
extern uint8_t* MMC5HackExNTARAMPtr;
extern uint8_t* MMC5HackVROMPTR;
extern uint32_t MMC5HackVROMMask;

extern StateField ZAMOPPU_STATEINFO[];

void ZAMOPPU_Init(void);
void ZAMOPPU_Power(void);
void ZAMOPPU_Reset(void);
void ZAMOPPU_SetVideoSystem(int32_t pal);
void ZAMOPPU_LineUpdate(void);
void ZAMOPPU_SaveState(void);
void ZAMOPPU_LoadState(int32_t version);
void ZAMOPPU_Loop(void);

void ZAMOI_SetRenderDisable(int32_t sprites, int32_t bg);
void ZAMOI_DisableSpriteLimitation(int32_t on);
void ZAMOI_ToggleTileView(void);
