// Reads made by the debugger have no side effects: after every board's
// power-on, with each input device plugged, and for the music player, every
// address is read twice through the handler tables with the debugger's flag
// set, and the whole machine state (everything a save state holds) must be
// exactly as before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boards/boards.h"
#include "debug.h"
#include "driver.h"
#include "fds_image.h"
#include "romimage.h"
#include "testhost.h"
#include "unif_image.h"

namespace {

void ReadEverythingTwice() {
    for (int pass = 0; pass < 2; pass++)
        for (uint32_t address = 0; address < 0x10000; address++) ZAMOI_MemSafePeek(address);
}

void Frames(int n) {
    uint8_t* frame;
    int32_t* sound;
    int32_t count;
    for (int i = 0; i < n; i++) ZAMOI_Emulate(&frame, &sound, &count, 0);
}

// The state before and after the reads, and a save of the state twice over
// as the baseline (a save itself must change nothing).
void ExpectReadsChangeNothing(const std::string& what) {
    SCOPED_TRACE(what);
    const std::vector<uint8_t> before = romimage::SaveState();
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(romimage::SaveState(), before) << "saving twice differs";
    ReadEverythingTwice();
    const std::vector<uint8_t> after = romimage::SaveState();
    ASSERT_EQ(after.size(), before.size());
    size_t first = 0;
    while (first < after.size() && after[first] == before[first]) first++;
    EXPECT_EQ(first, after.size()) << "the state changed at byte " << first;
}

struct DebuggerReads : ::testing::Test {
    romimage::Session session;
    void TearDown() override {
        ZAMOI_SetInput(0, 0, nullptr, 0);
        ZAMOI_SetInput(1, 0, nullptr, 0);
        ZAMOI_SetInputFC(0, nullptr, 0);
    }
};

TEST_F(DebuggerReads, NoBoardsRegistersChangeWhenTheDebuggerReadsThem) {
    std::vector<int32_t> mappers;
    for (const OldBoard& row : MapInitList)
        if (row.init || (row.flags & BOARD_NO_LOGIC)) mappers.push_back(row.number);
    for (const BMAPPING& row : bmap)
        if (row.init) mappers.push_back(row.number);
    for (int32_t mapper : mappers) {
        for (int chr8 : {16, 0}) {
            romimage::Spec spec;
            spec.mapper = mapper;
            spec.prg16 = 32;
            spec.chr8 = chr8;
            if (!session.Load(spec)) continue;  // a board that needs a particular image
            Frames(2);
            ExpectReadsChangeNothing("mapper " + std::to_string(mapper) + (chr8 ? "" : " with CHR RAM"));
        }
    }
    for (const UNIFBoard& row : UNIFbmap) {
        if (!row.init) continue;
        if (!session.Load(unifimage::Game(row.name, 262144, 131072).bytes, "game.unf")) continue;
        Frames(2);
        ExpectReadsChangeNothing(row.name);
    }
}

TEST_F(DebuggerReads, TheMusicPlayerAndSoundUnitDoNotNoticeTheDebugger) {
    // Our tune program behind a plain header: load and init at 0x8000, play
    // at 0x8040.
    std::vector<uint8_t> image(128, 0);
    memcpy(image.data(), "NESM\x1a\x01\x01\x01\x00\x80\x00\x80\x40\x80", 14);
    const std::vector<uint8_t> tune = testhost::ReadFile(ZAMO_ASM_DIR "/nsf_player.bin");
    ASSERT_FALSE(tune.empty());
    image.insert(image.end(), tune.begin(), tune.end());
    ASSERT_NE(session.Load(image, "tune.nsf"), nullptr);
    Frames(3);
    ExpectReadsChangeNothing("NSF player");
}

TEST_F(DebuggerReads, TheDiskDriveDoesNotNoticeTheDebugger) {
    ASSERT_TRUE(fdsimage::InstallBIOS(session.dir));
    ASSERT_NE(session.Load(fdsimage::ProgramDisk(), "disk.fds"), nullptr);
    for (int frames : {1, 30}) {
        Frames(frames);  // early in the boot, and while the disk is read
        ExpectReadsChangeNothing("disk system after " + std::to_string(frames) + " frames");
    }
}

// Device positions live outside the state: the reads a game makes after a
// strobe must come out the same whether the debugger read the ports first
// or not.
std::vector<int> PortReads(bool debuggerFirst, uint8_t* buffer, const uint8_t* fresh) {
    memcpy(buffer, fresh, 128);
    ZAMO_UpdateInput();
    BWrite[0x4016](0x4016, 1);
    BWrite[0x4016](0x4016, 0);
    if (debuggerFirst) ReadEverythingTwice();
    std::vector<int> reads;
    for (int i = 0; i < 24; i++) {
        reads.push_back(ARead[0x4016](0x4016));
        reads.push_back(ARead[0x4017](0x4017));
    }
    return reads;
}

TEST_F(DebuggerReads, NoInputDeviceMovesOnWhenTheDebuggerReadsThePorts) {
    ASSERT_NE(session.Load(romimage::Spec{}), nullptr);
    static uint8_t buffer[128];
    uint8_t fresh[128];
    for (int i = 0; i < 128; i++) fresh[i] = (uint8_t)(0x35 + i * 11);
    fresh[0] = 1;  // a barcode waiting
    memcpy(fresh + 1, "4901234567894", 14);
    for (int32_t port : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(port);
        ZAMOI_SetInput(0, port, buffer, 1);
        ZAMOI_SetInput(1, port, buffer, 1);
        EXPECT_EQ(PortReads(true, buffer, fresh), PortReads(false, buffer, fresh));
    }
    ZAMOI_SetInput(0, 1, buffer, 0);
    ZAMOI_SetInput(1, 1, buffer, 0);
    for (int32_t device = 1; device <= 12; device++) {
        SCOPED_TRACE(device);
        ZAMOI_SetInputFC(device, buffer, 1);
        EXPECT_EQ(PortReads(true, buffer, fresh), PortReads(false, buffer, fresh));
    }
}

}  // namespace
