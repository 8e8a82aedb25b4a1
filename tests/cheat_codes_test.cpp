// Game Genie and Pro Action Replay codes decoded into cheats.
#include <gtest/gtest.h>

#include "cheat.h"

namespace {

struct GGCase {
    const char* code;
    uint16_t address;
    uint8_t value;
    int32_t compare;
};

// Letters stand for A=0 P=1 Z=2 L=3 G=4 I=5 T=6 Y=7 E=8 O=9 X=10 U=11 K=12
// S=13 V=14 N=15. E carries only bit 3 and P only bit 0, so a code of A's with
// one E or P shows where that letter's bits land.
const GGCase kGGCases[] = {
    {"AAAAAA", 0x8000, 0x00, -1},
    {"EAAAAA", 0x8000, 0x80, -1},  // letter 1 bit 3: value bit 7
    {"PAAAAA", 0x8000, 0x01, -1},  // letter 1 low bits: value bits 0-2
    {"AEAAAA", 0x8080, 0x00, -1},  // letter 2 bit 3: address bit 7
    {"APAAAA", 0x8000, 0x10, -1},  // letter 2 low bits: value bits 4-6
    {"AAEAAA", 0x8000, 0x00, -1},  // letter 3 bit 3 unused
    {"AAPAAA", 0x8010, 0x00, -1},  // letter 3 low bits: address bits 4-6
    {"AAAEAA", 0x8008, 0x00, -1},  // letter 4 bit 3: address bit 3
    {"AAAPAA", 0x9000, 0x00, -1},  // letter 4 low bits: address bits 12-14
    {"AAAAEA", 0x8800, 0x00, -1},  // letter 5 bit 3: address bit 11
    {"AAAAPA", 0x8001, 0x00, -1},  // letter 5 low bits: address bits 0-2
    {"AAAAAE", 0x8000, 0x08, -1},  // 6 letters: letter 6 bit 3 is value bit 3
    {"AAAAAP", 0x8100, 0x00, -1},  // letter 6 low bits: address bits 8-10
    {"NNNNNN", 0xFFFF, 0xFF, -1},
    // S=1101 X=1010 I=0101 O=1001 P=0001 O=1001:
    // value 0x80|0x20|0x08|0x05, address 0x8000|0x1000|0x100|0x80|0x50|0x08|0x01.
    {"SXIOPO", 0x91D9, 0xAD, -1},
    {"sxiopo", 0x91D9, 0xAD, -1},  // lower case is the same
    {"SXIOP!", 0x90D9, 0xA5, -1},  // an unknown character counts as 0
    {"AAAAAAAA", 0x8000, 0x00, 0x00},
    {"AAAAAEAA", 0x8000, 0x00, 0x08},  // 8 letters: letter 6 bit 3 is compare bit 3
    {"AAAAAAEA", 0x8000, 0x00, 0x80},  // letter 7 bit 3: compare bit 7
    {"AAAAAAPA", 0x8000, 0x00, 0x01},  // letter 7 low bits: compare bits 0-2
    {"AAAAAAAE", 0x8000, 0x08, 0x00},  // letter 8 bit 3: value bit 3
    {"AAAAAAAP", 0x8000, 0x00, 0x10},  // letter 8 low bits: compare bits 4-6
    {"NNNNNNNN", 0xFFFF, 0xFF, 0xFF},
    // Z=0010 E=1000 U=1011 K=1100 G=0100 Y=0111 Z=0010 V=1110:
    // value 0x02|0x00|0x08 (V bit 3), address 0x8000|0x80|0x30|0x08|0x4000|0x4
    // |0x700, compare 0x02|0x60 and Y's bit 3 is 0.
    {"ZEUKGYZV", 0xC7BC, 0x0A, 0x62},
};

TEST(GameGenieCode, LettersMapToAddressValueAndCompareBits) {
    for (const GGCase& c : kGGCases) {
        uint16_t address = 0;
        uint8_t value = 0x5A;
        int32_t compare = 0x1234;
        ASSERT_EQ(ZAMOI_DecodeGG(c.code, &address, &value, &compare), 1) << c.code;
        EXPECT_EQ(address, c.address) << c.code;
        EXPECT_EQ(value, c.value) << c.code;
        EXPECT_EQ(compare, c.compare) << c.code;
    }
}

TEST(GameGenieCode, OnlySixOrEightLettersAreCodes) {
    for (const char* code : {"", "SXIOP", "SXIOPOA", "SXIOPOAAA", "SXIOPOAAAAAAAAAA"}) {
        uint16_t address = 0x1111;
        uint8_t value = 0x22;
        int32_t compare = 0x33;
        EXPECT_EQ(ZAMOI_DecodeGG(code, &address, &value, &compare), 0) << code;
        EXPECT_EQ(address, 0x1111) << code;
        EXPECT_EQ(value, 0x22) << code;
        EXPECT_EQ(compare, 0x33) << code;
    }
}

struct PARCase {
    const char* code;
    uint16_t address;
    int32_t kind;
};

// Address = (third byte + 0x7F) OR (fourth byte * 256), to 16 bits; the first
// two bytes are not used; above 0xFF it substitutes, else it writes RAM.
const PARCase kPARCases[] = {
    {"00001234", 0x3491, 1},
    {"FFFF1234", 0x3491, 1},
    {"00000000", 0x007F, 0},
    {"00008000", 0x00FF, 0},
    {"00008100", 0x0100, 1},  // 0x80 + 0x7F carries into bit 8
    {"0000ffff", 0xFF7E, 1},  // lower-case digits; the carry is ORed away
    {"00000101", 0x0180, 1},
};

TEST(ProActionReplayCode, BytesMapToAddressAndKind) {
    for (const PARCase& c : kPARCases) {
        uint16_t address = 0;
        uint8_t value = 0x5A;
        int32_t compare = 7, kind = 7;
        ASSERT_EQ(ZAMOI_DecodePAR(c.code, &address, &value, &compare, &kind), 1) << c.code;
        EXPECT_EQ(address, c.address) << c.code;
        EXPECT_EQ(value, 0) << c.code;
        EXPECT_EQ(compare, -1) << c.code;
        EXPECT_EQ(kind, c.kind) << c.code;
    }
}

TEST(ProActionReplayCode, OnlyEightCharactersAreCodes) {
    for (const char* code : {"", "0000123", "000012345"}) {
        uint16_t address = 0x1111;
        uint8_t value = 0x22;
        int32_t compare = 3, kind = 4;
        EXPECT_EQ(ZAMOI_DecodePAR(code, &address, &value, &compare, &kind), 0) << code;
        EXPECT_EQ(address, 0x1111) << code;
        EXPECT_EQ(kind, 4) << code;
    }
}

}  // namespace
