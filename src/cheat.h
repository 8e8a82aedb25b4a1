// Cheats and the RAM search: the per-game cheat list, its file, the periodic
// RAM writes, read substitution, code decoders and the RAM search table.
#pragma once
#include <cstdint>
#include <cstdio>

#include "memory.h"

struct CheatEntry {
    CheatEntry* next;
    char* name;
    uint16_t address;
    uint8_t value;
    int32_t compare;  // 0-255, or -1 for none
    int32_t kind;     // 0 periodic write, 1 substitute on read
    int32_t enabled;
};

struct SubCheatEntry {
    uint16_t address;
    uint8_t value;
    int32_t compare;
    readfunc saved;  // the handler installed at the address before
};

constexpr int kSubCheatRows = 256;

extern CheatEntry* cheats;
extern CheatEntry* cheatsl;
extern SubCheatEntry SubCheats[kSubCheatRows];
extern int32_t numsubcheats;
extern uint8_t* CheatRPtrs[64];  // base + CPU address = host byte; null when not cheat RAM
extern uint16_t* CheatComp;      // the search table, one entry per CPU address
extern int32_t savecheats;

// Bits of a CheatComp entry besides the recorded value.
constexpr uint16_t CHEATC_EXCLUDED = 0x4000;
constexpr uint16_t CHEATC_NOSHOW = 0x8000;

// Core side.
void ZAMO_CheatResetRAM(void);
void ZAMO_CheatAddRAM(int32_t kb, uint32_t address, uint8_t* buffer);
void ZAMO_PowerCheats(void);
void ZAMO_ApplyPeriodicCheats(void);
// Reads the cheat list from path, or from the game's cheat file when path is null.
void ZAMO_LoadGameCheats(const char* path);
// Writes the list into the file at path whatever changed, or when path is null
// into the game's cheat file when it changed; then empties the list.
void ZAMO_FlushGameCheats(const char* path);
// The full form: with a file, writes into it; without one, nosave 1 drops the
// list unwritten.
void ZAMO_FlushGameCheats(FILE* file, int32_t nosave);
uint8_t SubCheatsRead(uint32_t address);

// The list.
using CheatListCallback = int32_t (*)(char* name, uint32_t address, uint8_t value, int32_t compare, int32_t enabled,
                                      int32_t kind, void* data);
int32_t ZAMOI_AddCheat(const char* name, uint32_t address, uint8_t value, int32_t compare, int32_t kind);
int32_t ZAMOI_DelCheat(uint32_t n);
int32_t ZAMOI_SetCheat(uint32_t n, const char* name, int32_t address, int32_t value, int32_t compare,
                       int32_t enabled, int32_t kind);
int32_t ZAMOI_ToggleCheat(uint32_t n);
int32_t ZAMOI_GetCheat(uint32_t n, char** name, uint32_t* address, uint8_t* value, int32_t* compare,
                       int32_t* enabled, int32_t* kind);
void ZAMOI_ListCheats(CheatListCallback callback, void* data);

// Codes.
int32_t ZAMOI_DecodeGG(const char* code, uint16_t* address, uint8_t* value, int32_t* compare);
int32_t ZAMOI_DecodePAR(const char* code, uint16_t* address, uint8_t* value, int32_t* compare, int32_t* kind);

// The RAM search.
using CheatSearchCallback = int32_t (*)(uint32_t address, uint8_t last, uint8_t current, void* data);
using CheatRangeCallback = int32_t (*)(uint32_t address, uint8_t last, uint8_t current);
void ZAMOI_CheatSearchBegin(void);
void ZAMOI_CheatSearchEnd(int32_t kind, uint8_t v1, uint8_t v2);
void ZAMOI_CheatSearchGet(CheatSearchCallback callback, void* data);
void ZAMOI_CheatSearchGetRange(uint32_t first, uint32_t last, CheatRangeCallback callback);
int32_t ZAMOI_CheatSearchGetCount(void);
void ZAMOI_CheatSearchSetCurrentAsOriginal(void);
void ZAMOI_CheatSearchShowExcluded(void);
