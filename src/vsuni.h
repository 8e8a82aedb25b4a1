// The VS arcade variant of the console: recognition of the known VS games,
// their picture chips, protection chips, coin slot, DIP switches, crossed
// controls and the DIP switch panel.
#pragma once
#include <cstdint>

#include "state.h"

struct VSUniGame {
    const char* name;   // null ends the table
    uint8_t md5[8];     // first 8 bytes of the image's MD5 digest
    int32_t mapper;     // iNES mapper number
    int32_t mirroring;  // 0 horizontal, 1 vertical, 2 four-screen
    int32_t ppu;        // picture chip type, 1-9
    int32_t options;    // VSOPT_* bits
    uint8_t dipPreset;
};

constexpr int32_t VSOPT_ZAPPER = 0x01;
constexpr int32_t VSOPT_CROSSED = 0x02;
constexpr int32_t VSOPT_PRESET = 0x10;

extern const VSUniGame VSUniGames[];

// Installs the picture chip's and the protection chip's handlers.
void ZAMO_VSUniPower(void);
// Recognises a VS game by the first 8 bytes of its MD5 (two big-endian words)
// and replaces the loader's mapper number and mirroring code.
void ZAMO_VSUniCheck(uint32_t md5Part0, uint32_t md5Part1, int32_t* mapper, uint8_t* mirroring);
extern StateField ZAMOVSUNI_STATEINFO[];

extern uint8_t vsdip;   // the eight DIP switches, bit n = switch n
extern uint8_t coinon;  // frames the coin signal stays active
void ZAMO_VSUniCoin(void);
void ZAMO_VSUniToggleDIP(int32_t n);
void ZAMO_VSUniSwap(uint8_t* pad1, uint8_t* pad2);
void ZAMO_VSUniDraw(uint8_t* frame);

// Host interface.
void ZAMOI_VSUniSetDIP(int32_t n, int32_t v);
uint8_t ZAMOI_VSUniGetDIPs(void);
void ZAMOI_VSUniToggleDIPView(void);

// The recognised game's row (null when none), its chip type and MD5 prefix.
extern const VSUniGame* curvs;
extern int32_t curppu;
extern uint8_t curmd5[8];
extern uint8_t DIPS;  // nonzero while the DIP panel is shown
