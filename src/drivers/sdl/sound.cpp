// Sound output: the ring buffer that the frame hand-off fills and the media
// layer's audio callback drains, and the clock pacing used without sound.
#include <SDL.h>

#include <atomic>
#include <cstdlib>

#include "main.h"

int32_t _sound = 1;
int32_t soundrate = 48000;
int32_t soundbufsize = 24;
int32_t soundq = 0;
int32_t soundvol = 100;

namespace {

// The ring. BufferWrite belongs to the main thread, BufferRead to the audio
// thread; BufferIn, the count of queued samples, is the only shared word: a
// place is filled before the count that publishes it rises, and read before
// the count that frees it falls.
int32_t* Buffer;
uint32_t BufferSize;
uint32_t BufferWrite;
uint32_t BufferRead;
std::atomic<int32_t> BufferIn;

int64_t desiredfps;                              // frames per second, 16.16 fixed point
constexpr uint64_t tfreq = 10000000ull * 65536;  // 100 ns units per second, 16.16
uint64_t ltime, ttime;

}  // namespace

void fillaudio(void* userdata, Uint8* stream, int length) {
    (void)userdata;
    if (length < 2) return;
    int16_t* out = (int16_t*)stream;
    for (int i = 0; i < length / 2; i++) {
        if (BufferIn.load(std::memory_order_acquire) > 0) {
            out[i] = (int16_t)(uint16_t)(Buffer[BufferRead] & 0xFFFF);
            BufferRead = (BufferRead + 1) % BufferSize;
            BufferIn.fetch_sub(1, std::memory_order_acq_rel);
        } else {
            out[i] = 0;
        }
    }
}

// The configured milliseconds' worth of samples less 512, at least 256;
// worked in 64 bits and held to two seconds at the highest rate, whatever the
// settings say.
uint32_t RingSize(int32_t milliseconds, int32_t rate) {
    int64_t size = (int64_t)milliseconds * rate / 1000 - 512;
    if (size < RING_MIN) size = RING_MIN;
    if (size > RING_MAX) size = RING_MAX;
    return (uint32_t)size;
}

namespace {

void FreeRing(void) {
    free(Buffer);
    Buffer = nullptr;
    BufferSize = 0;
}

}  // namespace

int32_t InitSound(void) {
    if (!_sound) return 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        puts(SDL_GetError());
        ZAMOI_Sound(0);
        return 0;
    }
    BufferSize = RingSize(soundbufsize, soundrate);
    Buffer = (int32_t*)calloc(BufferSize, sizeof(int32_t));
    BufferIn = 0;
    BufferRead = BufferWrite = 0;

    SDL_AudioSpec spec = {};
    spec.freq = soundrate;
    spec.format = AUDIO_S16SYS;
    spec.channels = 1;
    spec.samples = 256;
    spec.callback = fillaudio;
    spec.userdata = nullptr;
    if (!Buffer || SDL_OpenAudio(&spec, nullptr) < 0) {
        puts(SDL_GetError());
        ZAMOI_Sound(0);
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        FreeRing();
        return 0;
    }
    // A rate the core cannot produce leaves it silent: the device is closed
    // again, so that frames are paced by the clock.
    ZAMOI_Sound(soundrate);
    if (FSettings.soundRate != soundrate) {
        ZAMOI_Sound(0);
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        FreeRing();
        return 0;
    }
    SDL_PauseAudio(0);
    return 1;
}

int32_t KillSound(void) {
    ZAMOI_Sound(0);
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    FreeRing();
    return 0;
}

void SilenceSound(int32_t pause) { SDL_PauseAudio(pause); }

uint32_t GetMaxSound(void) { return BufferSize; }

int32_t GetWriteSound(void) { return (int32_t)BufferSize - BufferIn.load(std::memory_order_acquire); }

void WriteSound(const int32_t* samples, int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        while (BufferIn.load(std::memory_order_acquire) >= (int32_t)BufferSize) SDL_Delay(1);
        Buffer[BufferWrite] = samples[i];
        BufferWrite = (BufferWrite + 1) % BufferSize;
        BufferIn.fetch_add(1, std::memory_order_acq_rel);
    }
}

void RefreshThrottleFPS(void) {
    desiredfps = ZAMOI_GetDesiredFPS() >> 8;
    ltime = 0;
}

void SpeedThrottle(void) {
    if (desiredfps <= 0) return;
    uint64_t period = tfreq / (uint64_t)desiredfps;
    for (;;) {
        ttime = (uint64_t)SDL_GetTicks() * 10000;
        uint64_t elapsed = ttime - ltime;
        if (ltime != 0 && ttime >= ltime && elapsed < period) {
            SDL_Delay((Uint32)((period - elapsed) / 10000));
            continue;
        }
        break;
    }
    uint64_t elapsed = ttime - ltime;
    if (ltime != 0 && ttime >= ltime && elapsed < tfreq * 4 / (uint64_t)desiredfps) {
        ltime += period;
    } else {
        ltime = ttime;
    }
}
