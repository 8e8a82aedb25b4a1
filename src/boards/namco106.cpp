// Namco 106 (mapper 19) and its cut-down sibling (mapper 210): three 8 KB PRG
// pages and a fixed last one, eight 1 KB CHR pages, name tables from CHR ROM
// or the console's RAM, 8 KB of work RAM, a 15-bit CPU-cycle IRQ counter, and
// the wavetable sound: 128 bytes of sound RAM holding 4-bit waveforms and the
// registers of up to eight channels, reached through an address port.
#include <algorithm>
#include <cstring>

#include "boards/boards.h"
#include "cart.h"
#include "cheat.h"
#include "memory.h"
#include "nsf.h"
#include "ppu.h"
#include "sound.h"
#include "state.h"
#include "x6502.h"
#include "zamo.h"

static uint8_t WRAM[8192];
static uint8_t IRAM[128];
static uint8_t dopol;  // sound address port: bits 0-6 address, bit 7 auto-increment
static uint8_t PRG[3];
static uint8_t CHR[8];
static uint8_t NTAPage[4];
static uint8_t gorfus;  // bits 6 and 7: CHR values 0xE0 and up count in slots 0-3, 4-7
static uint8_t gorko;
static uint16_t IRQCount;
static uint8_t IRQa;
static int32_t is210;
static int32_t battery;

static uint32_t FreqCache[8];    // 18-bit frequency
static uint32_t LengthCache[8];  // waveform length in 4-bit samples
static uint32_t EnvCache[8];     // volume x 576716
// Low quality: sample index; high quality: phase, the sample being phase >> 17.
static uint32_t PlayIndex[8];
// Low quality: time accumulator against a period that can pass 2^32 at low
// frequencies; high quality: half cycles to the next step.
static int64_t vcount[8];
static int32_t dwave;  // low quality: output sample rendered up to
static int32_t CVBC;   // high quality: CPU cycle rendered up to

static StateField N106_StateRegs[] = {
    {PRG, 3, "PRG"},
    {CHR, 8, "CHR"},
    {NTAPage, 4, "NTA"},
    {nullptr, 0, nullptr},
};

// What a restore needs beyond the registers above: the IRQ counter runs on,
// the address port says where the next sound-RAM access goes, and the CHR
// rule depends on 0xE800's bits.
static StateField N106_ExtraRegs[] = {
    {&IRQCount, 2 | SFMULTI, "IRQC"},
    {&IRQa, 1, "IRQA"},
    {&dopol, 1, "DOPL"},
    {&gorfus, 1, "GORF"},
    {nullptr, 0, nullptr},
};

// ---- Sound ----------------------------------------------------------------

static void FixCache(uint32_t a, uint8_t V) {
    const uint32_t w = (a >> 3) & 7;
    switch (a & 7) {
        case 0: FreqCache[w] = (FreqCache[w] & ~0xFFu) | V; break;
        case 2: FreqCache[w] = (FreqCache[w] & ~0xFF00u) | ((uint32_t)V << 8); break;
        case 4:
            FreqCache[w] = (FreqCache[w] & 0xFFFFu) | ((uint32_t)(V & 3) << 16);
            LengthCache[w] = (8 - ((V >> 2) & 7)) << 2;
            break;
        case 7: EnvCache[w] = (uint32_t)(V & 0xF) * 576716u; break;
    }
}

static void RebuildCaches(void) {
    for (uint32_t a = 0x40; a < 0x80; a++) FixCache(a, IRAM[a]);
}

// Channels 7 down to 7 - N, N from bits 4-6 of byte 0x7F.
static uint32_t ActiveChannels(void) { return ((IRAM[0x7F] >> 4) & 7) + 1; }

// The channel sounds while bits 5-7 of its byte +4 are not all clear and its
// volume is not 0.
static bool ChannelOn(uint32_t w) { return (IRAM[0x44 + (w << 3)] & 0xE0) && EnvCache[w]; }

// The waveform sample at index within channel w's waveform.
static uint32_t WaveSample(uint32_t w, uint32_t index) {
    const uint32_t p = (IRAM[0x46 + (w << 3)] + index) & 0xFF;
    const uint8_t b = IRAM[(p >> 1) & 0x7F];
    return (p & 1) ? b >> 4 : b & 0xF;
}

static void DoNamcoSound(int32_t* buffer, int32_t samples) {
    const uint32_t channels = ActiveChannels();
    for (uint32_t w = 8 - channels; w < 8; w++) {
        if (!ChannelOn(w) || !FreqCache[w]) continue;
        // The channel's waveform steps per second, over 16, and the
        // accumulator's time per step (32768 per sixteenth of an output
        // sample), which passes 2^32 at low frequencies.
        const double stepRate = FreqCache[w] * 21477272.0 / (channels * 4194304.0 * 45);
        const int64_t period = (int64_t)(FSettings.soundRate * 32768.0 / stepRate);
        const uint32_t length = LengthCache[w];
        uint32_t index = PlayIndex[w] < length ? PlayIndex[w] : 0;
        int64_t acc = vcount[w];
        int32_t level = (int32_t)((WaveSample(w, index) * EnvCache[w]) >> 19);
        for (int32_t s = 0; s < samples; s++) {
            for (int step = 0; step < 16; step++) {
                if (acc >= period) {
                    acc -= period;
                    if (++index >= length) index = 0;
                    level = (int32_t)((WaveSample(w, index) * EnvCache[w]) >> 19);
                }
                buffer[s] += level;
                acc += 32768;
            }
        }
        PlayIndex[w] = index;
        vcount[w] = acc;
    }
}

// The last whole output sample up to now.
static int32_t WholeSampleNow(void) { return (int32_t)(LQPosition() >> 4); }

static void NamcoSound(int32_t) {
    const int32_t end = WholeSampleNow();
    if (end > dwave) DoNamcoSound(Wave + dwave, end - dwave);
    dwave = 0;
}

static void DoNamcoSoundHQ(void) {
    const int32_t now = HQPosition();
    const uint32_t channels = ActiveChannels();
    for (uint32_t w = 8 - channels; w < 8; w++) {
        if (!ChannelOn(w)) continue;
        const uint32_t length = LengthCache[w];
        uint32_t phase = PlayIndex[w];
        // Within one step even when the low-quality path left its accumulator.
        int64_t countdown = std::min<int64_t>(vcount[w], channels * 15);
        int32_t level = (int32_t)((WaveSample(w, phase >> 17) * EnvCache[w]) >> 16);
        for (int32_t half = 2 * CVBC; half < 2 * now; half++) {
            WaveHi[half >> 1] += level;
            if (countdown <= 0) {
                phase += FreqCache[w];
                while ((phase >> 17) >= length) phase -= length << 17;
                level = (int32_t)((WaveSample(w, phase >> 17) * EnvCache[w]) >> 16);
                countdown = channels * 15;
            }
            countdown--;
        }
        PlayIndex[w] = phase;
        vcount[w] = countdown;
    }
    CVBC = now;
}

static void SyncHQ(int32_t kept) { CVBC = kept; }

static void ResetSoundState(void) {
    CVBC = 0;
    dwave = 0;
    memset(vcount, 0, sizeof vcount);
    memset(PlayIndex, 0, sizeof PlayIndex);
}

static void M19SC(void);

void Mapper19_ESI(void) {
    ResetSoundState();
    GameExpSound.SettingsChanged = M19SC;
}

static void M19SC(void) {
    if (FSettings.soundRate) Mapper19_ESI();
}

// Renders up to now with the registers as they were, and joins the output.
static void SoundUpToNow(void) {
    if (FSettings.soundQuality) {
        DoNamcoSoundHQ();
    } else {
        const int32_t end = WholeSampleNow();
        if (end > dwave) DoNamcoSound(Wave + dwave, end - dwave);
        dwave = end;
    }
    GameExpSound.FillLQ = NamcoSound;
    GameExpSound.ResyncHQ = SyncHQ;
    GameExpSound.FillHQ = DoNamcoSoundHQ;
}

static void AdvanceAddress(void) {
    if (dopol & 0x80) dopol = (uint8_t)((dopol & 0x80) | ((dopol + 1) & 0x7F));
}

// ---- Board ----------------------------------------------------------------

static void SyncPRG(void) {
    setprg8(0x8000, PRG[0]);
    setprg8(0xA000, PRG[1]);
    setprg8(0xC000, PRG[2]);
    setprg8(0xE000, 0x3F);
}

// Values 0xE0 and up are taken only on mapper 210 or when 0xE800 allows them
// for the slot's half; otherwise the slot keeps what it showed.
static void DoCHRRAMROM(uint32_t slot, uint8_t V) {
    CHR[slot] = V;
    if (is210 || (gorfus & (slot < 4 ? 0x40 : 0x80)) || V < 0xE0) setchr1(slot * 0x400, V);
}

static void FixCHR(void) {
    for (uint32_t i = 0; i < 8; i++) DoCHRRAMROM(i, CHR[i]);
}

// Below 0xE0 a CHR ROM page, read-only; else a page of the console's RAM.
static void DoNTARAMROM(uint32_t slot, uint8_t V) {
    NTAPage[slot] = V;
    if (V < 0xE0) {
        if (CHRptr[0]) setntamem(CHRptr[0] + (V & CHRmask1[0]) * 0x400, 0, slot);
    } else {
        setntamem(NTARAM + (V & 1) * 0x400, 1, slot);
    }
}

static void FixNTAR(void) {
    for (uint32_t i = 0; i < 4; i++) DoNTARAMROM(i, NTAPage[i]);
}

static void Mapper19C0D8_write(uint32_t A, uint8_t V) { DoNTARAMROM((A - 0xC000) >> 11, V); }

static void Mapper19_write(uint32_t A, uint8_t V) {
    A &= 0xF800;
    if (A >= 0x8000 && A <= 0xB800) {
        DoCHRRAMROM((A - 0x8000) >> 11, V);
        return;
    }
    switch (A) {
        case 0x4800:
            if (dopol & 0x40) {
                if (FSettings.soundRate) SoundUpToNow();
                FixCache(dopol, V);
            }
            IRAM[dopol & 0x7F] = V;
            AdvanceAddress();
            break;
        case 0x5000:
            IRQCount = (uint16_t)((IRQCount & 0xFF00) | V);
            X6502_IRQEnd(ZAMO_IQEXT);
            break;
        case 0x5800:
            IRQCount = (uint16_t)((IRQCount & 0x00FF) | ((V & 0x7F) << 8));
            IRQa = V & 0x80;
            X6502_IRQEnd(ZAMO_IQEXT);
            break;
        case 0xE000:
            gorko = V & 0xC0;
            PRG[0] = V & 0x3F;
            SyncPRG();
            break;
        case 0xE800:
            gorfus = V & 0xC0;
            FixCHR();
            PRG[1] = V & 0x3F;
            SyncPRG();
            break;
        case 0xF000:
            PRG[2] = V & 0x3F;
            SyncPRG();
            break;
        case 0xF800: dopol = V; break;
    }
}

static uint8_t Namco_Read4800(uint32_t) {
    const uint8_t V = IRAM[dopol & 0x7F];
    if (!zamoindbg) AdvanceAddress();
    return V;
}
static uint8_t Namco_Read5000(uint32_t) { return (uint8_t)IRQCount; }
static uint8_t Namco_Read5800(uint32_t) { return (uint8_t)(IRQCount >> 8); }

static uint8_t AWRAM(uint32_t A) { return WRAM[A - 0x6000]; }
static void BWRAM(uint32_t A, uint8_t V) { WRAM[A - 0x6000] = V; }

static void NamcoIRQHook(int32_t cycles) {
    if (!IRQa) return;
    IRQCount = (uint16_t)(IRQCount + cycles);
    if (IRQCount > 0x7FFE) {
        X6502_IRQBegin(ZAMO_IQEXT);
        IRQa = 0;
        IRQCount = 0x7FFF;
    }
}

static void N106_Power(void) {
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xFFFF, Mapper19_write);
    SetWriteHandler(0x4020, 0x5FFF, Mapper19_write);
    if (!is210) {
        SetWriteHandler(0xC000, 0xDFFF, Mapper19C0D8_write);
        SetReadHandler(0x4800, 0x4FFF, Namco_Read4800);
        SetReadHandler(0x5000, 0x57FF, Namco_Read5000);
        SetReadHandler(0x5800, 0x5FFF, Namco_Read5800);
        for (uint32_t i = 0; i < 4; i++) {
            NTAPage[i] = 0xFF;
            setntamem(NTARAM + 0x400, 1, i);
        }
    }
    SetReadHandler(0x6000, 0x7FFF, AWRAM);
    SetWriteHandler(0x6000, 0x7FFF, BWRAM);
    ZAMO_CheatAddRAM(8, 0x6000, WRAM);
    gorfus = 0xFF;
    SyncPRG();
    FixCHR();
    if (!battery) {
        memset(WRAM, 0, sizeof WRAM);
        memset(IRAM, 0, sizeof IRAM);
    }
    RebuildCaches();
}

static void Mapper19_StateRestore(int32_t) {
    IRQCount &= 0x7FFF;
    SyncPRG();
    FixNTAR();
    FixCHR();
    RebuildCaches();
}

static void Mapper210_StateRestore(int32_t) {
    SyncPRG();
    FixCHR();
}

// The registers keep their values over a power cycle, but a newly loaded game
// does not inherit them from the one before.
static void ClearRegisters(void) {
    memset(PRG, 0, sizeof PRG);
    memset(CHR, 0, sizeof CHR);
    memset(NTAPage, 0, sizeof NTAPage);
    dopol = gorko = IRQa = 0;
    IRQCount = 0;
}

void Mapper19_Init(CartBoardInfo* info) {
    ClearRegisters();
    is210 = 0;
    battery = info->battery;
    info->Power = N106_Power;
    MapIRQHook = NamcoIRQHook;
    GameStateRestore = Mapper19_StateRestore;
    GameExpSound.SettingsChanged = M19SC;
    if (FSettings.soundRate) ResetSoundState();
    AddExState(WRAM, sizeof WRAM, 0, "WRAM");
    AddExState(IRAM, sizeof IRAM, 0, "IRAM");
    AddExState(N106_StateRegs, SFNESTED, 0, nullptr);
    AddExState(N106_ExtraRegs, SFNESTED, 0, nullptr);
    if (battery) {
        info->SaveGame[0] = WRAM;
        info->SaveGameLen[0] = sizeof WRAM;
        info->SaveGame[1] = IRAM;
        info->SaveGameLen[1] = sizeof IRAM;
    }
}

void Mapper210_Init(CartBoardInfo* info) {
    ClearRegisters();
    is210 = 1;
    // No battery areas: the work RAM starts cleared at every power-on.
    battery = 0;
    info->Power = N106_Power;
    GameStateRestore = Mapper210_StateRestore;
    AddExState(WRAM, sizeof WRAM, 0, "WRAM");
    AddExState(N106_StateRegs, SFNESTED, 0, nullptr);
}

// The NSF player uses the sound alone. The sound RAM starts cleared, so that
// nothing of an earlier game's channels plays on.
void NSFN106_Init(void) {
    SetWriteHandler(0xF800, 0xFFFF, Mapper19_write);
    SetWriteHandler(0x4800, 0x4FFF, Mapper19_write);
    SetReadHandler(0x4800, 0x4FFF, Namco_Read4800);
    memset(IRAM, 0, sizeof IRAM);
    dopol = 0;
    RebuildCaches();
    ResetSoundState();
    GameExpSound.SettingsChanged = M19SC;
}
