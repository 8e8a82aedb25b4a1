// The game life cycle: initialisation, loading, power-on, soft reset, the
// frame step and closing.
#include "zamo.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cheat.h"
#include "driver.h"
#include "file.h"
#include "filenames.h"
#include "genie.h"
#include "input.h"
#include "loaders.h"
#include "memory.h"
#include "movie.h"
#include "palette.h"
#include "ppu.h"
#include "sound.h"
#include "state.h"
#include "video.h"
#include "vsuni.h"
#include "x6502.h"

// Runs one game at a time: the global ZAMOGameInfo is null when none is loaded, and most entry
// points test it before acting. Loading tears down the previous game, lets a format loader fill a
// new record, settles the video system and then powers on the machine. After that each frame step
// runs input, cheats, picture and sound, and hands back pointers to shared buffers. FSettings
// holds the user's choices and outlives games, while PAL is the value in force.
EmuSettings FSettings;
GameInfo* ZAMOGameInfo;
uint8_t PAL;
void (*GameInterface)(int32_t code);
void (*GameStateRestore)(int32_t version);
int32_t timestamp;
uint64_t timestampbase;

// A game that names NTSC or PAL overrides the user's setting; anything else falls back to it. It
// reads ZAMOGameInfo unchecked, so callers must make sure a game exists.
static void ApplyVideoSystemRule(void) {
    int32_t system = ZAMOGameInfo->videoSystem;
    if (system != GIV_NTSC && system != GIV_PAL) system = FSettings.userVideoSystem;
    PAL = system == GIV_PAL ? 1 : 0;
    ZAMOPPU_SetVideoSystem(PAL);
}

int32_t ZAMOI_Initialize(void) {
    if (!ZAMO_InitVirtualVideo()) return 0;
    memset(&FSettings, 0, sizeof FSettings);
    FSettings.soundVolume = 100;
    // Index 0 holds the NTSC lines and index 1 the PAL ones, the order in which PAL selects them.
    FSettings.userFirstLine[0] = 8;
    FSettings.userFirstLine[1] = 0;
    FSettings.userLastLine[0] = 231;
    FSettings.userLastLine[1] = 239;
    ZAMOPPU_Init();
    X6502_Init();
    return 1;
}

// Steps 1 and 2 of a load: the previous game goes, and with it every hook it set.
static void ClearGameHooks(void) {
    GameStateRestore = nullptr;
    PPU_hook = nullptr;
    GameHBIRQHook = nullptr;
    GameHBIRQHook2 = nullptr;
    // Shutdown has to run before the memset, which wipes the pointer to it.
    if (GameExpSound.Shutdown) GameExpSound.Shutdown();
    memset(&GameExpSound, 0, sizeof GameExpSound);
    MapIRQHook = nullptr;
    MMC5Hack = {};
    pale = 0;
    PAL &= 1;
}

// CloseGame goes first so that the board's close call still finds its hooks in place.
void ResetGameLoaded(void) {
    if (ZAMOGameInfo) CloseGame();
    ClearGameHooks();
}

static void ReleaseGameInfo(void) {
    free(ZAMOGameInfo);
    ZAMOGameInfo = nullptr;
}

GameInfo* ZAMOI_LoadGame(const char* path) {
    ResetGameLoaded();

    ZAMOGameInfo = (GameInfo*)ZAMO_malloc(sizeof(GameInfo));
    if (!ZAMOGameInfo) return nullptr;
    memset(ZAMOGameInfo, 0, sizeof(GameInfo));
    ZAMOGameInfo->videoSystem = GIV_USER;
    ZAMOGameInfo->portDevice[0] = -1;
    ZAMOGameInfo->portDevice[1] = -1;
    ZAMOGameInfo->expansionDevice = -1;

    ZAMO_printf("Loading %s...\n\n", path);

    // ZAMO_MakeFName is not passed the path, so the base name must be set before the patch name is
    // built.
    GetFileBase(path);
    char* ipsPath = ZAMO_MakeFName(ZAMOMKF_IPS, 0, nullptr);
    GameFile* file = ZAMO_fopen(path, ipsPath, "rb", nullptr);
    free(ipsPath);
    if (!file) {
        ZAMO_PrintError("Error opening \"%s\"!", path);
        ReleaseGameInfo();
        return nullptr;
    }

    // The loaders are tried in order and the first to return nonzero ends the chain; the error
    // branch needs all four to fail.
    if (!iNESLoad(path, file) && !NSFLoad(file) && !UNIFLoad(path, file) && !FDSLoad(path, file)) {
        ZAMO_PrintError("An error occurred while loading the file.");
        ZAMO_fclose(file);
        ReleaseGameInfo();
        return nullptr;
    }
    ZAMO_fclose(file);

    // This waits for the loader, which may have replaced GIV_USER in the record.
    ApplyVideoSystemRule();
    SetSoundVariables();

    // The genie is opened before PowerNES because that calls GeniePower.
    if (ZAMOGameInfo->kind != GIT_NSF && FSettings.gameGenie) OpenGenie();

    PowerNES();

    ZAMOSS_CheckStates();
    ZAMOMOV_CheckMovies();

    if (ZAMOGameInfo->kind != GIT_NSF) {
        ZAMO_LoadGamePalette();
        ZAMO_LoadGameCheats(nullptr);
    }

    ZAMO_ResetPalette();
    ZAMO_ResetMessages();
    return ZAMOGameInfo;
}

void ZAMOI_CloseGame(void) { CloseGame(); }

void CloseGame(void) {
    if (!ZAMOGameInfo) return;
    free(ZAMOGameInfo->title);
    ZAMOGameInfo->title = nullptr;
    // The record's kind is read here, so the record can be freed only at the end.
    if (ZAMOGameInfo->kind != GIT_NSF) ZAMO_FlushGameCheats(nullptr);
    if (GameInterface) GameInterface(3);
    // The board's memory is gone: the renderer must not reach it any more.
    MMC5Hack = {};
    ResetExState(nullptr, nullptr);
    CloseGenie();
    ReleaseGameInfo();
}

void PowerNES(void) {
    ZAMOMOV_AddCommand(2);
    if (!ZAMOGameInfo) return;

    ZAMO_CheatResetRAM();
    ZAMO_CheatAddRAM(2, 0x0000, RAM);
    GeniePower();

    ZAMO_MemoryRand(RAM, sizeof RAM);
    // The map is reset before the devices and the board power on, so handlers they install are not
    // wiped.
    ZAMO_ResetMemoryMap();

    InitializeInput();
    ZAMOSND_Power();
    ZAMOPPU_Power();

    if (GameInterface) GameInterface(2);
    if (ZAMOGameInfo->kind == GIT_VSUNI) ZAMO_VSUniPower();

    timestampbase = 0;
    X6502_Power();
    ZAMO_PowerCheats();
}

// Unlike PowerNES, this leaves RAM, the memory map and timestampbase as they were.
void ResetNES(void) {
    ZAMOMOV_AddCommand(1);
    if (!ZAMOGameInfo) return;
    if (GameInterface) GameInterface(1);
    ZAMOSND_Reset();
    ZAMOPPU_Reset();
    X6502_Reset();
}

// A nonzero skip only nulls the returned frame; the picture loop still runs. The caller receives
// pointers to the shared buffers, not copies, and must not free them.
void ZAMOI_Emulate(uint8_t** frame, int32_t** sound, int32_t* count, int32_t skip) {
    ZAMO_UpdateInput();
    if (geniestage != 1) ZAMO_ApplyPeriodicCheats();
    ZAMOPPU_Loop();
    int32_t samples = FlushEmulateSound();
    // The frame's cycles move into the 64-bit total after the sound flush, then the counter
    // restarts. Two frames ending at 29780 give a base of 59560 and a timestamp of 0.
    timestampbase += (uint32_t)timestamp;
    timestamp = 0;
    *frame = skip ? nullptr : XBuf;
    *sound = WaveFinal;
    *count = samples;
}

void ZAMOI_Kill(void) {
    ZAMO_KillVirtualVideo();
    ZAMO_KillGenie();
}

// Without a game the choice is just stored, and the next load applies it.
void ZAMOI_SetVidSystem(int32_t pal) {
    FSettings.userVideoSystem = pal != 0;
    if (!ZAMOGameInfo) return;
    ApplyVideoSystemRule();
    SetSoundVariables();
    ZAMO_ResetPalette();
}

void ZAMO_ResetVidSys(void) {
    if (!ZAMOGameInfo) return;
    ApplyVideoSystemRule();
    SetSoundVariables();
}

int32_t ZAMOI_GetCurrentVidSystem(int32_t* firstLine, int32_t* lastLine) {
    if (firstLine) *firstLine = FSettings.firstLine;
    if (lastLine) *lastLine = FSettings.lastLine;
    return PAL;
}

void ZAMOI_SetRenderedLines(int32_t ntscFirst, int32_t ntscLast, int32_t palFirst, int32_t palLast) {
    FSettings.userFirstLine[0] = ntscFirst;
    FSettings.userLastLine[0] = ntscLast;
    FSettings.userFirstLine[1] = palFirst;
    FSettings.userLastLine[1] = palLast;
    // The new range takes effect at once for the system in force.
    FSettings.firstLine = FSettings.userFirstLine[PAL ? 1 : 0];
    FSettings.lastLine = FSettings.userLastLine[PAL ? 1 : 0];
}

int32_t ZAMOI_GetDesiredFPS(void) { return PAL ? 838977920 : 1008307711; }

// Read when a game is loaded, so a change does not affect the one running.
void ZAMOI_SetGameGenie(int32_t on) { FSettings.gameGenie = on != 0; }

void ZAMOI_SetSnapName(int32_t on) { FSettings.snapName = on; }

// Copies forward, or backward when the destination overlaps the source's end,
// so overlapping ranges come out right; 32 bits at a time when both addresses
// and the length are multiples of 4.
void ZAMO_memmove(void* dest, const void* src, uint32_t length) {
    uint8_t* d = (uint8_t*)dest;
    const uint8_t* s = (const uint8_t*)src;
    if (d == s || length == 0) return;
    bool aligned = ((uintptr_t)d % 4 == 0) && ((uintptr_t)s % 4 == 0) && (length % 4 == 0);
    // With s at 100, d at 104 and length 8, a forward copy would overwrite bytes 104 to 107 before
    // reading them, so that case goes backward.
    if (d < s || d >= s + length) {
        if (aligned) {
            for (uint32_t i = 0; i < length; i += 4) memcpy(d + i, s + i, 4);
        } else {
            for (uint32_t i = 0; i < length; i++) d[i] = s[i];
        }
    } else {
        if (aligned) {
            // The unsigned index reaches exactly 0 only because the length is a multiple of 4;
            // otherwise it would wrap.
            for (uint32_t i = length; i > 0; i -= 4) memcpy(d + i - 4, s + i - 4, 4);
        } else {
            for (uint32_t i = length; i > 0; i--) d[i - 1] = s[i - 1];
        }
    }
}

// Nothing here is random: four bytes of 0x00 alternate with four of 0xFF, so every power-on starts
// from the same contents.
void ZAMO_MemoryRand(uint8_t* buffer, uint32_t length) {
    for (uint32_t i = 0; i < length; i++) buffer[i] = (i & 4) ? 0xFF : 0x00;
}
