// Mapper 69: a command/data register pair selecting eight 1 KB CHR pages,
// three 8 KB PRG pages, a 0x6000 window of PRG ROM or work RAM, mirroring and
// a 16-bit CPU-cycle IRQ counter; beside it a register-indexed chip of three
// square tones. An older board: its registers live in the mapper bytes, the
// sound registers at the start of the mapper RAM.
#include <cstring>

#include "boards/boards.h"
#include "boards/oldboard.h"
#include "cart.h"
#include "memory.h"
#include "nsf.h"
#include "sound.h"
#include "state.h"
#include "x6502.h"
#include "zamo.h"

constexpr int32_t WRAM_CHIP = 16;
constexpr uint8_t SOUND_REGISTERS = 14;

static uint8_t sunindex;
static int32_t CAYBC[3];   // position rendered up to, in the quality's unit
static int32_t dcount[3];  // square output, 0 or 1
// Period counter; at low quality it holds (period + 1) x 2^21, past 2^32.
static int64_t vcount[3];

static uint8_t& Command(void) { return MapperBytes1[0]; }
static uint8_t& WindowControl(void) { return MapperBytes1[1]; }
// Nonzero once the game has set the window: until then it shows the work RAM
// page that the older boards' power-on maps there.
static uint8_t& WindowSet(void) { return MapperBytes1[2]; }

// ---- Sound ----------------------------------------------------------------

static uint32_t TonePeriod(int x) {
    return ((MapperRAM[2 * x + 1] & 0x0F) << 8) | MapperRAM[2 * x];
}
static int32_t ToneVolume(int x) { return MapperRAM[8 + x] & 0x0F; }

static void DoAYSQ(int x) {
    const int32_t end = (int32_t)LQPosition();
    const int32_t amp = ToneVolume(x) * 6;
    if (amp) {
        const int64_t reload = (int64_t)(TonePeriod(x) + 1) << 21;
        for (int32_t p = CAYBC[x] < 0 ? 0 : CAYBC[x]; p < end; p++) {
            if (dcount[x]) Wave[p >> 4] += amp;
            vcount[x] -= nesincsize;
            while (vcount[x] <= 0) {
                dcount[x] ^= 1;
                vcount[x] += reload;
            }
        }
    }
    CAYBC[x] = end;
}

static void DoAYSQHQ(int x) {
    const int32_t end = HQPosition();
    if (!(MapperRAM[7] & (1 << x))) {
        const int32_t amp = ToneVolume(x) * 96;
        const int64_t reload = (int64_t)(TonePeriod(x) + 1) << 4;
        for (int32_t t = CAYBC[x] < 0 ? 0 : CAYBC[x]; t < end; t++) {
            if (dcount[x]) WaveHi[t] += amp;
            if (--vcount[x] <= 0) {
                vcount[x] = reload;
                dcount[x] ^= 1;
            }
        }
    }
    CAYBC[x] = end;
}

static void DoAYSQNow(int x) {
    if (FSettings.soundQuality)
        DoAYSQHQ(x);
    else
        DoAYSQ(x);
}

static void AYSound(int32_t count) {
    for (int x = 0; x < 3; x++) {
        DoAYSQ(x);
        CAYBC[x] = count;
    }
}

static void AYSoundHQ(void) {
    for (int x = 0; x < 3; x++) DoAYSQHQ(x);
}

static void AYHiSync(int32_t kept) {
    for (int32_t& position : CAYBC) position = kept;
}

static void ResetSoundState(void) {
    memset(CAYBC, 0, sizeof CAYBC);
    memset(dcount, 0, sizeof dcount);
    memset(vcount, 0, sizeof vcount);
}

static void Mapper69_ESI(void) {
    GameExpSound.ResyncHQ = AYHiSync;
    GameExpSound.SettingsChanged = Mapper69_ESI;
    ResetSoundState();
}

static void Mapper69_SWL(uint32_t, uint8_t V) { sunindex = V % SOUND_REGISTERS; }

static void Mapper69_SWH(uint32_t, uint8_t V) {
    GameExpSound.FillLQ = AYSound;
    GameExpSound.FillHQ = AYSoundHQ;
    // Without an output rate there is no time base to render against.
    if (FSettings.soundRate) {
        switch (sunindex) {
            case 0: case 1: case 8: DoAYSQNow(0); break;
            case 2: case 3: case 9: DoAYSQNow(1); break;
            case 4: case 5: case 10: DoAYSQNow(2); break;
            case 7:
                for (int x = 0; x < 3; x++) DoAYSQNow(x);
                break;
        }
    }
    MapperRAM[sunindex] = V;
}

// ---- Board ----------------------------------------------------------------

// Bit 6 clear: a PRG ROM page; bits 7 and 6 set: the work RAM; bit 6 alone:
// nothing there.
static void SyncWindow(void) {
    const uint8_t V = WindowControl();
    if (!(V & 0x40))
        setprg8(0x6000, V);
    else if (V & 0x80)
        setprg8r(WRAM_CHIP, 0x6000, 0);
}

static uint8_t SUN5AWRAM(uint32_t A) {
    if ((WindowControl() & 0xC0) == 0x40) return X.dataBus;
    return CartBR(A);
}

static void SUN5BWRAM(uint32_t A, uint8_t V) {
    if ((WindowControl() & 0xC0) == 0xC0) MapperWRAM[A - 0x6000] = V;
}

static void Mapper69_write(uint32_t A, uint8_t V) {
    if ((A & 0xE000) == 0x8000) {
        Command() = V;
        return;
    }
    const uint8_t c = Command() &= 0x0F;
    if (c < 8) {
        VROM_BANK1(c * 0x400, V);
        return;
    }
    switch (c) {
        case 8:
            WindowControl() = V;
            WindowSet() = 1;
            SyncWindow();
            break;
        case 9: ROM_BANK8(0x8000, V); break;
        case 10: ROM_BANK8(0xA000, V); break;
        case 11: ROM_BANK8(0xC000, V); break;
        case 12:
            switch (V & 3) {
                case 0: MIRROR_SET2(1); break;
                case 1: MIRROR_SET2(0); break;
                case 2: onemir(0); break;
                case 3: onemir(1); break;
            }
            break;
        case 13:
            iNESIRQa = V;
            X6502_IRQEnd(ZAMO_IQEXT);
            break;
        case 14:
            iNESIRQCount = (iNESIRQCount & 0xFF00) | V;
            X6502_IRQEnd(ZAMO_IQEXT);
            break;
        case 15:
            iNESIRQCount = (V << 8) | (iNESIRQCount & 0xFF);
            X6502_IRQEnd(ZAMO_IQEXT);
            break;
    }
}

static void SunIRQHook(int32_t cycles) {
    if (!iNESIRQa) return;
    iNESIRQCount -= cycles;
    if (iNESIRQCount <= 0) {
        X6502_IRQBegin(ZAMO_IQEXT);
        iNESIRQa = 0;
        iNESIRQCount = 0xFFFF;
    }
}

// A state's register select is kept within the sound registers, and its
// counter within 16 bits.
static void Mapper69_StateRestore(int32_t) {
    sunindex %= SOUND_REGISTERS;
    iNESIRQCount &= 0xFFFF;
    if (WindowSet())
        SyncWindow();
    else
        setprg8r(1, 0x6000, 0);
}

static void SetSoundHandlers(void) {
    sunindex = 0;
    SetWriteHandler(0xC000, 0xDFFF, Mapper69_SWL);
    SetWriteHandler(0xE000, 0xFFFF, Mapper69_SWH);
    ResetSoundState();
    GameExpSound.ResyncHQ = AYHiSync;
    GameExpSound.SettingsChanged = Mapper69_ESI;
}

void Mapper69_init(void) {
    SetupCartPRGMapping(WRAM_CHIP, MapperWRAM, 8192, 1);
    SetWriteHandler(0x8000, 0xBFFF, Mapper69_write);
    SetWriteHandler(0x6000, 0x7FFF, SUN5BWRAM);
    SetReadHandler(0x6000, 0x7FFF, SUN5AWRAM);
    SetSoundHandlers();
    // The register select too: a state taken between select and data writes
    // would otherwise send the data to another register.
    AddExState(&sunindex, 1, 0, "SUNI");
    MapIRQHook = SunIRQHook;
    MapStateRestore = Mapper69_StateRestore;
}

// The NSF player uses the sound alone; its registers start cleared, so that
// nothing of an earlier game's tones plays on.
void NSFAY_Init(void) {
    memset(MapperRAM, 0, SOUND_REGISTERS);
    SetSoundHandlers();
}
