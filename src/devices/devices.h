// The emulated input devices beyond the gamepads: each plugs into a
// controller port or the expansion port through its device table, and its
// initialiser clears the device's state and returns that table.
#pragma once
#include <cstdint>

#include "input.h"

// Light guns and pointing devices.
PortDevice* ZAMO_InitZapper(int32_t port);
ExpansionDevice* ZAMO_InitSpaceShadow(void);
PortDevice* ZAMO_InitArkanoid(int32_t port);
ExpansionDevice* ZAMO_InitArkanoidFC(void);
ExpansionDevice* ZAMO_InitOekaKids(void);

// Mats, keyboards and the other expansion devices.
PortDevice* ZAMO_InitPowerpadA(int32_t port);
PortDevice* ZAMO_InitPowerpadB(int32_t port);
ExpansionDevice* ZAMO_InitFamilyTrainerA(void);
ExpansionDevice* ZAMO_InitFamilyTrainerB(void);
ExpansionDevice* ZAMO_InitMahjong(void);
ExpansionDevice* ZAMO_InitFKB(void);
ExpansionDevice* ZAMO_InitHS(void);
ExpansionDevice* ZAMO_InitQuizKing(void);
ExpansionDevice* ZAMO_InitTopRider(void);
ExpansionDevice* ZAMO_InitBarcodeWorld(void);

// The pointer images, drawn only inside rows 0-239 and columns 0-255.
void ZAMO_DrawGunSight(uint8_t* frame, int32_t x, int32_t y);
void ZAMO_DrawCursor(uint8_t* frame, int32_t x, int32_t y);
