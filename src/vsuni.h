// The VS arcade variant of the console.
#pragma once
#include <cstdint>

#include "state.h"

void ZAMO_VSUniPower(void);
// Recognises a VS game by the first 8 bytes of its MD5 (two big-endian words)
// and replaces the loader's mapper number and mirroring code.
void ZAMO_VSUniCheck(uint32_t md5Part0, uint32_t md5Part1, int32_t* mapper, uint8_t* mirroring);
extern StateField ZAMOVSUNI_STATEINFO[];
