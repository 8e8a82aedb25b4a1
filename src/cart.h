// Cartridge memory mapping: PRG and CHR chips registered by number, mapped in
// pages into the CPU space and the picture unit's pattern space; name tables.
#pragma once
#include <cstdint>

constexpr int MAX_CHIPS = 32;

extern uint8_t* PRGptr[MAX_CHIPS];
extern uint32_t PRGsize[MAX_CHIPS];
extern uint32_t PRGmask2[MAX_CHIPS], PRGmask4[MAX_CHIPS], PRGmask8[MAX_CHIPS],
    PRGmask16[MAX_CHIPS], PRGmask32[MAX_CHIPS];
extern int32_t PRGram[MAX_CHIPS];

extern uint8_t* CHRptr[MAX_CHIPS];
extern uint32_t CHRsize[MAX_CHIPS];
extern uint32_t CHRmask1[MAX_CHIPS], CHRmask2[MAX_CHIPS], CHRmask4[MAX_CHIPS], CHRmask8[MAX_CHIPS];
extern int32_t CHRram[MAX_CHIPS];

// base + CPU address = host address of the byte. A base is never null: a page
// without memory shows the dummy block `nothing`, so a plain read there yields
// zero. PRGIsMapped is 0 for a page that a PRG function left without memory
// (an absent or too small chip), where CartBROB reads open bus; after
// ResetCartMapping every page counts as mapped to the dummy block.
extern uint8_t* Page[32];
extern uint8_t PRGIsRAM[32];  // 1: CartBW may write the page
extern uint8_t PRGIsMapped[32];
extern uint8_t** VPageR;         // the pattern table the CHR functions write
extern uint8_t nothing[8192];    // zero bytes; never written
extern int32_t mirrorhard;

enum : int32_t { MI_H = 0, MI_V = 1, MI_0 = 2, MI_1 = 3 };

void ResetCartMapping(void);
void SetupCartPRGMapping(int32_t chip, uint8_t* data, uint32_t size, int32_t ram);
void SetupCartCHRMapping(int32_t chip, uint8_t* data, uint32_t size, int32_t ram);
void SetupCartMirroring(int32_t m, int32_t hard, uint8_t* extra);

void setprg2r(int32_t chip, uint32_t A, uint32_t V);
void setprg4r(int32_t chip, uint32_t A, uint32_t V);
void setprg8r(int32_t chip, uint32_t A, uint32_t V);
void setprg16r(int32_t chip, uint32_t A, uint32_t V);
void setprg32r(int32_t chip, uint32_t A, uint32_t V);
void setprg2(uint32_t A, uint32_t V);
void setprg4(uint32_t A, uint32_t V);
void setprg8(uint32_t A, uint32_t V);
void setprg16(uint32_t A, uint32_t V);
void setprg32(uint32_t A, uint32_t V);

void setchr1r(int32_t chip, uint32_t A, uint32_t V);
void setchr2r(int32_t chip, uint32_t A, uint32_t V);
void setchr4r(int32_t chip, uint32_t A, uint32_t V);
void setchr8r(int32_t chip, uint32_t V);
void setchr1(uint32_t A, uint32_t V);
void setchr2(uint32_t A, uint32_t V);
void setchr4(uint32_t A, uint32_t V);
void setchr8(uint32_t V);

void setvram8(uint8_t* buf);
void setvram4(uint32_t A, uint8_t* buf);
void setvramb1(uint8_t* buf, uint32_t A, uint32_t bank);
void setvramb2(uint8_t* buf, uint32_t A, uint32_t bank);
void setvramb4(uint8_t* buf, uint32_t A, uint32_t bank);
void setvramb8(uint8_t* buf, uint32_t bank);

void setmirror(int32_t kind);
void setmirrorw(int32_t a, int32_t b, int32_t c, int32_t d);
void setntamem(uint8_t* buf, int32_t ram, uint32_t slot);

uint8_t CartBR(uint32_t A);
void CartBW(uint32_t A, uint8_t V);
uint8_t CartBROB(uint32_t A);

// Host address of the chip byte mapped at CPU address A, or null when the page
// shows no chip memory (unmapped, or the dummy block): for direct pokes.
uint8_t* CartPageAddress(uint32_t A);
