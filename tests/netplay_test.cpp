// Network play without a transport: its switches, the released pads and the
// blocked console commands while it is on, and the packets it builds byte
// for byte.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "driver.h"
#include "input.h"
#include "netplay.h"
#include "state.h"
#include "testhost.h"
#include "x6502.h"

namespace {

// Each test runs against a real core started in a temporary directory with the demo program loaded
// and one pad word attached to port 0. Tests flip the network switch, run frames or issue console
// commands, then read the core's globals: the pad bytes, the frame count and the last packet
// built. Those globals outlive a test, so tear-down has to put the switch, the game and the pad
// pointer back.
struct Netplay : ::testing::Test {
    std::string dir;
    uint32_t pads = 0;
    void SetUp() override {
        dir = testhost::StartCore("net");
        ASSERT_FALSE(dir.empty());
        ASSERT_NE(ZAMOI_LoadGame(ZAMO_ASM_DIR "/demo.bin"), nullptr);
        ZAMOI_SetInput(0, 1, &pads, 0);
        // Drops what loading printed, so a test can compare the whole message text.
        testhost::Clear();
    }
    void TearDown() override {
        // Stopping while off prints a complaint, hence the check; left on, the switch would carry
        // over into the next test.
        if (ZAMOnetplay) ZAMOI_NetplayStop();
        ZAMOI_CloseGame();
        // The pad word is a member of this fixture, so the core must let go of its address before
        // the fixture is destroyed.
        ZAMOI_SetInput(0, 0, nullptr, 0);
        testhost::RemoveTree(dir);
    }
    void Frame() {
        uint8_t* frame;
        int32_t* sound;
        int32_t count;
        ZAMOI_Emulate(&frame, &sound, &count, 0);
    }
};

TEST_F(Netplay, StoppingWhileOffOnlyComplains) {
    ZAMOI_NetplayStop();
    EXPECT_EQ(testhost::messages, "Check your code!\n");
    EXPECT_EQ(ZAMOnetplay, 0);
}

TEST_F(Netplay, StartRefusesABadDivisorOrPlayerCount) {
    EXPECT_EQ(ZAMOI_NetplayStart(1, 0), 0);
    EXPECT_EQ(ZAMOI_NetplayStart(0, 1), 0);
    EXPECT_EQ(ZAMOI_NetplayStart(5, 1), 0);
    EXPECT_EQ(ZAMOI_NetplayStart(-1, 1), 0);
    EXPECT_EQ(ZAMOnetplay, 0);
    EXPECT_EQ(ZAMOI_NetplayStart(2, 3), 1);
    EXPECT_EQ(ZAMOnetplay, 1);
    EXPECT_EQ(numlocal, 2);
    EXPECT_EQ(netdivisor, 3);
}

TEST_F(Netplay, PadsReadReleasedAndTheFrameCountRunsModuloTheDivisor) {
    pads = 0xFF;
    // Shows the buttons arriving while play is local, so the zeros below come from network play.
    Frame();
    EXPECT_EQ(joy[0], 0xFF);
    ASSERT_EQ(ZAMOI_NetplayStart(1, 3), 1);
    std::vector<int> counts;
    for (int i = 0; i < 4; i++) {
        Frame();
        EXPECT_EQ(joy[0], 0) << "the peer's buffer stays empty";
        counts.push_back(netdcount);
    }
    // With divisor 3 the count steps 1, 2, then 3 wraps to 0, then 1 again.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(netjoy, 0u);
    ZAMOI_NetplayStop();
    Frame();
    EXPECT_EQ(joy[0], 0xFF);
}

TEST_F(Netplay, ConsoleCommandsBecomeCommandPackets) {
    ASSERT_EQ(ZAMOI_NetplayStart(2, 1), 1);
    X.interrupts = 0;
    ZAMOI_ResetNES();
    EXPECT_EQ(X.interrupts & ZAMO_IQRESET, 0u) << "no reset";
    EXPECT_EQ(netLastPacket, (std::vector<uint8_t>{0xFF, 0, 0, 0, 0, 0, 1}));
    ZAMOI_VSUniCoin();
    EXPECT_EQ(netLastPacket, (std::vector<uint8_t>{0xFF, 0, 0, 0, 0, 0, 7}));
    // Four different bytes expose the order: the value goes out low byte first, between 0xFF, 0
    // and the closing command number.
    ZAMONET_SendCommand(0x42, 0x01020304);
    EXPECT_EQ(netLastPacket, (std::vector<uint8_t>{0xFF, 0, 4, 3, 2, 1, 0x42}));
    ZAMOI_NetplayStop();
    ZAMOI_ResetNES();
    EXPECT_EQ(X.interrupts & ZAMO_IQRESET, (uint32_t)ZAMO_IQRESET) << "carried out again";
}

// Takes a low-byte-first 32-bit length followed by a zlib stream; a short packet, a failed
// decompression or a wrong length all give an empty result.
std::vector<uint8_t> Unpack(const std::vector<uint8_t>& packet) {
    if (packet.size() < 4) return {};
    const uint32_t length = packet[0] | packet[1] << 8 | packet[2] << 16 | (uint32_t)packet[3] << 24;
    std::vector<uint8_t> data(length);
    // Goes in as the buffer's capacity and comes back as the number of bytes written.
    uLongf size = length;
    if (uncompress(data.data(), &size, packet.data() + 4, (uLong)(packet.size() - 4)) != Z_OK || size != length)
        return {};
    return data;
}

TEST_F(Netplay, FilePacketsHoldTheLengthAndTheCompressedFile) {
    const std::string path = dir + "/file.bin";
    std::vector<uint8_t> content(3000);
    for (size_t i = 0; i < content.size(); i++) content[i] = (uint8_t)(i * 7);
    ASSERT_TRUE(testhost::WriteFile(path, content));
    EXPECT_EQ(ZAMONET_SendFile(0x80, path.c_str()), 1);
    EXPECT_EQ(Unpack(netLastPacket), content);
    EXPECT_EQ(ZAMONET_SendFile(0x80, (dir + "/missing").c_str()), 0);
}

TEST_F(Netplay, ALoadedStateIsPassedOnAsAFile) {
    const std::string state = dir + "/one.zms";
    ZAMOI_SaveState(state.c_str());
    ASSERT_EQ(ZAMOI_NetplayStart(1, 1), 1);
    // Emptied so that whatever is found afterwards was sent by the load.
    netLastPacket.clear();
    ZAMOI_LoadState(state.c_str());
    const std::vector<uint8_t> sent = Unpack(netLastPacket);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(std::string(sent.begin(), sent.begin() + 3), "ZMS");
    netLastPacket.clear();
    ZAMOI_LoadState((dir + "/missing.zms").c_str());
    EXPECT_TRUE(netLastPacket.empty()) << "a failed load sends nothing";
}

}  // namespace
