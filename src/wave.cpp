// Recording the sound output into a WAV file: a 44-byte header whose two
// lengths are filled in when the recording ends, then mono 16-bit samples.
#include "wave.h"

#include <cstdio>
#include <cstring>

#include "driver.h"
#include "zamo.h"

static FILE* soundlog;
static uint32_t wsize;
static bool wavefull;

// A RIFF file counts its length in 32 bits after its first 8 bytes.
static constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36;

static void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

static void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

int32_t ZAMOI_BeginWaveRecord(const char* path) {
    // A second begin finishes the open recording, so it is never left without
    // its lengths.
    ZAMOI_EndWaveRecord();

    // With the sound unit silent no sample would follow, and a header with
    // rate 0 is refused by every player.
    if (FSettings.soundRate <= 0) {
        ZAMO_PrintError("Sound is off, so \"%s\" is not recorded.", path);
        return 0;
    }
    FILE* file = ZAMOD_UTF8fopen(path, "wb");
    if (!file) return 0;

    const uint32_t rate = (uint32_t)FSettings.soundRate;
    uint8_t header[44] = {};
    memcpy(header, "RIFF", 4);
    memcpy(header + 8, "WAVEfmt ", 8);
    PutLE32(header + 16, 16);
    PutLE16(header + 20, 1);
    PutLE16(header + 22, 1);
    PutLE32(header + 24, rate);
    PutLE32(header + 28, rate * 2);
    PutLE16(header + 32, 2);
    PutLE16(header + 34, 16);
    memcpy(header + 36, "data", 4);
    if (fwrite(header, 1, sizeof header, file) != sizeof header || fflush(file) != 0) {
        ZAMO_PrintError("Error writing the WAV header of \"%s\".", path);
        fclose(file);
        return 0;
    }
    soundlog = file;
    wsize = 0;
    wavefull = false;
    return 1;
}

void ZAMO_WriteWaveData(const int32_t* samples, int32_t count) {
    if (!soundlog || count <= 0) return;
    uint32_t bytes = (uint32_t)count * 2;
    if (bytes > kMaxDataBytes - wsize) {
        if (!wavefull) ZAMO_PrintError("The WAV recording has reached its largest size; later sound is not recorded.");
        wavefull = true;
        return;
    }
    uint8_t buffer[2 * 4096];
    while (count > 0) {
        int32_t chunk = count < 4096 ? count : 4096;
        for (int32_t i = 0; i < chunk; i++) PutLE16(buffer + 2 * i, (uint16_t)samples[i]);
        size_t written = fwrite(buffer, 1, (size_t)chunk * 2, soundlog);
        wsize += (uint32_t)written;
        if (written != (size_t)chunk * 2) return;
        samples += chunk;
        count -= chunk;
    }
}

int32_t ZAMOI_EndWaveRecord(void) {
    if (!soundlog) return 0;
    long length = ftell(soundlog);
    uint8_t field[4];
    PutLE32(field, length >= 8 ? (uint32_t)(length - 8) : 0);
    fseek(soundlog, 4, SEEK_SET);
    fwrite(field, 1, 4, soundlog);
    PutLE32(field, wsize);
    fseek(soundlog, 40, SEEK_SET);
    fwrite(field, 1, 4, soundlog);
    fclose(soundlog);
    soundlog = nullptr;
    return 1;
}
