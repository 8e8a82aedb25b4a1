// The older boards with IRQ counters (Bandai, RAMBO-1, the CPU-cycle and the
// scanline boards): every mapper by a table over bank-tagged images with a
// state round trip each, then each counter as a table of register writes and
// clocks against the clocks at which the IRQ line rises and falls.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "boards/boards.h"
#include "boards/oldboard.h"
#include "driver.h"
#include "ines.h"
#include "mmc3_view.h"
#include "romimage.h"
#include "testhost.h"
#include "x6502.h"

namespace {

using mmc3view::Chr;
using mmc3view::Prg;
using mmc3view::SeenChr;
using mmc3view::SeenPrg;
using romimage::Read;
using romimage::Spec;
using romimage::Write;
using Writes = std::vector<std::pair<uint32_t, uint8_t>>;

// 256 KB of PRG (32 banks of 8 KB) and 128 KB of CHR (128 banks of 1 KB).
Spec Image(int mapper, int prg16 = 16, int chr8 = 16) {
    Spec spec;
    spec.mapper = mapper;
    spec.prg16 = prg16;
    spec.chr8 = chr8;
    return spec;
}

void Apply(const Writes& writes) {
    for (const auto& w : writes) Write(w.first, w.second);
}

bool IrqLine() { return (X.interrupts & ZAMO_IQEXT) != 0; }

constexpr Prg kDefaultPrg = {0, 1, 30, 31};
constexpr Chr kDefaultChr = {0, 1, 2, 3, 4, 5, 6, 7};

struct IrqBoards : ::testing::Test {
    romimage::Session session;
};

TEST_F(IrqBoards, EveryMapperMapsItsBanksAndAStateRestoresThem) {
    struct Case {
        int mapper;
        Writes writes;
        Prg prg;
        Chr chr;
        const char* mirroring;  // the header's is horizontal, "0011"
    };
    const Chr rambo = {126, 127, 126, 127, 127, 127, 127, 127};
    const Case cases[] = {
        // Bandai: registers at A & 0x0F, from 0x6000 on 16 and 157.
        {16, {}, kDefaultPrg, kDefaultChr, "0011"},
        {16, {{0x6000, 5}, {0x6007, 0x7F}, {0x8008, 3}, {0x7FF9, 0}}, {6, 7, 30, 31}, {5, 1, 2, 3, 4, 5, 6, 0x7F}, "0101"},
        {16, {{0xFFF9, 2}}, kDefaultPrg, kDefaultChr, "0000"},
        {16, {{0x6009, 3}, {0x800D, 9}, {0x600E, 9}}, kDefaultPrg, kDefaultChr, "1111"},
        {157, {{0x6003, 9}, {0x6008, 2}, {0x6009, 1}}, {4, 5, 30, 31}, {0, 1, 2, 9, 4, 5, 6, 7}, "0011"},
        {153, {{0x8008, 5}}, {10, 11, 30, 31}, kDefaultChr, "0011"},
        {153, {{0x8000, 3}, {0x8008, 0x27}, {0x8009, 0}}, {14, 15, 30, 31}, kDefaultChr, "0101"},
        // RAMBO-1: all registers 0xFF at power-on; 0xE000 keeps the last bank.
        {64, {}, {31, 31, 31, 31}, rambo, "0101"},
        {64, {{0x8000, 5}, {0x8001, 0x12}, {0x8000, 0}, {0x8001, 0x13}, {0x8000, 6}, {0x8001, 3},
              {0x8000, 7}, {0x8001, 4}, {0x8000, 0x0F}, {0x8001, 5}, {0xA000, 1}},
         {3, 4, 5, 31}, {0x12, 0x13, 126, 127, 127, 127, 127, 0x12}, "0011"},
        {64, {{0x8000, 0x20}, {0x8001, 0x10}, {0x8000, 0x28}, {0x8001, 0x11}, {0x8000, 0x21},
              {0x8001, 0x20}, {0x8000, 0x29}, {0x8001, 0x21}, {0x8000, 0x22}, {0x8001, 0x30}},
         {31, 31, 31, 31}, {0x10, 0x11, 0x20, 0x21, 0x30, 127, 127, 127}, "0101"},
        {64, {{0x8000, 0xC0}, {0x8001, 0x40}, {0x8000, 0xCA}, {0x8001, 0x00}, {0x9FFE, 0x0B}, {0x9FFF, 1}},
         {31, 31, 31, 31}, {0x40, 0x41, 126, 127, 127, 127, 127, 127}, "0101"},
        {158, {{0x8000, 6}, {0x8001, 2}, {0xA000, 1}}, {2, 31, 31, 31}, rambo, nullptr},
        {159, {{0x8000, 5}, {0xC000, 9}, {0xFFFF, 1}}, kDefaultPrg, kDefaultChr, "0011"},
        // CPU-cycle boards.
        {6, {{0x42FE, 0x10}}, {0, 1, 14, 15}, kDefaultChr, "1111"},
        {6, {{0x42FF, 0x00}, {0x4504, 3}, {0x4510, 9}}, {0, 1, 14, 15}, kDefaultChr, "0101"},
        {17, {{0x4504, 3}, {0x4505, 4}, {0x4506, 5}, {0x4507, 6}, {0x4510, 9}, {0x4517, 0x44}, {0x42FF, 0}},
         {3, 4, 5, 6}, {9, 1, 2, 3, 4, 5, 6, 0x44}, "0101"},
        {17, {{0x42FE, 0x00}, {0x8000, 7}}, kDefaultPrg, kDefaultChr, "0000"},
        {18, {{0x8000, 5}, {0x8001, 1}, {0x8002, 6}, {0x8003, 0}, {0x9000, 7}, {0x9001, 1}, {0x9002, 3},
              {0xA000, 2}, {0xA001, 1}, {0xD002, 0xF}, {0xD003, 7}, {0xB7F2, 0x33}, {0xF002, 1}},
         {0x15, 6, 0x17, 31}, {0x12, 1, 2, 3, 4, 5, 6, 0x7F}, "0101"},
        {18, {{0xF002, 2}, {0xC000, 0x13}}, kDefaultPrg, {0, 1, 2, 3, 3, 5, 6, 7}, "0000"},
        {40, {{0xE000, 0x0B}, {0xC000, 5}}, {28, 29, 3, 31}, kDefaultChr, "0011"},
        {42, {{0xE000, 0x15}, {0xE001, 0x00}, {0x8000, 3}}, {28, 29, 30, 31}, kDefaultChr, "0101"},
        {43, {{0x4022, 5}, {0x8000, 3}}, {1, 0, 4, 9}, kDefaultChr, "0011"},
        {50, {{0x4020, 0x01}}, {8, 9, 4, 11}, kDefaultChr, "0011"},
        {50, {{0x4020, 0x0F}, {0x4120, 0x03}, {0x4040, 0x00}}, {8, 9, 15, 11}, kDefaultChr, "0011"},
        {65, {{0x8000, 3}, {0xA000, 4}, {0xC000, 5}, {0xB000, 9}, {0xB007, 0x40}, {0x9001, 0x80}, {0x8001, 9}},
         {3, 4, 5, 31}, {9, 1, 2, 3, 4, 5, 6, 0x40}, "0011"},
        {65, {{0x9001, 0x00}}, kDefaultPrg, kDefaultChr, "0101"},
        {67, {{0x8800, 3}, {0x9800, 4}, {0xA800, 5}, {0xBFFF, 6}, {0xF800, 2}, {0xE800, 0}},
         {4, 5, 30, 31}, {6, 7, 8, 9, 10, 11, 12, 13}, "0101"},
        {67, {{0xE800, 3}, {0x8000, 9}}, kDefaultPrg, kDefaultChr, "1111"},
        {73, {{0xF000, 5}, {0xE000, 7}}, {10, 11, 30, 31}, kDefaultChr, "0011"},
        // Scanline boards.
        {33, {{0x8000, 0x05}, {0x8001, 6}, {0x8002, 3}, {0x8003, 4}, {0xA000, 0x20}, {0xA003, 0x23}},
         {5, 6, 30, 31}, {6, 7, 8, 9, 0x20, 5, 6, 0x23}, "0101"},
        {33, {{0x8000, 0x45}, {0xC000, 9}}, {5, 1, 30, 31}, kDefaultChr, "0011"},
        {48, {{0x8000, 0x05}, {0x8001, 6}, {0x8002, 3}, {0xA001, 0x21}}, {5, 6, 30, 31}, {6, 7, 2, 3, 4, 0x21, 6, 7}, "0011"},
        {48, {{0xE000, 0x00}}, kDefaultPrg, kDefaultChr, "0101"},
        {91, {{0x6000, 3}, {0x6003, 5}, {0x7000, 7}, {0x7001, 8}, {0x8000, 2}}, {7, 8, 30, 31},
         {6, 7, 2, 3, 4, 5, 10, 11}, "0011"},
        {114, {{0x6000, 0x81}}, {2, 3, 30, 31}, kDefaultChr, "0011"},
        {114, {{0xA000, 4}, {0xC000, 9}, {0xA000, 5}, {0xC000, 10}, {0xA000, 0}, {0xC000, 6}, {0xC000, 8},
               {0xA000, 6}, {0xC000, 0x20}, {0x8000, 0}},
         {9, 10, 30, 31}, {6, 7, 0, 1, 0x20, 0, 0, 0}, "0101"},
        {117, {{0x8000, 3}, {0x8001, 4}, {0x8002, 5}, {0x8003, 6}, {0xA000, 9}, {0xA007, 0x33}, {0x8004, 1}},
         {3, 4, 5, 6}, {9, 1, 2, 3, 4, 5, 6, 0x33}, "0011"},
        {182, {{0xA000, 0}, {0xC000, 6}, {0xA000, 1}, {0xC000, 0x21}, {0xA000, 2}, {0xC000, 8}, {0xA000, 3},
               {0xC000, 0x23}, {0xA000, 4}, {0xC000, 7}, {0xA000, 5}, {0xC000, 8}, {0xA000, 6},
               {0xC000, 0x20}, {0xA000, 7}, {0xC000, 0x22}, {0x8001, 0}},
         {7, 8, 30, 31}, {6, 7, 8, 9, 0x20, 0x21, 0x22, 0x23}, "0101"},
        {189, {{0x4120, 0x20}}, {8, 9, 10, 11}, kDefaultChr, "0011"},
        {189, {{0x6100, 3}, {0x8000, 0}, {0x8001, 6}, {0x8000, 1}, {0x8001, 8}, {0x8000, 2}, {0x8001, 0x20},
               {0x8000, 5}, {0x8001, 0x23}, {0x8000, 6}, {0x8001, 0x11}, {0xA000, 0}},
         {12, 13, 14, 15}, {6, 7, 8, 9, 0x20, 5, 6, 0x23}, "0101"},
        {248, {{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 4}, {0x8000, 2}, {0x8001, 0x20}, {0xA000, 0}},
         {3, 4, 30, 31}, {0, 1, 2, 3, 0x20, 5, 6, 7}, "0101"},
        {248, {{0x6000, 0x82}, {0x8000, 6}, {0x8001, 9}}, {4, 5, 30, 31}, kDefaultChr, "0011"},
    };
    for (const Case& c : cases) {
        const std::string name = "mapper " + std::to_string(c.mapper) + " with " + std::to_string(c.writes.size()) + " writes";
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr) << name;
        EXPECT_TRUE(testhost::errors.empty()) << name;
        Apply(c.writes);
        EXPECT_EQ(SeenPrg(), c.prg) << name;
        EXPECT_EQ(SeenChr(), c.chr) << name;
        if (c.mirroring) {
            EXPECT_EQ(romimage::Mirroring(), c.mirroring) << name;
        }

        const std::vector<uint8_t> state = romimage::SaveState();
        PowerNES();
        for (const auto& w : c.writes) Write(w.first, (uint8_t)~w.second);
        ASSERT_EQ(romimage::LoadState(state), 1) << name;
        EXPECT_EQ(SeenPrg(), c.prg) << name << " after a state load";
        EXPECT_EQ(SeenChr(), c.chr) << name << " after a state load";
        if (c.mirroring) {
            EXPECT_EQ(romimage::Mirroring(), c.mirroring) << name << " after a state load";
        }
    }
}

// ---------------------------------------------------------------------------
// The counters as event tables. A case is a list of steps: writes, and runs
// of clocks (calls of MapIRQHook with so many cycles each, or of the line
// hook); every change of the IRQ line is noted as +t (rises) or -t (falls),
// t counted in cycles or lines from the case's start. The writes of onRise
// run at once whenever the line has risen (the game's handler).

struct Step {
    char kind;  // 'w' write A = V; 'c' n calls of V cycles; 'l' n lines
    uint32_t a;
    int v;
};
Step W(uint32_t A, uint8_t V) { return {'w', A, V}; }
Step Cycles(uint32_t calls, int each) { return {'c', calls, each}; }
Step Lines(uint32_t lines) { return {'l', lines, 1}; }

struct IrqCase {
    const char* what;
    int mapper;
    std::vector<Step> steps;
    Writes onRise;
    std::vector<long> edges;
};

std::vector<long> RunIrqCase(const IrqCase& c) {
    std::vector<long> edges;
    long t = 0;
    bool line = IrqLine();
    auto note = [&]() {
        if (IrqLine() == line) return;
        line = IrqLine();
        edges.push_back(line ? t : -t);
        if (line && !c.onRise.empty()) {
            Apply(c.onRise);
            if (!IrqLine()) {
                line = false;
                edges.push_back(-t);
            }
        }
    };
    for (const Step& s : c.steps) {
        if (s.kind == 'w') {
            Write(s.a, (uint8_t)s.v);
            note();
            continue;
        }
        for (uint32_t i = 0; i < s.a; i++) {
            if (s.kind == 'c') {
                if (MapIRQHook) MapIRQHook(s.v);
                t += s.v;
            } else {
                if (GameHBIRQHook) GameHBIRQHook();
                t++;
            }
            note();
        }
    }
    return edges;
}

TEST_F(IrqBoards, CountersRaiseAndLowerTheLineWhereTheirRulesSay) {
    const IrqCase cases[] = {
        // Bandai: down from the latch while enabled, below 0 it fires and
        // stops; register 0xA acknowledges and reloads.
        {"latch 256", 16, {W(0x600B, 0x00), W(0x600C, 0x01), W(0x600A, 1), Cycles(200, 4)}, {{0x600A, 1}},
         {260, -260, 520, -520, 780, -780}},
        {"latch 0 fires on the first instruction", 16, {W(0x600A, 1), Cycles(3, 2)}, {}, {2}},
        {"disabled: nothing", 16, {W(0x600B, 0x10), W(0x600A, 0), Cycles(100, 4)}, {}, {}},
        {"stays up until 0xA", 153, {W(0x800B, 0x10), W(0x800A, 1), Cycles(20, 1), W(0x800A, 0), Cycles(100, 4)},
         {}, {17, -20}},
        {"157 keeps the Bandai counter", 157, {W(0x600B, 0x08), W(0x600A, 1), Cycles(10, 3)}, {{0x600A, 0}},
         {9, -9}},
        // RAMBO-1 in CPU-cycle mode: one count every four cycles, the first
        // IRQ latch + 1 counts after the reload; acknowledging reloads.
        {"rambo cycles", 64, {W(0xC000, 3), W(0xC001, 1), W(0xE001, 0), Cycles(40, 1)}, {{0xE000, 0}, {0xE001, 0}},
         {16, -16, 32, -32}},
        {"rambo cycles, latch 0", 64, {W(0xC000, 0), W(0xC001, 1), W(0xE001, 0), Cycles(13, 1)},
         {{0xE000, 0}, {0xE001, 0}}, {4, -4, 8, -8, 12, -12}},
        {"rambo lines", 64, {W(0xC000, 3), W(0xC001, 0), W(0xE001, 0), Lines(10)}, {{0xE000, 0}, {0xE001, 0}},
         {4, -4, 8, -8}},
        {"rambo lines, latch 0: the first clock", 158, {W(0xC000, 0), W(0xC001, 0), W(0xE001, 0), Lines(1)}, {}, {1}},
        {"rambo lines: acknowledged a clock late, no reload: 256 clocks on", 64,
         {W(0xC000, 0), W(0xC001, 0), W(0xE001, 0), Lines(2), W(0xE000, 0), W(0xE001, 0), Lines(300)}, {},
         {1, -2, 257}},
        {"rambo cycle mode ignores lines", 64, {W(0xC000, 0), W(0xC001, 1), W(0xE001, 0), Lines(300)}, {}, {}},
        // Mappers 6 and 17: up past 0xFFFF.
        {"17 arms 256 cycles ahead", 17, {W(0x4502, 0x00), W(0x4503, 0xFF), Cycles(300, 1)}, {{0x4501, 0}},
         {256, -256}},
        {"17 stays off until re-armed", 17,
         {W(0x4502, 0x00), W(0x4503, 0xFF), Cycles(300, 1), W(0x4501, 0), Cycles(70000, 1)}, {}, {256, -300}},
        {"6 acknowledges at 0x4501 only", 6,
         {W(0x4502, 0xF0), W(0x4503, 0xFF), Cycles(20, 1), W(0x4502, 0), W(0x4503, 0xFF), W(0x4501, 0)}, {},
         {16, -20}},
        // Jaleco: down from the latch, only while not 0.
        {"18", 18, {W(0xE000, 0), W(0xE001, 1), W(0xF000, 0), W(0xF001, 1), Cycles(20, 3)},
         {{0xF000, 0}, {0xF001, 1}}, {18, -18, 36, -36, 54, -54}},
        {"18 at count 0 never fires", 18, {W(0xF001, 1), Cycles(100, 3)}, {}, {}},
        // 40 and 50: tested before counting, past 4095.
        {"40", 40, {W(0xA000, 0), Cycles(1100, 8)}, {{0x8000, 0}, {0xA000, 0}}, {4104, -4104, 8208, -8208}},
        {"50", 50, {W(0x4120, 1), Cycles(1100, 8)}, {{0x4120, 0}, {0x4120, 1}}, {4104, -4104, 8208, -8208}},
        // 42: held for the last quarter of every 32768 cycles.
        {"42", 42, {W(0xE002, 2), Cycles(17500, 4)}, {}, {24576, -32768, 57344, -65536}},
        // 43: counts always, fires while enabled past 0xFFF.
        {"43", 43, {W(0x8122, 2), Cycles(1100, 4)}, {{0x8122, 0}}, {4096, -4096}},
        {"43 counts while disabled", 43, {Cycles(1100, 4), W(0x8122, 2), Cycles(1, 4)}, {}, {4404}},
        // Irem: fires below -4.
        {"65 latch 0", 65, {W(0x9005, 0), W(0x9006, 0), W(0x9004, 0), W(0x9003, 0x80), Cycles(10, 1)},
         {{0x9003, 0}}, {5, -5}},
        {"65 latch 0x100", 65, {W(0x9005, 1), W(0x9006, 0), W(0x9004, 0), W(0x9003, 0x80), Cycles(100, 4)},
         {{0x9004, 0}, {0x9003, 0x80}}, {264, -264}},
        // Sunsoft: loaded high byte first.
        {"67 0x1234", 67, {W(0xC000, 0x12), W(0xC800, 0x34), W(0xD800, 0x10), Cycles(1200, 4)}, {{0xD800, 0}},
         {4660, -4660}},
        // 73: up to 0xFFFF; any write acknowledges.
        {"73", 73, {W(0x8000, 0xF), W(0x9000, 0xF), W(0xA000, 0xF), W(0xB000, 0xE), W(0xC000, 2), Cycles(2000, 4)},
         {{0xF000, 0}}, {4096, -4096}},
        // Scanline boards.
        {"48 latch 0xFC: the fourth line, then off", 48, {W(0xC000, 0xFC), W(0xC001, 0), W(0xC002, 0), Lines(300)},
         {{0xC003, 0}}, {4, -4}},
        {"91: the eighth line, then held at 8", 91, {W(0x7003, 0), Lines(100)}, {{0x7003, 0}}, {8, -8}},
        {"91 re-armed", 91, {W(0x7002, 0), W(0x7003, 0), Lines(20)}, {{0x7002, 0}, {0x7003, 0}},
         {8, -8, 16, -16}},
        {"114 without an enable", 114, {W(0xE003, 5), Lines(20)}, {{0xE002, 0}}, {5, -5}},
        {"117 waits to be armed", 117, {W(0xC001, 5), W(0xE000, 1), Lines(10), W(0xC003, 0), Lines(20)},
         {{0xC002, 0}}, {15, -15}},
        {"117 armed but disabled", 117, {W(0xC001, 5), W(0xC003, 0), Lines(10)}, {}, {}},
        {"182 disables itself", 182, {W(0xE003, 4), Lines(20)}, {{0xE003, 4}}, {4, -4, 8, -8, 12, -12, 16, -16, 20, -20}},
        {"182 once", 182, {W(0xE003, 4), Lines(20)}, {}, {4}},
        {"189", 189, {W(0xC000, 3), W(0xC001, 0), W(0xE001, 0), Lines(7)}, {{0xE000, 0}, {0xC001, 0}, {0xE001, 0}},
         {3, -3, 6, -6}},
        {"248 reloads itself", 248, {W(0xC000, 2), W(0xC001, 0), W(0xE001, 0), Lines(9)}, {{0xE000, 0}, {0xE001, 0}},
         {3, -3, 6, -6, 9, -9}},
    };
    for (const IrqCase& c : cases) {
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr) << c.what;
        scanline = 0;
        EXPECT_EQ(RunIrqCase(c), c.edges) << c.what;
    }
}

TEST_F(IrqBoards, CounterStateComesBackFromAState) {
    struct Case {
        int mapper;
        Writes writes;
        std::vector<Step> run;
    };
    // Each board is stopped half way to its IRQ; after a power cycle, clocks
    // and a state load it must fire at the same clock as without.
    const Case cases[] = {
        {16, {{0x600B, 0x00}, {0x600C, 0x01}, {0x600A, 1}}, {Cycles(100, 1)}},
        {64, {{0xC000, 9}, {0xC001, 0}, {0xE001, 0}}, {Lines(5)}},
        {64, {{0xC000, 9}, {0xC001, 1}, {0xE001, 0}}, {Cycles(20, 1)}},
        {18, {{0xE001, 4}, {0xF000, 0}, {0xF001, 1}}, {Cycles(30, 1)}},
        {65, {{0x9006, 0x50}, {0x9004, 0}, {0x9003, 0x80}}, {Cycles(30, 1)}},
        {117, {{0xC001, 9}, {0xC003, 0}, {0xE000, 1}}, {Lines(4)}},
        {248, {{0xC000, 9}, {0xC001, 0}, {0xE001, 0}}, {Lines(4)}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr) << c.mapper;
        scanline = 0;
        Apply(c.writes);
        RunIrqCase({"", c.mapper, c.run, {}, {}});
        const std::vector<uint8_t> state = romimage::SaveState();
        const IrqCase rest = {"", c.mapper, {c.run[0].kind == 'l' ? Lines(300) : Cycles(3000, 1)}, {}, {}};
        const std::vector<long> want = RunIrqCase(rest);
        ASSERT_EQ(want.size(), 1u) << c.mapper;

        PowerNES();
        Apply(c.writes);
        RunIrqCase({"", c.mapper, {Lines(7), Cycles(2, 4)}, {}, {}});  // RAMBO-1's cycle phase is not saved
        ASSERT_EQ(romimage::LoadState(state), 1);
        X6502_IRQEnd(ZAMO_IQEXT);
        EXPECT_EQ(RunIrqCase(rest), want) << c.mapper;
    }
}

// ---------------------------------------------------------------------------
// Each board's own rules.

TEST_F(IrqBoards, Mapper6PagesItsChrRamAndAStateBringsThePagesBackBounded) {
    ASSERT_NE(session.Load(Image(6, 16, 0)), nullptr);
    auto pageAt = [](int slot) { return VPage[slot] + slot * 0x400; };
    for (int slot = 0; slot < 8; slot++) ASSERT_EQ(pageAt(slot), MapperCHRRAM + slot * 0x400);
    Write(0x8000, 0x0E);  // PRG 16 KB bank 3, CHR RAM page 2
    EXPECT_EQ(SeenPrg(), (Prg{6, 7, 14, 15}));
    for (int slot = 0; slot < 8; slot++) EXPECT_EQ(pageAt(slot), MapperRAM + 0x4000 + slot * 0x400) << slot;
    EXPECT_EQ(PPUCHRRAM, 0xFF);
    MapperRAM[0x4123] = 0x77;
    const std::vector<uint8_t> state = romimage::SaveState();
    std::map<std::string, uint32_t> fields = romimage::GameFields(state);
    EXPECT_EQ(fields["MEXR"], 32768u);
    EXPECT_EQ(fields["CHRR"], 8192u);

    PowerNES();
    Write(0x8000, 0x01);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenPrg(), (Prg{6, 7, 14, 15}));
    for (int slot = 0; slot < 8; slot++) EXPECT_EQ(pageAt(slot), MapperRAM + 0x4000 + slot * 0x400) << slot;
    EXPECT_EQ(MapperRAM[0x4123], 0x77);

    // Bank-list entries from a state name pages 0-31 and nothing beyond.
    std::vector<uint8_t> bad = state;
    for (const romimage::GameField& f : romimage::GameFieldList(bad))
        if (f.tag.compare(0, 3, "CBL") == 0) {
            bad[f.offset] = 0xFF;
            bad[f.offset + 1] = 0xFF;
        }
    ASSERT_EQ(romimage::LoadState(bad), 1);
    for (int slot = 0; slot < 8; slot++) EXPECT_EQ(pageAt(slot), MapperRAM + 31 * 0x400) << slot;

    // With CHR ROM, the ROM stays until the game picks a RAM page.
    ASSERT_NE(session.Load(Image(6)), nullptr);
    const std::vector<uint8_t> rom = romimage::SaveState();
    Write(0x8000, 0x03);
    const std::vector<uint8_t> ram = romimage::SaveState();
    EXPECT_EQ(pageAt(5), MapperRAM + 0x6000 + 5 * 0x400);
    ASSERT_EQ(romimage::LoadState(rom), 1);
    EXPECT_EQ(SeenChr(), kDefaultChr);
    ASSERT_EQ(romimage::LoadState(ram), 1);
    EXPECT_EQ(pageAt(5), MapperRAM + 0x6000 + 5 * 0x400);
}

TEST_F(IrqBoards, RomAt6000ReadsWhileWritesReachTheWorkRamOrTheBoard) {
    struct Case {
        int mapper;
        Writes writes;
        int at6000;  // the 8 KB bank read there
        bool workRamWrites;
    };
    const Case cases[] = {
        {40, {}, 30, true},
        {42, {{0xE000, 0x17}}, 7, false},
        {43, {}, 2, false},
        {43, {{0x4022, 5}}, 7, false},
        {43, {{0x4F22, 0}}, 4, false},
        {43, {{0x4122, 1}, {0x4023, 6}}, 3, false},
        {50, {}, 15, true},
    };
    for (const Case& c : cases) {
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr) << c.mapper;
        Apply(c.writes);
        EXPECT_EQ(Read(0x6000), c.at6000) << c.mapper;
        EXPECT_EQ(Read(0x7FFF), c.at6000) << c.mapper;
        Write(0x6ABC, 0x99);
        EXPECT_EQ(MapperWRAM[0xABC] == 0x99, c.workRamWrites) << c.mapper;
        const std::vector<uint8_t> state = romimage::SaveState();
        PowerNES();
        ASSERT_EQ(romimage::LoadState(state), 1);
        EXPECT_EQ(Read(0x6000), c.at6000) << c.mapper << " after a state load";
    }
    // Mapper 43 also shows 4 KB bank 16 at 0x5000.
    ASSERT_NE(session.Load(Image(43)), nullptr);
    EXPECT_EQ(Read(0x5000), 8);
    EXPECT_EQ(Read(0x5FFF), 8);
}

TEST_F(IrqBoards, WorkRamHiddenOrKept) {
    struct Case {
        int mapper;
        bool readsWorkRam;
    };
    for (const Case& c : {Case{114, false}, Case{189, false}, Case{248, true}, Case{16, true}, Case{153, true}}) {
        ASSERT_NE(session.Load(Image(c.mapper)), nullptr) << c.mapper;
        MapperWRAM[0x1F00] = 0x42;
        X.dataBus = 0x17;
        EXPECT_EQ(Read(0x7F00), c.readsWorkRam ? 0x42 : 0x17) << c.mapper;
    }
    // Bandai registers sit over the work RAM on 16: its writes go there.
    ASSERT_NE(session.Load(Image(16)), nullptr);
    Write(0x7003, 0x44);
    EXPECT_EQ(MapperWRAM[0x1003], 0);
    EXPECT_EQ(SeenChr()[3], 0x44);
}

TEST_F(IrqBoards, CommandDataRegistersKeepTheirOwnRules) {
    // 114: a data write needs a command write before it, once.
    ASSERT_NE(session.Load(Image(114)), nullptr);
    Write(0xC000, 9);
    EXPECT_EQ(SeenPrg(), kDefaultPrg);
    EXPECT_EQ(SeenChr(), kDefaultChr);
    // 189: a CHR data write does not touch the IRQ latch.
    ASSERT_NE(session.Load(Image(189)), nullptr);
    Write(0xC000, 3);
    Write(0x8000, 2);
    Write(0x8001, 0x55);
    Write(0xC001, 0);
    Write(0xE001, 0);
    scanline = 0;
    EXPECT_EQ(RunIrqCase({"", 189, {Lines(5)}, {}, {}}), (std::vector<long>{3}));
    // 248: in 16 KB mode command 6 is stored and shows when the mode ends.
    ASSERT_NE(session.Load(Image(248)), nullptr);
    Write(0x6000, 0x83);
    Write(0x8000, 6);
    Write(0x8001, 0x09);
    EXPECT_EQ(SeenPrg(), (Prg{6, 7, 30, 31}));
    Write(0x6000, 0x00);
    EXPECT_EQ(SeenPrg(), (Prg{9, 0, 30, 31}));
}

TEST_F(IrqBoards, Rambo158TakesTheNameTablePageFromTheChrBankFetched) {
    ASSERT_NE(session.Load(Image(158)), nullptr);
    auto bank = [](uint8_t reg, uint8_t value) {
        Write(0x8000, 0x20 | reg);
        Write(0x8001, value);
    };
    bank(0, 0x80);
    bank(8, 0x01);
    bank(1, 0x82);
    bank(9, 0x03);
    ASSERT_NE(PPU_hook, nullptr);
    PPU_hook(0x0010);  // a pattern of region 0
    EXPECT_EQ(romimage::Mirroring(), "1111");
    PPU_hook(0x2400);  // name-table slot 1: region 1's page
    EXPECT_EQ(romimage::Mirroring(), "0000");
    PPU_hook(0x2800);
    EXPECT_EQ(romimage::Mirroring(), "1111");
    Write(0xA000, 0);  // no mirroring register on this board
    EXPECT_EQ(romimage::Mirroring(), "1111");
    bank(1, 0x02);  // the region last fetched follows its new bank at once
    EXPECT_EQ(romimage::Mirroring(), "0000");
    EXPECT_EQ(SeenChr(), (Chr{0, 1, 2, 3, 127, 127, 127, 127}));

    const std::vector<uint8_t> state = romimage::SaveState();
    PowerNES();
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(SeenChr(), (Chr{0, 1, 2, 3, 127, 127, 127, 127}));
    PPU_hook(0x2000);
    EXPECT_EQ(romimage::Mirroring(), "1111");
    PPU_hook(0x2C00);
    EXPECT_EQ(romimage::Mirroring(), "0000");
}

TEST_F(IrqBoards, RamboKeepsItsOwnStateFieldsApartFromTheSharedOnes) {
    ASSERT_NE(session.Load(Image(64)), nullptr);
    EXPECT_NE(GameStateRestore, iNESStateRestore);
    std::vector<std::string> tags;
    for (const romimage::GameField& f : romimage::GameFieldList(romimage::SaveState())) tags.push_back(f.tag);
    for (const char* tag : {"CMD", "MIR", "RMOD", "IRQM", "IRQL", "DREG", "R1IC", "R1IA"})
        EXPECT_EQ(std::count(tags.begin(), tags.end(), tag), 1) << tag;
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "IRQC"), 1) << "only the shared counter";
    EXPECT_EQ(romimage::GameFields(romimage::SaveState())["DREG"], 11u);
}

// ---------------------------------------------------------------------------
// The whole path under a running program (tests/asm/irq_boards.s): the board
// raises the line, the CPU takes the IRQ, the handler notes where it landed
// and acknowledges through the board's registers.

struct Landing {
    int line;
    uint64_t time;
};
std::vector<Landing> landings;
void NoteLanding(uint32_t, uint8_t) { landings.push_back({scanline, timestampbase + timestamp}); }

// The fixture for a mapper with its three write tables; the IRQs of each
// frame from the program's third NMI on.
std::vector<std::vector<Landing>> RunFixture(romimage::Session& session, int mapper, const Writes& setup,
                                             const Writes& nmi, const Writes& irq, int frames) {
    std::vector<uint8_t> image = testhost::ReadFile(ZAMO_ASM_DIR "/irq_boards.bin");
    EXPECT_EQ(image.size(), 16u + 16384 + 8192);
    if (image.size() != 16u + 16384 + 8192) return {};
    image[6] = (uint8_t)((mapper & 0x0F) << 4);
    image[7] = (uint8_t)(mapper & 0xF0);
    const std::pair<uint32_t, const Writes*> tables[] = {{0xE000, &setup}, {0xE100, &nmi}, {0xE200, &irq}};
    for (const auto& table : tables) {
        size_t at = 16 + table.first - 0xC000;
        for (const auto& w : *table.second) {
            image[at++] = (uint8_t)w.first;
            image[at++] = (uint8_t)(w.first >> 8);
            image[at++] = w.second;
        }
    }
    if (!session.Load(image)) return {};
    SetWriteHandler(0x5000, 0x5000, NoteLanding);
    std::vector<std::vector<Landing>> result;
    for (int f = 0; f < 20 && (int)result.size() < frames; f++) {
        landings.clear();
        uint8_t* frame;
        int32_t* sound;
        int32_t count;
        ZAMOI_Emulate(&frame, &sound, &count, 0);
        if (RAM[0] >= 3) result.push_back(landings);
    }
    return result;
}

std::vector<int> LinesOf(const std::vector<Landing>& frame) {
    std::vector<int> lines;
    for (const Landing& l : frame) lines.push_back(l.line);
    return lines;
}

std::vector<int> Every(int first, int step) {
    std::vector<int> lines;
    for (int line = first; line < 240; line += step) lines.push_back(line);
    return lines;
}

TEST(IrqBoardPrograms, LineCountersLandOnTheirLinesEveryFrame) {
    romimage::Session session;
    struct Case {
        const char* what;
        int mapper;
        Writes setup, nmi, irq;
        std::vector<int> lines;
    };
    const Case cases[] = {
        // RAMBO-1 skips the pre-render line: latch 20 lands on line 20,
        // then every 21 lines, the acknowledge reloading the counter before
        // the next line's clock.
        {"RAMBO-1 lines", 64, {{0xE001, 0}}, {{0xC000, 20}, {0xC001, 0}}, {{0xE000, 0}, {0xE001, 0}}, Every(20, 21)},
        // Mapper 48 counts up and switches itself off: 256 - 30 from the
        // pre-render line lands on line 28; the handler's enable comes after
        // the next line's clock, so each later IRQ is 31 lines on.
        {"48", 48, {}, {{0xC000, 226}, {0xC001, 0}, {0xC002, 0}}, {{0xC003, 0}, {0xC001, 0}, {0xC002, 0}},
         Every(28, 31)},
        {"248 reloads itself", 248, {{0xE001, 0}}, {{0xC000, 39}, {0xC001, 0}}, {{0xE000, 0}, {0xE001, 0}},
         Every(38, 40)},
    };
    for (const Case& c : cases) {
        const auto frames = RunFixture(session, c.mapper, c.setup, c.nmi, c.irq, 4);
        ASSERT_EQ(frames.size(), 4u) << c.what;
        for (size_t f = 0; f < frames.size(); f++) EXPECT_EQ(LinesOf(frames[f]), c.lines) << c.what << " frame " << f;
    }
}

TEST(IrqBoardPrograms, CycleCountersLandEveryPeriodThroughTheFrame) {
    romimage::Session session;
    struct Case {
        const char* what;
        int mapper;
        Writes setup, irq;
        int period;  // cycles from the reloading write to the IRQ
    };
    const Case cases[] = {
        {"Bandai", 16, {{0x600B, 0xE8}, {0x600C, 0x03}, {0x600A, 1}}, {{0x600A, 1}}, 1001},
        {"RAMBO-1 cycles", 64, {{0xC000, 249}, {0xC001, 1}, {0xE001, 0}}, {{0xE000, 0}, {0xE001, 0}}, 1000},
        {"Sunsoft", 67, {{0xC000, 0x03}, {0xC000, 0xE8}, {0xD800, 0x10}},
         {{0xD800, 0x10}, {0xC000, 0x03}, {0xC000, 0xE8}}, 1000},
        {"FFE", 17, {{0x4502, 0x18}, {0x4503, 0xFC}}, {{0x4502, 0x18}, {0x4503, 0xFC}}, 1000},
    };
    for (const Case& c : cases) {
        const auto frames = RunFixture(session, c.mapper, c.setup, {}, c.irq, 3);
        ASSERT_EQ(frames.size(), 3u) << c.what;
        std::vector<Landing> all;
        for (const auto& frame : frames) all.insert(all.end(), frame.begin(), frame.end());
        ASSERT_GE(all.size(), 3u * 29780 / (c.period + 150)) << c.what;
        // Each IRQ comes the period after the handler's reloading write,
        // which lands 40 to 150 cycles after the IRQ; the same gap
        // every time, but where an NMI's handler holds the IRQ back.
        std::map<uint64_t, int> gaps;
        for (size_t i = 1; i < all.size(); i++) gaps[all[i].time - all[i - 1].time]++;
        const auto modal = std::max_element(gaps.begin(), gaps.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_GE(modal->first, (uint64_t)c.period + 40) << c.what;
        EXPECT_LE(modal->first, (uint64_t)c.period + 150) << c.what;
        EXPECT_GE(modal->second, (int)all.size() - 1 - 2 * 3) << c.what;
        for (const auto& gap : gaps) EXPECT_GE(gap.first, (uint64_t)c.period) << c.what;
    }
}

}  // namespace
