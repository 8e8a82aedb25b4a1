// Konami VRC2 and VRC4 (mappers 21, 22, 23, 25) and VRC1 (mapper 75). The
// VRC2/VRC4 mappers are one register set reached through different wirings of
// CPU address lines onto the chip's two register selects; each wiring folds
// the written address onto a decoded address, and one decoder serves them all.
#include "boards/boards.h"
#include "boards/konami_irq.h"
#include "boards/oldboard.h"
#include "cart.h"
#include "memory.h"
#include "x6502.h"

namespace {

struct Wiring {
    uint32_t (*fold)(uint32_t A);
    uint32_t regMask;     // the decoded address bits that tell registers apart
    uint8_t highNibble;   // decoded address bit: CHR write is the high nibble
    uint8_t secondBank;   // decoded address bit: CHR write is the pair's second bank
    uint8_t swapRegs;     // bit r set: register 0x9000 + r is the swap/mode register
    bool anyMirroring;    // the whole 0x9000 range is the mirroring register
    bool noSwap;          // the PRG bank at 0x8000 is never swapped
    uint8_t chrShift;     // CHR bank byte shifted right by this before mapping
    bool irqLowersAll;    // every IRQ register drops the pending interrupt first
    uint16_t latchLow, latchHigh, control, acknowledge;  // 0: no IRQ registers
};

uint32_t Fold21(uint32_t A) { return A | ((A >> 5) & 0x0F); }
uint32_t Fold22(uint32_t A) { return A; }
uint32_t Fold23(uint32_t A) { return A | (((A >> 2) | (A >> 4) | (A >> 6)) & 3); }
uint32_t Fold25(uint32_t A) { return (A & 0xF003) | ((A >> 2) & 3); }

constexpr Wiring kWiring21 = {Fold21, 0xF006, 0x02, 0x04, 0x54, false, false, 0, false, 0xF000, 0xF002, 0xF004, 0xF006};
constexpr Wiring kWiring22 = {Fold22, 0xF003, 0x02, 0x01, 0x00, true, true, 1, false, 0, 0, 0, 0};
constexpr Wiring kWiring23 = {Fold23, 0xF003, 0x01, 0x02, 0x0E, false, false, 0, true, 0xF000, 0xF001, 0xF002, 0xF003};
constexpr Wiring kWiring25 = {Fold25, 0xF003, 0x02, 0x01, 0x02, false, false, 0, false, 0xF000, 0xF002, 0xF001, 0xF003};

void SetMirroring(uint8_t V) {
    if (V & 2)
        onemir(V & 1);
    else
        MIRROR_SET(V & 1);
}

void Decode(const Wiring& w, uint32_t A, uint8_t V) {
    const uint32_t d = w.fold(A);
    const uint32_t top = d & 0xF000;
    const uint32_t reg = d & w.regMask;
    if (top == 0x8000) {
        const bool swapped = !w.noSwap && (MapperBytes1[0] & 2);
        ROM_BANK8(swapped ? 0xC000 : 0x8000, V);
    } else if (top == 0xA000) {
        ROM_BANK8(0xA000, V);
    } else if (top >= 0xB000 && top <= 0xE000) {
        const uint32_t index = 2 * ((top >> 12) - 0xB) + ((d & w.secondBank) ? 1 : 0);
        uint8_t& bank = MapperBytes2[index];
        if (d & w.highNibble)
            bank = (uint8_t)((bank & 0x0F) | (V << 4));
        else
            bank = (uint8_t)((bank & 0xF0) | (V & 0x0F));
        VROM_BANK1(index * 0x400, bank >> w.chrShift);
    } else if (top == 0x9000) {
        if (w.anyMirroring || reg == 0x9000) {
            SetMirroring(V);
        } else if (w.swapRegs & (1u << (reg & 7))) {
            if ((V ^ MapperBytes1[0]) & 2) {
                const uint8_t low = PRGBankList[0];
                ROM_BANK8(0x8000, PRGBankList[2]);
                ROM_BANK8(0xC000, low);
            }
            MapperBytes1[0] = V;
        }
    } else if (top == 0xF000 && w.control) {
        const bool isIRQ = reg == w.latchLow || reg == w.latchHigh || reg == w.control || reg == w.acknowledge;
        if (isIRQ && w.irqLowersAll) X6502_IRQEnd(ZAMO_IQEXT);
        // The latch is 8 bits: the high-nibble write keeps only its low nibble.
        if (reg == w.latchLow)
            iNESIRQLatch = (iNESIRQLatch & 0xF0) | (V & 0x0F);
        else if (reg == w.latchHigh)
            iNESIRQLatch = ((V & 0x0F) << 4) | (iNESIRQLatch & 0x0F);
        else if (reg == w.control)
            KonamiIRQControl(V, &MapperBytes1[1], KONAMI_RELOAD_ALWAYS | KONAMI_PRESCALE_ALWAYS);
        else if (reg == w.acknowledge)
            KonamiIRQAcknowledge(MapperBytes1[1]);
    }
}

void Mapper21_write(uint32_t A, uint8_t V) { Decode(kWiring21, A, V); }
void Mapper22_write(uint32_t A, uint8_t V) { Decode(kWiring22, A, V); }
void Mapper23_write(uint32_t A, uint8_t V) { Decode(kWiring23, A, V); }
void Mapper25_write(uint32_t A, uint8_t V) { Decode(kWiring25, A, V); }

void Mapper75_write(uint32_t A, uint8_t V) {
    switch (A & 0xF000) {
    case 0x8000:
    case 0xA000:
    case 0xC000: ROM_BANK8(A & 0xE000, V); break;
    case 0x9000:
        MapperBytes1[0] = V;
        MIRROR_SET(V & 1);
        VROM_BANK4(0x0000, MapperBytes2[0] | ((V << 3) & 0x10));
        VROM_BANK4(0x1000, MapperBytes2[1] | ((V << 2) & 0x10));
        break;
    case 0xE000:
        MapperBytes2[0] = V & 0x0F;
        VROM_BANK4(0x0000, (V & 0x0F) | ((MapperBytes1[0] << 3) & 0x10));
        break;
    case 0xF000:
        MapperBytes2[1] = V & 0x0F;
        VROM_BANK4(0x1000, (V & 0x0F) | ((MapperBytes1[0] << 2) & 0x10));
        break;
    }
}

void Install(void (*write)(uint32_t, uint8_t), void (*irq)(int32_t)) {
    SetWriteHandler(0x8000, 0xFFFF, write);
    if (irq) {
        MapIRQHook = irq;
        KonamiIRQPower();
    }
}

}  // namespace

void Mapper21_init(void) { Install(Mapper21_write, KonamiIRQHook455); }
void Mapper22_init(void) { Install(Mapper22_write, nullptr); }
void Mapper23_init(void) { Install(Mapper23_write, KonamiIRQHook); }
void Mapper25_init(void) { Install(Mapper25_write, KonamiIRQHook); }
void Mapper75_init(void) { Install(Mapper75_write, nullptr); }
