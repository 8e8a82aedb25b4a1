// Save-state files and the field registry through which every part declares
// what a state holds.
#pragma once
#include <cstdint>
#include <cstdio>

struct StateField {
    void* data;     // null ends a list
    uint32_t size;  // byte count; bit 31: one multi-byte value; all bits: nested list
    const char* tag;
};
using StateFieldList = StateField;

constexpr uint32_t SFMULTI = 0x80000000u;
constexpr uint32_t SFNESTED = 0xFFFFFFFFu;
constexpr int32_t ZMS_VERSION = 9812;

extern int32_t CurrentState;
extern int32_t SaveStateStatus[10];
extern int32_t StateShow;

void AddExState(void* data, uint32_t size, int32_t multiByte, const char* tag);
void ResetExState(void (*preSave)(void), void (*postSave)(void));

int32_t ZAMOSS_SaveFP(FILE* file);
int32_t ZAMOSS_LoadFP(FILE* file);
void ZAMOSS_Save(const char* path);
int32_t ZAMOSS_Load(const char* path);
void ZAMOSS_CheckStates(void);

void ZAMOI_SaveState(const char* path);
void ZAMOI_LoadState(const char* path);
void ZAMOI_SelectState(int32_t slot);
void ZAMO_DrawSaveStates(uint8_t* frame);
