// The host's sound ring, audio callback and clock pacing, with the media
// layer's delay and tick calls replaced (linker-wrapped) by a test clock.
// Built twice: plainly and with ThreadSanitizer, whose run of the producer
// and consumer threads must find no race. Plain checks, no test framework,
// so that everything in the threaded run is instrumented.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "main.h"

// What the sound code needs of the core: the output rate it accepts (the
// core refuses rates outside 8000 to 96000 and stays silent) and the NTSC
// frame rate.
EmuSettings FSettings;
void ZAMOI_Sound(int32_t rate) { FSettings.soundRate = (rate >= 8000 && rate <= 96000) ? rate : 0; }
int32_t ZAMOI_GetDesiredFPS(void) { return 1008307711; }

namespace {

int failures;
#define CHECK(cond)                                                               \
    do {                                                                          \
        if (!(cond)) {                                                            \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            failures++;                                                           \
        }                                                                         \
    } while (0)

// The test clock: in fake mode the ticks come from fakeUs, and a delay
// advances it by its length plus the 50 us a call costs.
std::atomic<bool> fakeClock{false};
std::atomic<uint64_t> fakeUs{0};
std::atomic<int> delayCalls{0};
std::atomic<int> delaysNotOneMs{0};
void (*onDelay)(void);

}  // namespace

extern "C" {
void __real_SDL_Delay(Uint32 ms);
Uint32 __real_SDL_GetTicks(void);
void __wrap_SDL_Delay(Uint32 ms) {
    delayCalls++;
    if (onDelay) {
        if (ms != 1) delaysNotOneMs++;
        onDelay();
        return;
    }
    if (fakeClock) {
        fakeUs += (uint64_t)ms * 1000 + 50;
        return;
    }
    __real_SDL_Delay(ms);
}
Uint32 __wrap_SDL_GetTicks(void) { return fakeClock ? (Uint32)(fakeUs / 1000) : __real_SDL_GetTicks(); }
}

namespace {

void RingSizes(void) {
    CHECK(RingSize(24, 48000) == 640);
    CHECK(RingSize(10, 44100) == 256);  // 441 - 512 is negative
    CHECK(RingSize(-50, 48000) == 256);
    CHECK(RingSize(0x7FFFFFFF, 0x7FFFFFFF) == RING_MAX);  // no overflow, bounded
    CHECK(RingSize(-0x7FFFFFFF, 0x7FFFFFFF) == RING_MIN);
    CHECK(RingSize(100, 48000) == 4288);
}

void StartAndRefuse(void) {
    _sound = 0;
    CHECK(InitSound() == 0);
    _sound = 1;
    soundrate = 192000;  // refused by the core: the game runs silently
    CHECK(InitSound() == 0);
    CHECK(FSettings.soundRate == 0);
    CHECK(GetMaxSound() == 0);
    soundrate = 48000;
    soundbufsize = 24;
    CHECK(InitSound() == 1);
    CHECK(FSettings.soundRate == 48000);
    CHECK(GetMaxSound() == 640);
    CHECK(GetWriteSound() == 640);
    KillSound();
    CHECK(FSettings.soundRate == 0);
}

// The callback plays the low 16 bits of each queued sample, then silence.
void Callback(void) {
    CHECK(InitSound() == 1);
    SilenceSound(1);  // the device's own thread stays out of the way
    int16_t out[8];
    memset(out, 0x55, sizeof out);
    fillaudio(nullptr, (uint8_t*)out, 1);
    CHECK(out[0] == 0x5555);  // one byte: nothing written

    const int32_t samples[3] = {0x12345, -1, -32768};
    WriteSound(samples, 3);
    CHECK(GetWriteSound() == 637);
    fillaudio(nullptr, (uint8_t*)out, 5 * 2);
    CHECK(out[0] == 0x2345);
    CHECK(out[1] == -1);
    CHECK(out[2] == -32768);
    CHECK(out[3] == 0 && out[4] == 0);
    CHECK(out[5] == 0x5555);
    CHECK(GetWriteSound() == 640);
    KillSound();
}

// A full ring makes the writer sleep in 1 ms steps until a place is free.
void WriterSleeps(void) {
    CHECK(InitSound() == 1);
    SilenceSound(1);
    std::vector<int32_t> full(640, 7);
    WriteSound(full.data(), 640);
    CHECK(GetWriteSound() == 0);
    static int sleeps;
    sleeps = 0;
    delayCalls = 0;
    onDelay = [] {
        if (++sleeps == 3) {
            int16_t one;
            fillaudio(nullptr, (uint8_t*)&one, 2);
        }
    };
    const int32_t last = 9;
    WriteSound(&last, 1);
    onDelay = nullptr;
    CHECK(delayCalls == 3);
    CHECK(delaysNotOneMs == 0);
    CHECK(GetWriteSound() == 0);
    KillSound();
}

// A producer and the callback on another thread: every sample arrives once,
// in order, whatever the interleaving; silence fills the gaps.
void Threads(void) {
    CHECK(InitSound() == 1);
    SilenceSound(1);
    constexpr int total = 200000;
    std::atomic<bool> done{false};
    std::vector<int16_t> heard;
    heard.reserve(total);
    std::thread consumer([&] {
        int16_t chunk[256];
        while (!done || GetWriteSound() < (int32_t)GetMaxSound()) {
            fillaudio(nullptr, (uint8_t*)chunk, sizeof chunk);
            for (int16_t s : chunk)
                if (s) heard.push_back(s);
            std::this_thread::yield();
        }
    });
    std::vector<int32_t> block(100);
    for (int i = 0; i < total; i += 100) {
        for (int k = 0; k < 100; k++) block[k] = (i + k) % 30000 + 1;
        WriteSound(block.data(), 100);
    }
    done = true;
    consumer.join();
    CHECK((int)heard.size() == total);
    bool inOrder = true;
    for (int i = 0; i < (int)heard.size() && inOrder; i++) inOrder = heard[i] == i % 30000 + 1;
    CHECK(inOrder);
    KillSound();
}

// Clock pacing at the NTSC rate: a steady cadence of 166,389 units of 100 ns,
// a late frame made up by the next, and a fresh start after a long stall.
void Pacing(void) {
    fakeClock = true;
    auto nowMs = [] { return (double)fakeUs / 1000; };
    fakeUs = 5000000;
    RefreshThrottleFPS();
    SpeedThrottle();  // the first call starts the cadence
    double start = nowMs();
    for (int i = 0; i < 600; i++) SpeedThrottle();
    // 600 periods are 9983.34 ms; the millisecond clock makes each frame
    // wait up to a millisecond more, but the cadence does not drift.
    double spent = nowMs() - start;
    CHECK(spent >= 9982 && spent <= 9986);

    // Three periods late: the cadence holds, so the next frames do not wait.
    fakeUs += 50000;
    double late = nowMs();
    SpeedThrottle();
    SpeedThrottle();
    CHECK(nowMs() - late < 0.5);

    // A stall of a second (more than four periods): the cadence restarts
    // from now instead of running sixty frames back to back.
    fakeUs += 1000000;
    double stalled = nowMs();
    SpeedThrottle();
    CHECK(nowMs() - stalled < 0.5);
    SpeedThrottle();
    CHECK(nowMs() - stalled >= 16.6 && nowMs() - stalled <= 18);
    fakeClock = false;
}

}  // namespace

int main() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(0) < 0) return 1;
    RingSizes();
    StartAndRefuse();
    Callback();
    WriterSleeps();
    Threads();
    Pacing();
    SDL_Quit();
    if (failures) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    puts("sound ring: ok");
    return 0;
}
