// Plays one song of the chip tunes (tests/asm/nsf_chips.s) as an NSF file
// declaring the given chip, and collects the output samples.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "filter.h"
#include "sound.h"
#include "testhost.h"

namespace chiptune {

constexpr uint8_t kVRC6 = 0x01;
constexpr uint8_t kVRC7 = 0x02;

// The samples of frames [settle, settle + frames) at 48000 Hz and the given
// quality; empty when the file does not load.
inline std::vector<int32_t> Play(uint8_t chip, int song, int quality, int frames, int settle = 20) {
    std::vector<int32_t> samples;
    std::vector<uint8_t> image = testhost::ReadFile(ZAMO_ASM_DIR "/nsf_chips.bin");
    if (image.size() < 128) return samples;
    image[7] = (uint8_t)(song + 1);
    image[123] = chip;
    const std::string dir = testhost::StartCore("nsfchip");
    const std::string path = dir + "/tune.nsf";
    testhost::WriteFile(path, image);
    // The output stages start from rest, whatever played before.
    acc1 = acc2 = acc = 0;
    memset(Wave, 0, sizeof Wave);
    memset(WaveHi, 0, sizeof WaveHi);
    soundtsoffs = 0;
    if (ZAMOI_LoadGame(path.c_str())) {
        ZAMOI_SetSoundQuality(quality);
        ZAMOI_Sound(48000);
        for (int f = 0; f < settle + frames; f++) {
            uint8_t* frame;
            int32_t* sound;
            int32_t count;
            ZAMOI_Emulate(&frame, &sound, &count, 0);
            if (f >= settle) samples.insert(samples.end(), sound, sound + count);
        }
        ZAMOI_CloseGame();
    }
    ZAMOI_Sound(0);
    ZAMOI_SetSoundQuality(0);
    testhost::RemoveTree(dir);
    return samples;
}

}  // namespace chiptune
