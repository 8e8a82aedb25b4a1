// Placeholder picture unit: owns the video memory and runs the CPU for one
// frame's worth of dots; registers and rendering are not built yet.
#include "ppu.h"

#include <cstring>

#include "x6502.h"
#include "zamo.h"

uint8_t NTARAM[0x800];
uint8_t* vnapage[4];
uint8_t PPUNTARAM;
uint8_t* VPage[8];
uint8_t* VPageG[8];
uint8_t* MMC5SPRVPage[8];
uint8_t* MMC5BGVPage[8];
uint8_t PPUCHRRAM;
uint8_t PALRAM[0x20];
uint8_t SPRAM[0x100];
uint8_t PPU[4];
uint8_t PPUGenLatch;

void (*PPU_hook)(uint32_t address);
void (*GameHBIRQHook)(void);
void (*GameHBIRQHook2)(void);
int32_t scanline;
int32_t zamoindbg;

int32_t MMC5Hack;
uint8_t MMC5HackCHRMode;
uint8_t MMC5HackSPMode;
uint8_t MMC5HackSPScroll;
uint8_t MMC5HackSPPage;
uint8_t* MMC5HackExNTARAMPtr;
uint8_t* MMC5HackVROMPTR;
uint32_t MMC5HackVROMMask;

StateField ZAMOPPU_STATEINFO[] = {{nullptr, 0, nullptr}};

static int32_t scanlines_per_frame = 262;

void ZAMOPPU_Init(void) {}
void ZAMOPPU_Power(void) {
    memset(NTARAM, 0, sizeof NTARAM);
    memset(PALRAM, 0, sizeof PALRAM);
    memset(SPRAM, 0, sizeof SPRAM);
}
void ZAMOPPU_Reset(void) {}
void ZAMOPPU_SetVideoSystem(int32_t pal) {
    scanlines_per_frame = pal ? 312 : 262;
    FSettings.firstLine = FSettings.userFirstLine[pal ? 1 : 0];
    FSettings.lastLine = FSettings.userLastLine[pal ? 1 : 0];
}
void ZAMOPPU_LineUpdate(void) {}
void ZAMOPPU_SaveState(void) {}
void ZAMOPPU_LoadState(int32_t) {}
void ZAMOPPU_Loop(void) { X6502_Run(scanlines_per_frame * 341); }
void ZAMOI_SetRenderDisable(int32_t, int32_t) {}
void ZAMOI_DisableSpriteLimitation(int32_t) {}
void ZAMOI_ToggleTileView(void) {}
