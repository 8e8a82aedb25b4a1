// A test player for an Ogg Vorbis file: decodes signed 16-bit little-endian
// stereo samples from "test.ogg" in the current folder.
#include "oggplay.h"

#include <cstdio>
#include <cstring>

#include <vorbis/vorbisfile.h>

#include "driver.h"
#include "zamo.h"

// The open, fill and close calls share one decoder and one flag, so a single file plays at a time
// and reopening first closes the old one.
static OggVorbis_File oggFile;
static bool oggOpen;

int32_t ZAMO_OggTestOpen(void) {
    ZAMO_OggTestClose();
    FILE* file = ZAMOD_UTF8fopen("test.ogg", "rb");
    if (!file) return 0;
    if (ov_open_callbacks(file, &oggFile, nullptr, 0, OV_CALLBACKS_DEFAULT) < 0) {
        // When opening fails, vorbisfile leaves the file to its caller; after success ov_clear
        // closes it through the default callbacks.
        fclose(file);
        return 0;
    }
    oggOpen = true;
    if (ZAMOGameInfo) {
        ZAMOGameInfo->streamRate = 44100;
        ZAMOGameInfo->streamChannels = 2;
    }
    return 1;
}

int32_t ZAMO_OggTestFill(int32_t* buffer, int32_t frames) {
    if (frames <= 0) return 0;
    int32_t done = 0;
    uint8_t bytes[4096];
    while (oggOpen && done < frames) {
        int32_t want = (frames - done) * 4;
        if (want > (int32_t)sizeof bytes) want = sizeof bytes;
        int section = 0;
        long got = ov_read(&oggFile, (char*)bytes, want, 0, 2, 1, &section);
        // A hole is a gap in the data that decoding can get past, so only the end of the stream or
        // another error stops the loop.
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        for (long i = 0; i + 3 < got; i += 4, done++) {
            buffer[2 * done] = (int16_t)(bytes[i] | (bytes[i + 1] << 8));
            buffer[2 * done + 1] = (int16_t)(bytes[i + 2] | (bytes[i + 3] << 8));
        }
    }
    // Kept before the silence is added, so a short count tells the caller the file ran out.
    int32_t decoded = done;
    for (; done < frames; done++) buffer[2 * done] = buffer[2 * done + 1] = 0;
    return decoded;
}

void ZAMO_OggTestClose(void) {
    if (!oggOpen) return;
    ov_clear(&oggFile);
    oggOpen = false;
}
