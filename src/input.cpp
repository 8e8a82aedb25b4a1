// The console side of input: the port registers, the device plug-in tables,
// the once-per-frame hand-over from the host's buffers (with the movie
// recorder in between) and the simple console commands.
#include "input.h"

#include <cstring>

#include "devices/devices.h"
#include "loaders.h"
#include "memory.h"
#include "movie.h"
#include "netplay.h"
#include "ppu.h"
#include "vsuni.h"
#include "x6502.h"
#include "zamo.h"

PortDevice DummyJPort = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

PortDevice* JPorts[2] = {&DummyJPort, &DummyJPort};
int32_t JPType[2];
void* InputDataPtr[2];
int32_t JPAttrib[2];
ExpansionDevice* FCExp;
int32_t JPTypeFC;
void* InputDataPtrFC;
int32_t JPAttribFC;

uint8_t joy[4];
uint8_t joy_readbit[2];
uint8_t F4ReadBit[2];
uint8_t LastStrobe;
int32_t FSDisable;

void (*InputScanlineHook)(uint8_t* row, uint8_t* sprites, uint32_t linestart, int32_t pixels);

StateField ZAMOCTRL_STATEINFO[] = {
    {joy_readbit, 2, "JYRB"},
    {joy, 4, "JOYS"},
    {&LastStrobe, 1, "LSTS"},
    {nullptr, 0, nullptr},
};

static bool IsVSGame(void) { return ZAMOGameInfo && ZAMOGameInfo->kind == GIT_VSUNI; }

static PortDevice* PlugNothing(int32_t) { return &DummyJPort; }
static PortDevice* PlugGamepad(int32_t) { return IsVSGame() ? &GPCVS : &GPC; }

// Controller-port devices by number.
static PortDevice* (*const PortDevices[])(int32_t port) = {
    PlugNothing,         // 0 nothing
    PlugGamepad,         // 1 gamepad
    ZAMO_InitZapper,     // 2 Zapper
    ZAMO_InitPowerpadA,  // 3 Power Pad side A
    ZAMO_InitPowerpadB,  // 4 Power Pad side B
    ZAMO_InitArkanoid,   // 5 Arkanoid paddle
};
constexpr int32_t PortDeviceCount = sizeof PortDevices / sizeof PortDevices[0];

static ExpansionDevice* PlugNoExpansion(void) { return nullptr; }
static ExpansionDevice* PlugFami4(void) {
    StrobeFami4();
    return &FAMI4C;
}

// Expansion-port devices by number.
static ExpansionDevice* (*const ExpansionDevices[])(void) = {
    PlugNoExpansion,          // 0 nothing
    ZAMO_InitArkanoidFC,      // 1 Arkanoid paddle
    ZAMO_InitSpaceShadow,     // 2 Space Shadow gun
    PlugFami4,                // 3 four-player adapter
    ZAMO_InitFKB,             // 4 Family BASIC keyboard
    ZAMO_InitHS,              // 5 Hyper Shot
    ZAMO_InitMahjong,         // 6 Mahjong controller
    ZAMO_InitQuizKing,        // 7 Quiz King buzzers
    ZAMO_InitFamilyTrainerA,  // 8 Family Trainer side A
    ZAMO_InitFamilyTrainerB,  // 9 Family Trainer side B
    ZAMO_InitOekaKids,        // 10 Oeka Kids tablet
    ZAMO_InitBarcodeWorld,    // 11 Barcode World reader
    ZAMO_InitTopRider,        // 12 Top Rider bike
};
constexpr int32_t ExpansionDeviceCount = sizeof ExpansionDevices / sizeof ExpansionDevices[0];

static void SLHLHook(uint8_t* row, uint8_t* sprites, uint32_t linestart, int32_t pixels) {
    for (int32_t port = 0; port < 2; port++)
        if (JPorts[port]->ScanlineHook) JPorts[port]->ScanlineHook(port, row, sprites, linestart, pixels);
    if (FCExp && FCExp->ScanlineHook) FCExp->ScanlineHook(row, sprites, linestart, pixels);
}

static void CheckScanlineHook(void) {
    bool watched = JPorts[0]->ScanlineHook || JPorts[1]->ScanlineHook || (FCExp && FCExp->ScanlineHook);
    InputScanlineHook = watched ? SLHLHook : nullptr;
}

// Numbers past the table keep the device that is plugged.
static void PlugPortDevice(int32_t port) {
    int32_t type = JPType[port];
    if (type < 0 || type >= PortDeviceCount) return;
    JPorts[port] = PortDevices[type] ? PortDevices[type](port) : &DummyJPort;
}

static void PlugExpansionDevice(void) {
    int32_t type = JPTypeFC;
    if (type < 0 || type >= ExpansionDeviceCount) return;
    FCExp = ExpansionDevices[type] ? ExpansionDevices[type]() : nullptr;
}

void ZAMOI_SetInput(int32_t port, int32_t type, void* data, int32_t attrib) {
    if (port < 0 || port > 1) return;
    JPAttrib[port] = attrib;
    JPType[port] = type;
    InputDataPtr[port] = data;
    PlugPortDevice(port);
    CheckScanlineHook();
}

void ZAMOI_SetInputFC(int32_t type, void* data, int32_t attrib) {
    JPAttribFC = attrib;
    JPTypeFC = type;
    InputDataPtrFC = data;
    PlugExpansionDevice();
    CheckScanlineHook();
}

void ZAMOI_DisableFourScore(int32_t off) { FSDisable = off; }

// Bits 6 and 7 of a port read are not driven: they keep the data bus's value.
static uint8_t JPRead(uint32_t address) {
    int32_t port = address & 1;
    uint8_t value = JPorts[port]->Read ? JPorts[port]->Read(port) : 0;
    if (FCExp && FCExp->Read) value = FCExp->Read(port, value);
    return (uint8_t)(value | (X.dataBus & 0xC0));
}

// The VS cabinet puts the coin signal and the DIP switches beside bit 0.
static uint8_t VSUNIRead0(uint32_t) {
    uint8_t value = JPorts[0]->Read ? (uint8_t)(JPorts[0]->Read(0) & 1) : 0;
    value |= (uint8_t)((vsdip << 3) & 0x18);
    if (coinon) value |= 4;
    return value;
}

static uint8_t VSUNIRead1(uint32_t) {
    uint8_t value = JPorts[1]->Read ? (uint8_t)(JPorts[1]->Read(1) & 1) : 0;
    return (uint8_t)((vsdip & 0xFC) | value);
}

static void B4016(uint32_t, uint8_t value) {
    if (FCExp && FCExp->Write) FCExp->Write(value & 7);
    if (JPorts[0]->Write) JPorts[0]->Write(value & 1);
    if (JPorts[1]->Write) JPorts[1]->Write(value & 1);
    if ((LastStrobe & 1) && !(value & 1)) {
        if (JPorts[0]->Strobe) JPorts[0]->Strobe(0);
        if (JPorts[1]->Strobe) JPorts[1]->Strobe(1);
        if (FCExp && FCExp->Strobe) FCExp->Strobe();
    }
    LastStrobe = value & 1;
}

void InitializeInput(void) {
    memset(joy, 0, sizeof joy);
    memset(joy_readbit, 0, sizeof joy_readbit);
    LastStrobe = 0;
    if (IsVSGame()) {
        SetReadHandler(0x4016, 0x4016, VSUNIRead0);
        SetReadHandler(0x4017, 0x4017, VSUNIRead1);
    } else {
        SetReadHandler(0x4016, 0x4017, JPRead);
    }
    SetWriteHandler(0x4016, 0x4016, B4016);
    PlugPortDevice(0);
    PlugPortDevice(1);
    PlugExpansionDevice();
    CheckScanlineHook();
}

static uint32_t GamepadWord(int32_t port) {
    uint32_t word = 0;
    if (InputDataPtr[port]) memcpy(&word, InputDataPtr[port], sizeof word);
    return word;
}

void ZAMO_UpdateInput(void) {
    if (JPType[0] == 1) {
        uint32_t word = GamepadWord(0);
        joy[0] = (uint8_t)word;
        joy[2] = (uint8_t)(word >> 16);
    } else if (JPorts[0]->Update) {
        JPorts[0]->Update(0, InputDataPtr[0], JPAttrib[0]);
    }
    if (JPType[1] == 1) {
        uint32_t word = GamepadWord(1);
        joy[1] = (uint8_t)(word >> 8);
        joy[3] = (uint8_t)(word >> 24);
    } else if (JPorts[1]->Update) {
        JPorts[1]->Update(1, InputDataPtr[1], JPAttrib[1]);
    }
    if (FCExp && FCExp->Update) FCExp->Update(InputDataPtrFC, JPAttribFC);
    if (ZAMOnetplay) NetplayUpdate(joy);
    if (IsVSGame() && coinon) coinon--;
    ZAMOMOV_AddJoy(joy);
    if (IsVSGame()) ZAMO_VSUniSwap(&joy[0], &joy[1]);
}

void ZAMO_DrawInput(uint8_t* frame) {
    for (int32_t port = 0; port < 2; port++)
        if (JPorts[port]->Draw) JPorts[port]->Draw(port, frame, JPAttrib[port]);
    if (FCExp && FCExp->Draw) FCExp->Draw(frame, JPAttribFC);
}

uint8_t ZAMO_GetJoyJoy(void) { return (uint8_t)(joy[0] | joy[1] | joy[2] | joy[3]); }

void ZAMO_DoSimpleCommand(int32_t command) {
    switch (command) {
    case 1: ResetNES(); break;
    case 2: PowerNES(); break;
    case 7: ZAMO_VSUniCoin(); break;
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
        ZAMO_VSUniToggleDIP(command - 8);
        break;
    case 24: ZAMO_FDSInsert(-1); break;
    case 25: ZAMO_FDSEject(); break;
    case 26: ZAMO_FDSSelect(); break;
    default: break;
    }
}

// Network play and a playing movie own the console: the command becomes a
// packet, or the recorder is handed it and, not recording, drops it.
void ZAMO_QSimpleCommand(int32_t command) {
    if (ZAMOnetplay)
        ZAMONET_SendCommand((uint8_t)command, 0);
    else if (ZAMOMOV_IsPlaying())
        ZAMOMOV_AddCommand(command);
    else
        ZAMO_DoSimpleCommand(command);
}

void ZAMOI_ResetNES(void) { ZAMO_QSimpleCommand(1); }
void ZAMOI_PowerNES(void) { ZAMO_QSimpleCommand(2); }
void ZAMOI_VSUniCoin(void) { ZAMO_QSimpleCommand(7); }
// Only switches 0-7 exist; any other n would name an unrelated command.
void ZAMOI_VSUniToggleDIP(int32_t n) {
    if (n >= 0 && n < 8) ZAMO_QSimpleCommand(8 + n);
}

int32_t ZAMOI_FDSInsert(void) {
    ZAMO_QSimpleCommand(24);
    return 1;
}

void ZAMOI_FDSSelect(void) { ZAMO_QSimpleCommand(26); }

int32_t ZAMOI_FDSEject(void) {
    ZAMO_QSimpleCommand(25);
    return 1;
}
