// The host palette and NTSC colour emulation.
//
// Host palette layout: entries 0-6 the interface colours; 0x40 + k colour k
// under the frame's emphasis; 0x80 + k colour k; 0xC0 + k colour k at three
// quarters brightness. Entries 7-0x3F are never written.
#pragma once
#include <cstdint>

struct PaletteEntry {
    uint8_t r, g, b;
};

// The built-in palette and the palettes of four VS arcade picture chips.
extern const PaletteEntry palette[64];
extern const PaletteEntry rp2c04001[64];
extern const PaletteEntry rp2c04002[64];
extern const PaletteEntry rp2c04003[64];
extern const PaletteEntry rp2c05004[64];

extern PaletteEntry palettec[64];  // the user's palette
extern PaletteEntry palettei[64];  // the game's own palette file
extern int32_t ipalette;           // 1 while palettei is loaded
extern PaletteEntry paletten[64];  // computed from the NTSC tint and hue
extern const PaletteEntry* palpoint[8];
extern uint8_t pale;               // VS palette choice of the loaded game, 0-4
extern const PaletteEntry* palo;   // the active palette; null for NSF games
extern const PaletteEntry unvpalette[7];
extern const uint16_t rtmul[7], gtmul[7], btmul[7];  // 32768 = 1.0, emphasis 1-7

extern uint8_t lastd;  // the emphasis host entries 0x40-0x7F hold
extern int32_t ntsccol, ntsctint, ntschue;
extern int32_t controlselect;  // 0 none, 1 hue, 2 tint
extern int32_t controllength;  // frames the selected bar stays on screen

void ZAMO_LoadGamePalette(void);
void ZAMO_ResetPalette(void);
void SetNESDeemph(int32_t d, int32_t force);
void CalculatePalette(void);
void ZAMO_DrawNTSCControlBars(uint8_t* frame);

void ZAMOI_SetPaletteArray(const uint8_t* rgb);
void ZAMOI_SetNTSCTH(int32_t on, int32_t tint, int32_t hue);
void ZAMOI_GetNTSCTH(int32_t* tint, int32_t* hue);
void ZAMOI_NTSCSELHUE(void);
void ZAMOI_NTSCSELTINT(void);
void ZAMOI_NTSCINC(void);
void ZAMOI_NTSCDEC(void);
