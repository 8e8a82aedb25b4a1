// Pirate boards on the MMC3 core: CHR RAM beside CHR ROM, CHR bank bits that
// steer PRG, scrambled bank numbers, and registers taken from the address.
// Extra registers live in the core's EXPREGS (E0-E7 below).
#include <cstddef>

#include "boards/mmc3.h"
#include "cart.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "memory.h"

static void RemapBoth(void) {
    FixMMC3PRG(MMC3_cmd);
    FixMMC3CHR(MMC3_cmd);
}

// ---------------------------------------------------------------------------
// Mappers 74 and 148: two CHR page numbers map 2 KB of CHR RAM (chip 16).

static void m74p(uint32_t A, uint8_t V) { setprg8(A, V & 0x3F); }

// The RAM pages move up by 8 on boards with a 512 KB PRG ROM.
static void m74kie(uint32_t A, uint8_t V) {
    const uint32_t first = (PRGsize[0] & 0x80000) ? 8 : 0;
    if (V == first || V == first + 1)
        setchr1r(16, A, V);
    else
        setchr1(A, V);
}

static void m148kie(uint32_t A, uint8_t V) {
    if (V == 0x80 || V == 0x81)
        setchr1r(16, A, V);
    else
        setchr1(A, V);
}

static void GenMapper74_Init(CartBoardInfo* info, void (*chrWrap)(uint32_t, uint8_t)) {
    GenMMC3_Init(info, 512, 256, 8, info->battery);
    pwrap = m74p;
    cwrap = chrWrap;
    GenMMC3_AddCHRRAM(2048, "CHRR");
}

void Mapper74_Init(CartBoardInfo* info) { GenMapper74_Init(info, m74kie); }
void Mapper148_Init(CartBoardInfo* info) { GenMapper74_Init(info, m148kie); }

// ---------------------------------------------------------------------------
// Mapper 165: CHR pages 0-3 come from 8 KB of CHR RAM (chip 16).

static void M165CW(uint32_t A, uint8_t V) {
    if (V < 4)
        setchr1r(16, A, V);
    else
        setchr1(A, V);
}

void Mapper165_Init(CartBoardInfo* info) {
    GenMMC3_Init(info, 512, 128, 8, info->battery);
    cwrap = M165CW;
    GenMMC3_AddCHRRAM(8192, "chrr");
}

// ---------------------------------------------------------------------------
// Mapper 245: bit 1 of the CHR page last handed to the CHR wrapper is the PRG
// outer bit. The CHR pages are mapped too (CHR ROM, or the loader's 8 KB of
// CHR RAM), so that the picture unit shows the game's graphics.

static void M245PW(uint32_t A, uint8_t V) { setprg8(A, (V & 0x3F) | ((EXPREGS[0] & 2) << 5)); }

static void M245CW(uint32_t A, uint8_t V) {
    setchr1(A, V);
    EXPREGS[0] = V;
    FixMMC3PRG(MMC3_cmd);
}

// When one bank-select write flips both mode bits, the CHR re-map inside it
// re-maps PRG through the old PRG mode: map PRG again under the new one.
static void M245Write(uint32_t A, uint8_t V) {
    const uint8_t before = MMC3_cmd;
    Mapper4_write(A, V);
    if ((A & 0xE001) == 0x8000 && ((before ^ V) & 0xC0) == 0xC0) FixMMC3PRG(MMC3_cmd);
}

static void M245Power(void) {
    EXPREGS[0] = 0;
    GenMMC3Power();
    SetWriteHandler(0x8000, 0x9FFF, M245Write);
}

void Mapper245_Init(CartBoardInfo* info) {
    GenMMC3_InitWrapped(info, 8, info->battery, M245PW, M245CW, M245Power, 1);
}

// ---------------------------------------------------------------------------
// Mapper 249: with bit 1 of its register at 0x5000 set, the board's wiring
// scrambles the bank numbers: CHR pages through an 8-bit permutation, PRG
// pages below 32 through a 5-bit one, higher PRG pages less 32 through the
// CHR permutation. Entry n names the input bit that feeds output bit n.

static constexpr uint8_t chrWiring249[8] = {0, 1, 5, 2, 6, 7, 3, 4};
static constexpr uint8_t prgWiring249[5] = {0, 3, 4, 1, 2};

template <size_t N>
static uint32_t Rewire(uint32_t V, const uint8_t (&wiring)[N]) {
    uint32_t out = 0;
    for (size_t bit = 0; bit < N; bit++) out |= ((V >> wiring[bit]) & 1) << bit;
    return out;
}

static void M249PW(uint32_t A, uint8_t V) {
    uint32_t page = V;
    if (EXPREGS[0] & 2) page = page < 32 ? Rewire(page, prgWiring249) : Rewire(page - 32, chrWiring249);
    setprg8(A, page);
}

static void M249CW(uint32_t A, uint8_t V) { setchr1(A, (EXPREGS[0] & 2) ? Rewire(V, chrWiring249) : V); }

static void Mapper249_write(uint32_t, uint8_t V) {
    EXPREGS[0] = V;
    RemapBoth();
}

static void M249Power(void) {
    EXPREGS[0] = 0;
    GenMMC3Power();
    SetWriteHandler(0x5000, 0x5000, Mapper249_write);
}

void Mapper249_Init(CartBoardInfo* info) {
    GenMMC3_InitWrapped(info, 8, info->battery, M249PW, M249CW, M249Power, 1);
}

// ---------------------------------------------------------------------------
// Mapper 250: the register comes from address bits 13-15 and 10, the value
// from the address's low byte.

static uint32_t M250Register(uint32_t A) { return (A & 0xE000) | ((A >> 10) & 1); }

static void Mapper250_write(uint32_t A, uint8_t) { Mapper4_write(M250Register(A), A & 0xFF); }
static void M250_IRQWrite(uint32_t A, uint8_t) { MMC3_IRQWrite(M250Register(A), A & 0xFF); }

static void M250_Power(void) {
    GenMMC3Power();
    SetWriteHandler(0x8000, 0xBFFF, Mapper250_write);
    SetWriteHandler(0xC000, 0xFFFF, M250_IRQWrite);
}

void Mapper250_Init(CartBoardInfo* info) {
    GenMMC3_Init(info, 512, 256, 8, info->battery);
    info->Power = M250_Power;
}
