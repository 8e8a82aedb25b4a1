// Headless speed measurement.
//   bench --klaus [cycles] [image]   the 6502 functional test for a number of CPU
//                                    cycles: emulated CPU cycles per second
//   bench GAME [frames] [rate]       a game for a number of frames: frames and
//                                    CPU cycles per second; with sound at rate Hz
//                                    (low quality) when rate is given
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "filenames.h"
#include "memory.h"
#include "sound.h"
#include "testhost.h"
#include "x6502.h"
#include "zamo.h"

#ifndef ZAMO_TESTROMS
#define ZAMO_TESTROMS "../shared/testroms"
#endif

namespace {

using Clock = std::chrono::steady_clock;

uint8_t flat[0x10000];
std::vector<uint8_t> klausImage;

uint8_t FlatRead(uint32_t address) { return flat[address]; }
void FlatWrite(uint32_t address, uint8_t value) { flat[address] = value; }

// The functional test is self-modifying, so each round starts from the image.
void StartKlaus() {
    memcpy(RAM, klausImage.data(), sizeof RAM);
    memcpy(flat, klausImage.data(), sizeof flat);
    X6502_Power();
    X.interrupts = 0;
    X.PC = 0x0400;
    X.S = 0xFF;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int BenchKlaus(uint64_t cycles, const std::string& path) {
    klausImage = testhost::ReadFile(path);
    if (klausImage.size() != 0x10000) {
        fprintf(stderr, "bench: cannot read the 64 KB functional test image %s\n", path.c_str());
        return 1;
    }
    X6502_Init();
    PAL = 0;
    // The sound unit counts along with every instruction, as in a game, but
    // keeps its frame interrupt off and its registers out of the way.
    ZAMO_ResetMemoryMap();
    ZAMOSND_Power();
    BWrite[0x4017](0x4017, 0x40);
    ZAMO_ResetMemoryMap();
    SetReadHandler(0x0800, 0xFFFF, FlatRead);
    SetWriteHandler(0x0800, 0xFFFF, FlatWrite);
    StartKlaus();

    // Slices of 100,000 cycles (three dots a cycle); at the end of a slice a
    // program that loops on one instruction has reached a trap and starts over.
    const int32_t sliceDots = 300000;
    uint64_t done = 0;
    int rounds = 1;
    Clock::time_point start = Clock::now();
    while (done < cycles) {
        X6502_Run(sliceDots);
        done += (uint32_t)timestamp;
        timestamp = 0;
        uint16_t pc = X.PC;
        X.budget = 0;
        X6502_Run(1);
        done += (uint32_t)timestamp;
        timestamp = 0;
        if (X.PC == pc) {
            StartKlaus();
            rounds++;
        }
    }
    double seconds = Seconds(start);
    printf("klaus: %llu CPU cycles in %.3f s (%d rounds): %.1f million cycles/s\n",
           (unsigned long long)done, seconds, rounds, done / seconds / 1e6);
    return 0;
}

int BenchGame(const char* game, int frames, int rate) {
    testhost::echo = true;
    if (!ZAMOI_Initialize()) {
        fprintf(stderr, "bench: the core could not be initialised\n");
        return 1;
    }
    std::string base = testhost::MakeTempDir("bench");
    ZAMOI_SetBaseDirectory(base.c_str());
    if (!ZAMOI_LoadGame(game)) {
        fprintf(stderr, "bench: cannot load %s\n", game);
        ZAMOI_Kill();
        testhost::RemoveTree(base);
        return 1;
    }
    if (rate) ZAMOI_Sound(rate);
    uint8_t* frame;
    int32_t* sound;
    int32_t count;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; i++) ZAMOI_Emulate(&frame, &sound, &count, 0);
    double seconds = Seconds(start);
    uint64_t cycles = timestampbase;
    printf("%s: %d frames in %.3f s: %.1f frames/s, %.1f million CPU cycles/s, sound %d Hz\n", game,
           frames, seconds, frames / seconds, cycles / seconds / 1e6, FSettings.soundRate);
    ZAMOI_Sound(0);
    ZAMOI_CloseGame();
    ZAMOI_Kill();
    testhost::RemoveTree(base);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: bench --klaus [cycles] [image]\n       bench GAME [frames] [rate]\n");
        return 2;
    }
    if (strcmp(argv[1], "--klaus") == 0) {
        uint64_t cycles = argc > 2 ? strtoull(argv[2], nullptr, 10) : 2000000000ull;
        std::string path = argc > 3 ? argv[3]
                                    : std::string(ZAMO_TESTROMS) +
                                          "/cpu/klaus_6502_functional/6502_functional_test.bin";
        return BenchKlaus(cycles, path);
    }
    int frames = argc > 2 ? atoi(argv[2]) : 600;
    if (frames <= 0) frames = 600;
    int rate = argc > 3 ? atoi(argv[3]) : 0;
    return BenchGame(argv[1], frames, rate);
}
