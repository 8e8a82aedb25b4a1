// Byte order helpers, CRC-32, the counted string and the MD5 digest.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver.h"
#include "testhost.h"

namespace {

// The whole buffer is reversed end to end, not pair by pair, as the eight-byte case shows. Odd
// lengths come back unchanged.
TEST(ByteOrder, FlipReversesOnlyEvenLengths) {
    struct Case {
        std::vector<uint8_t> in, out;
    } cases[] = {
        {{1, 2, 3, 4}, {4, 3, 2, 1}}, {{1, 2, 3}, {1, 2, 3}}, {{1, 2}, {2, 1}},
        {{1}, {1}}, {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> bytes = c.in;
        FlipByteOrder(bytes.data(), (uint32_t)bytes.size());
        EXPECT_EQ(bytes, c.out);
    }
    uint8_t untouched = 9;
    // Length 0 must not touch the byte the pointer refers to.
    FlipByteOrder(&untouched, 0);
    EXPECT_EQ(untouched, 9);
}

TEST(ByteOrder, En32AndDe32AreLeastSignificantFirst) {
    uint8_t bytes[4];
    ZAMO_en32lsb(bytes, 0x12345678);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(ZAMO_de32lsb(bytes), 0x12345678u);
    // The top byte has its high bit set, so the result must be unsigned and keep bit 31.
    const uint8_t high[4] = {0xFF, 0x00, 0x00, 0x80};
    EXPECT_EQ(ZAMO_de32lsb(high), 0x800000FFu);
}

// The return values are not uniform: the writers return the byte count, read32le returns 1 for one
// value read, and read16le returns 2. A short read returns 0.
TEST(ByteOrder, StreamReadsAndWrites) {
    FILE* fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(write32le(0xA1B2C3D4, fp), 4);
    EXPECT_EQ(write16le(0xBEEF, fp), 2);
    fputc(0x11, fp);
    fputc(0x22, fp);
    fputc(0x33, fp);
    // C requires a reposition between writing and reading on the same stream, so this is needed
    // for more than going back to the start.
    rewind(fp);
    uint8_t raw[6];
    ASSERT_EQ(fread(raw, 1, 6, fp), 6u);
    // The raw bytes are checked before the readers are used, since a writer and reader sharing the
    // same wrong order would agree with each other.
    EXPECT_EQ(std::vector<uint8_t>(raw, raw + 6), (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1, 0xEF, 0xBE}));
    rewind(fp);
    uint32_t value32 = 0;
    uint16_t value16 = 0;
    EXPECT_EQ(read32le(&value32, fp), 1);
    EXPECT_EQ(value32, 0xA1B2C3D4u);
    EXPECT_EQ(read16le(&value16, fp), 2);
    EXPECT_EQ(value16, 0xBEEF);
    // Three bytes left: no value, the output unchanged.
    EXPECT_EQ(read32le(&value32, fp), 0);
    EXPECT_EQ(value32, 0xA1B2C3D4u);
    fclose(fp);

    fp = tmpfile();
    // One byte is half of a 16-bit value, so the read must fail and keep the old 0xBEEF.
    fputc(0x7F, fp);
    rewind(fp);
    EXPECT_EQ(read16le(&value16, fp), 0);
    EXPECT_EQ(value16, 0xBEEF);
    fclose(fp);
}

TEST(ByteOrder, WritesToAFailingStreamReturnZero) {
    // Writes to this Linux device fail as if the disk were full. Systems without it skip the test.
    FILE* fp = fopen("/dev/full", "wb");
    if (!fp) GTEST_SKIP() << "no /dev/full";
    // Without a buffer the failure reaches the write call itself. With one, the bytes would just
    // be stored and the error would appear on flushing.
    setvbuf(fp, nullptr, _IONBF, 0);
    EXPECT_EQ(write32le(1, fp), 0);
    EXPECT_EQ(write16le(1, fp), 0);
    fclose(fp);
}

TEST(Crc32, EqualsZlibWholeAndSplit) {
    std::mt19937 random(1234);
    // Length 0 matters because an empty vector may give a null pointer; zlib answers 0 there, and
    // both functions must match it.
    for (uint32_t length : {0u, 1u, 3u, 64u, 1000u, 65537u}) {
        std::vector<uint8_t> data(length);
        for (auto& b : data) b = (uint8_t)random();
        uint32_t expected = (uint32_t)crc32(0, data.data(), length);
        EXPECT_EQ(CalcCRC32(0, data.data(), length), expected) << length;
        EXPECT_EQ(ZAMOI_CRC32(0, data.data(), length), expected);
        // The checksum of the first part is the starting value for the second. Lengths 0 and 1
        // give a split of 0, so an empty first part is covered too.
        uint32_t split = length / 3;
        EXPECT_EQ(CalcCRC32(CalcCRC32(0, data.data(), split), data.data() + split, length - split), expected);
    }
    const uint8_t check[] = "123456789";
    // The standard CRC-32 check value; the length 9 leaves out the closing zero of the literal.
    EXPECT_EQ(CalcCRC32(0, check, 9), 0xCBF43926u);
}

TEST(CountedString, CopiesTheText) {
    char text[] = "hello";
    CountedString* string = zamostr_create(text);
    ASSERT_NE(string, nullptr);
    // Changing the source afterwards shows that the string keeps its own copy.
    text[0] = 'j';
    EXPECT_STREQ(string->text, "hello");
    EXPECT_EQ(string->length, 5);
    zamostr_destroy(string);
    zamostr_destroy(nullptr);
}

// Writes the high digit of each byte first, the usual form for digests. md5_asciistr has the
// opposite order, so the two cannot be compared directly.
std::string Hex(const uint8_t digest[16]) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; i++) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

// Feeds the input in pieces of the given size, with an empty update after each that must leave the
// digest unchanged. Empty input skips the loop and tests start and finish alone.
std::string Digest(const std::string& input, size_t piece) {
    md5_context ctx;
    md5_starts(&ctx);
    const uint8_t* bytes = (const uint8_t*)input.data();
    for (size_t at = 0; at < input.size(); at += piece) {
        size_t n = std::min(piece, input.size() - at);
        md5_update(&ctx, bytes + at, (uint32_t)n);
        md5_update(&ctx, bytes, 0);
    }
    uint8_t digest[16];
    md5_finish(&ctx, digest);
    return Hex(digest);
}

TEST(Md5, MatchesTheReferenceVectorsWholeAndSplit) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // MD5 works in blocks of 64 bytes, so 63, 64 and 65 end pieces just before, on and after a
    // block edge, while 1000 passes each text whole. The 62-character text also needs a second
    // block for its padding.
    for (const auto& v : vectors)
        for (size_t piece : {1000, 1, 7, 63, 64, 65}) EXPECT_EQ(Digest(v.first, piece), v.second) << v.first;
}

TEST(Md5, LongInputAcrossManyBlocks) {
    // One million 'a' characters.
    std::string input(1000000, 'a');
    EXPECT_EQ(Digest(input, input.size()), "7707d6ae4e027c70eea2a935c2296f21");
    // 4093 is no multiple of 64, so the leftover carried between updates keeps changing.
    EXPECT_EQ(Digest(input, 4093), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, TextWritesEachByteLowDigitFirst) {
    // The ten bytes not listed are zero, which gives the 20 zeros below. 0x12 becomes \"21\" and
    // 0xF0 becomes \"0f\".
    uint8_t digest[16] = {0x12, 0xAB, 0x00, 0xFF, 0x0F, 0xF0};
    EXPECT_EQ(std::string(md5_asciistr(digest)), "21ba00fff00f" + std::string(20, '0'));

    // The digest of "abc" is 90 01 50 98 ...: its text swaps each pair.
    md5_context ctx;
    md5_starts(&ctx);
    md5_update(&ctx, (const uint8_t*)"abc", 3);
    md5_finish(&ctx, digest);
    EXPECT_EQ(std::string(md5_asciistr(digest)), "09100589c32df40b6d69f3d7821ef727");
}

}  // namespace
