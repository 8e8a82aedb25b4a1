// The Konami boards' IRQ counter, counted in thirds (or quarters) of CPU
// cycles so that one count lasts a scanline of 341 (455) picture dots.
#include "boards/konami_irq.h"

#include "boards/oldboard.h"
#include "x6502.h"

// CPU cycles times the step factor not yet turned into counts; not saved.
static int32_t acount;

static void Clock(int32_t cycles, int32_t factor, int32_t period) {
    if (!iNESIRQa) return;
    acount += cycles * factor;
    while (acount >= period) {
        acount -= period;
        // The counter is 8 bits wide, whatever a state file held.
        iNESIRQCount = (iNESIRQCount & 0xFF) + 1;
        if (iNESIRQCount & 0x100) {
            X6502_IRQBegin(ZAMO_IQEXT);
            iNESIRQCount = iNESIRQLatch & 0xFF;
        }
    }
}

void KonamiIRQHook(int32_t cycles) { Clock(cycles, 3, 341); }
void KonamiIRQHook455(int32_t cycles) { Clock(cycles, 4, 455); }

void KonamiIRQControl(uint8_t V, uint8_t* ackEnable, uint32_t how) {
    *ackEnable = V & 1;
    iNESIRQa = V & 2;
    if ((V & 2) || (how & KONAMI_RELOAD_ALWAYS)) iNESIRQCount = iNESIRQLatch & 0xFF;
    if ((V & 2) || (how & KONAMI_PRESCALE_ALWAYS)) acount = 0;
    X6502_IRQEnd(ZAMO_IQEXT);
}

void KonamiIRQAcknowledge(uint8_t ackEnable) {
    iNESIRQa = ackEnable;
    X6502_IRQEnd(ZAMO_IQEXT);
}

void KonamiIRQPower(void) { acount = 0; }
