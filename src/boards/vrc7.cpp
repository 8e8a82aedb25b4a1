// Konami VRC7 (mapper 85, and NSF music that declares the chip): 8 KB PRG and
// 1 KB CHR banking, mirroring, the Konami IRQ counter and the board's FM
// sound chip. The synthesizer renders at the output rate: on the low-quality
// path into Wave, one output sample at a time; on the high-quality path into
// the decimated output after the FIR filter.
#include "boards/boards.h"
#include "boards/konami_irq.h"
#include "boards/oldboard.h"
#include "boards/vrc7_fm.h"
#include "cart.h"
#include "memory.h"
#include "nsf.h"
#include "sound.h"
#include "state.h"
#include "x6502.h"
#include "zamo.h"

namespace {

OPLL* VRC7Sound;  // the synthesizer, or null when it could not be made
uint8_t indox;    // FM register index of the last index write
int32_t dwave;    // first output sample of the frame not yet rendered

// setmirror codes by register value & 3.
constexpr int32_t kMirroring[4] = {MI_V, MI_H, MI_0, MI_1};

// Renders the chip from dwave up to the output sample that the present CPU
// time falls in, on the low-quality path.
void DoVRC7Sound(void) {
    if (!VRC7Sound || FSettings.soundQuality > 0) return;
    const int32_t end = (int32_t)(LQPosition() >> 4);
    if (end <= dwave) return;
    moocow(VRC7Sound, Wave + dwave, end - dwave, 1);
    dwave = end;
}

// FillLQ: the rest of the frame; the unfinished last sample is rendered in
// the next frame, where it has become Wave[0].
void UpdateOPL(int32_t) {
    DoVRC7Sound();
    dwave = 0;
}

void UpdateOPLNEO(int32_t* buffer, int32_t count) {
    if (VRC7Sound) moocow(VRC7Sound, buffer, count, 4);
}

void M85SC(void) {
    if (VRC7Sound) OPLL_set_rate(VRC7Sound, (uint32_t)FSettings.soundRate);
}

void M85SKill(void) {
    if (VRC7Sound) OPLL_delete(VRC7Sound);
    VRC7Sound = nullptr;
}

// A fresh synthesizer; the fill hooks wait for the first FM data write.
void MakeSynthesizer(void) {
    GameExpSound.SettingsChanged = M85SC;
    GameExpSound.Shutdown = M85SKill;
    GameExpSound.FillLQ = nullptr;
    GameExpSound.FillPostFilter = nullptr;
    M85SKill();
    VRC7Sound = OPLL_new(VRC7_CLOCK, FSettings.soundRate ? (uint32_t)FSettings.soundRate : 44100);
    OPLL_reset(VRC7Sound);
    indox = 0;
    dwave = 0;
}

void FMData(uint8_t V) {
    if (!FSettings.soundRate || !VRC7Sound) return;
    // The chip sounds with its old registers up to the present.
    if (GameExpSound.FillLQ == UpdateOPL) DoVRC7Sound();
    OPLL_writeReg(VRC7Sound, indox, V);
    GameExpSound.FillLQ = UpdateOPL;
    GameExpSound.FillPostFilter = UpdateOPLNEO;
}

void Mapper85_write(uint32_t A, uint8_t V) {
    A |= (A & 8) << 1;  // boards wire either line 3 or line 4 to the register select
    if (A >= 0xA000 && A <= 0xDFFF) {
        const uint32_t n = 2 * ((A >> 12) - 0xA) + ((A >> 4) & 1);
        MapperBytes3[n] = V;
        setchr1(n * 0x400, V);
        return;
    }
    if (A == 0x9030) {
        FMData(V);
        return;
    }
    switch (A & 0xF010) {
    case 0x8000: MapperBytes2[0] = V; setprg8(0x8000, V); break;
    case 0x8010: MapperBytes2[1] = V; setprg8(0xA000, V); break;
    case 0x9000: MapperBytes2[2] = V; setprg8(0xC000, V); break;
    case 0x9010: indox = V; break;
    case 0xE000: MapperBytes2[3] = V; setmirror(kMirroring[V & 3]); break;
    case 0xE010:
        iNESIRQLatch = V;
        X6502_IRQEnd(ZAMO_IQEXT);
        break;
    case 0xF000: KonamiIRQControl(V, &MapperBytes1[0], KONAMI_PRESCALE_ALWAYS); break;
    case 0xF010: KonamiIRQAcknowledge(MapperBytes1[0]); break;
    }
}

void Mapper85_StateRestore(int32_t version) {
    if (version <= 7199) {
        // Older states kept the banks only in the generic bank lists.
        for (int i = 0; i < 8; i++) MapperBytes3[i] = (uint8_t)iNESCHRBankList[i];
        for (int i = 0; i < 3; i++) MapperBytes2[i] = PRGBankList[i];
        MapperBytes2[3] = iNESMirroring > 15 ? (uint8_t)(iNESMirroring - 14) : iNESMirroring;
    }
    for (int i = 0; i < 8; i++) setchr1(i * 0x400, MapperBytes3[i]);
    for (int i = 0; i < 3; i++) setprg8(0x8000 + i * 0x2000, MapperBytes2[i]);
    setmirror(kMirroring[MapperBytes2[3] & 3]);
}

}  // namespace

void Mapper85_init(void) {
    MapIRQHook = KonamiIRQHook;
    KonamiIRQPower();
    SetWriteHandler(0x8000, 0xFFFF, Mapper85_write);
    GameStateRestore = Mapper85_StateRestore;
    if (!VROM_size) SetupCartCHRMapping(0, MapperCHRRAM, 8192, 1);
    // The register copies start as the banks and mirroring the power-on
    // mapped, so that a state saved before the game writes them all restores
    // what it was showing.
    for (int i = 0; i < 3; i++) MapperBytes2[i] = PRGBankList[i];
    for (int i = 0; i < 8; i++) MapperBytes3[i] = VROM_size ? (uint8_t)iNESCHRBankList[i] : (uint8_t)i;
    MapperBytes2[3] = (iNESMirroring & 1) ? 0 : 1;
    MakeSynthesizer();
}

void NSFVRC7_Init(void) {
    SetWriteHandler(0x9010, 0x901F, Mapper85_write);
    SetWriteHandler(0x9030, 0x903F, Mapper85_write);
    MakeSynthesizer();
}
