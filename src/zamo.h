// The core's top level: the loaded game's record, the user's settings, the
// game life cycle.
#pragma once
#include <cstddef>
#include <cstdint>

#include "utils.h"

enum GameKind : int32_t { GIT_CART = 0, GIT_VSUNI = 1, GIT_FDS = 2, GIT_NSF = 3 };
enum VideoSystem : int32_t { GIV_NTSC = 0, GIV_PAL = 1, GIV_USER = 2 };

struct GameInfo {
    char* title;              // allocated by a loader, freed by the close
    int32_t kind;             // GameKind
    int32_t videoSystem;      // VideoSystem
    int32_t portDevice[2];    // -1: no preference
    int32_t expansionDevice;  // -1: no preference
    int32_t specialHardware;  // 0 none, 1 barcode reader, 3 VS arcade board, 4 NSF player
    uint8_t md5[16];
    int32_t streamRate;
    int32_t streamChannels;
};

struct EmuSettings {
    int32_t userVideoSystem;
    int32_t soundVolume;
    int32_t gameGenie;
    int32_t firstLine, lastLine;
    int32_t userFirstLine[2];  // index 0 NTSC, 1 PAL
    int32_t userLastLine[2];
    int32_t snapName;
    int32_t soundRate;  // 0: sound off
    int32_t soundQuality;
    int32_t lowPass;
};

extern EmuSettings FSettings;
extern GameInfo* ZAMOGameInfo;
extern uint8_t PAL;
extern void (*GameInterface)(int32_t code);  // 2 power-on, 1 soft reset, 3 close
extern void (*GameStateRestore)(int32_t version);

// CPU cycles since the frame began, and of all finished frames since power-on.
extern int32_t timestamp;
extern uint64_t timestampbase;

// Host interface of the life cycle.
int32_t ZAMOI_Initialize(void);
GameInfo* ZAMOI_LoadGame(const char* path);
void ZAMOI_CloseGame(void);
void ZAMOI_Emulate(uint8_t** frame, int32_t** sound, int32_t* count, int32_t skip);
void ZAMOI_Kill(void);
void ZAMOI_SetVidSystem(int32_t pal);
int32_t ZAMOI_GetCurrentVidSystem(int32_t* firstLine, int32_t* lastLine);
void ZAMOI_SetRenderedLines(int32_t ntscFirst, int32_t ntscLast, int32_t palFirst, int32_t palLast);
int32_t ZAMOI_GetDesiredFPS(void);
void ZAMOI_SetGameGenie(int32_t on);
void ZAMOI_SetSnapName(int32_t on);

// Inside the core.
void PowerNES(void);
void ResetNES(void);
void CloseGame(void);
void ZAMO_ResetVidSys(void);
void ResetGameLoaded(void);

void ZAMO_memmove(void* dest, const void* src, uint32_t length);
void ZAMO_MemoryRand(uint8_t* buffer, uint32_t length);
