// Nintendo's MMC5: four PRG modes over ROM and work RAM, four CHR modes with
// separate register sets for sprites and background, 1 KB of ExRAM (a name
// table, per-tile attributes and banks, or plain RAM), a fill name table, a
// vertical split, a scanline IRQ and a multiplier. The renderer draws the
// ExRAM modes and the split from MMC5Hack and the two MMC5 page sets, which
// this board keeps up to date; the sound is in mmc5_sound.cpp.
#include "boards/mmc5.h"

#include <cstring>

#include "boards/boards.h"
#include "cart.h"
#include "cheat.h"
#include "memory.h"
#include "nsf.h"
#include "ppu.h"
#include "state.h"
#include "utils.h"
#include "x6502.h"
#include "zamo.h"

static uint8_t mmc5psize, mmc5vsize;
static uint8_t WRAMMaskEnable[2];
static uint8_t CHRMode;
static uint8_t NTAMirroring, NTFill, ATFill;
static uint8_t WRAMPage;
static uint8_t PRGBanks[4];
static uint8_t CHRBanksA[8];
static uint8_t CHRBanksB[4];
static uint8_t ABMode;  // 1 when set B was written last
static uint8_t IRQScanline, IRQEnable;
static uint8_t mul[2];
static uint8_t MMC5IRQR;  // bit 7 the IRQ line was reached, bit 6 set at the frame's end
static uint8_t MMC5LineCounter;

static uint8_t* WRAM;
static uint32_t MMC5WRAMsize;      // in 8 KB pages
static uint8_t MMC5WRAMIndex[8];   // RAM bank number -> page of WRAM; 255 none
static uint8_t MMC5MemIn[5];       // per 8 KB slot from 0x6000: 1 something is mapped
static uint8_t MMC5ROMWrProtect[4];  // per 8 KB slot from 0x8000: 1 ROM
// Both live for the whole program, so the NSF player's power-ons and a closed
// game never leave the renderer or the handlers a stale pointer.
static uint8_t ExRAM[1024];
static uint8_t MMC5fill[1024];
static uint8_t MMC5ChrRam[8192];  // CHR chip 0 of a board that has none

constexpr uint8_t NO_PAGE = 255;
constexpr int32_t WRAM_CHIP = 16;

struct MMC5CartRow {
    uint32_t crc;
    uint8_t wramPages;  // work RAM in 8 KB units
};
static constexpr MMC5CartRow MMC5CartList[] = {
    {0x9C18762B, 2}, {0x26533405, 2}, {0x6396B988, 2}, {0xACA15643, 2}, {0xFE3488D1, 2},
    {0x15FE6D0F, 2}, {0x39F2CE4B, 2}, {0x8CE478DB, 2}, {0xEEE9A682, 2}, {0x1CED086F, 2},
    {0xF540677B, 4}, {0x6F4E4312, 4}, {0xF011E490, 4}, {0x184C2124, 4},
};

// Maps a RAM bank number at an 8 KB slot (0 is 0x6000), or marks it empty.
static void MapRAMSlot(uint32_t slot, uint32_t bank) {
    const uint8_t page = MMC5WRAMIndex[bank & 7];
    if (page == NO_PAGE) {
        MMC5MemIn[slot] = 0;
        return;
    }
    setprg8r(WRAM_CHIP, 0x6000 + slot * 0x2000, page);
    MMC5MemIn[slot] = 1;
}

// An 8 KB slot from 0x8000 (0-3) from a bank register: bit 7 ROM, else RAM.
static void MapBankSlot(uint32_t slot, uint8_t bank) {
    if (bank & 0x80) {
        setprg8(0x8000 + slot * 0x2000, bank & 0x7F);
        MMC5ROMWrProtect[slot] = 1;
        MMC5MemIn[slot + 1] = 1;
    } else {
        MapRAMSlot(slot + 1, bank & 7);
        MMC5ROMWrProtect[slot] = 0;
    }
}

static void MarkROM(uint32_t first, uint32_t count) {
    for (uint32_t slot = first; slot < first + count; slot++) {
        MMC5ROMWrProtect[slot] = 1;
        MMC5MemIn[slot + 1] = 1;
    }
}

// 0x8000-0xBFFF of modes 1 and 2 from R1: a 16 KB ROM bank, or two RAM pages.
static void MapLowHalf(void) {
    const uint8_t r1 = PRGBanks[1];
    if (r1 & 0x80) {
        setprg16(0x8000, (r1 >> 1) & 0x3F);
        MarkROM(0, 2);
    } else {
        MapRAMSlot(1, r1 & 6);
        MapRAMSlot(2, (r1 & 6) + 1);
        MMC5ROMWrProtect[0] = MMC5ROMWrProtect[1] = 0;
    }
}

static void MMC5PRG(void) {
    switch (mmc5psize & 3) {
        case 0:
            setprg32(0x8000, (PRGBanks[1] >> 2) & 0x1F);
            MarkROM(0, 4);
            break;
        case 1:
            MapLowHalf();
            setprg16(0xC000, (PRGBanks[3] >> 1) & 0x3F);
            MarkROM(2, 2);
            break;
        case 2:
            MapLowHalf();
            MapBankSlot(2, PRGBanks[2]);
            setprg8(0xE000, PRGBanks[3] & 0x7F);
            MarkROM(3, 1);
            break;
        case 3:
            for (uint32_t slot = 0; slot < 3; slot++) MapBankSlot(slot, PRGBanks[slot]);
            setprg8(0xE000, PRGBanks[3] & 0x7F);
            MarkROM(3, 1);
            break;
    }
}

// One CHR register set as eight entries, by the CHR mode, into the page table
// VPageR shows.
static void MapCHRSet(const uint8_t entry[8]) {
    switch (mmc5vsize & 3) {
        case 0: setchr8(entry[7]); break;
        case 1:
            setchr4(0x0000, entry[3]);
            setchr4(0x1000, entry[7]);
            break;
        case 2:
            for (uint32_t i = 0; i < 4; i++) setchr2(i * 0x800, entry[i * 2 + 1]);
            break;
        case 3:
            for (uint32_t i = 0; i < 8; i++) setchr1(i * 0x400, entry[i]);
            break;
    }
}

// The ordinary pattern pages and the set's own pages for the renderer; both
// show the first CHR chip.
static void ApplyCHRSet(const uint8_t entry[8], uint8_t** own) {
    MapCHRSet(entry);
    uint8_t** const ordinary = VPageR;
    VPageR = own;
    MapCHRSet(entry);
    VPageR = ordinary;
}

static void MMC5CHRA(void) { ApplyCHRSet(CHRBanksA, MMC5SPRVPage); }

// Set B's four registers repeat over both pattern tables.
static void MMC5CHRB(void) {
    uint8_t entry[8];
    for (uint32_t i = 0; i < 8; i++) entry[i] = CHRBanksB[i & 3];
    ApplyCHRSet(entry, MMC5BGVPage);
}

// Both sets, the one written last going last.
static void MMC5CHRBoth(void) {
    if (ABMode) {
        MMC5CHRA();
        MMC5CHRB();
    } else {
        MMC5CHRB();
        MMC5CHRA();
    }
}

// Slot sources: the console's two name tables, ExRAM, the fill page. The
// slots change directly; the renderer reads them at its next fetch.
static void MMC5NTA(uint8_t V) {
    uint8_t* const sources[4] = {NTARAM, NTARAM + 0x400, ExRAM, MMC5fill};
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t code = (V >> (i * 2)) & 3;
        vnapage[i] = sources[code];
        if (code == 3)
            PPUNTARAM &= (uint8_t)~(1u << i);
        else
            PPUNTARAM |= (uint8_t)(1u << i);
    }
}

static void FillTiles(uint8_t V) { memset(MMC5fill, V, 960); }
static void FillAttributes(uint8_t V) { memset(MMC5fill + 960, (uint8_t)(V | V << 2 | V << 4 | V << 6), 64); }

static void MMC5Synco(void) {
    MMC5PRG();
    MMC5NTA(NTAMirroring);
    MapRAMSlot(0, WRAMPage);
    MMC5CHRBoth();
    FillTiles(NTFill);
    FillAttributes(ATFill);
    X6502_IRQEnd(ZAMO_IQEXT);
    MMC5Hack.CHRMode = CHRMode & 3;
}

static void Mapper5_write(uint32_t A, uint8_t V) {
    if (A >= 0x5120 && A <= 0x5127) {
        ABMode = 0;
        CHRBanksA[A & 7] = V;
        MMC5CHRA();
        return;
    }
    if (A >= 0x5128 && A <= 0x512B) {
        ABMode = 1;
        CHRBanksB[A & 3] = V;
        MMC5CHRB();
        return;
    }
    if (A >= 0x5114 && A <= 0x5117) {
        PRGBanks[A & 3] = V;
        MMC5PRG();
        return;
    }
    switch (A) {
        case 0x5100:
            mmc5psize = V;
            MMC5PRG();
            break;
        case 0x5101:
            mmc5vsize = V;
            MMC5CHRBoth();
            break;
        case 0x5102:
        case 0x5103: WRAMMaskEnable[A & 1] = V; break;
        case 0x5104:
            CHRMode = V;
            MMC5Hack.CHRMode = V & 3;
            break;
        case 0x5105:
            NTAMirroring = V;
            MMC5NTA(V);
            break;
        case 0x5106:
            if (V != NTFill) FillTiles(V);
            NTFill = V;
            break;
        case 0x5107:
            if (V != ATFill) FillAttributes(V);
            ATFill = V;
            break;
        case 0x5113:
            WRAMPage = V;
            MapRAMSlot(0, V);
            break;
        case 0x5200: MMC5Hack.SPMode = V; break;
        case 0x5201: MMC5Hack.SPScroll = V >> 3; break;
        case 0x5202: MMC5Hack.SPPage = V & 0x3F; break;
        case 0x5203:
            X6502_IRQEnd(ZAMO_IQEXT);
            IRQScanline = V;
            break;
        case 0x5204:
            X6502_IRQEnd(ZAMO_IQEXT);
            IRQEnable = V & 0x80;
            break;
        case 0x5205:
        case 0x5206: mul[A - 0x5205] = V; break;
    }
}

static uint8_t MMC5_read(uint32_t A) {
    switch (A) {
        case 0x5204: {
            X6502_IRQEnd(ZAMO_IQEXT);
            const uint8_t status = MMC5IRQR;
            if (!zamoindbg) MMC5IRQR &= 0x40;
            return status;
        }
        case 0x5205: return (uint8_t)(mul[0] * mul[1]);
        case 0x5206: return (uint8_t)((mul[0] * mul[1]) >> 8);
    }
    return X.dataBus;
}

static uint8_t MMC5_ExRAMRd(uint32_t A) { return ExRAM[A & 0x3FF]; }

static void MMC5_ExRAMWr(uint32_t A, uint8_t V) {
    if (MMC5Hack.CHRMode != 3) ExRAM[A & 0x3FF] = V;
}

static uint8_t MMC5_ReadROMRAM(uint32_t A) {
    return MMC5MemIn[(A - 0x6000) >> 13] ? Page[A >> 11][A] : X.dataBus;
}

static void MMC5_WriteROMRAM(uint32_t A, uint8_t V) {
    if (A >= 0x8000 && MMC5ROMWrProtect[(A - 0x8000) >> 13]) return;
    if (!MMC5MemIn[(A - 0x6000) >> 13]) return;
    if ((WRAMMaskEnable[0] & 3) != 2 || (WRAMMaskEnable[1] & 3) != 1) return;
    CartBW(A, V);
}

static void MMC5_hb(int32_t line) {
    if (line == 240) {
        MMC5IRQR = 0x40;
        MMC5LineCounter = 0;
        return;
    }
    if (MMC5LineCounter < 240) {
        if (MMC5LineCounter == IRQScanline) {
            MMC5IRQR |= 0x80;
            if (IRQEnable & 0x80) X6502_IRQBegin(ZAMO_IQEXT);
        }
        MMC5LineCounter++;
    }
    if (MMC5LineCounter == 240) MMC5IRQR = 0;
}

// What the renderer needs of this board; the first CHR chip serves the
// ExRAM-addressed patterns only when it holds at least one 4 KB page.
static void FillMMC5Hack(void) {
    MMC5Hack.on = 1;
    MMC5Hack.ExNTARAMPtr = ExRAM;
    const bool whole = CHRptr[0] && CHRsize[0] >= 0x1000;
    MMC5Hack.VROMPTR = whole ? CHRptr[0] : nullptr;
    MMC5Hack.VROMMask = whole ? CHRmask4[0] : 0;
    MMC5Hack.hb = MMC5_hb;
}

static void GenMMC5Reset(void) {
    NTAMirroring = NTFill = ATFill = 0xFF;
    memset(PRGBanks, 0xFF, sizeof PRGBanks);
    memset(CHRBanksA, 0xFF, sizeof CHRBanksA);
    memset(CHRBanksB, 0xFF, sizeof CHRBanksB);
    WRAMMaskEnable[0] = WRAMMaskEnable[1] = 0xFF;
    mmc5psize = mmc5vsize = 3;
    CHRMode = 0;
    FillMMC5Hack();
    MMC5Synco();

    SetWriteHandler(0x4020, 0x5BFF, Mapper5_write);
    SetReadHandler(0x4020, 0x5BFF, MMC5_read);
    SetWriteHandler(0x5C00, 0x5FFF, MMC5_ExRAMWr);
    SetReadHandler(0x5C00, 0x5FFF, MMC5_ExRAMRd);
    SetWriteHandler(0x6000, 0xFFFF, MMC5_WriteROMRAM);
    SetReadHandler(0x6000, 0xFFFF, MMC5_ReadROMRAM);
    SetWriteHandler(0x5000, 0x5015, Mapper5_SW);
    SetWriteHandler(0x5205, 0x5206, Mapper5_write);
    SetReadHandler(0x5205, 0x5206, MMC5_read);

    if (WRAM) ZAMO_CheatAddRAM(8, 0x6000, WRAM);
    ZAMO_CheatAddRAM(1, 0x5C00, ExRAM);
}

// A state's registers index memory only through the masked mapping
// functions; the modes are masked where they are read.
static void MMC5_StateRestore(int32_t) {
    FillMMC5Hack();
    MMC5Synco();
}

static StateField MMC5_StateRegs[] = {
    {PRGBanks, 4, "PRGB"},
    {CHRBanksA, 8, "CHRA"},
    {CHRBanksB, 4, "CHRB"},
    {&WRAMPage, 1, "WRMP"},
    {WRAMMaskEnable, 2, "WRME"},
    {&ABMode, 1, "ABMD"},
    {&IRQScanline, 1, "IRQS"},
    {&IRQEnable, 1, "IRQE"},
    {&CHRMode, 1, "CHRM"},
    {&NTAMirroring, 1, "NTAM"},
    {&NTFill, 1, "NTFL"},
    {&ATFill, 1, "ATFL"},
    // Without the modes a state loaded after a power cycle would map its
    // banks in the power-on modes.
    {&mmc5psize, 1, "PSIZ"},
    {&mmc5vsize, 1, "VSIZ"},
    {MMC5Sound_StateRegs, SFNESTED, nullptr},
    {nullptr, 0, nullptr},
};

static void GenMMC5Close(void) {
    ZAMO_gfree(WRAM);
    WRAM = nullptr;
    MMC5WRAMsize = 0;
}

void GenMMC5_Init(CartBoardInfo* info, int32_t wramKB, int32_t battery) {
    GenMMC5Close();
    const uint32_t wramBytes = (uint32_t)wramKB * 1024;
    if (wramBytes) {
        WRAM = (uint8_t*)ZAMO_gmalloc(wramBytes);
        memset(WRAM, 0, wramBytes);
        SetupCartPRGMapping(WRAM_CHIP, WRAM, wramBytes, 1);
        AddExState(WRAM, wramBytes, 0, "WRAM");
    }
    memset(ExRAM, 0, sizeof ExRAM);
    memset(MMC5fill, 0, sizeof MMC5fill);
    // The registers a power-on keeps start from zero with each game, not
    // from what the previous MMC5 game left.
    WRAMPage = ABMode = IRQScanline = IRQEnable = 0;
    mul[0] = mul[1] = 0;
    MMC5IRQR = MMC5LineCounter = 0;
    MMC5Sound_Clear();
    // ExRAM attributes and the split read patterns from the first CHR chip.
    if (!CHRptr[0]) {
        memset(MMC5ChrRam, 0, sizeof MMC5ChrRam);
        SetupCartCHRMapping(0, MMC5ChrRam, sizeof MMC5ChrRam, 1);
        AddExState(MMC5ChrRam, sizeof MMC5ChrRam, 0, "CHRR");
    }
    AddExState(MMC5_StateRegs, SFNESTED, 0, nullptr);
    AddExState(ExRAM, sizeof ExRAM, 0, "ERAM");
    AddExState(&MMC5Hack.SPMode, 1, 0, "SPLM");
    AddExState(&MMC5Hack.SPScroll, 1, 0, "SPLS");
    AddExState(&MMC5Hack.SPPage, 1, 0, "SPLP");

    MMC5WRAMsize = wramBytes / 8192;
    static constexpr uint8_t byPages[5][8] = {
        {NO_PAGE, NO_PAGE, NO_PAGE, NO_PAGE, NO_PAGE, NO_PAGE, NO_PAGE, NO_PAGE},
        {0, 0, 0, 0, NO_PAGE, NO_PAGE, NO_PAGE, NO_PAGE},
        {0, 0, 0, 0, 1, 1, 1, 1},
        {0, 1, 2, 3, NO_PAGE, NO_PAGE, NO_PAGE, NO_PAGE},  // no board has 24 KB
        {0, 1, 2, 3, NO_PAGE, NO_PAGE, NO_PAGE, NO_PAGE},
    };
    memcpy(MMC5WRAMIndex, byPages[MMC5WRAMsize <= 4 ? MMC5WRAMsize : 0], sizeof MMC5WRAMIndex);

    GameStateRestore = MMC5_StateRestore;
    info->Power = GenMMC5Reset;
    info->Close = GenMMC5Close;
    if (battery && WRAM) {
        info->SaveGame[0] = WRAM;
        info->SaveGameLen[0] = wramBytes > 16384 ? 32768 : 8192;
    }

    MMC5Hack = {};
    FillMMC5Hack();
    Mapper5_ESI();
}

int32_t DetectMMC5WRAMSize(uint32_t crc) {
    for (const MMC5CartRow& row : MMC5CartList) {
        if (row.crc == crc) {
            ZAMO_printf(" >8KB external WRAM present.  Use UNIF if you hack the ROM image.\n");
            return row.wramPages * 8;
        }
    }
    return 8;
}

void Mapper5_Init(CartBoardInfo* info) { GenMMC5_Init(info, DetectMMC5WRAMSize(info->CRC32), info->battery); }
void EKROM_Init(CartBoardInfo* info) { GenMMC5_Init(info, 8, info->battery); }
void ELROM_Init(CartBoardInfo* info) { GenMMC5_Init(info, 0, 0); }
void ETROM_Init(CartBoardInfo* info) { GenMMC5_Init(info, 16, info->battery); }
void EWROM_Init(CartBoardInfo* info) { GenMMC5_Init(info, 32, info->battery); }

// The NSF player's MMC5: the sound, the multiplier and ExRAM as plain RAM
// (0x5FF0 on stays the player's).
void NSFMMC5_Init(void) {
    MMC5Sound_Clear();
    mul[0] = mul[1] = 0;
    memset(ExRAM, 0, sizeof ExRAM);
    Mapper5_ESI();
    SetWriteHandler(0x5C00, 0x5FEF, MMC5_ExRAMWr);
    SetReadHandler(0x5C00, 0x5FEF, MMC5_ExRAMRd);
    MMC5Hack.CHRMode = 2;
    SetWriteHandler(0x5000, 0x5015, Mapper5_SW);
    SetWriteHandler(0x5205, 0x5206, Mapper5_write);
    SetReadHandler(0x5205, 0x5206, MMC5_read);
}

void NSFMMC5_Close(void) { memset(ExRAM, 0, sizeof ExRAM); }
