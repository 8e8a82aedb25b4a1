// The VS arcade variant of the console.
#pragma once
#include <cstdint>

#include "state.h"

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
