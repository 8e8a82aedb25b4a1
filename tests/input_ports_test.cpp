// The controller ports as a game reads them: the 0x4016 strobe edge, the bit
// order, open-bus bits 6 and 7, the Four Score and its signature, the
// Famicom four-player adapter, the VS cabinet's port bits, the per-frame
// hand-over of the host's buffers, and the simple commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "testhost.h"

namespace {

// Drives the core's port handlers directly through the ARead and BWrite tables, with no processor
// running. The fixture builds a bare game record, plugs a gamepad into both ports and powers the
// input on. A typical test then fills the host's pad words, has ZAMO_UpdateInput copy them into
// the core, strobes, and compares the bits read one at a time. That order matters, because reads
// see what the last hand-over delivered and continue from the last strobe. The cabinet fixture
// repeats the plugging after changing the game kind, and recording devices and a recording board
// log calls where the sequence itself is under test.
uint8_t Read(uint32_t address) { return ARead[address](address); }
void Write(uint32_t address, uint8_t value) { BWrite[address](address, value); }
void Strobe() {
    Write(0x4016, 1);
    Write(0x4016, 0);
}

// Each read advances the port's counter, so a second call without a strobe carries on where the
// first stopped. The default mask drops the bus bits; mask 3 also keeps bit 1, where the Famicom
// adapter puts its pads.
std::vector<int> Bits(uint32_t address, int count, uint8_t mask = 1) {
    std::vector<int> out;
    for (int i = 0; i < count; i++) out.push_back(Read(address) & mask);
    return out;
}

// LSB-first bits of a pad byte.
std::vector<int> PadBits(uint8_t pad, int shift = 0) {
    std::vector<int> out;
    for (int i = 0; i < 8; i++) out.push_back(((pad >> i) & 1) << shift);
    return out;
}

// The first list is taken by value, so appending to it leaves the caller's list unchanged.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Global because the board hook is a plain function with nowhere else to keep its log. It outlives
// a test, so clear it before use.
std::vector<int> lifeCycleCalls;
void RecordingBoard(int32_t code) { lifeCycleCalls.push_back(code); }

// The pad words are members because the core keeps the pointers given to ZAMOI_SetInput and reads
// through them at each later ZAMO_UpdateInput.
struct Ports : ::testing::Test {
    uint32_t pads0 = 0, pads1 = 0;
    void SetUp() override {
        ASSERT_EQ(ZAMOI_Initialize(), 1);
        ZAMOGameInfo = (GameInfo*)calloc(1, sizeof(GameInfo));
        // The kind must be set before the gamepads are plugged, since it decides which gamepad
        // device a port gets.
        ZAMOGameInfo->kind = GIT_CART;
        zamoindbg = 0;
        FSDisable = 0;
        vsdip = 0;
        coinon = 0;
        ZAMO_ResetMemoryMap();
        ZAMOI_SetInput(0, 1, &pads0, 0);
        ZAMOI_SetInput(1, 1, &pads1, 0);
        ZAMOI_SetInputFC(0, nullptr, 0);
        InitializeInput();
        // Gives the open-bus bits a known value: plain port reads then carry 0x40 on top of the
        // button bits.
        X.dataBus = 0x40;
        testhost::Clear();
    }
    void TearDown() override {
        free(ZAMOGameInfo);
        ZAMOGameInfo = nullptr;
        GameInterface = nullptr;
        zamoindbg = 0;
        FSDisable = 0;
        vsdip = 0;
        coinon = 0;
        // Replaces the pointers to the pad words, which die with the fixture while the core's
        // globals live on.
        ZAMOI_SetInput(0, 0, nullptr, 0);
        ZAMOI_SetInput(1, 0, nullptr, 0);
        ZAMOI_SetInputFC(0, nullptr, 0);
        ZAMO_ResetMemoryMap();
    }
    // Pads 1-4 as the host hands them: one word, pad n in byte n - 1.
    void SetPads(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4) {
        // The casts come before the shifts because a uint8_t would be promoted to signed int, and
        // a pad 4 with its top bit set would shift into the sign. Pads 0x81, 0x42, 0x3C, 0xC3 give
        // 0xC33C4281. Both ports get the same word and pick their own bytes from it.
        pads0 = pads1 = (uint32_t)p1 | (uint32_t)p2 << 8 | (uint32_t)p3 << 16 | (uint32_t)p4 << 24;
        ZAMO_UpdateInput();
    }
};

TEST_F(Ports, EightReadsGivePad1ButtonsInOrderAndBusBitsOnTop) {
    // A, Select, Down, Right pressed.
    SetPads(0xA5, 0, 0, 0);
    struct Case {
        uint8_t bus;
        uint8_t top;
    };
    // The expected top is the bus value masked with 0xC0: 0xFF leaves 0xC0, and 0x3F leaves
    // nothing.
    for (const Case& c : {Case{0x40, 0x40}, Case{0xFF, 0xC0}, Case{0x3F, 0x00}, Case{0x80, 0x80}}) {
        X.dataBus = c.bus;
        // Strobing inside the loop restarts the count, so each bus value is checked from button A.
        Strobe();
        const int order[8] = {1, 0, 1, 0, 0, 1, 0, 1};  // A B Select Start Up Down Left Right
        for (int i = 0; i < 8; i++) EXPECT_EQ(Read(0x4016), c.top | order[i]) << "bus " << (int)c.bus << " read " << i;
    }
}

TEST_F(Ports, OnlyTheFallingEdgeOfBit0Strobes) {
    SetPads(0x01, 0, 0, 0);
    Strobe();
    EXPECT_EQ(Read(0x4016) & 1, 1);  // A
    Write(0x4016, 1);
    Write(0x4016, 1);
    EXPECT_EQ(Read(0x4016) & 1, 0);  // still counting: B
    Write(0x4016, 2);                // bit 0 was 1, is now 0: strobe
    EXPECT_EQ(Read(0x4016) & 1, 1);  // A again
    Write(0x4016, 0);
    Write(0x4016, 0);                // no rising edge before it: no strobe
    // The last read returned A and left the counter at B, which is released. Had either zero
    // strobed, this would read A again and give 1.
    EXPECT_EQ(Read(0x4016) & 1, 0);
    EXPECT_EQ(LastStrobe, 0);
}

TEST_F(Ports, FourScoreDeliversPads3And4AndItsSignature) {
    SetPads(0x81, 0x42, 0x3C, 0xC3);
    Strobe();
    // Reads 1 to 8 are the port's own pad, 9 to 16 the extra pad, and 17 to 24 the signature, so
    // the fourth signature bit is read 16 + 4 = 20.
    std::vector<int> port0 = Join(Join(PadBits(0x81), PadBits(0x3C)), {0, 0, 0, 1, 0, 0, 0, 0});
    std::vector<int> port1 = Join(Join(PadBits(0x42), PadBits(0xC3)), {0, 0, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(Bits(0x4016, 24), port0);  // read 20 of 0x4016 is the 1
    EXPECT_EQ(Bits(0x4017, 24), port1);  // read 19 of 0x4017
}

TEST_F(Ports, WithoutFourScoreEveryReadAfterTheEighthIs1) {
    ZAMOI_DisableFourScore(1);
    SetPads(0x00, 0x00, 0xFF, 0x00);
    Strobe();
    EXPECT_EQ(Bits(0x4016, 30), Join(PadBits(0), std::vector<int>(22, 1)));
    // Pad 4 is 0x00, so the ones from read 9 on this port cannot be its buttons. Thirty reads also
    // run past the 24 a Four Score would fill.
    EXPECT_EQ(Bits(0x4017, 30), Join(PadBits(0), std::vector<int>(22, 1)));
}

TEST_F(Ports, ReadCounterWrapsAfter256Reads) {
    SetPads(0x01, 0, 0, 0);
    Strobe();
    // No strobe follows these reads, so the A seen below comes from the counter having wrapped to
    // 0.
    Bits(0x4016, 256);
    EXPECT_EQ(joy_readbit[0], 0);
    EXPECT_EQ(Read(0x4016) & 1, 1);
}

TEST_F(Ports, DebuggerReadsLeaveTheCounter) {
    SetPads(0x01, 0, 0, 0);
    Strobe();
    zamoindbg = 1;
    // Three reads in a row return A. The ordinary reads that follow still start at A and then move
    // on to B.
    EXPECT_EQ(Bits(0x4016, 3), (std::vector<int>{1, 1, 1}));
    zamoindbg = 0;
    EXPECT_EQ(Bits(0x4016, 2), (std::vector<int>{1, 0}));
}

TEST_F(Ports, FamicomAdapterPutsPads3And4OnBit1) {
    ZAMOI_SetInputFC(3, nullptr, 0);
    SetPads(0x0F, 0xF0, 0x55, 0x33);
    Strobe();
    std::vector<int> want0, want1;
    for (int i = 0; i < 8; i++) {
        // For 0x0F and 0x55 the first port should give 3, 1, 3, 1, 2, 0, 2, 0: the own pad adds 1
        // and the extra pad adds 2.
        want0.push_back(((0x0F >> i) & 1) | (((0x55 >> i) & 1) << 1));
        want1.push_back(((0xF0 >> i) & 1) | (((0x33 >> i) & 1) << 1));
    }
    EXPECT_EQ(Bits(0x4016, 8, 3), want0);
    EXPECT_EQ(Bits(0x4017, 8, 3), want1);
    // Past eight reads the adapter holds bit 1 high.
    EXPECT_EQ(Read(0x4016) & 2, 2);
    EXPECT_EQ(Read(0x4017) & 2, 2);
    EXPECT_EQ(Read(0x4016) & 0xC0, 0x40);
}

TEST_F(Ports, DeviceNumbers) {
    struct Case {
        int port, type;
        PortDevice* expected;
    };
    const Case cases[] = {
        {0, 0, &DummyJPort}, {0, 1, &GPC}, {1, 1, &GPC}, {0, 6, &GPC},  // past the table: kept
        {0, 99, &GPC},       {1, 0, &DummyJPort}, {1, 6, &DummyJPort},
    };
    // The order of the cases matters: a number past the table keeps the device from the earlier
    // case for that port. Type 6 thus leaves a gamepad on port 0 but the empty device on port 1.
    for (const Case& c : cases) {
        ZAMOI_SetInput(c.port, c.type, &pads0, 7);
        EXPECT_EQ(JPorts[c.port], c.expected) << c.port << "/" << c.type;
        // The number is stored even when it selects no device, so JPType and JPorts can disagree.
        EXPECT_EQ(JPType[c.port], c.type);
        EXPECT_EQ(JPAttrib[c.port], 7);
    }
    ZAMOI_SetInputFC(3, nullptr, 0);
    EXPECT_EQ(FCExp, &FAMI4C);
    ZAMOI_SetInputFC(13, nullptr, 0);
    EXPECT_EQ(FCExp, &FAMI4C);
    ZAMOI_SetInputFC(0, nullptr, 0);
    // An empty expansion slot is a null pointer, while an empty controller port has a dummy
    // device.
    EXPECT_EQ(FCExp, nullptr);
    EXPECT_EQ(InputScanlineHook, nullptr);  // no plugged device watches the picture
}

TEST_F(Ports, EmptyPortReadsOnlyTheBus) {
    ZAMOI_SetInput(0, 0, nullptr, 0);
    X.dataBus = 0xFF;
    EXPECT_EQ(Read(0x4016), 0xC0);
    X.dataBus = 0x40;
    EXPECT_EQ(Read(0x4016), 0x40);
}

TEST_F(Ports, EachPortTakesItsOwnPadsFromItsBuffer) {
    pads0 = 0x44332211;
    pads1 = 0x88776655;
    ZAMO_UpdateInput();
    // Port 0 takes bytes 0 and 2 of its word, and port 1 takes bytes 1 and 3 of its own. The two
    // words differ here so that a read from the wrong buffer would show.
    EXPECT_EQ(joy[0], 0x11);
    EXPECT_EQ(joy[1], 0x66);
    EXPECT_EQ(joy[2], 0x33);
    EXPECT_EQ(joy[3], 0x88);
    EXPECT_EQ(ZAMO_GetJoyJoy(), 0x11 | 0x66 | 0x33 | 0x88);
    // A port whose device is not a gamepad leaves its pads alone.
    ZAMOI_SetInput(0, 0, &pads0, 0);
    pads0 = pads1 = 0;
    ZAMO_UpdateInput();
    EXPECT_EQ(joy[0], 0x11);
    EXPECT_EQ(joy[1], 0x00);
}

TEST_F(Ports, PowerOnClearsPadsCountersAndStrobe) {
    SetPads(0xFF, 0xFF, 0xFF, 0xFF);
    // Leaves the strobe bit at 1, and the next read moves port 1's counter, so both have something
    // to clear.
    Write(0x4016, 1);
    Read(0x4017);
    InitializeInput();
    EXPECT_EQ(ZAMO_GetJoyJoy(), 0);
    EXPECT_EQ(joy_readbit[1], 0);
    EXPECT_EQ(LastStrobe, 0);
    EXPECT_EQ(JPorts[0], &GPC);  // rebuilt from the chosen numbers
}

TEST_F(Ports, StateFieldsHoldCountersPadsAndStrobe) {
    struct Field {
        const char* tag;
        void* data;
        uint32_t size;
    };
    const Field want[] = {{"JYRB", joy_readbit, 2}, {"JOYS", joy, 4}, {"LSTS", &LastStrobe, 1}};
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(ZAMOCTRL_STATEINFO[i].tag, want[i].tag);
        EXPECT_EQ(ZAMOCTRL_STATEINFO[i].data, want[i].data);
        EXPECT_EQ(ZAMOCTRL_STATEINFO[i].size, want[i].size);
    }
    EXPECT_EQ(ZAMOCTRL_STATEINFO[3].data, nullptr);
}

// A device of every slot, recording each call, to show how the ports drive
// whatever is plugged in.
std::vector<std::string> deviceCalls;
void Note(const std::string& text) { deviceCalls.push_back(text); }
PortDevice RecordingPort = {
    [](int32_t port) -> uint8_t {
        Note("read " + std::to_string(port));
        // The result names the port: 0x11 can only have come from port 1.
        return (uint8_t)(0x10 + port);
    },
    [](uint8_t v) { Note("write " + std::to_string(v)); },
    [](int32_t port) { Note("strobe " + std::to_string(port)); },
    [](int32_t port, void*, int32_t attrib) { Note("update " + std::to_string(port) + " " + std::to_string(attrib)); },
    [](int32_t port, uint8_t*, uint8_t*, uint32_t, int32_t pixels) {
        Note("scanline " + std::to_string(port) + " " + std::to_string(pixels));
    },
    [](int32_t port, uint8_t*, int32_t attrib) { Note("draw " + std::to_string(port) + " " + std::to_string(attrib)); },
};
ExpansionDevice RecordingExpansion = {
    [](int32_t port, uint8_t value) -> uint8_t {
        Note("fc read " + std::to_string(port) + " " + std::to_string(value));
        // Setting bit 2 on top of the value passed in shows that the expansion device's result is
        // the one the game gets.
        return (uint8_t)(value | 4);
    },
    [](uint8_t v) { Note("fc write " + std::to_string(v)); },
    [] { Note("fc strobe"); },
    [](void*, int32_t attrib) { Note("fc update " + std::to_string(attrib)); },
    [](uint8_t*, uint8_t*, uint32_t, int32_t pixels) { Note("fc scanline " + std::to_string(pixels)); },
    [](uint8_t*, int32_t attrib) { Note("fc draw " + std::to_string(attrib)); },
};

TEST_F(Ports, PluggedDevicesAreDrivenThroughEverySlot) {
    // Numbers past the tables keep what is plugged, here the recording devices.
    JPorts[0] = JPorts[1] = &RecordingPort;
    // The devices are put in place first, because the calls below keep them, store the attributes
    // 5, 6 and 7, and leave the scanline hook set.
    FCExp = &RecordingExpansion;
    ZAMOI_SetInput(0, 50, &pads0, 5);
    ZAMOI_SetInput(1, 50, &pads1, 6);
    ZAMOI_SetInputFC(50, nullptr, 7);
    ASSERT_NE(InputScanlineHook, nullptr);
    deviceCalls.clear();

    // The expansion device receives the full byte 7, while the port devices receive just bit 0.
    Write(0x4016, 0x07);
    Write(0x4016, 0x06);
    // Port 1 returns 0x11, logged as 17, and the expansion adds 4. The bus's 0x40 is absent from
    // the logged value, so it is merged in separately.
    EXPECT_EQ(Read(0x4017), 0x40 | 0x11 | 4);
    ZAMO_UpdateInput();
    ZAMO_DrawInput(XBuf);
    InputScanlineHook(nullptr, nullptr, 0, 24);
    EXPECT_EQ(deviceCalls, (std::vector<std::string>{
                               "fc write 7", "write 1", "write 1",                              // rising edge
                               "fc write 6", "write 0", "write 0", "strobe 0", "strobe 1", "fc strobe",  // falling
                               "read 1", "fc read 1 17",                                        // 0x4017
                               "update 0 5", "update 1 6", "fc update 7",                       // hand-over
                               "draw 0 5", "draw 1 6", "fc draw 7",                             // end of frame
                               "scanline 0 24", "scanline 1 24", "fc scanline 24",              // renderer
                           }));

    ZAMOI_SetInput(0, 1, &pads0, 0);
    ZAMOI_SetInput(1, 1, &pads1, 0);
    EXPECT_NE(InputScanlineHook, nullptr);  // the expansion device still watches
    ZAMOI_SetInputFC(0, nullptr, 0);
    EXPECT_EQ(InputScanlineHook, nullptr);
}

struct VsPorts : Ports {
    void SetUp() override {
        Ports::SetUp();
        ZAMOGameInfo->kind = GIT_VSUNI;
        // The base set-up plugged the gamepads while the kind was still a cartridge, so they are
        // plugged again to get the cabinet's device.
        ZAMOI_SetInput(0, 1, &pads0, 0);
        ZAMOI_SetInput(1, 1, &pads1, 0);
        InitializeInput();
    }
};

TEST_F(VsPorts, GamepadHasNoFourScoreAndReads1PastEight) {
    EXPECT_EQ(JPorts[0], &GPCVS);
    SetPads(0x81, 0x00, 0xFF, 0xFF);
    Strobe();
    EXPECT_EQ(Bits(0x4016, 12), Join(PadBits(0x81), {1, 1, 1, 1}));
    // After twelve reads the counter still stands at 8, so here it does not wrap round to button
    // A.
    EXPECT_EQ(joy_readbit[0], 8);
}

TEST_F(VsPorts, CoinAndDipSwitchesShareThePortBitsWithoutOpenBus) {
    X.dataBus = 0xFF;
    vsdip = 0xA6;  // switches 1, 2, 5, 7
    SetPads(0x01, 0x01, 0, 0);
    Strobe();
    // Switches 0 and 1 appear on bits 3 and 4: 0xA6 shifted left by 3 and masked with 0x18 is
    // 0x10, so the read is 0x11. Open bus would have added 0xC0.
    EXPECT_EQ(Read(0x4016), 0x01 | ((0xA6 << 3) & 0x18));
    // Switches 2 to 7 keep their own bit positions: 0xA6 without its low two bits is 0xA4.
    EXPECT_EQ(Read(0x4017), 0xA4 | 0x01);
    ZAMO_DoSimpleCommand(7);
    EXPECT_EQ(Read(0x4016) & 4, 4);
}

TEST_F(VsPorts, HotKeyCoinReadsAsInsertedForFiveFrames) {
    ZAMOI_VSUniCoin();
    int frames = 0;
    for (int i = 0; i < 10; i++) {
        // The coin counter starts at 6 and drops before the game reads, so the reads see it at 5,
        // 4, 3, 2 and 1.
        ZAMO_UpdateInput();  // each frame starts with the hand-over
        if (Read(0x4016) & 4) frames++;
    }
    EXPECT_EQ(frames, 5);
}

TEST_F(Ports, SimpleCommandsDriveTheConsoleAndTheCabinet) {
    GameInterface = RecordingBoard;
    lifeCycleCalls.clear();
    ZAMOI_ResetNES();
    ZAMOI_PowerNES();
    ZAMO_DoSimpleCommand(1);
    // A reset reaches the board as 1 and a power cycle as 2; simple command 1 is another reset.
    EXPECT_EQ(lifeCycleCalls, (std::vector<int>{1, 2, 1}));

    for (int n = 0; n < 8; n++) {
        ZAMOI_VSUniToggleDIP(n);
        // Switches 0 to n are on by now, so n = 2 gives 7. The cast matches the byte-wide vsdip.
        EXPECT_EQ(vsdip, (uint8_t)((2 << n) - 1)) << n;
    }
    // Commands from 8 up toggle switch n as 8 + n, so this turns switch 3 back off: 0xFF becomes
    // 0xF7.
    ZAMO_DoSimpleCommand(8 + 3);
    EXPECT_EQ(vsdip, 0xF7);
    ZAMOI_VSUniToggleDIP(8);   // no switch 8
    ZAMOI_VSUniToggleDIP(16);  // would otherwise be the disk command 24
    ZAMOI_VSUniToggleDIP(-7);  // would otherwise be a reset
    EXPECT_EQ(vsdip, 0xF7);
    ZAMOI_VSUniCoin();
    EXPECT_EQ(coinon, 6);
    for (int unknown : {0, 3, 4, 5, 6, 16, 23, 27, -1}) ZAMO_DoSimpleCommand(unknown);
    EXPECT_EQ(lifeCycleCalls.size(), 3u);
    EXPECT_EQ(ZAMOI_FDSInsert(), 1);
    EXPECT_EQ(ZAMOI_FDSEject(), 1);
}

}  // namespace
