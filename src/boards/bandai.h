// The Datach barcode reader of mapper 157: the host hands it the digits the
// user typed, and the board plays the bar pattern back to the game.
#pragma once
#include <cstdint>

// One byte per bar module (1 bar, 0 space), ended by 0xFF.
extern uint8_t BarcodeData[256];
extern int32_t BarcodeReadPos;     // next module
extern int32_t BarcodeOut;         // what the game reads at 0x6000-0x7FFF
extern int32_t BarcodeCycleCount;  // CPU cycles towards the next module

// Takes 7, 8, 12 or 13 decimal digits (an EAN-8 or EAN-13 code; the check
// digit is always computed); returns 1 when the code was set, 0 when the
// string was refused and nothing changed.
int32_t ZAMOI_DatachSet(const uint8_t* digits);
