// The Konami scanline-rate IRQ counter shared by the VRC4, VRC6 and VRC7
// boards: an 8-bit counter in iNESIRQCount that counts up from iNESIRQLatch
// once per scanline's worth of CPU cycles and raises the cartridge interrupt
// when it passes 0xFF, reloading from the latch and counting on.
#pragma once
#include <cstdint>

// How a control write treats the counter and the prescaler while it leaves
// the counter disabled (bit 1 clear); with bit 1 set both always restart.
constexpr uint32_t KONAMI_RELOAD_ALWAYS = 0x01;    // reload the counter from the latch
constexpr uint32_t KONAMI_PRESCALE_ALWAYS = 0x02;  // restart the prescaler

// MapIRQHook: one count per 341/3 CPU cycles.
void KonamiIRQHook(int32_t cycles);
// MapIRQHook of mapper 21's wiring: one count per 455/4 CPU cycles.
void KonamiIRQHook455(int32_t cycles);

// Control register: bit 1 enables counting, bit 0 is kept in *ackEnable as
// the enable an acknowledge restores; the pending interrupt is dropped.
void KonamiIRQControl(uint8_t V, uint8_t* ackEnable, uint32_t how);
// Acknowledge: drops the pending interrupt and restores the kept enable.
void KonamiIRQAcknowledge(uint8_t ackEnable);
// The prescaler starts from zero (power-on).
void KonamiIRQPower(void);
