// Multicart boards on the MMC3 core: outer-bank registers beside the chip,
// written through 0x4100-0x7FFF or the chip's own register range, some with
// locks or write sequences. Extra registers live in the core's EXPREGS
// (E0-E7 below).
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
// Mapper 12: a 256-page CHR outer bit for each pattern half, applied at the
// next CHR re-map.

static void M12CW(uint32_t A, uint8_t V) { setchr1(A, V + 256u * EXPREGS[A < 0x1000 ? 0 : 1]); }

static void M12Write(uint32_t, uint8_t V) {
    EXPREGS[0] = V & 1;
    EXPREGS[1] = (V >> 4) & 1;
}

static void M12_Power(void) {
    EXPREGS[0] = EXPREGS[1] = 0;
    GenMMC3Power();
    SetWriteHandler(0x4100, 0x5FFF, M12Write);
}

void Mapper12_Init(CartBoardInfo* info) {
    GenMMC3_Init(info, 512, 256, 8, info->battery);
    cwrap = M12CW;
    info->Power = M12_Power;
    AddExState(EXPREGS, 2, 0, "EXPR");
}

// ---------------------------------------------------------------------------
// Mapper 44: a block register at the odd addresses of 0xA000-0xBFFF; blocks 6
// and 7 are twice as large.

static void M44PW(uint32_t A, uint8_t V) {
    const uint32_t block = EXPREGS[0];
    setprg8(A, (V & (block > 5 ? 0x1F : 0x0F)) | (block << 4));
}

static void M44CW(uint32_t A, uint8_t V) {
    const uint32_t block = EXPREGS[0];
    setchr1(A, (block > 5 ? V : V & 0x7F) | (block << 7));
}

static void Mapper44_write(uint32_t A, uint8_t V) {
    if (A & 1) {
        EXPREGS[0] = V & 7;
        RemapBoth();
    } else {
        Mapper4_write(A, V);
    }
}

static void M44_Power(void) {
    EXPREGS[0] = 0;
    GenMMC3Power();
    SetWriteHandler(0xA000, 0xBFFF, Mapper44_write);
}

void Mapper44_Init(CartBoardInfo* info) {
    GenMMC3_InitWrapped(info, 8, info->battery, M44PW, M44CW, M44_Power, 1);
}

// ---------------------------------------------------------------------------
// Mapper 45: four outer registers filled in turn through 0x6000-0x7FFF (E4 is
// the position) until bit 6 of E3 locks them and opens the work RAM.

static void M45PW(uint32_t A, uint8_t V) { setprg8(A, (V & ~EXPREGS[3] & 0x3F) | EXPREGS[1]); }

static void M45CW(uint32_t A, uint8_t V) {
    uint32_t page = ((EXPREGS[2] & 0xF0) << 4) | EXPREGS[0];
    if (EXPREGS[2] & 8) page |= V & ((2u << (EXPREGS[2] & 7)) - 1);
    setchr1(A, page);
}

static void Mapper45_write(uint32_t A, uint8_t V) {
    if (EXPREGS[3] & 0x40) {
        MBWRAM(A, V);
        return;
    }
    EXPREGS[EXPREGS[4]] = V;
    EXPREGS[4] = (EXPREGS[4] + 1) & 3;
    RemapBoth();
}

// E0 keeps its value.
static void ClearM45Sequence(void) { EXPREGS[1] = EXPREGS[2] = EXPREGS[3] = EXPREGS[4] = 0; }

static void M45Power(void) {
    ClearM45Sequence();
    GenMMC3Power();
    SetWriteHandler(0x6000, 0x7FFF, Mapper45_write);
}

static void M45Reset(void) {
    ClearM45Sequence();
    MMC3RegReset();
}

void Mapper45_Init(CartBoardInfo* info) {
    GenMMC3_InitWrapped(info, 8, info->battery, M45PW, M45CW, M45Power, 5);
    info->Reset = M45Reset;
}

// ---------------------------------------------------------------------------
// Mapper 47: two games of 128 KB PRG and CHR; the work RAM is not reachable.

static void M47PW(uint32_t A, uint8_t V) { setprg8(A, (V & 0x0F) | (EXPREGS[0] << 4)); }
static void M47CW(uint32_t A, uint8_t V) { setchr1(A, (V & 0x7F) | (EXPREGS[0] << 7)); }

static void M47Write(uint32_t, uint8_t V) {
    EXPREGS[0] = V & 1;
    RemapBoth();
}

static void M47_Power(void) {
    EXPREGS[0] = 0;
    GenMMC3Power();
    SetWriteHandler(0x6000, 0x7FFF, M47Write);
    SetReadHandler(0x6000, 0x7FFF, ANull);
}

void Mapper47_Init(CartBoardInfo* info) {
    GenMMC3_InitWrapped(info, 8, info->battery, M47PW, M47CW, M47_Power, 1);
}

// ---------------------------------------------------------------------------
// Mapper 49: an outer register that takes writes only while bit 7 of the RAM
// control value is set; bit 0 clear gives 32 KB PRG pages.

static void M49PW(uint32_t A, uint8_t V) {
    const uint32_t outer = EXPREGS[0];
    if (outer & 1)
        setprg8(A, (V & 0x0F) | ((outer >> 2) & 0x30));
    else
        setprg32(0x8000, (outer >> 4) & 3);
}

static void M49CW(uint32_t A, uint8_t V) { setchr1(A, (V & 0x7F) | ((EXPREGS[0] >> 6) << 7)); }

static void M49Write(uint32_t, uint8_t V) {
    if (!(A001B & 0x80)) return;
    EXPREGS[0] = V;
    RemapBoth();
}

static void M49Power(void) {
    EXPREGS[0] = 0;
    GenMMC3Power();
    SetWriteHandler(0x6000, 0x7FFF, M49Write);
    SetReadHandler(0x6000, 0x7FFF, ANull);
}

static void M49Reset(void) {
    EXPREGS[0] = 0;
    MMC3RegReset();
}

void Mapper49_Init(CartBoardInfo* info) {
    GenMMC3_InitWrapped(info, 0, 0, M49PW, M49CW, M49Power, 1);
    info->Reset = M49Reset;
}

// ---------------------------------------------------------------------------
// Mapper 52: the first write to 0x6000-0x7FFF after power-on or reset picks
// the block and locks the register; later writes reach the work RAM.

static void M52PW(uint32_t A, uint8_t V) {
    const uint32_t e = EXPREGS[0];
    const uint32_t outer = ((e & 6) | (e & (e >> 3) & 1)) << 4;
    setprg8(A, outer | (V & ((e & 8) ? 0x0F : 0x1F)));
}

static void M52CW(uint32_t A, uint8_t V) {
    const uint32_t e = EXPREGS[0];
    const uint32_t outer = (((e >> 1) & 2) | ((e >> 3) & 4) | ((e >> 4) & (e >> 6) & 1)) << 7;
    setchr1(A, outer | (V & ((e & 0x40) ? 0x7F : 0xFF)));
}

static void Mapper52_write(uint32_t A, uint8_t V) {
    if (EXPREGS[1]) {
        MBWRAM(A, V);
        return;
    }
    EXPREGS[0] = V;
    EXPREGS[1] = 1;
    RemapBoth();
}

static void M52Power(void) {
    EXPREGS[0] = EXPREGS[1] = 0;
    GenMMC3Power();
    SetWriteHandler(0x6000, 0x7FFF, Mapper52_write);
}

static void M52Reset(void) {
    EXPREGS[0] = EXPREGS[1] = 0;
    MMC3RegReset();
}

void Mapper52_Init(CartBoardInfo* info) {
    GenMMC3_InitWrapped(info, 8, info->battery, M52PW, M52CW, M52Power, 2);
    info->Reset = M52Reset;
}

// ---------------------------------------------------------------------------
// Mapper 115: a 16 KB PRG override and a CHR outer bit at 0x6000/0x6001.

static void M115PW(uint32_t A, uint8_t V) {
    setprg8(A, V);
    if (EXPREGS[0] & 0x80) setprg16(0x8000, EXPREGS[0] & 7);
}

static void M115CW(uint32_t A, uint8_t V) { setchr1(A, V | ((EXPREGS[1] & 1) << 8)); }

// A new CHR bit shows at the next CHR re-map.
static void M115Write(uint32_t A, uint8_t V) {
    if (A == 0x6000)
        EXPREGS[0] = V;
    else if (A == 0x6001)
        EXPREGS[1] = V;
    FixMMC3PRG(MMC3_cmd);
}

static void M115Power(void) {
    GenMMC3Power();
    SetWriteHandler(0x6000, 0x7FFF, M115Write);
    SetReadHandler(0x6000, 0x7FFF, ANull);
}

void Mapper115_Init(CartBoardInfo* info) {
    GenMMC3_InitWrapped(info, 0, 0, M115PW, M115CW, M115Power, 2);
}

// ---------------------------------------------------------------------------
// Mapper 116: registers at 0x4100 (mirroring, CHR outer bit) and 0x4141 (PRG
// mode); the chip's own mirroring and RAM-control registers are out of use.

static void M116PW(uint32_t A, uint8_t V) {
    setprg8(A, V);
    if (!(EXPREGS[1] & 2)) setprg16(0x8000, 1);
}

static void M116CW(uint32_t A, uint8_t V) { setchr1(A, V | ((EXPREGS[0] & 4) << 6)); }

static void M116Write(uint32_t A, uint8_t V) {
    if (A == 0x4100) {
        EXPREGS[0] = V;
        setmirror(V & 1);
        // Kept as the chip's mirroring bit too, so that a state restore,
        // which re-applies that bit, shows this board's choice.
        A000B = (V & 1) ^ 1;
    } else if (A == 0x4141) {
        EXPREGS[1] = V;
    } else if (A == 0x4106) {
        EXPREGS[3] = V;
    }
    RemapBoth();
}

static void M116Ignore(uint32_t, uint8_t) {}

static void M116Power(void) {
    EXPREGS[1] = 2;
    EXPREGS[0] = EXPREGS[2] = EXPREGS[3] = 0;
    GenMMC3Power();
    SetWriteHandler(0x4020, 0x7FFF, M116Write);
    SetWriteHandler(0xA000, 0xBFFF, M116Ignore);
}

void Mapper116_Init(CartBoardInfo* info) {
    GenMMC3_InitWrapped(info, 0, 0, M116PW, M116CW, M116Power, 4);
}
