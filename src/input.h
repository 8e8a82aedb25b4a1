// The controller ports read at 0x4016 and 0x4017, the strobe written at
// 0x4016, the Famicom expansion port, the device tables through which every
// emulated device plugs in, and the simple console commands.
#pragma once
#include <cstdint>

#include "state.h"

// A device on controller port 0 or 1; every slot may be null.
struct PortDevice {
    uint8_t (*Read)(int32_t port);
    void (*Write)(uint8_t value);  // bit 0 of a 0x4016 write
    void (*Strobe)(int32_t port);  // the falling edge of that bit
    void (*Update)(int32_t port, void* data, int32_t attrib);
    void (*ScanlineHook)(int32_t port, uint8_t* row, uint8_t* sprites, uint32_t linestart, int32_t pixels);
    void (*Draw)(int32_t port, uint8_t* frame, int32_t attrib);
};

// A device on the expansion port; Read combines its bits with the port
// device's value.
struct ExpansionDevice {
    uint8_t (*Read)(int32_t port, uint8_t value);
    void (*Write)(uint8_t value);  // bits 0-2 of a 0x4016 write
    void (*Strobe)(void);
    void (*Update)(void* data, int32_t attrib);
    void (*ScanlineHook)(uint8_t* row, uint8_t* sprites, uint32_t linestart, int32_t pixels);
    void (*Draw)(uint8_t* frame, int32_t attrib);
};

extern PortDevice GPC;          // gamepad, with the Four Score
extern PortDevice GPCVS;        // VS gamepad
extern PortDevice DummyJPort;   // nothing plugged in
extern ExpansionDevice FAMI4C;  // Famicom four-player adapter

extern PortDevice* JPorts[2];
extern int32_t JPType[2];
extern void* InputDataPtr[2];
extern int32_t JPAttrib[2];
extern ExpansionDevice* FCExp;
extern int32_t JPTypeFC;
extern void* InputDataPtrFC;
extern int32_t JPAttribFC;

// Pads 1-4 of this frame, bit 0 A, 1 B, 2 Select, 3 Start, 4 Up, 5 Down,
// 6 Left, 7 Right. Pads 1 and 3 are on port 0, pads 2 and 4 on port 1.
extern uint8_t joy[4];
extern uint8_t joy_readbit[2];  // reads of each port since its strobe
extern uint8_t F4ReadBit[2];    // reads of the four-player adapter
extern uint8_t LastStrobe;
extern int32_t FSDisable;       // nonzero: the Four Score is switched off

// Set while a plugged device watches the picture; the renderer calls it at
// each row's start with no pixels and, as it draws, with the row's pixels.
extern void (*InputScanlineHook)(uint8_t* row, uint8_t* sprites, uint32_t linestart, int32_t pixels);

extern StateField ZAMOCTRL_STATEINFO[];

uint8_t ReadGP(int32_t port);
uint8_t ReadGPVS(int32_t port);
void StrobeGP(int32_t port);
uint8_t ReadFami4(int32_t port, uint8_t value);
void StrobeFami4(void);

void InitializeInput(void);
void ZAMO_UpdateInput(void);
void ZAMO_DrawInput(uint8_t* frame);
uint8_t ZAMO_GetJoyJoy(void);

void ZAMOI_SetInput(int32_t port, int32_t type, void* data, int32_t attrib);
void ZAMOI_SetInputFC(int32_t type, void* data, int32_t attrib);
void ZAMOI_DisableFourScore(int32_t off);

// Simple console commands: 1 soft reset, 2 power cycle, 7 VS coin, 8-15 toggle
// VS DIP switch 0-7, 24 disk insert, 25 disk eject, 26 disk side select.
void ZAMO_DoSimpleCommand(int32_t command);
void ZAMO_QSimpleCommand(int32_t command);
void ZAMOI_ResetNES(void);
void ZAMOI_PowerNES(void);
void ZAMOI_VSUniCoin(void);
void ZAMOI_VSUniToggleDIP(int32_t n);
int32_t ZAMOI_FDSInsert(void);
void ZAMOI_FDSSelect(void);
int32_t ZAMOI_FDSEject(void);
