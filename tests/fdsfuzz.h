// One fuzzing step of the disk-system loader and the disk-save reader. The
// input is a control byte, a 16-bit split and the rest: with control bit 0
// the rest is cut at the split into an image and a disk save (stored under
// the image's name and MD5, so the next load reads it), else all of it is the
// image. An accepted image powers on; the drive and sound registers take
// writes and reads from the input, the drive is handed cycles, the disk
// commands run, a state is saved and read back, and the game closes (which
// writes a written disk back; that save is removed again). The base folder
// must hold a BIOS "disksys.rom" and a "sav" folder. Shared by the libFuzzer
// target and the bounded run in the test suite.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "fds.h"
#include "testhost.h"

namespace fdsfuzz {

inline bool Offer(const uint8_t* image, size_t size) {
    return testhost::OfferImage(FDSLoad, "fuzz.fds", image, size);
}

inline void RunOne(const uint8_t* data, size_t size) {
    if (size < 3) return;
    const uint8_t control = data[0];
    const size_t split = data[1] | (size_t)data[2] << 8;
    data += 3;
    size -= 3;
    const bool withSave = control & 1;
    const size_t imageSize = withSave ? (split < size ? split : size) : size;
    GetFileBase("fuzz.fds");

    if (!Offer(data, imageSize)) return;
    // The disk save's name, made while the game's MD5 is known; whatever the
    // run leaves there is removed at its end.
    char* savePath = ZAMO_MakeFName(ZAMOMKF_FDS, 0, nullptr);
    if (withSave) {
        if (FILE* f = fopen(savePath, "wb")) {
            fwrite(data + imageSize, 1, size - imageSize, f);
            fclose(f);
        }
        ZAMOI_CloseGame();
        if (!Offer(data, imageSize)) {
            remove(savePath);
            free(savePath);
            return;
        }
    }

    FSettings.soundQuality = (control >> 5) & 1;
    ZAMOI_Sound(control & 0x10 ? 48000 : 0);
    PowerNES();
    timestamp = 0;
    for (size_t i = 0; i + 2 < size && i < 3 * 96; i += 3) {
        const uint32_t A = 0x4020 + ((uint32_t)data[i] << 8 | data[i + 1]) % (0x4093 - 0x4020);
        BWrite[A](A, data[i + 2]);
        ARead[A](A);
        if (MapIRQHook) MapIRQHook(data[i + 1]);
        timestamp += 2 + data[i + 2] % 64;
        switch (data[i] >> 5) {
        case 1: ZAMO_FDSInsert(-1); break;
        case 2: ZAMO_FDSSelect(); break;
        case 3: ZAMO_FDSEject(); break;
        default: break;
        }
    }
    FlushEmulateSound();
    timestamp = 0;
    if (FILE* state = tmpfile()) {
        ZAMOSS_SaveFP(state);
        rewind(state);
        ZAMOSS_LoadFP(state);
        fclose(state);
    }
    ZAMOI_Sound(0);
    FSettings.soundQuality = 0;
    ZAMOI_CloseGame();
    remove(savePath);
    free(savePath);
}

}  // namespace fdsfuzz
