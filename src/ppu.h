// The picture unit: registers, video memory, page pointers, the frame loop
// and the scanline renderer.
#pragma once
#include <cstdint>

#include "state.h"

// Video memory. Page and slot entries are bases: base + picture address is
// the host address of the byte.
extern uint8_t NTARAM[0x800];      // two 1 KB name tables
extern uint8_t* vnapage[4];        // name-table slots 0x2000, 0x2400, 0x2800, 0x2C00
extern uint8_t PPUNTARAM;          // bit n: slot n writable through 0x2007
extern uint8_t* VPage[8];          // 1 KB pattern pages of 0x0000-0x1FFF
extern uint8_t* VPageG[8];         // the game's pattern pages while the Game Genie owns VPage
extern uint8_t* MMC5SPRVPage[8];   // MMC5 sprite pattern pages
extern uint8_t* MMC5BGVPage[8];    // MMC5 background pattern pages
extern uint8_t PPUCHRRAM;          // bit n: pattern page n writable through 0x2007
extern uint8_t PALRAM[0x20];       // colour numbers: 4 background, 4 sprite palettes
extern uint8_t SPRAM[0x100];       // 64 sprites: Y, tile, attributes, X

// Control, mask, status and sprite address (0x2000, 0x2001, 0x2002, 0x2003).
extern uint8_t PPU[4];
extern uint8_t PPUGenLatch;  // the value last on the unit's data bus
extern uint8_t VRAMBuffer;   // read buffer of 0x2007
// Current and temporary video address: bits 0-4 tile column, 5-9 tile row,
// 10-11 name table, 12-14 pixel row within the tile.
extern int32_t RefreshAddr;
extern int32_t TempAddr;
extern uint8_t XOffset;  // fine horizontal scroll, 0-7
extern uint8_t vtoggle;  // first or second write of 0x2005/0x2006
extern uint8_t PPUSPL;   // sprite-RAM write position within the first eight bytes
extern uint8_t kook;     // odd-frame flag
extern uint8_t ppudead;  // frames still to run without display
extern uint8_t deemp;    // emphasis counted for the current row
extern int32_t deempcnt[8];
extern int32_t scanlines_per_frame;  // 262 NTSC, 312 PAL

// User switches.
extern int32_t maxsprites;  // sprites drawn per row: 8, or 64 with the limit off
extern int32_t rendis;      // bit 0 hides sprites, bit 1 hides the background
extern int32_t tileview;

// Board-facing hooks and globals; a hook that is not set is null.
extern void (*PPU_hook)(uint32_t address);
extern void (*GameHBIRQHook)(void);
extern void (*GameHBIRQHook2)(void);
extern int32_t scanline;  // row being rendered, 0-239; 240 through vertical blank
extern int32_t zamoindbg;

// What the renderer takes from an MMC5 board: set by the board at load and
// power-on, cleared by the game's load and close, so that no other game or
// unit sees it. While `on` is 0 the renderer ignores the rest.
struct MMC5HackHooks {
    int32_t on;
    uint8_t CHRMode;        // ExRAM mode, 0-3
    uint8_t SPMode;         // split: bit 7 on, bit 6 right side, bits 0-4 the column
    uint8_t SPScroll;       // split region's vertical scroll in tile rows
    uint8_t SPPage;         // split region's 4 KB CHR page
    uint8_t* ExNTARAMPtr;   // the 1 KB ExRAM
    uint8_t* VROMPTR;       // CHR chip 0 for ExRAM-addressed patterns, or null
    uint32_t VROMMask;      // its 4 KB page mask
    void (*hb)(int32_t line);  // the board's line counter, each visible line and 240
};
extern MMC5HackHooks MMC5Hack;

extern StateField ZAMOPPU_STATEINFO[];

void ZAMOPPU_Init(void);
void ZAMOPPU_Power(void);
void ZAMOPPU_Reset(void);
void ZAMOPPU_SetVideoSystem(int32_t pal);
void ZAMOPPU_LineUpdate(void);
// The catch-up for a status read, which may leave the row to a later one,
// as the set-up of a row a few cycles late does; code that changes what the
// row draws, or steps its address, without catching it up first calls
// ZAMOPPU_CatchUpStatusReads, so that the row is drawn as far as the reads
// before it reached.
void ZAMOPPU_StatusRead(int32_t when);  // when: the read's time stamp
void ZAMOPPU_CatchUpStatusReads(void);
void ZAMOPPU_SaveState(void);
void ZAMOPPU_LoadState(int32_t version);
int32_t ZAMOPPU_Loop(void);
// The time stamp before which reads of 0x2002 return the same (until), and
// the one before which their catch-ups of the row may be left to one later
// catch-up (deferUntil), both within the current slice.
struct StatusSteadiness {
    int32_t until, deferUntil;
};
StatusSteadiness ZAMOPPU_StatusSteadyUntil(void);

void ZAMOI_SetRenderDisable(int32_t sprites, int32_t bg);
void ZAMOI_DisableSpriteLimitation(int32_t on);
void ZAMOI_ToggleTileView(void);

// Register handlers, installed by ZAMOPPU_Power (the VS variant and boards
// may wrap or replace some).
uint8_t A200x(uint32_t A);
uint8_t A2002(uint32_t A);
uint8_t A2007(uint32_t A);
void B2000(uint32_t A, uint8_t V);
void B2001(uint32_t A, uint8_t V);
void B2002(uint32_t A, uint8_t V);
void B2003(uint32_t A, uint8_t V);
void B2004(uint32_t A, uint8_t V);
void B2005(uint32_t A, uint8_t V);
void B2006(uint32_t A, uint8_t V);
void B2007(uint32_t A, uint8_t V);
void B4014(uint32_t A, uint8_t V);

// Shared by the register side and the renderer of this module.
extern const uint8_t ppuZeroBlock[0x2000];  // what a page or slot without memory reads
void PPURender_Reset(void);                 // forgets the row being drawn and the sprite rows
// Set when sprite RAM was written through 0x2004 and the renderer's sprite
// rows must be built again; a store, as a sprite DMA writes 256 bytes.
extern bool spriteRowsStale;
inline void PPURender_SpriteRamChanged(void) { spriteRowsStale = true; }
// Rows are finished 32 bytes a step where the host has the instructions for
// it, else 16; the result is the same. Tells whether the wide way is in use.
bool PPURender_WideRows(bool wanted);
// Draws the background the wide way (SSSE3) when asked and the host has it,
// else the portable way; tells which. The wide way is chosen at start.
bool PPURender_UseWideFetch(bool wanted);
// The wide way colours 32 pixels a step (AVX2) when asked and the host has
// it, else 16; the result is the same. Tells which; choosing the wide way
// again asks for 32.
bool PPURender_UseWideColours(bool wanted);
