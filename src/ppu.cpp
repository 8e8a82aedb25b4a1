// The picture unit: the registers at 0x2000-0x2007 and 0x4014, the video
// memory it owns, power-on, reset, save-state fields and the user switches.
// The frame loop and the scanline renderer are in ppu_render.cpp.
#include "ppu.h"

#include <cstring>

#include "memory.h"
#include "x6502.h"
#include "zamo.h"

uint8_t NTARAM[0x800];
uint8_t* vnapage[4];
uint8_t PPUNTARAM;
uint8_t* VPage[8];
uint8_t* VPageG[8];
uint8_t* MMC5SPRVPage[8];
uint8_t* MMC5BGVPage[8];
uint8_t PPUCHRRAM;
uint8_t PALRAM[0x20];
uint8_t SPRAM[0x100];

uint8_t PPU[4];
uint8_t PPUGenLatch;
uint8_t VRAMBuffer;
int32_t RefreshAddr;
int32_t TempAddr;
uint8_t XOffset;
uint8_t vtoggle;
uint8_t PPUSPL;
uint8_t kook;
uint8_t ppudead;
uint8_t deemp;
int32_t deempcnt[8];
int32_t scanlines_per_frame = 262;

int32_t maxsprites = 8;
int32_t rendis;
int32_t tileview;

void (*PPU_hook)(uint32_t address);
void (*GameHBIRQHook)(void);
void (*GameHBIRQHook2)(void);
int32_t scanline;
int32_t zamoindbg;

MMC5HackHooks MMC5Hack;

const uint8_t ppuZeroBlock[0x2000] = {};

static uint16_t RefreshAddrT;
static uint16_t TempAddrT;

StateField ZAMOPPU_STATEINFO[] = {
    {NTARAM, 0x800, "NTAR"},
    {PALRAM, 0x20, "PRAM"},
    {SPRAM, 0x100, "SPRA"},
    {PPU, 4, "PPUR"},
    {&kook, 1, "KOOK"},
    {&ppudead, 1, "DEAD"},
    {&PPUSPL, 1, "PSPL"},
    {&XOffset, 1, "XOFF"},
    {&vtoggle, 1, "VTOG"},
    {&RefreshAddrT, 2 | SFMULTI, "RADD"},
    {&TempAddrT, 2 | SFMULTI, "TADD"},
    {&VRAMBuffer, 1, "VBUF"},
    {&PPUGenLatch, 1, "PGEN"},
    {nullptr, 0, nullptr},
};

// A page or slot without memory reads as zero bytes.
static inline const uint8_t* PatternPage(uint32_t address) {
    const uint8_t* base = VPage[(address >> 10) & 7];
    return base ? base : ppuZeroBlock;
}

static inline void StepAddress() {
    // Bits above the 15 the address uses are never read; keeping 16 stops the
    // count from overflowing.
    RefreshAddr = (RefreshAddr + ((PPU[0] & 0x04) ? 32 : 1)) & 0xFFFF;
}

uint8_t A200x(uint32_t) {
    if (!zamoindbg) ZAMOPPU_LineUpdate();
    return PPUGenLatch;
}

uint8_t A2002(uint32_t) {
    if (zamoindbg) return PPU[2] | (PPUGenLatch & 0x1F);
    ZAMOPPU_StatusRead(timestamp);
    uint8_t result = PPU[2] | (PPUGenLatch & 0x1F);
    PPUGenLatch = result;
    vtoggle = 0;
    PPU[2] &= 0x7F;
    return result;
}

uint8_t A2007(uint32_t) {
    uint8_t result = VRAMBuffer;
    if (zamoindbg) return result;
    ZAMOPPU_LineUpdate();
    uint32_t A = RefreshAddr & 0x3FFF;
    if (PPU_hook) PPU_hook(A);
    PPUGenLatch = VRAMBuffer;
    if (A < 0x2000) {
        VRAMBuffer = PatternPage(A)[A];
    } else {
        // Palette addresses read the name-table byte beneath them.
        const uint8_t* slot = vnapage[(A >> 10) & 3];
        VRAMBuffer = slot ? slot[A & 0x3FF] : 0;
    }
    StepAddress();
    if (PPU_hook) PPU_hook(RefreshAddr & 0x3FFF);
    return result;
}

void B2000(uint32_t, uint8_t V) {
    ZAMOPPU_LineUpdate();
    PPUGenLatch = V;
    if (!(PPU[0] & 0x80) && (V & 0x80) && (PPU[2] & 0x80)) TriggerNMI2();
    PPU[0] = V;
    TempAddr = (TempAddr & 0xF3FF) | ((V & 3) << 10);
}

void B2001(uint32_t, uint8_t V) {
    ZAMOPPU_LineUpdate();
    PPUGenLatch = V;
    PPU[1] = V;
    if (V & 0xE0) deemp = V >> 5;
}

void B2002(uint32_t, uint8_t V) { PPUGenLatch = V; }

void B2003(uint32_t, uint8_t V) {
    PPUGenLatch = V;
    PPU[3] = V;
    PPUSPL = V & 7;
}

// A byte through 0x2004 into sprite RAM, the write position moving on.
static inline void StoreSpriteByte(uint8_t V) {
    if (PPUSPL < 8) {
        SPRAM[PPUSPL] = V;
    } else if (PPU[3] >= 8) {
        SPRAM[PPU[3]] = V;
    }
    PPU[3]++;
    PPUSPL++;
}

void B2004(uint32_t, uint8_t V) {
    PPUGenLatch = V;
    PPURender_SpriteRamChanged();
    StoreSpriteByte(V);
}

void B2005(uint32_t, uint8_t V) {
    ZAMOPPU_LineUpdate();
    PPUGenLatch = V;
    if (!vtoggle) {
        TempAddr = (TempAddr & 0xFFE0) | (V >> 3);
        XOffset = V & 7;
    } else {
        TempAddr = (TempAddr & 0x8C1F) | ((V & 0xF8) << 2) | ((V & 7) << 12);
    }
    vtoggle = vtoggle ? 0 : 1;
}

void B2006(uint32_t, uint8_t V) {
    ZAMOPPU_LineUpdate();
    PPUGenLatch = V;
    if (!vtoggle) {
        TempAddr = (TempAddr & 0x00FF) | ((V & 0x3F) << 8);
    } else {
        TempAddr = (TempAddr & 0xFF00) | V;
        RefreshAddr = TempAddr;
        if (PPU_hook) PPU_hook(RefreshAddr);
    }
    vtoggle = vtoggle ? 0 : 1;
}

void B2007(uint32_t, uint8_t V) {
    // The write goes to the address the fetches have reached.
    ZAMOPPU_CatchUpStatusReads();
    PPUGenLatch = V;
    uint32_t A = RefreshAddr & 0x3FFF;
    if (A >= 0x3F00) {
        if ((A & 0x0F) == 0) {
            PALRAM[0] = PALRAM[4] = PALRAM[8] = PALRAM[12] = V & 0x3F;
        } else if (A & 3) {
            PALRAM[A & 0x1F] = V & 0x3F;
        }
    } else if (A >= 0x2000) {
        uint32_t slot = (A >> 10) & 3;
        if ((PPUNTARAM & (1 << slot)) && vnapage[slot]) vnapage[slot][A & 0x3FF] = V;
    } else {
        uint32_t page = A >> 10;
        if ((PPUCHRRAM & (1 << page)) && VPage[page]) VPage[page][A] = V;
    }
    StepAddress();
    if (PPU_hook) PPU_hook(RefreshAddr & 0x3FFF);
}

// A page of sprite DMA: 256 reads, each followed by a write to 0x2004. From a
// page that reads straight from memory into sprite RAM through its own port
// nothing in between can tell the 512 cycles apart, so they are charged at
// once and the bytes stored as the port would store them.
void B4014(uint32_t, uint8_t V) {
    const uint32_t source = V << 8;
    const uint8_t* const base = ReadBase[source >> 11];
    if (!base || BWrite[0x2004] != B2004) {
        for (uint32_t i = 0; i < 256; i++) X6502_DMW(0x2004, X6502_DMR(source + i));
        return;
    }
    X6502_DMACycles(512);
    const uint8_t* const bytes = base + source;
    // StoreSpriteByte 256 times: both positions go round once and end where
    // they began. Byte i goes to PPUSPL + i while that is below 8, else to
    // PPU[3] + i when that is 8 or more; each slot is written at most once,
    // so the order does not matter. The bytes copied round from PPU[3],
    // with the slots from 8 up that the first eight positions pass over
    // kept as they were, then the first eight slots set.
    const uint8_t spl = PPUSPL, at = PPU[3];
    uint8_t kept[8];
    for (uint32_t j = 0; j < 8; j++) kept[j] = SPRAM[(uint8_t)(at + (uint8_t)(j - spl))];
    memcpy(SPRAM + at, bytes, 256 - at);
    memcpy(SPRAM, bytes + (256 - at), at);
    for (uint32_t j = 0; j < 8; j++) {
        const uint8_t slot = (uint8_t)(at + (uint8_t)(j - spl));
        if (slot >= 8) SPRAM[slot] = kept[j];
    }
    for (uint32_t j = 0; j < 8; j++) SPRAM[j] = bytes[(uint8_t)(j - spl)];
    X.dataBus = PPUGenLatch = bytes[255];
    PPURender_SpriteRamChanged();
}

void ZAMOPPU_Reset(void) {
    memset(PPU, 0, sizeof PPU);
    VRAMBuffer = 0;
    PPUGenLatch = 0;
    PPUSPL = 0;
    RefreshAddr = 0;
    TempAddr = 0;
    vtoggle = 0;
    kook = 0;
    ppudead = 2;
    PPURender_Reset();
}

void ZAMOPPU_Power(void) {
    memset(NTARAM, 0, sizeof NTARAM);
    memset(PALRAM, 0, sizeof PALRAM);
    memset(SPRAM, 0, sizeof SPRAM);
    scanline = 0;  // until the first displayed frame
    ZAMOPPU_Reset();

    static const readfunc reads[8] = {A200x, A200x, A2002, A200x, A200x, A200x, A200x, A2007};
    static const writefunc writes[8] = {B2000, B2001, B2002, B2003, B2004, B2005, B2006, B2007};
    for (int32_t a = 0x2000; a < 0x4000; a++) {
        SetReadHandler(a, a, reads[a & 7]);
        SetWriteHandler(a, a, writes[a & 7]);
    }
    SetWriteHandler(0x4014, 0x4014, B4014);
}

void ZAMOPPU_SetVideoSystem(int32_t pal) {
    scanlines_per_frame = pal ? 312 : 262;
    FSettings.firstLine = FSettings.userFirstLine[pal ? 1 : 0];
    FSettings.lastLine = FSettings.userLastLine[pal ? 1 : 0];
}

void ZAMOPPU_SaveState(void) {
    RefreshAddrT = (uint16_t)RefreshAddr;
    TempAddrT = (uint16_t)TempAddr;
}

// A state file may hold any byte in these fields: each is brought back into
// the range the unit works with before anything uses it.
void ZAMOPPU_LoadState(int32_t) {
    RefreshAddr = RefreshAddrT & 0x7FFF;
    TempAddr = TempAddrT & 0x7FFF;
    XOffset &= 7;
    kook &= 1;
    vtoggle &= 1;
    if (ppudead > 2) ppudead = 2;
    PPU[2] &= 0xE0;
    for (uint8_t& colour : PALRAM) colour &= 0x3F;
    PPURender_Reset();
}

void ZAMOI_SetRenderDisable(int32_t sprites, int32_t bg) {
    auto apply = [](int32_t arg, int32_t bit) {
        if (arg < 0) return;
        if (arg == 2) {
            rendis ^= bit;
        } else if (arg) {
            rendis |= bit;
        } else {
            rendis &= ~bit;
        }
    };
    apply(sprites, 1);
    apply(bg, 2);
}

void ZAMOI_DisableSpriteLimitation(int32_t on) { maxsprites = on ? 64 : 8; }

void ZAMOI_ToggleTileView(void) { tileview ^= 1; }

