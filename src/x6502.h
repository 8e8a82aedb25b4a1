// The console's 6502 processor: an NMOS interpreter with binary arithmetic,
// run in budgets of picture dots through the handler tables of memory.h.
#pragma once
#include <cstdint>

#include "state.h"

struct X6502State {
    int32_t pendingCycles;  // cycles not yet handed to the hooks
    uint16_t PC;
    uint8_t A, X, Y, S, P;
    uint8_t prevP;  // P at the start of the instruction; its I decides IRQs
    uint8_t jammed;
    int32_t budget;  // one dot is 16 (NTSC) or 15 (PAL), one cycle is 48
    uint32_t interrupts;
    uint8_t dataBus;  // last byte read: open bus
    int32_t preExecuting;
    void (*cpuHook)(X6502State* x);
    uint8_t (*readHook)(X6502State* x, uint32_t address);
    void (*writeHook)(X6502State* x, uint32_t address, uint8_t value);
};

// Bits of X6502State::interrupts.
enum : uint32_t {
    ZAMO_IQEXT = 0x001,
    ZAMO_IQEXT2 = 0x002,
    ZAMO_IQRESET = 0x020,
    ZAMO_IQNMI2 = 0x040,
    ZAMO_IQNMI = 0x080,
    ZAMO_IQDPCM = 0x100,
    ZAMO_IQFCOUNT = 0x200,
    ZAMO_IQTEMP = 0x800,
};

enum : uint8_t {
    C_FLAG = 0x01, Z_FLAG = 0x02, I_FLAG = 0x04, D_FLAG = 0x08,
    B_FLAG = 0x10, U_FLAG = 0x20, V_FLAG = 0x40, N_FLAG = 0x80,
};

extern X6502State X;
extern X6502State XSave;
extern void (*X6502_Run)(int32_t dots);
extern void (*MapIRQHook)(int32_t cycles);
extern const uint8_t CycTable[256];
extern uint8_t ZNTable[256];
extern StateField SFCPU[];
extern StateField SFCPUC[];

void X6502_RunNormal(int32_t dots);
void X6502_RunDebug(int32_t dots);
// Work of the frame loop between two slices, and the dots of the slice after
// it. statusSteady: it leaves alone what a read of the status register sees.
// timed: it looks at the time (a row's set-up), so that a slice that leaves
// its events to its end ends where it would apply. lateInRing, for a timed
// event: it looks at the time only for its ideal time (the time stamp times
// 48 and the budget) and for what no waiting ring, nor the events up to the
// next timed one, look at; and it ends no rest. Round a plain or counting
// ring it is applied at the lean slice's end, with the time stamp and budget
// of an instruction boundary at its stop. steadyAhead tells, from the state
// before the slice, once the ahead timed events before the event were
// applied (null: never known): for an event that is not status-steady and
// does not look at the time, whether it leaves alone what a status read
// sees; for one that is lateInRing, whether so does it, and whether the
// status reads after it, up to the next timed event, leave only what the
// last of them leaves, so that round a status ring it is applied late too.
// The rest is filled in by MakeSliceEventList: restDots, its dots and those
// of the events after it; lean[ring], how many events from it on a slice
// that goes round a waiting ring may leave to its end (ring 1: a ring over
// the status register, which stops at the first event that is not
// status-steady), and leanDots[ring] their dots.
struct SliceEvent {
    void (*apply)(void);
    int32_t dots;
    bool statusSteady, timed;
    bool (*steadyAhead)(int32_t ahead) = nullptr;
    bool lateInRing = false;
    int32_t restDots = 0, lean[2] = {}, leanDots[2] = {};
};
template <int32_t N>
struct SliceEventList {
    SliceEvent of[N];
};
// A list of repeats of pattern.
template <int32_t N, int32_t P>
constexpr SliceEventList<N> MakeSliceEventList(const SliceEvent (&pattern)[P]) {
    static_assert(N % P == 0, "whole repeats of the pattern");
    SliceEventList<N> list{};
    int32_t rest = 0;
    for (int32_t i = N - 1; i >= 0; i--) {
        SliceEvent& e = list.of[i];
        e = pattern[i % P];
        rest += e.dots;
        e.restDots = rest;
        for (int32_t ring = 0; ring < 2; ring++) {
            const bool stops = e.timed || (ring == 1 && !e.statusSteady);
            const bool last = i == N - 1;
            e.lean[ring] = stops ? 0 : 1 + (last ? 0 : list.of[i + 1].lean[ring]);
            e.leanDots[ring] = stops ? 0 : e.dots + (last ? 0 : list.of[i + 1].leanDots[ring]);
        }
    }
    return list;
}
// Runs dots, then each of count events where the slice before it would have
// ended and its dots: with the normal interpreter as few slices as may be.
// The events run to the end of a list MakeSliceEventList made.
void X6502_RunWithEvents(int32_t dots, const SliceEvent* events, int32_t count);
// From within a timed event: the events after it are dropped; its dots still
// run.
void X6502_EndEvents(void);
void X6502_IRQBegin(uint32_t bits);
void X6502_IRQEnd(uint32_t bits);
void TriggerNMI(void);
void TriggerNMI2(void);
uint8_t X6502_DMR(uint32_t address);
void X6502_DMW(uint32_t address, uint8_t value);
// Charges cycles of DMA at once, as that many X6502_DMR and X6502_DMW calls
// would charge them.
void X6502_DMACycles(int32_t cycles);
void X6502_Init(void);
void X6502_Power(void);
void X6502_Reset(void);
// After a state's chunks were applied: counts that no frame can produce
// (a damaged file) are dropped, so that the hooks' arithmetic on them stays
// in range.
void X6502_StateLoaded(void);
// Drops what the normal interpreter remembers of the loop it was in, for
// when the machine's state was replaced from outside.
void X6502_ForgetLoops(void);
// The most cycles one frame holds (a PAL frame); pending cycles are at most
// an instruction's and a DMA's worth.
constexpr int32_t kMaxPendingCycles = (312 * 341 * 15 + 47) / 48;
void X6502_Debug(void (*cpuHook)(X6502State*), uint8_t (*readHook)(X6502State*, uint32_t),
                 void (*writeHook)(X6502State*, uint32_t, uint8_t));

void ZAMOI_NMI(void);
void ZAMOI_IRQ(void);
void ZAMOI_GetIVectors(uint16_t* reset, uint16_t* irq, uint16_t* nmi);
