// Placeholder cartridge mapping: chips and pages exist, switching is not built.
#include "cart.h"

#include "ppu.h"
#include "x6502.h"

uint8_t* PRGptr[MAX_CHIPS];
uint32_t PRGsize[MAX_CHIPS];
uint32_t PRGmask2[MAX_CHIPS], PRGmask4[MAX_CHIPS], PRGmask8[MAX_CHIPS], PRGmask16[MAX_CHIPS],
    PRGmask32[MAX_CHIPS];
int32_t PRGram[MAX_CHIPS];
uint8_t* CHRptr[MAX_CHIPS];
uint32_t CHRsize[MAX_CHIPS];
uint32_t CHRmask1[MAX_CHIPS], CHRmask2[MAX_CHIPS], CHRmask4[MAX_CHIPS], CHRmask8[MAX_CHIPS];
int32_t CHRram[MAX_CHIPS];
uint8_t* Page[32];
uint8_t PRGIsRAM[32];
uint8_t** VPageR = VPage;
uint8_t nothing[8192];
int32_t mirrorhard;

void ResetCartMapping(void) {}
void SetupCartPRGMapping(int32_t, uint8_t*, uint32_t, int32_t) {}
void SetupCartCHRMapping(int32_t, uint8_t*, uint32_t, int32_t) {}
void SetupCartMirroring(int32_t, int32_t, uint8_t*) {}
void setprg2r(int32_t, uint32_t, uint32_t) {}
void setprg4r(int32_t, uint32_t, uint32_t) {}
void setprg8r(int32_t, uint32_t, uint32_t) {}
void setprg16r(int32_t, uint32_t, uint32_t) {}
void setprg32r(int32_t, uint32_t, uint32_t) {}
void setchr1r(int32_t, uint32_t, uint32_t) {}
void setchr2r(int32_t, uint32_t, uint32_t) {}
void setchr4r(int32_t, uint32_t, uint32_t) {}
void setprg2(uint32_t, uint32_t) {}
void setprg4(uint32_t, uint32_t) {}
void setprg8(uint32_t, uint32_t) {}
void setprg16(uint32_t, uint32_t) {}
void setprg32(uint32_t, uint32_t) {}
void setchr1(uint32_t, uint32_t) {}
void setchr2(uint32_t, uint32_t) {}
void setchr4(uint32_t, uint32_t) {}
void setchr8r(int32_t, uint32_t) {}
void setchr8(uint32_t) {}
void setvram8(uint8_t*) {}
void setvram4(uint32_t, uint8_t*) {}
void setvramb1(uint8_t*, uint32_t, uint32_t) {}
void setvramb2(uint8_t*, uint32_t, uint32_t) {}
void setvramb4(uint8_t*, uint32_t, uint32_t) {}
void setvramb8(uint8_t*, uint32_t) {}
void setmirror(int32_t) {}
void setmirrorw(int32_t, int32_t, int32_t, int32_t) {}
void setntamem(uint8_t*, int32_t, uint32_t) {}
uint8_t CartBR(uint32_t A) { return Page[A >> 11][A]; }
void CartBW(uint32_t, uint8_t) {}
uint8_t CartBROB(uint32_t) { return X.dataBus; }
