// One fuzzing step of a cartridge loader (iNES, UNIF): an arbitrary image is
// offered to the loader from memory; when accepted the console powers on,
// the board takes a few register writes and picture-unit addresses taken
// from the image, a state is saved and read back, and the game closes. Shared by the libFuzzer
// target and the bounded run in the test suite.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "loaders.h"
#include "testhost.h"

namespace inesfuzz {

// The step for any cartridge loader: `load` is offered the image as `name`.
inline void RunLoader(int32_t (*load)(const char*, GameFile*), const char* name, const uint8_t* data, size_t size) {
    if (!testhost::OfferImage(load, name, data, size)) return;

    PowerNES();
    // Bytes 16 on (trainer or PRG) as register writes and bus addresses.
    for (size_t i = 16; i + 2 < size && i < 16 + 3 * 64; i += 3) {
        const uint32_t A = 0x4020 + (((uint32_t)data[i] << 8 | data[i + 1]) % (0x10000 - 0x4020));
        BWrite[A](A, data[i + 2]);
        ARead[A](A);
        if (PPU_hook) PPU_hook(((uint32_t)data[i] << 8 | data[i + 2]) & 0x3FFF);
        if (MapIRQHook) MapIRQHook(data[i + 1]);
        timestamp += 2;
    }
    if (FILE* state = tmpfile()) {
        ZAMOSS_SaveFP(state);
        rewind(state);
        ZAMOSS_LoadFP(state);
        fclose(state);
    }
    ResetNES();
    ZAMOI_CloseGame();
}

inline void RunOne(const uint8_t* data, size_t size) { RunLoader(iNESLoad, "fuzz.nes", data, size); }

}  // namespace inesfuzz
