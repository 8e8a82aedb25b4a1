// A test player for the Ogg Vorbis file "test.ogg" in the current folder,
// streaming stereo samples at 44100 Hz; nothing in the emulator calls it.
#pragma once
#include <cstdint>

// Opens "test.ogg" and starts decoding; sets the loaded game's wanted stream
// rate and channel count. Returns 1 on success.
int32_t ZAMO_OggTestOpen(void);
// Decodes frames stereo frames into 2 * frames sign-extended 32-bit samples;
// what the file cannot fill is silence. Returns the frames decoded.
int32_t ZAMO_OggTestFill(int32_t* buffer, int32_t frames);
void ZAMO_OggTestClose(void);
