// Shared by the fuzz targets that need a running game: a base folder of
// their own with the per-game sub-folders, a small bank-tagged NROM game, and
// loading an image through the core's own path (file, loaders, power-on).
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "romimage.h"
#include "testhost.h"

namespace fuzzgame {

// Created at first use and removed at exit; never freed, so that the removal
// can still read it.
inline const char* Base() {
    static const char* base = [] {
        const std::string dir = testhost::MakeTempDir("fuzzgame");
        for (const char* sub : {"sav", "zms", "cheats", "gameinfo", "snaps"}) mkdir((dir + "/" + sub).c_str(), 0700);
        const char* kept = strdup(dir.c_str());
        atexit([] { testhost::RemoveTree(Base()); });
        return kept;
    }();
    return base;
}

inline std::string Path(const std::string& name) { return std::string(Base()) + "/" + name; }

// 32 KB of PRG and 8 KB of CHR, every byte its bank's number.
inline const std::vector<uint8_t>& Nrom() {
    static const std::vector<uint8_t> image = romimage::Build(romimage::Spec{});
    return image;
}

// Writes the image as name in the base folder and loads it; null when the
// core refuses it. An image given as kept is written only once per process
// (the same name must always hold the same image).
inline GameInfo* Load(const std::vector<uint8_t>& image, const char* name = "game.nes", bool kept = false) {
    static std::set<std::string> written;
    ZAMOI_SetBaseDirectory(Base());
    const std::string path = Path(name);
    if (!kept || written.insert(name).second) {
        if (!testhost::WriteFile(path, image)) abort();
    }
    return ZAMOI_LoadGame(path.c_str());
}

// The NROM game, loaded; a failure is the harness's own fault.
inline void LoadNrom() {
    if (!Load(Nrom(), "game.nes", true)) abort();
}

inline void Frames(int count) {
    uint8_t* frame;
    int32_t* sound;
    int32_t samples;
    for (int i = 0; i < count; i++) ZAMOI_Emulate(&frame, &sound, &samples, 0);
}

// The end of every run: the game closed and what the core said forgotten.
inline void Finish() {
    ZAMOI_CloseGame();
    testhost::Clear();
}

}  // namespace fuzzgame

// The core set up once per fuzzing process; the test build sets it up itself.
#ifndef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY LLVMFuzzerTestOneInput
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZAMOI_Initialize();
    return 0;
}
#endif
