// The MD5 message digest, computed incrementally, and the text form of a
// digest that names per-game files.
#include "md5.h"

#include <cstring>

namespace {

// Assembling the word from single bytes gives the same result on hosts of either byte order and
// needs no alignment of the input pointer.
uint32_t GetLE32(const uint8_t* bytes) {
    return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) |
           ((uint32_t)bytes[3] << 24);
}

void PutLE32(uint8_t* bytes, uint32_t value) {
    bytes[0] = (uint8_t)value;
    bytes[1] = (uint8_t)(value >> 8);
    bytes[2] = (uint8_t)(value >> 16);
    bytes[3] = (uint8_t)(value >> 24);
}

// n must stay within 1 to 31, since a shift by 32 is undefined; the amounts in kShift run from 4
// to 23.
constexpr uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The sine table: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

}  // namespace

// Must run before the first md5_update. The buffer needs no clearing, because a total of 0 marks
// all of it as unfilled.
void md5_starts(md5_context* ctx) {
    ctx->total[0] = 0;
    ctx->total[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
}

// Folds one 64-byte block into the state. It leaves the total and the buffer alone, so md5_update
// does the counting.
void md5_process(md5_context* ctx, const uint8_t data[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; i++) x[i] = GetLE32(data + 4 * i);

    uint32_t a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3];
    for (int step = 0; step < 64; step++) {
        int round = step / 16;
        uint32_t f;
        int word;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                word = step;
                break;
            case 1:
                f = (b & d) | (c & ~d);
                // Each round visits all 16 words once in its own order; here steps 16, 17 and 18
                // take words 1, 6 and 11.
                word = (5 * step + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                word = (3 * step + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                word = (7 * step) % 16;
                break;
        }
        // The sum needs the old a and the f made from the old b, c and d, so it is taken before
        // the four variables shift along.
        uint32_t sum = a + f + kSine[step] + x[word];
        a = d;
        d = c;
        c = b;
        b = b + RotateLeft(sum, kShift[round][step % 4]);
    }
    ctx->state[0] += a;
    ctx->state[1] += b;
    ctx->state[2] += c;
    ctx->state[3] += d;
}

void md5_update(md5_context* ctx, const uint8_t* input, uint32_t length) {
    if (length == 0) return;
    // The total counts bits, so this is the byte position within the current block: after 70 bytes
    // it is 560 >> 3 = 70, and 70 & 63 = 6.
    uint32_t filled = (ctx->total[0] >> 3) & 0x3F;

    // The bit count is 64 bits wide, low word first.
    uint32_t bits = length << 3;
    ctx->total[0] += bits;
    // A sum smaller than what was added means the low word wrapped, so one is carried. The next
    // line adds the three top bits of length that the shift by 3 pushed out.
    if (ctx->total[0] < bits) ctx->total[1]++;
    ctx->total[1] += length >> 29;

    if (filled) {
        uint32_t room = 64 - filled;
        if (length < room) {
            memcpy(ctx->buffer + filled, input, length);
            return;
        }
        memcpy(ctx->buffer + filled, input, room);
        md5_process(ctx, ctx->buffer);
        input += room;
        length -= room;
    }
    // Whole blocks are digested straight from the input; only a tail shorter than 64 bytes is kept
    // for the next call.
    while (length >= 64) {
        md5_process(ctx, input);
        input += 64;
        length -= 64;
    }
    if (length) memcpy(ctx->buffer, input, length);
}

void md5_finish(md5_context* ctx, uint8_t digest[16]) {
    uint8_t count[8];
    // The length is saved before padding, because md5_update counts the padding bytes in the total
    // as well.
    PutLE32(count, ctx->total[0]);
    PutLE32(count + 4, ctx->total[1]);

    static const uint8_t kPadding[64] = {0x80};
    uint32_t filled = (ctx->total[0] >> 3) & 0x3F;
    // Padding ends 8 bytes short of a block boundary and is 1 to 64 bytes long, so the 0x80 marker
    // always fits: 55 filled bytes take 1, while 56 take 64 and spill into another block.
    uint32_t padLength = filled < 56 ? 56 - filled : 120 - filled;
    md5_update(ctx, kPadding, padLength);
    md5_update(ctx, count, 8);

    for (int i = 0; i < 4; i++) PutLE32(digest + 4 * i, ctx->state[i]);
}

// Each byte is written low digit first: per-game files already carry names
// made this way.
char* md5_asciistr(const uint8_t digest[16]) {
    static const char kDigits[] = "0123456789abcdef";
    // The result lives in this one buffer, so each call overwrites the previous text and the
    // caller must not free it.
    static char text[33];
    for (int i = 0; i < 16; i++) {
        text[2 * i] = kDigits[digest[i] & 0x0F];
        text[2 * i + 1] = kDigits[digest[i] >> 4];
    }
    text[32] = 0;
    return text;
}
