// The public nestest program in its automatic mode, compared instruction by
// instruction with its reference trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "cpu_testbus.h"
#include "testhost.h"

namespace {

std::vector<uint8_t> nestestPrg;

uint8_t PrgRead(uint32_t address) { return nestestPrg[address & 0x3FFF]; }

struct TraceLine {
    unsigned pc, a, x, y, p, sp, scanline, dot;
    long cycles;
};

bool ParseTraceLine(const std::string& text, TraceLine& line) {
    if (text.size() < 48) return false;
    if (sscanf(text.c_str(), "%4x", &line.pc) != 1) return false;
    return sscanf(text.c_str() + 48, "A:%2x X:%2x Y:%2x P:%2x SP:%2x PPU:%u,%u CYC:%ld", &line.a,
                  &line.x, &line.y, &line.p, &line.sp, &line.scanline, &line.dot,
                  &line.cycles) == 8;
}

std::string DescribeState() {
    char text[96];
    long dots = (long)timestamp * 3;
    snprintf(text, sizeof text, "%04X A:%02X X:%02X Y:%02X P:%02X SP:%02X PPU:%3ld,%3ld CYC:%d", X.PC,
             X.A, X.X, X.Y, X.P, X.S, dots / 341, dots % 341, timestamp);
    return text;
}

TEST(CpuNestest, MatchesReferenceTraceThroughUnofficialOpcodes) {
    const std::string dir = std::string(ZAMO_TESTROMS) + "/cpu/nestest/";
    std::vector<uint8_t> image = testhost::ReadFile(dir + "nestest.nes");
    ASSERT_GE(image.size(), 16u) << "cannot read nestest.nes";
    ASSERT_EQ(memcmp(image.data(), "NES\x1A", 4), 0);
    size_t prgStart = 16 + ((image[6] & 0x04) ? 512 : 0);
    ASSERT_EQ(image[4], 1) << "expected one 16 KB PRG bank";
    ASSERT_GE(image.size(), prgStart + 0x4000);
    nestestPrg.assign(image.begin() + prgStart, image.begin() + prgStart + 0x4000);

    X6502_Init();
    PAL = 0;
    MapIRQHook = nullptr;
    memset(RAM, 0, sizeof RAM);
    cputest::QuietSoundUnit();
    SetReadHandler(0x8000, 0xFFFF, PrgRead);

    // Automatic mode: start at 0xC000 as if the reset sequence had just run.
    cputest::StartAt(0xC000, 0x24, 0xFD);
    timestamp = 7;

    std::ifstream log(dir + "nestest.log");
    ASSERT_TRUE(log.good()) << "cannot read nestest.log";
    std::string text;
    int lineNumber = 0;
    while (std::getline(log, text)) {
        lineNumber++;
        TraceLine want;
        ASSERT_TRUE(ParseTraceLine(text, want)) << "line " << lineNumber << ": " << text;
        // The break and unused bits are not flags of the processor; the trace
        // shows them as 0 and 1 whatever was last pulled.
        bool same = X.PC == want.pc && X.A == want.a && X.X == want.x && X.Y == want.y &&
                    (X.P & 0xCF) == (want.p & 0xCF) && X.S == want.sp &&
                    timestamp == want.cycles &&
                    (long)timestamp * 3 == (long)want.scanline * 341 + want.dot;
        if (!same) {
            FAIL() << "first difference at line " << lineNumber << "\n  log: " << text
                   << "\n  cpu: " << DescribeState();
        }
        cputest::StepOne();
    }
    EXPECT_EQ(lineNumber, 8991);
    // The final RTS pulls the zeroed bytes above the starting stack and so
    // returns to 0x0001; the two result bytes hold the code of
    // the last failed official and unofficial test.
    EXPECT_EQ(X.PC, 0x0001);
    EXPECT_EQ(RAM[2], 0x00);
    EXPECT_EQ(RAM[3], 0x00);
}

}  // namespace
