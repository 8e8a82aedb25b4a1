// Bandai's boards: 1 KB CHR banks, a 16 KB PRG bank and a 16-bit counter of
// CPU cycles (mapper 16), the same registers over 512 KB of PRG with CHR RAM
// (mapper 153), and the Datach board (mapper 157), whose barcode reader the
// game reads at 0x6000-0x7FFF. All are older boards, rebuilt at every
// power-on after iNESPower's defaults.
#include "boards/bandai.h"

#include "boards/boards.h"
#include "boards/oldboard.h"
#include "cart.h"
#include "memory.h"
#include "x6502.h"
#include "zamo.h"

uint8_t BarcodeData[256];
int32_t BarcodeReadPos;
int32_t BarcodeOut;
int32_t BarcodeCycleCount;

// The counter runs down only while enabled; below 0 it raises the IRQ, stops
// and waits at 0xFFFF. The IRQ stays up until register 0xA is written.
static void BandaiIRQHook(int32_t cycles) {
    if (!iNESIRQa) return;
    iNESIRQCount -= cycles;
    if (iNESIRQCount < 0) {
        X6502_IRQBegin(ZAMO_IQEXT);
        iNESIRQa = 0;
        iNESIRQCount = 0xFFFF;
    }
}

// Registers 0x9-0xC, the same on every board: mirroring and the counter.
static void BandaiControl(uint32_t reg, uint8_t V) {
    switch (reg) {
        case 0x9:
            switch (V & 3) {
                case 0: MIRROR_SET(0); break;
                case 1: MIRROR_SET(1); break;
                default: onemir(V & 1); break;
            }
            break;
        case 0xA:
            X6502_IRQEnd(ZAMO_IQEXT);
            iNESIRQa = V & 1;
            iNESIRQCount = iNESIRQLatch;
            break;
        case 0xB: iNESIRQLatch = (iNESIRQLatch & 0xFF00) | V; break;
        case 0xC: iNESIRQLatch = (iNESIRQLatch & 0x00FF) | (V << 8); break;
        default: break;
    }
}

static void Mapper16_write(uint32_t A, uint8_t V) {
    const uint32_t reg = A & 0x0F;
    if (reg < 8)
        VROM_BANK1(reg * 0x400, V);
    else if (reg == 8)
        ROM_BANK16(0x8000, V);
    else
        BandaiControl(reg, V);
}

void Mapper16_init(void) {
    MapIRQHook = BandaiIRQHook;
    SetWriteHandler(0x6000, 0xFFFF, Mapper16_write);
}

// Only bit 0 of register 0 counts: it picks the 256 KB half.
static void Mapper153_write(uint32_t A, uint8_t V) {
    const uint32_t reg = A & 0x0F;
    if (reg <= 8) {
        if (reg < 8)
            MapperBytes1[reg] = V;
        else
            MapperBytes2[0] = V;
        const uint32_t outer = (MapperBytes1[0] & 1) << 4;
        ROM_BANK16(0x8000, outer | (MapperBytes2[0] & 0x0F));
        ROM_BANK16(0xC000, outer | 0x0F);
        return;
    }
    BandaiControl(reg, V);
}

void Mapper153_init(void) {
    MapIRQHook = BandaiIRQHook;
    SetWriteHandler(0x8000, 0xFFFF, Mapper153_write);
}

// ---------------------------------------------------------------------------
// The Datach barcode reader.

// One bar module per 1000 CPU cycles: the game sees bit 3 set over a space
// and 0 over a bar, and 0 once the code has passed.
static void BarcodeIRQHook(int32_t cycles) {
    BandaiIRQHook(cycles);
    BarcodeCycleCount += cycles;
    if (BarcodeCycleCount < 1000) return;
    BarcodeCycleCount -= 1000;
    if (BarcodeData[BarcodeReadPos] == 0xFF) {
        BarcodeOut = 0;
        return;
    }
    BarcodeOut = BarcodeData[BarcodeReadPos] ? 0 : 8;
    BarcodeReadPos++;
}

static uint8_t Mapper157_read(uint32_t) { return (uint8_t)BarcodeOut; }

void Mapper157_init(void) {
    if (ZAMOGameInfo) ZAMOGameInfo->specialHardware = 1;
    MapIRQHook = BarcodeIRQHook;
    SetWriteHandler(0x6000, 0xFFFF, Mapper16_write);
    SetReadHandler(0x6000, 0x7FFF, Mapper157_read);
    BarcodeData[0] = 0xFF;
    BarcodeCycleCount = 0;
    BarcodeReadPos = 0;
    BarcodeOut = 0;
}

// The seven modules of each digit in the left-hand odd set (L); the right-hand
// set (R) is its complement and the even set (G) R read backwards.
static constexpr uint8_t EanLeftOdd[10] = {0x0D, 0x19, 0x13, 0x3D, 0x23, 0x31, 0x2F, 0x3B, 0x37, 0x0B};
// Per first digit of an EAN-13 code, which of the six left-hand digits take
// the even set: bit 5 for the first of them.
static constexpr uint8_t EanFirstDigitParity[10] = {0x00, 0x0B, 0x0D, 0x0E, 0x13, 0x19, 0x1C, 0x15, 0x16, 0x1A};

enum EanSet { SET_L, SET_G, SET_R };

static uint32_t PutModules(uint32_t at, uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; i--) BarcodeData[at++] = (bits >> i) & 1;
    return at;
}

static uint32_t PutDigit(uint32_t at, int digit, EanSet set) {
    const uint8_t odd = EanLeftOdd[digit];
    const uint8_t right = (uint8_t)(~odd & 0x7F);
    if (set == SET_L) return PutModules(at, odd, 7);
    if (set == SET_R) return PutModules(at, right, 7);
    uint8_t even = 0;
    for (int i = 0; i < 7; i++) even |= (uint8_t)(((right >> i) & 1) << (6 - i));
    return PutModules(at, even, 7);
}

static uint32_t PutQuietZone(uint32_t at) {
    for (int i = 0; i < 32; i++) BarcodeData[at++] = 0;
    return at;
}

int32_t ZAMOI_DatachSet(const uint8_t* digits) {
    if (!digits) return 0;
    int code[13];
    int length = 0;
    while (length < 13 && digits[length]) {
        if (digits[length] < '0' || digits[length] > '9') return 0;
        code[length] = digits[length] - '0';
        length++;
    }
    const bool ean13 = length == 12 || length == 13;
    if (!ean13 && length != 7 && length != 8) return 0;
    const int dataDigits = ean13 ? 12 : 7;

    // Weights 1, 3, 1, ... from the first data digit of EAN-13, 3, 1, 3, ...
    // for EAN-8: either way the digit before the check digit weighs 3.
    int sum = 0;
    for (int i = 0; i < dataDigits; i++) sum += code[i] * (((dataDigits - i) & 1) ? 3 : 1);
    code[dataDigits] = (10 - sum % 10) % 10;

    uint32_t at = PutQuietZone(0);
    at = PutModules(at, 0x5, 3);
    if (ean13) {
        const uint8_t parity = EanFirstDigitParity[code[0]];
        for (int i = 1; i <= 6; i++) at = PutDigit(at, code[i], ((parity >> (6 - i)) & 1) ? SET_G : SET_L);
        at = PutModules(at, 0x0A, 5);
        for (int i = 7; i <= 12; i++) at = PutDigit(at, code[i], SET_R);
    } else {
        for (int i = 0; i < 4; i++) at = PutDigit(at, code[i], SET_L);
        at = PutModules(at, 0x0A, 5);
        for (int i = 4; i < 8; i++) at = PutDigit(at, code[i], SET_R);
    }
    at = PutModules(at, 0x5, 3);
    at = PutQuietZone(at);
    BarcodeData[at] = 0xFF;

    BarcodeOut = 8;
    BarcodeCycleCount = 0;
    BarcodeReadPos = 0;
    return 1;
}
