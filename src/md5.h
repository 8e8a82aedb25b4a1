// The MD5 message digest, and its text form for per-game file names.
#pragma once
#include <cstdint>

struct md5_context {
    uint32_t total[2];
    uint32_t state[4];
    uint8_t buffer[64];
};

void md5_starts(md5_context* ctx);
void md5_update(md5_context* ctx, const uint8_t* input, uint32_t length);
void md5_finish(md5_context* ctx, uint8_t digest[16]);
void md5_process(md5_context* ctx, const uint8_t data[64]);
char* md5_asciistr(const uint8_t digest[16]);
