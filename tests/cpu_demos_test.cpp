// Whole programs, run long enough to reach their later scenes (crowded
// sprite rows, the sample channel playing), give the same frames, sound
// and memory under the normal interpreter, with its waiting rings and fast
// paths, as under the debugging interpreter stepping every instruction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver.h"
#include "filter.h"
#include "memory.h"
#include "sound.h"
#include "testhost.h"
#include "video.h"
#include "x6502.h"
#include "zamo.h"

namespace {

uint32_t Hash(const void* data, size_t n, uint32_t h = 2166136261u) {
    const uint8_t* p = (const uint8_t*)data;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    return h;
}

void EveryInstruction(X6502State*) {}

struct Trace {
    std::vector<uint32_t> frames, sound;  // a hash of each frame's picture and of its samples
    uint32_t ram = 0;
};

// Each run starts from a core made anew. Power-on leaves the sample
// channel's bit timer and the output filters as they were, so both runs
// start them from the same place.
Trace RunProgram(const std::string& path, int count, bool stepped) {
    Trace run;
    const std::string dir = testhost::StartCore("demos");
    if (dir.empty()) return run;
    ZAMO_SoundSync();
    DMCacc = 1;
    DMCBitCount = 0;
    DMCDMABuf = 0;
    acc1 = acc2 = acc = 0;
    memset(WaveFinal, 0, sizeof WaveFinal);
    inbuf = 0;
    ZAMOI_Sound(48000);
    if (!ZAMOI_LoadGame(path.c_str())) return run;
    uint32_t pads = 0;
    ZAMOI_SetInput(0, 1, &pads, 0);
    X6502_Debug(stepped ? EveryInstruction : nullptr, nullptr, nullptr);
    uint8_t* frame;
    int32_t* sound;
    int32_t samples;
    for (int i = 0; i < count; i++) {
        ZAMOI_Emulate(&frame, &sound, &samples, 0);
        run.frames.push_back(Hash(XBuf, 256 * 240));
        run.sound.push_back(samples > 0 ? Hash(sound, (size_t)samples * sizeof *sound) : 0);
    }
    X6502_Debug(nullptr, nullptr, nullptr);
    ZAMOI_SetInput(0, 0, nullptr, 0);  // pads is gone with this call
    run.ram = Hash(RAM, 0x800);
    ZAMOI_Sound(0);
    ZAMOI_CloseGame();
    ZAMOI_Kill();
    testhost::RemoveTree(dir);
    return run;
}

TEST(Demos, RunAsTheDebuggingInterpreterRunsThem) {
    struct Case {
        const char* program;
        int frames;  // past the scene where the program gets heavier
    };
    static const Case kCases[] = {
        {"cpu/nestest/nestest.nes", 400},
        {"demos/spritecans.nes", 1400},  // sprites crowd into rows from about frame 1000
        {"demos/ny2011.nes", 1400},      // the sample channel plays from about frame 1000
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.program);
        const std::string path = std::string(ZAMO_TESTROMS) + "/" + c.program;
        if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << path;
        const Trace normal = RunProgram(path, c.frames, false);
        const Trace stepped = RunProgram(path, c.frames, true);
        ASSERT_EQ(normal.frames.size(), (size_t)c.frames);
        ASSERT_EQ(stepped.frames.size(), (size_t)c.frames);
        for (int i = 0; i < c.frames; i++) {
            ASSERT_EQ(normal.frames[i], stepped.frames[i]) << "picture of frame " << i;
            ASSERT_EQ(normal.sound[i], stepped.sound[i]) << "sound of frame " << i;
        }
        EXPECT_EQ(normal.ram, stepped.ram);
    }
}

}  // namespace
