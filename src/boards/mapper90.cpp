// Mappers 90, 160 and 209: four 8 KB PRG registers under several PRG modes
// (one also maps a page at 0x6000), eight 16-bit CHR registers under four CHR
// modes, mirroring and, on mapper 209, name tables from CHR ROM; an 8-bit IRQ
// counter behind a prescaler that counts up or down, clocked from the
// picture's lines; a multiplier; a spare register; and a jumper at 0x5000
// that flips at every soft reset.
#include <cstring>

#include "boards/boards.h"
#include "cart.h"
#include "memory.h"
#include "ppu.h"
#include "state.h"
#include "x6502.h"
#include "zamo.h"

static uint8_t prgb[4];
static uint8_t chrlow[8], chrhigh[8];
static uint16_t names[4];
static uint8_t tkcom[4];
static uint8_t mul[2];
static uint8_t regie;
static uint8_t tekker;
static uint8_t IRQMode;  // bits 6-7 direction (01 up, 10 down), bit 2 3-bit prescaler
static uint8_t IRQPre, IRQCount;
static uint8_t IRQa;
static uint8_t IRQXOR;
static uint8_t IRQPreSize;
static int32_t is209;

static StateField Tek_StateRegs[] = {
    {&IRQCount, 1, "IRQC"},
    {&IRQa, 1, "IRQa"},
    {mul, 2, "MUL"},
    {&regie, 1, "REGI"},
    {tkcom, 4, "TKCO"},
    {prgb, 4, "PRGB"},
    {chrlow, 4, "CHRL"},
    {chrhigh, 8, "CHRH"},
    {&names[0], 2 | SFMULTI, "NMS0"},
    {&names[1], 2 | SFMULTI, "NMS1"},
    {&names[2], 2 | SFMULTI, "NMS2"},
    {&names[3], 2 | SFMULTI, "NMS3"},
    {&tekker, 1, "TEKR"},
    {nullptr, 0, nullptr},
};

// What a restore needs beyond the list above: the counter's prescaler, mode
// and XOR value, and the CHR registers 4 to 7.
static StateField Tek_ExtraRegs[] = {
    {&IRQPre, 1, "IRQP"},
    {&IRQMode, 1, "IRQM"},
    {&IRQXOR, 1, "IRQX"},
    {chrlow + 4, 4, "CHL4"},
    {nullptr, 0, nullptr},
};

static void tekprom(void) {
    switch (tkcom[0] & 3) {
        case 1:
            setprg16(0x8000, prgb[0]);
            setprg16(0xC000, prgb[2]);
            return;
        case 2:
            if (!(tkcom[0] & 4)) {
                if (tkcom[0] & 0x80) setprg8(0x6000, prgb[3]);
                setprg8(0x8000, prgb[0]);
                setprg8(0xA000, prgb[1]);
                setprg8(0xC000, prgb[2]);
                setprg8(0xE000, 0xFF);
                return;
            }
            break;
    }
    for (uint32_t i = 0; i < 4; i++) setprg8(0x8000 + i * 0x2000, prgb[i]);
}

static uint32_t CHRRegister(uint32_t i) { return (uint32_t)(chrhigh[i] << 8) | chrlow[i]; }

static void tekvrom(void) {
    switch (tkcom[0] & 0x18) {
        case 0x00: setchr8(CHRRegister(0)); break;
        case 0x08:
            setchr4(0x0000, CHRRegister(0));
            setchr4(0x1000, CHRRegister(4));
            break;
        case 0x10:
            for (uint32_t i = 0; i < 8; i += 2) setchr2(i * 0x400, CHRRegister(i));
            break;
        case 0x18:
            for (uint32_t i = 0; i < 8; i++) setchr1(i * 0x400, CHRRegister(i));
            break;
    }
}

static void mira(void) {
    if (!(is209 && (tkcom[0] & 0x20))) {
        static const int32_t kinds[4] = {MI_V, MI_H, MI_0, MI_1};
        setmirror(kinds[tkcom[1] & 3]);
        return;
    }
    for (uint32_t i = 0; i < 4; i++) {
        const uint16_t N = names[i];
        if ((tkcom[0] & 0x40) || ((N ^ tkcom[2]) & 0x80)) {
            if (CHRptr[0]) setntamem(CHRptr[0] + (N & CHRmask1[0]) * 0x400, 0, i);
        } else {
            setntamem(NTARAM + (N & 1) * 0x400, 1, i);
        }
    }
}

static void Mapper90_write(uint32_t A, uint8_t V) {
    switch (A) {
        case 0x5800: mul[0] = V; return;
        case 0x5801: mul[1] = V; return;
        case 0x5803: regie = V; return;
    }
    switch (A & 0xF007) {
        case 0x8000: case 0x8001: case 0x8002: case 0x8003:
            prgb[A & 3] = V;
            tekprom();
            break;
        case 0x9000: case 0x9001: case 0x9002: case 0x9003:
        case 0x9004: case 0x9005: case 0x9006: case 0x9007:
            chrlow[A & 7] = V;
            tekvrom();
            break;
        case 0xA000: case 0xA001: case 0xA002: case 0xA003:
        case 0xA004: case 0xA005: case 0xA006: case 0xA007:
            chrhigh[A & 7] = V;
            tekvrom();
            break;
        case 0xB000: case 0xB001: case 0xB002: case 0xB003:
        case 0xB004: case 0xB005: case 0xB006: case 0xB007:
            if (A & 4)
                names[A & 3] = (uint16_t)((names[A & 3] & 0x00FF) | (V << 8));
            else
                names[A & 3] = (uint16_t)((names[A & 3] & 0xFF00) | V);
            mira();
            break;
        case 0xD000: case 0xD001: case 0xD002: case 0xD003:
        case 0xD004: case 0xD005: case 0xD006: case 0xD007:
            tkcom[A & 3] = V;
            tekprom();
            tekvrom();
            mira();
            break;
        case 0xC000:
            IRQa = V & 1;
            if (!IRQa) X6502_IRQEnd(ZAMO_IQEXT);
            break;
        case 0xC001: IRQMode = V; break;
        case 0xC002:
            IRQa = 0;
            X6502_IRQEnd(ZAMO_IQEXT);
            break;
        case 0xC003: IRQa = 1; break;
        case 0xC004: IRQPre = V ^ IRQXOR; break;
        case 0xC005: IRQCount = V ^ IRQXOR; break;
        case 0xC006: IRQXOR = V; break;
        case 0xC007: IRQPreSize = V; break;
    }
}

static uint8_t tekread(uint32_t A) {
    switch (A) {
        case 0x5000: return tekker;
        case 0x5800: return (uint8_t)(mul[0] * mul[1]);
        case 0x5801: return (uint8_t)((mul[0] * mul[1]) >> 8);
        case 0x5803: return regie;
    }
    return X.dataBus;
}

// One prescaler clock: up, the counter steps when the prescaler's low bits
// come round to 0; down, when they come round to all ones. The IRQ comes as
// the counter wraps.
static void ClockIRQ(void) {
    const uint8_t mask = (IRQMode & 4) ? 7 : 0xFF;
    switch (IRQMode >> 6) {
        case 1:
            IRQPre++;
            if (IRQPre & mask) return;
            IRQCount++;
            if (IRQCount == 0 && IRQa) X6502_IRQBegin(ZAMO_IQEXT);
            return;
        case 2:
            IRQPre--;
            if ((IRQPre & mask) != mask) return;
            IRQCount--;
            if (IRQCount == 0xFF && IRQa) X6502_IRQBegin(ZAMO_IQEXT);
            return;
    }
}

static void SLWrap(void) {
    for (int i = 0; i < 8; i++) ClockIRQ();
}

static void togglie(void) { tekker = (uint8_t)~tekker; }

static void M90Power(void) {
    SetWriteHandler(0x5000, 0xFFFF, Mapper90_write);
    SetReadHandler(0x5000, 0x5FFF, tekread);
    SetReadHandler(0x6000, 0xFFFF, CartBR);
    memset(prgb, 0xFF, sizeof prgb);
    memset(tkcom, 0xFF, sizeof tkcom);
    memset(mul, 0xFF, sizeof mul);
    regie = 0xFF;
    memset(chrlow, 0xFF, sizeof chrlow);
    memset(chrhigh, 0xFF, sizeof chrhigh);
    memset(names, 0, sizeof names);
    tekker = 0;
    tekprom();
    tekvrom();
}

static void m90rest(int32_t) {
    tekprom();
    tekvrom();
    mira();
}

static void GenMapper90_Init(CartBoardInfo* info, int32_t board209) {
    is209 = board209;
    // The IRQ registers keep their values over a power cycle, but a newly
    // loaded game does not inherit them from the one before.
    IRQMode = IRQPre = IRQCount = IRQa = IRQXOR = IRQPreSize = 0;
    info->Power = M90Power;
    info->Reset = togglie;
    GameHBIRQHook2 = SLWrap;
    GameStateRestore = m90rest;
    AddExState(Tek_StateRegs, SFNESTED, 0, nullptr);
    AddExState(Tek_ExtraRegs, SFNESTED, 0, nullptr);
}

void Mapper90_Init(CartBoardInfo* info) { GenMapper90_Init(info, 0); }
void Mapper209_Init(CartBoardInfo* info) { GenMapper90_Init(info, 1); }
