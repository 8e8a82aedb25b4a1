// Bandai's boards beyond the shared tables of board_irq_test.cpp: mapper
// 153's outer half, and the Datach reader of mapper 157: which digit strings
// make a code, the EAN-13 and EAN-8 bar patterns, and their playback to the
// game one module per 1000 CPU cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/bandai.h"
#include "driver.h"
#include "mmc3_view.h"
#include "romimage.h"
#include "testhost.h"
#include "x6502.h"

namespace {

using mmc3view::Prg;
using mmc3view::SeenPrg;
using romimage::Read;
using romimage::Write;

romimage::Spec Image(int mapper, int prg16 = 16) {
    romimage::Spec spec;
    spec.mapper = mapper;
    spec.prg16 = prg16;
    spec.chr8 = mapper == 153 ? 0 : 16;
    return spec;
}

struct Bandai : ::testing::Test {
    romimage::Session session;
};

TEST_F(Bandai, Mapper153TakesTheOuterHalfFromBit0OfRegister0) {
    ASSERT_NE(session.Load(Image(153, 32)), nullptr);  // 512 KB
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 62, 63}));
    Write(0x8000, 0x01);
    Write(0x8008, 0x03);
    EXPECT_EQ(SeenPrg(), (Prg{0x26, 0x27, 0x3E, 0x3F})) << "16 KB banks 0x13 and 0x1F";
    Write(0x8000, 0xFE);
    EXPECT_EQ(SeenPrg(), (Prg{6, 7, 30, 31})) << "only bit 0 counts";
    Write(0x8005, 0x01);  // registers 1-7 keep their byte and re-map
    EXPECT_EQ(SeenPrg(), (Prg{6, 7, 30, 31}));
    Write(0x8000, 0x01);
    const std::vector<uint8_t> state = romimage::SaveState();
    PowerNES();
    EXPECT_EQ(SeenPrg(), (Prg{0, 1, 62, 63}));
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), (Prg{0x26, 0x27, 0x3E, 0x3F}));
}

// The bar modules of a code as '1' bar and '0' space, quiet zones left out.
std::string Modules() {
    std::string bars;
    for (int i = 32; BarcodeData[i] != 0xFF && i < 256; i++) bars += (char)('0' + BarcodeData[i]);
    return bars.substr(0, bars.size() >= 32 ? bars.size() - 32 : 0);
}
int EndMarker() {
    for (int i = 0; i < 256; i++)
        if (BarcodeData[i] == 0xFF) return i;
    return -1;
}

TEST_F(Bandai, DatachSetTurnsDigitsIntoEanBarPatterns) {
    // Guards 101, 01010, 101; digits from the standard's L, G and R sets.
    const std::string ean13 =
        "101"
        "0001101" "0100111" "0101111" "0111101" "0001001" "0110011"  // 0 0 6 3 8 1, parity L G L L G G (4)
        "01010"
        "1000010" "1000010" "1000010" "1110100" "1000010" "1100110"  // 3 3 3 9 3, check 1
        "101";
    const std::string ean8 =
        "101"
        "0001011" "0101111" "0111101" "0110111"  // 9 6 3 8
        "01010"
        "1001110" "1110010" "1000100" "1011100"  // 5 0 7, check 4
        "101";
    struct Case {
        const char* digits;
        int result;
        const std::string* bars;  // null: refused
    };
    const Case cases[] = {
        {"4006381333931", 1, &ean13},
        {"400638133393", 1, &ean13},    // the check digit computed
        {"4006381333935", 1, &ean13},   // a wrong check digit is replaced
        {"40063813339317", 1, &ean13},  // a 14th character is never read
        {"4006381333931x", 1, &ean13},
        {"96385074", 1, &ean8},
        {"9638507", 1, &ean8},
        {"96385070", 1, &ean8},
        {"40063813339", 0, nullptr},  // 11 digits
        {"9638507a", 0, nullptr},
        {"963850 4", 0, nullptr},
        {"", 0, nullptr},
        {"123456", 0, nullptr},
        {"1234567890", 0, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ZAMOI_DatachSet((const uint8_t*)"0000000000000"), 1);
        const std::vector<uint8_t> before(BarcodeData, BarcodeData + 256);
        BarcodeReadPos = 7;
        BarcodeOut = 3;
        BarcodeCycleCount = 5;
        EXPECT_EQ(ZAMOI_DatachSet((const uint8_t*)c.digits), c.result) << c.digits;
        if (!c.bars) {
            EXPECT_EQ(std::vector<uint8_t>(BarcodeData, BarcodeData + 256), before) << c.digits;
            EXPECT_EQ(BarcodeReadPos, 7) << c.digits;
            EXPECT_EQ(BarcodeOut, 3) << c.digits;
            continue;
        }
        EXPECT_EQ(Modules(), *c.bars) << c.digits;
        EXPECT_EQ(EndMarker(), c.bars == &ean13 ? 159 : 131) << c.digits;
        for (int i = 0; i < 32; i++) ASSERT_EQ(BarcodeData[i], 0) << c.digits;
        EXPECT_EQ(BarcodeOut, 8);
        EXPECT_EQ(BarcodeReadPos, 0);
        EXPECT_EQ(BarcodeCycleCount, 0);
    }
    EXPECT_EQ(ZAMOI_DatachSet(nullptr), 0);
}

TEST_F(Bandai, ReaderPlaysOneModulePerThousandCyclesAndThenReadsZero) {
    ASSERT_NE(session.Load(Image(157)), nullptr);
    EXPECT_EQ(ZAMOGameInfo->specialHardware, 1);
    EXPECT_EQ(Read(0x6000), 0);
    MapIRQHook(5000);
    EXPECT_EQ(Read(0x7FFF), 0) << "no code: nothing to read";

    ASSERT_EQ(ZAMOI_DatachSet((const uint8_t*)"96385074"), 1);
    EXPECT_EQ(Read(0x6000), 8);
    // Steps of 7 cycles: each module shows from the first step that reaches
    // the next multiple of 1000, and the remainder is carried.
    std::string seen;
    std::vector<long> changes;
    long t = 0;
    uint8_t last = Read(0x6000);
    while (t < 140000) {
        MapIRQHook(7);
        t += 7;
        const uint8_t now = Read(0x6ABC);
        if (now != last) changes.push_back(t);
        last = now;
        if (BarcodeCycleCount < 7) seen += now ? '0' : '1';  // a module was read: space or bar
    }
    std::string want;
    for (int i = 0; i < 131; i++) want += (char)('0' + BarcodeData[i]);
    EXPECT_EQ(seen.substr(0, 131), want);
    EXPECT_EQ(seen.substr(131).find('0'), std::string::npos) << "after the end marker the game reads 0";
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front(), 33005) << "the first bar is module 32";
    // Each change comes at the first step past a module boundary.
    for (size_t i = 0; i < changes.size(); i++) EXPECT_LT(changes[i] % 1000, 7) << changes[i];
    EXPECT_EQ(Read(0x6000), 0);

    // Power-on empties the reader; a soft reset keeps it.
    ASSERT_EQ(ZAMOI_DatachSet((const uint8_t*)"96385074"), 1);
    ResetNES();
    EXPECT_EQ(Read(0x6000), 8);
    PowerNES();
    EXPECT_EQ(BarcodeData[0], 0xFF);
    EXPECT_EQ(Read(0x6000), 0);
}

}  // namespace
