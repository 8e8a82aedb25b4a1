// A traced build of the host program for the process tests: every core
// command the hot keys can give is logged on standard error (and passed on),
// the pads and the frame clock are logged after each frame, and a few
// environment variables shape the run:
//   ZAMO_TRACE_KIND, ZAMO_TRACE_SPECIAL, ZAMO_TRACE_EXP: replace the loaded
//     game's kind, special hardware code and expansion-device wish;
//   ZAMO_TRACE_PEEK=ADDR: the two work-RAM bytes at ADDR are logged after
//     each frame in which they changed;
//   ZAMO_TRACE_TICKS=FILE: the file holds the number of frames the host
//     loop has gone through (frozen ones too), so that a test can wait for
//     the program to see a key it pressed;
//   ZAMO_TRACE_FREEZE=N: after frame N the picture stays as it is (no more
//     frames are emulated) and ZAMO_TRACE_DUMP names a file that receives the
//     frame buffer (256 x 240 bytes) and the host palette (256 x RGB).
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "memory.h"

namespace {

long EnvNumber(const char* name, long fallback) {
    const char* text = getenv(name);
    return text && *text ? strtol(text, nullptr, 0) : fallback;
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fputs("trace: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    fflush(stderr);
    va_end(args);
}

long frames;
uint8_t lastPads[4];
bool frozen;

void Dump(const uint8_t* frame) {
    const char* path = getenv("ZAMO_TRACE_DUMP");
    if (!path || !frame) return;
    FILE* out = fopen(path, "wb");
    if (!out) return;
    fwrite(frame, 1, 256 * 240, out);
    for (int i = 0; i < 256; i++) {
        uint8_t rgb[3];
        ZAMOD_GetPalette((uint8_t)i, &rgb[0], &rgb[1], &rgb[2]);
        fwrite(rgb, 1, 3, out);
    }
    fclose(out);
    Log("dumped frame %ld", frames);
}

// Writes the count whole, through a file of its own moved over the last, so
// that a reader never sees half of it.
void WriteTicks(long ticks) {
    static const char* path = getenv("ZAMO_TRACE_TICKS");
    if (!path || !*path) return;
    static const std::string next = std::string(path) + ".new";
    FILE* out = fopen(next.c_str(), "w");
    if (!out) return;
    fprintf(out, "%ld\n", ticks);
    if (fclose(out) == 0) rename(next.c_str(), path);
}

}  // namespace

GameInfo* __real_ZAMOI_LoadGame(const char* path) __asm__("__real__Z14ZAMOI_LoadGamePKc");
void __real_ZAMOI_Emulate(uint8_t** frame, int32_t** sound, int32_t* count, int32_t skip) __asm__("__real__Z13ZAMOI_EmulatePPhPPiS1_i");
void __real_ZAMOI_SetRenderDisable(int32_t sprites, int32_t bg) __asm__("__real__Z22ZAMOI_SetRenderDisableii");
void __real_ZAMOI_FDSSelect(void) __asm__("__real__Z15ZAMOI_FDSSelectv");
int32_t __real_ZAMOI_FDSInsert(void) __asm__("__real__Z15ZAMOI_FDSInsertv");
void __real_ZAMOI_SaveSnapshot(void) __asm__("__real__Z18ZAMOI_SaveSnapshotv");
void __real_ZAMOI_SaveState(const char* path) __asm__("__real__Z15ZAMOI_SaveStatePKc");
void __real_ZAMOI_LoadState(const char* path) __asm__("__real__Z15ZAMOI_LoadStatePKc");
void __real_ZAMOI_ToggleTileView(void) __asm__("__real__Z20ZAMOI_ToggleTileViewv");
void __real_ZAMOI_ResetNES(void) __asm__("__real__Z14ZAMOI_ResetNESv");
void __real_ZAMOI_PowerNES(void) __asm__("__real__Z14ZAMOI_PowerNESv");
void __real_ZAMOI_VSUniCoin(void) __asm__("__real__Z15ZAMOI_VSUniCoinv");
void __real_ZAMOI_VSUniToggleDIP(int32_t n) __asm__("__real__Z20ZAMOI_VSUniToggleDIPi");
void __real_ZAMOI_NTSCSELHUE(void) __asm__("__real__Z16ZAMOI_NTSCSELHUEv");
void __real_ZAMOI_NTSCSELTINT(void) __asm__("__real__Z17ZAMOI_NTSCSELTINTv");
void __real_ZAMOI_NTSCINC(void) __asm__("__real__Z13ZAMOI_NTSCINCv");
void __real_ZAMOI_NTSCDEC(void) __asm__("__real__Z13ZAMOI_NTSCDECv");
void __real_ZAMOI_SelectState(int32_t slot) __asm__("__real__Z17ZAMOI_SelectStatei");
void __real_ZAMOI_SelectMovie(int32_t slot) __asm__("__real__Z17ZAMOI_SelectMoviei");
void __real_ZAMO_DispMessage(const char* format, ...) __asm__("__real__Z16ZAMO_DispMessagePKcz");
void __real_ToggleFS(void) __asm__("__real__Z8ToggleFSv");
uint32_t __real_PtoV(int32_t x, int32_t y) __asm__("__real__Z4PtoVii");

GameInfo* __wrap_ZAMOI_LoadGame(const char* path) __asm__("__wrap__Z14ZAMOI_LoadGamePKc");
GameInfo* __wrap_ZAMOI_LoadGame(const char* path) {
    GameInfo* game = __real_ZAMOI_LoadGame(path);
    if (game) {
        game->kind = (int32_t)EnvNumber("ZAMO_TRACE_KIND", game->kind);
        game->specialHardware = (int32_t)EnvNumber("ZAMO_TRACE_SPECIAL", game->specialHardware);
        game->expansionDevice = (int32_t)EnvNumber("ZAMO_TRACE_EXP", game->expansionDevice);
    }
    return game;
}

void __wrap_ZAMOI_Emulate(uint8_t** frame, int32_t** sound, int32_t* count, int32_t skip) __asm__("__wrap__Z13ZAMOI_EmulatePPhPPiS1_i");
void __wrap_ZAMOI_Emulate(uint8_t** frame, int32_t** sound, int32_t* count, int32_t skip) {
    static uint8_t* lastFrame;
    static long freezeAt = EnvNumber("ZAMO_TRACE_FREEZE", -1);
    static long ticks;
    WriteTicks(++ticks);
    if (frozen) {
        *frame = lastFrame;
        *sound = nullptr;
        *count = 0;
        return;
    }
    __real_ZAMOI_Emulate(frame, sound, count, skip);
    frames++;
    lastFrame = *frame;
    if (memcmp(lastPads, joy, 4) != 0) {
        memcpy(lastPads, joy, 4);
        Log("frame %ld pads %02x %02x %02x %02x", frames, joy[0], joy[1], joy[2], joy[3]);
    }
    static const long peekSetting = EnvNumber("ZAMO_TRACE_PEEK", -1);
    static const long peekAt = peekSetting & 0x7FE;
    static int lastPeek = -1;
    if (peekSetting >= 0 && (RAM[peekAt] | RAM[peekAt + 1] << 8) != lastPeek) {
        lastPeek = RAM[peekAt] | RAM[peekAt + 1] << 8;
        Log("peek %04lx %02x %02x", peekAt, RAM[peekAt], RAM[peekAt + 1]);
    }
    if (frames % 30 == 0) Log("frame %ld at %u ms", frames, (unsigned)SDL_GetTicks());
    if (frames == freezeAt) {
        frozen = true;
        Dump(*frame);
    }
}

void __wrap_ZAMOI_SetRenderDisable(int32_t sprites, int32_t bg) __asm__("__wrap__Z22ZAMOI_SetRenderDisableii");
void __wrap_ZAMOI_SetRenderDisable(int32_t sprites, int32_t bg) {
    Log("SetRenderDisable %d %d", sprites, bg);
    __real_ZAMOI_SetRenderDisable(sprites, bg);
}
void __wrap_ZAMOI_FDSSelect(void) __asm__("__wrap__Z15ZAMOI_FDSSelectv");
void __wrap_ZAMOI_FDSSelect(void) { Log("FDSSelect"); }
int32_t __wrap_ZAMOI_FDSInsert(void) __asm__("__wrap__Z15ZAMOI_FDSInsertv");
int32_t __wrap_ZAMOI_FDSInsert(void) {
    Log("FDSInsert");
    return 1;
}
void __wrap_ZAMOI_SaveSnapshot(void) __asm__("__wrap__Z18ZAMOI_SaveSnapshotv");
void __wrap_ZAMOI_SaveSnapshot(void) {
    Log("SaveSnapshot");
    __real_ZAMOI_SaveSnapshot();
}
void __wrap_ZAMOI_SaveState(const char* path) __asm__("__wrap__Z15ZAMOI_SaveStatePKc");
void __wrap_ZAMOI_SaveState(const char* path) {
    Log("SaveState %s", path ? path : "slot");
    __real_ZAMOI_SaveState(path);
}
void __wrap_ZAMOI_LoadState(const char* path) __asm__("__wrap__Z15ZAMOI_LoadStatePKc");
void __wrap_ZAMOI_LoadState(const char* path) {
    Log("LoadState %s", path ? path : "slot");
    __real_ZAMOI_LoadState(path);
}
void __wrap_ZAMOI_ToggleTileView(void) __asm__("__wrap__Z20ZAMOI_ToggleTileViewv");
void __wrap_ZAMOI_ToggleTileView(void) {
    Log("ToggleTileView");
    __real_ZAMOI_ToggleTileView();
}
void __wrap_ZAMOI_ResetNES(void) __asm__("__wrap__Z14ZAMOI_ResetNESv");
void __wrap_ZAMOI_ResetNES(void) {
    Log("ResetNES");
    __real_ZAMOI_ResetNES();
}
void __wrap_ZAMOI_PowerNES(void) __asm__("__wrap__Z14ZAMOI_PowerNESv");
void __wrap_ZAMOI_PowerNES(void) {
    Log("PowerNES");
    __real_ZAMOI_PowerNES();
}
void __wrap_ZAMOI_VSUniCoin(void) __asm__("__wrap__Z15ZAMOI_VSUniCoinv");
void __wrap_ZAMOI_VSUniCoin(void) { Log("VSUniCoin"); }
void __wrap_ZAMOI_VSUniToggleDIP(int32_t n) __asm__("__wrap__Z20ZAMOI_VSUniToggleDIPi");
void __wrap_ZAMOI_VSUniToggleDIP(int32_t n) { Log("VSUniToggleDIP %d", n); }
void __wrap_ZAMOI_NTSCSELHUE(void) __asm__("__wrap__Z16ZAMOI_NTSCSELHUEv");
void __wrap_ZAMOI_NTSCSELHUE(void) {
    Log("NTSCSELHUE");
    __real_ZAMOI_NTSCSELHUE();
}
void __wrap_ZAMOI_NTSCSELTINT(void) __asm__("__wrap__Z17ZAMOI_NTSCSELTINTv");
void __wrap_ZAMOI_NTSCSELTINT(void) {
    Log("NTSCSELTINT");
    __real_ZAMOI_NTSCSELTINT();
}
void __wrap_ZAMOI_NTSCINC(void) __asm__("__wrap__Z13ZAMOI_NTSCINCv");
void __wrap_ZAMOI_NTSCINC(void) {
    Log("NTSCINC");
    __real_ZAMOI_NTSCINC();
}
void __wrap_ZAMOI_NTSCDEC(void) __asm__("__wrap__Z13ZAMOI_NTSCDECv");
void __wrap_ZAMOI_NTSCDEC(void) {
    Log("NTSCDEC");
    __real_ZAMOI_NTSCDEC();
}
void __wrap_ZAMOI_SelectState(int32_t slot) __asm__("__wrap__Z17ZAMOI_SelectStatei");
void __wrap_ZAMOI_SelectState(int32_t slot) {
    Log("SelectState %d", slot);
    __real_ZAMOI_SelectState(slot);
}
void __wrap_ZAMOI_SelectMovie(int32_t slot) __asm__("__wrap__Z17ZAMOI_SelectMoviei");
void __wrap_ZAMOI_SelectMovie(int32_t slot) {
    Log("SelectMovie %d", slot);
    __real_ZAMOI_SelectMovie(slot);
}
void __wrap_ZAMO_DispMessage(const char* format, ...) __asm__("__wrap__Z16ZAMO_DispMessagePKcz");
void __wrap_ZAMO_DispMessage(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Log("message %s", text);
    __real_ZAMO_DispMessage("%s", text);
}
uint32_t __wrap_PtoV(int32_t x, int32_t y) __asm__("__wrap__Z4PtoVii");
uint32_t __wrap_PtoV(int32_t x, int32_t y) {
    static uint32_t last = 0xFFFFFFFF;
    uint32_t picture = __real_PtoV(x, y);
    if (picture != last) Log("PtoV %d %d -> %u %u", x, y, picture & 0xFFFF, picture >> 16);
    last = picture;
    return picture;
}
int32_t __real_ZAMOI_DatachSet(const uint8_t* digits) __asm__("__real__Z15ZAMOI_DatachSetPKh");
int32_t __wrap_ZAMOI_DatachSet(const uint8_t* digits) __asm__("__wrap__Z15ZAMOI_DatachSetPKh");
int32_t __wrap_ZAMOI_DatachSet(const uint8_t* digits) {
    const int32_t result = __real_ZAMOI_DatachSet(digits);
    Log("DatachSet %s -> %d", (const char*)digits, result);
    return result;
}
void __wrap_ToggleFS(void) __asm__("__wrap__Z8ToggleFSv");
void __wrap_ToggleFS(void) {
    Log("ToggleFS");
    __real_ToggleFS();
}
void __real_DoConsoleCheatConfig(void) __asm__("__real__Z20DoConsoleCheatConfigv");
void __wrap_DoConsoleCheatConfig(void) __asm__("__wrap__Z20DoConsoleCheatConfigv");
void __wrap_DoConsoleCheatConfig(void) {
    Log("cheat menu");
    __real_DoConsoleCheatConfig();
    Log("cheat menu left");
}

// Commands of units that are not built yet, seen by the hot keys when present.
// The movie hot keys are only logged: a real recording would add its own
// calls and messages to the trace.
void __wrap_ZAMOI_SaveMovie(const char* path) __asm__("__wrap__Z15ZAMOI_SaveMoviePKc");
void __wrap_ZAMOI_SaveMovie(const char* path) { Log("SaveMovie %s", path ? path : "slot"); }
void __wrap_ZAMOI_LoadMovie(const char* path) __asm__("__wrap__Z15ZAMOI_LoadMoviePKc");
void __wrap_ZAMOI_LoadMovie(const char* path) { Log("LoadMovie %s", path ? path : "slot"); }
// The demo has no switches: the panel toggle is only logged.
void __wrap_ZAMOI_VSUniToggleDIPView(void) __asm__("__wrap__Z24ZAMOI_VSUniToggleDIPViewv");
void __wrap_ZAMOI_VSUniToggleDIPView(void) { Log("VSUniToggleDIPView"); }
