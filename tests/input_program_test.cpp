// A 6502 program reading the controller ports through the processor: the
// bits it sees, with the bus's top bits, under each adapter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "testhost.h"

namespace {

struct PortProgram : ::testing::Test {
    std::string dir;
    uint32_t pads = 0;
    void SetUp() override {
        dir = testhost::StartCore("inp");
        ASSERT_FALSE(dir.empty());
        testhost::Clear();
    }
    void TearDown() override {
        ZAMOI_CloseGame();
        ZAMOI_SetInput(0, 0, nullptr, 0);
        ZAMOI_SetInput(1, 0, nullptr, 0);
        ZAMOI_SetInputFC(0, nullptr, 0);
        ZAMOI_DisableFourScore(0);
        testhost::RemoveTree(dir);
    }
    // Loads the program, plugs gamepads as the host does after a load, and
    // runs two frames.
    void Run(int expansion, int fourScoreOff) {
        ASSERT_NE(ZAMOI_LoadGame(ZAMO_ASM_DIR "/inp_ports.bin"), nullptr);
        ZAMOI_SetInput(0, 1, &pads, 0);
        ZAMOI_SetInput(1, 1, &pads, 0);
        ZAMOI_SetInputFC(expansion, nullptr, 0);
        ZAMOI_DisableFourScore(fourScoreOff);
        uint8_t* frame;
        int32_t* sound;
        int32_t count;
        for (int i = 0; i < 2; i++) ZAMOI_Emulate(&frame, &sound, &count, 0);
        ASSERT_EQ(X.jammed, 1) << "the program did not finish";
    }
};

struct Case {
    const char* name;
    int expansion, fourScoreOff;
    uint8_t port0[24], port1[24];
};

// Pad 1 = A, Start, Right (0x89); pad 2 = B, Up (0x12); pad 3 = Select,
// Down, Left (0x64); pad 4 = A, B (0x03). Every read carries $40, the
// address byte the bus held.
const Case Cases[] = {
    {"Four Score",
     0, 0,
     {0x41, 0x40, 0x40, 0x41, 0x40, 0x40, 0x40, 0x41, 0x40, 0x40, 0x41, 0x40,
      0x40, 0x41, 0x41, 0x40, 0x40, 0x40, 0x40, 0x41, 0x40, 0x40, 0x40, 0x40},
     {0x40, 0x41, 0x40, 0x40, 0x41, 0x40, 0x40, 0x40, 0x41, 0x41, 0x40, 0x40,
      0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x41, 0x40, 0x40, 0x40, 0x40, 0x40}},
    {"Four Score off",
     0, 1,
     {0x41, 0x40, 0x40, 0x41, 0x40, 0x40, 0x40, 0x41, 0x41, 0x41, 0x41, 0x41,
      0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41},
     {0x40, 0x41, 0x40, 0x40, 0x41, 0x40, 0x40, 0x40, 0x41, 0x41, 0x41, 0x41,
      0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41}},
    {"Famicom adapter",
     3, 1,
     {0x41, 0x40, 0x42, 0x41, 0x40, 0x42, 0x42, 0x41, 0x43, 0x43, 0x43, 0x43,
      0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43},
     {0x42, 0x43, 0x40, 0x40, 0x41, 0x40, 0x40, 0x40, 0x43, 0x43, 0x43, 0x43,
      0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x43}},
};

TEST_F(PortProgram, ReadsUnderEachAdapter) {
    pads = 0x03641289;
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        Run(c.expansion, c.fourScoreOff);
        EXPECT_EQ(std::vector<uint8_t>(RAM + 0x300, RAM + 0x318), std::vector<uint8_t>(c.port0, c.port0 + 24));
        EXPECT_EQ(std::vector<uint8_t>(RAM + 0x320, RAM + 0x338), std::vector<uint8_t>(c.port1, c.port1 + 24));
    }
}

TEST_F(PortProgram, RepeatedOneIsNoStrobeButAFallingEdgeIs) {
    pads = 0x00000001;
    Run(0, 0);
    EXPECT_EQ(RAM[0x340], 0x40);  // the 25th read since the strobe
    EXPECT_EQ(RAM[0x341], 0x41);  // A again
}

}  // namespace
