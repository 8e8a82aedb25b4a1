// The NSF player: loading and its report, the driver program calling init and
// play, banking, song changes from the host and the on-screen selector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "input.h"
#include "memory.h"
#include "nsf.h"
#include "ppu.h"
#include "sound.h"
#include "sound_fixture.h"
#include "testhost.h"
#include "video.h"
#include "zamo.h"

namespace {

struct NsfSpec {
    uint8_t songs = 12;
    uint8_t start = 5;
    uint16_t load = 0x8000;
    uint16_t init = 0x8000;
    uint16_t play = 0x8040;
    uint8_t banks[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t video = 0;
    uint8_t chip = 0;
};

std::vector<uint8_t> Header(const NsfSpec& spec) {
    std::vector<uint8_t> h(128, 0);
    memcpy(h.data(), "NESM\x1a", 5);
    h[5] = 1;
    h[6] = spec.songs;
    h[7] = spec.start;
    h[8] = (uint8_t)spec.load;
    h[9] = (uint8_t)(spec.load >> 8);
    h[10] = (uint8_t)spec.init;
    h[11] = (uint8_t)(spec.init >> 8);
    h[12] = (uint8_t)spec.play;
    h[13] = (uint8_t)(spec.play >> 8);
    // Texts that fill their fields: the loader must cut them at 31 characters.
    memset(&h[14], 'T', 32);
    memcpy(&h[14], "Test Tune", 9);
    h[14 + 9] = 0;
    memcpy(&h[46], "Somebody", 9);
    memset(&h[78], 'C', 32);
    memcpy(&h[112], spec.banks, 8);
    h[122] = spec.video;
    h[123] = spec.chip;
    return h;
}

std::vector<uint8_t> Tune() {
    std::vector<uint8_t> tune = testhost::ReadFile(ZAMO_ASM_DIR "/nsf_player.bin");
    EXPECT_EQ(tune.size(), 0x4000u);
    return tune;
}

struct Nsf : ::testing::Test {
    std::string dir;
    std::string path;
    uint32_t pads = 0;

    void SetUp() override {
        ASSERT_EQ(ZAMOI_Initialize(), 1);
        dir = testhost::MakeTempDir("nsf");
        path = dir + "/tune.nsf";
        testhost::Clear();
    }
    void TearDown() override {
        ZAMOI_CloseGame();
        // The pads word goes with this test: no later test may read it.
        ZAMOI_SetInput(0, 0, nullptr, 0);
        ZAMOI_SetInput(1, 0, nullptr, 0);
        ZAMOI_Sound(0);
        testhost::RemoveTree(dir);
    }
    GameInfo* Load(const std::vector<uint8_t>& image) {
        EXPECT_TRUE(testhost::WriteFile(path, image));
        testhost::Clear();
        GameInfo* gi = ZAMOI_LoadGame(path.c_str());
        ZAMOI_SetInput(0, 1, &pads, 0);
        ZAMOI_SetInput(1, 1, &pads, 0);
        return gi;
    }
    GameInfo* LoadTune(const NsfSpec& spec, size_t dataSize = 0x4000) {
        std::vector<uint8_t> image = Header(spec);
        std::vector<uint8_t> tune = Tune();
        image.insert(image.end(), tune.begin(), tune.begin() + (long)dataSize);
        return Load(image);
    }
    uint8_t* Frames(int n) {
        uint8_t* frame = nullptr;
        int32_t* sound = nullptr;
        int32_t count = 0;
        for (int i = 0; i < n; i++) ZAMOI_Emulate(&frame, &sound, &count, 0);
        return frame;
    }
    int Plays() const { return RAM[0xF3] | RAM[0xF4] << 8; }
    // One frame with the buttons held (gamepad bit order: A B Select Start Up
    // Down Left Right).
    void Press(uint8_t buttons) {
        pads = buttons;
        Frames(1);
    }
};

TEST_F(Nsf, LoadReportsFileInformation) {
    NsfSpec spec;
    spec.banks[1] = 1;
    spec.video = 1;
    GameInfo* gi = LoadTune(spec);
    ASSERT_NE(gi, nullptr);
    EXPECT_EQ(gi->kind, GIT_NSF);
    EXPECT_EQ(gi->specialHardware, 4);
    EXPECT_EQ(gi->portDevice[0], 1);
    EXPECT_EQ(gi->portDevice[1], 1);
    EXPECT_EQ(gi->videoSystem, GIV_PAL);
    std::string expected = "Loading " + path + "...\n\n" +
                           "NSF Loaded.  File information:\n\n"
                           " Name:       Test Tune\n"
                           " Artist:     Somebody\n"
                           " Copyright:  " + std::string(31, 'C') + "\n\n"
                           " Bank-switched.\n"
                           " Load address:  $8000\n"
                           " Init address:  $8000\n"
                           " Play address:  $8040\n"
                           " PAL\n"
                           " Starting song:  5 / 12\n\n";
    EXPECT_EQ(testhost::messages, expected);
    EXPECT_TRUE(testhost::errors.empty());
}

TEST_F(Nsf, ExpansionChipReportKeepsTheLowestBit) {
    struct Case {
        uint8_t chip;
        const char* line;  // null: no line
        uint8_t kept;
    };
    const Case cases[] = {
        {0x01, " Expansion hardware:  Konami VRCVI\n", 0x01},
        {0x02, " Expansion hardware:  Konami VRCVII\n", 0x02},
        {0x14, " Expansion hardware:  Nintendo FDS\n", 0x04},
        {0x38, " Expansion hardware:  Nintendo MMC5\n", 0x08},
        {0x30, " Expansion hardware:  Namco 106\n", 0x10},
        {0x20, " Expansion hardware:  Sunsoft FME-07\n", 0x20},
        {0xC0, nullptr, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        NsfSpec spec;
        spec.chip = c.chip;
        spec.video = 2;
        GameInfo* gi = LoadTune(spec, 0x1000);
        ASSERT_NE(gi, nullptr);
        EXPECT_EQ(gi->videoSystem, GIV_USER);
        EXPECT_EQ(NSFHeader.soundChip, c.kept);
        bool has = testhost::messages.find(" Expansion hardware:") != std::string::npos;
        if (c.line) {
            EXPECT_NE(testhost::messages.find(std::string("Copyright:  ") + std::string(31, 'C') +
                                              "\n\n" + c.line + " Load address:  $8000\n"),
                      std::string::npos);
        } else {
            EXPECT_FALSE(has);
        }
        EXPECT_NE(testhost::messages.find(" NTSC\n"), std::string::npos);
        ZAMOI_CloseGame();
    }
}

TEST_F(Nsf, MalformedFilesAreRefused) {
    NsfSpec low;
    low.load = 0x5FFF;
    std::vector<uint8_t> image = Header(low);
    image.resize(128 + 256);
    EXPECT_EQ(Load(image), nullptr);
    ASSERT_EQ(testhost::errors.size(), 2u);
    EXPECT_EQ(testhost::errors[0], "Invalid load address.");
    EXPECT_EQ(testhost::errors[1], "An error occurred while loading the file.");

    std::vector<uint8_t> shortHeader = Header(NsfSpec());
    shortHeader.resize(100);
    EXPECT_EQ(Load(shortHeader), nullptr);
    ASSERT_EQ(testhost::errors.size(), 1u);
    EXPECT_EQ(testhost::errors[0], "An error occurred while loading the file.");
}

TEST_F(Nsf, HeaderOnlyFileAndWildBanksStayInsideTheData) {
    // No data at all, bank numbers far past the data, a start song past the
    // count: the player runs without reaching outside its buffers.
    NsfSpec spec;
    spec.songs = 0;
    spec.start = 200;
    for (uint8_t& b : spec.banks) b = 0xFF;
    ASSERT_NE(Load(Header(spec)), nullptr);
    Frames(5);
    EXPECT_EQ(ZAMOI_NSFChange(1), 1);
    for (uint32_t a = 0x5FF6; a <= 0x5FFF; a++) BWrite[a](a, 0xEE);
    Frames(3);
    EXPECT_EQ(ARead[0x8000](0x8000), 0);
}

TEST_F(Nsf, DataIsPlacedAtTheLoadAddressInWholeBanks) {
    NsfSpec spec;
    spec.load = 0x8100;
    std::vector<uint8_t> image = Header(spec);
    for (int i = 0; i < 5000; i++) image.push_back((uint8_t)(i * 7 + 1));
    ASSERT_NE(Load(image), nullptr);
    EXPECT_EQ(ARead[0x80FF](0x80FF), 0);
    EXPECT_EQ(ARead[0x8100](0x8100), 1);
    EXPECT_EQ(ARead[0x9000](0x9000), (uint8_t)((0xF00) * 7 + 1));
    EXPECT_EQ(ARead[0x9487](0x9487), (uint8_t)(4999 * 7 + 1));
    EXPECT_EQ(ARead[0x9488](0x9488), 0);
    // Two banks repeat over 0x8000-0xFFFF.
    EXPECT_EQ(ARead[0xA100](0xA100), 1);
}

TEST_F(Nsf, InitGetsSongAndVideoFlagThenPlayRunsEveryFrame) {
    for (uint8_t video : {0, 1}) {
        SCOPED_TRACE(video);
        NsfSpec spec;
        spec.video = video;
        ASSERT_NE(LoadTune(spec), nullptr);
        Frames(4);
        EXPECT_EQ(RAM[0xF0], 4);  // song 5
        EXPECT_EQ(RAM[0xF1], video);
        EXPECT_EQ(RAM[0xF2], 1);
        int before = Plays();
        EXPECT_GE(before, 1);
        Frames(30);
        EXPECT_EQ(Plays(), before + 30);
        EXPECT_EQ(RAM[0xF2], 1);
        ZAMOI_CloseGame();
    }
}

TEST_F(Nsf, BanksFollowTheHeaderAndTheBankRegisters) {
    NsfSpec banked;
    banked.banks[1] = 3;
    ASSERT_NE(LoadTune(banked), nullptr);
    EXPECT_EQ(ARead[0x9FFF](0x9FFF), 0x43);  // initial bank of 0x9000
    Frames(4);
    EXPECT_EQ(RAM[0xF5], 0x42);  // init switched bank 2 in
    BWrite[0x5FFA](0x5FFA, 1);
    EXPECT_EQ(ARead[0xAFFF](0xAFFF), 0x41);
    BWrite[0x5FFA](0x5FFA, 5);  // masked to the four banks
    EXPECT_EQ(ARead[0xAFFF](0xAFFF), 0x41);
    // A restart maps the initial banks again before init runs.
    ZAMOI_NSFChange(1);
    Frames(1);
    EXPECT_EQ(RAM[0xF5], 0x42);
    EXPECT_EQ(ARead[0xAFFF](0xAFFF), 0x40);
    ZAMOI_CloseGame();

    // Not bank-switched: the bank registers do nothing.
    ASSERT_NE(LoadTune(NsfSpec()), nullptr);
    Frames(4);
    EXPECT_EQ(RAM[0xF5], 0x41);
    EXPECT_EQ(ARead[0xBFFF](0xBFFF), 0x43);
    EXPECT_EQ(ARead[0xFFFF](0xFFFF), 0x43);
}

TEST_F(Nsf, DiskSystemTunesRunFromRam) {
    // The disk-system chip's files run from 40 KB of RAM over 0x6000-0xFFFF;
    // their banks are copied in, 0x5FF6/0x5FF7 fill 0x6000 and 0x7000.
    NsfSpec spec;
    spec.chip = 0x14;
    spec.banks[1] = 3;
    spec.banks[6] = 1;
    spec.banks[7] = 2;
    ASSERT_NE(LoadTune(spec), nullptr);
    EXPECT_NE(testhost::messages.find(" Expansion hardware:  Nintendo FDS\n"), std::string::npos);
    EXPECT_EQ(NSFHeader.soundChip, 0x04);
    EXPECT_EQ(ARead[0x9FFF](0x9FFF), 0x43);
    EXPECT_EQ(ARead[0x6FFF](0x6FFF), 0x41);
    EXPECT_EQ(ARead[0x7FFF](0x7FFF), 0x42);
    EXPECT_EQ(ARead[0xFFFF](0xFFFF), 0x42);
    BWrite[0x6000](0x6000, 0x99);
    BWrite[0xDFFF](0xDFFF, 0x98);
    BWrite[0xE000](0xE000, 0x97);  // not writable
    EXPECT_EQ(ARead[0x6000](0x6000), 0x99);
    EXPECT_EQ(ARead[0xDFFF](0xDFFF), 0x98);
    EXPECT_EQ(ARead[0xE000](0xE000), 0x00);
    BWrite[0x5FF6](0x5FF6, 3);
    EXPECT_EQ(ARead[0x6FFF](0x6FFF), 0x43);
    Frames(4);
    EXPECT_EQ(RAM[0xF0], 4);
    EXPECT_EQ(RAM[0xF5], 0x42);  // init's bank write copied bank 2 to 0x9000
}

TEST_F(Nsf, HostSongChangeRestartsTheTune) {
    ASSERT_NE(LoadTune(NsfSpec()), nullptr);
    Frames(10);
    EXPECT_EQ(ZAMOI_NSFChange(3), 8);
    EXPECT_EQ(NSF_read(0x3FF0), 0xFF);
    EXPECT_EQ(NSF_read(0x3FF0), 0);
    EXPECT_EQ(ZAMOI_NSFChange(1), 9);
    Frames(1);
    EXPECT_EQ(RAM[0xF0], 8);
    EXPECT_EQ(RAM[0xF2], 1);
    EXPECT_EQ(Plays(), 1);
    EXPECT_EQ(ZAMOI_NSFChange(100), 12);
    EXPECT_EQ(ZAMOI_NSFChange(-100), 1);

    // A soft reset goes back to the starting song.
    ResetNES();
    Frames(3);
    EXPECT_EQ(RAM[0xF0], 4);

    uint8_t title[64], artist[64], copyright[64];
    memset(copyright, 0x55, sizeof copyright);
    EXPECT_EQ(ZAMOI_NSFGetInfo(title, artist, copyright, 8), 12);
    EXPECT_STREQ((const char*)title, "Test Tu");
    EXPECT_STREQ((const char*)artist, "Somebod");
    EXPECT_STREQ((const char*)copyright, "CCCCCCC");
    EXPECT_EQ(copyright[8], 0x55);  // nothing written past maxlen
    EXPECT_EQ(ZAMOI_NSFGetInfo(title, artist, copyright, 64), 12);
    EXPECT_STREQ((const char*)title, "Test Tune");
    EXPECT_EQ(strlen((const char*)copyright), 31u);
}

TEST_F(Nsf, SelectorButtonsChangeSongs) {
    ASSERT_NE(LoadTune(NsfSpec()), nullptr);
    Frames(4);
    Press(0x10);  // Up: 10 on, at most the count
    Press(0);
    Frames(1);
    EXPECT_EQ(RAM[0xF0], 11);
    EXPECT_EQ(ZAMOI_NSFChange(-7), 5);
    Frames(1);
    Press(0x20);  // Down: 10 back, at least 1
    Press(0);
    EXPECT_EQ(RAM[0xF0], 0);
    // Holding Right changes the song once.
    Press(0x80);
    Press(0x80);
    Press(0x80);
    Frames(1);
    EXPECT_EQ(RAM[0xF0], 1);
    // Left and Right pressed together: Right wins.
    Press(0);
    Press(0xC0);
    Frames(1);
    EXPECT_EQ(RAM[0xF0], 2);
    // Start restarts the song: init runs again, play count starts over.
    Press(0);
    Frames(20);
    Press(0x08);
    Frames(1);
    EXPECT_EQ(RAM[0xF0], 2);
    EXPECT_LE(Plays(), 2);
    EXPECT_EQ(ZAMOI_NSFChange(0), 3);
}

uint32_t Checksum(const uint8_t* frame, int rows = 240) {
    uint32_t sum = 2166136261u;
    for (int i = 0; i < 256 * rows; i++) sum = (sum ^ frame[i]) * 16777619u;
    return sum;
}

void DumpPGM(const char* name, const uint8_t* frame) {
    const char* dump = getenv("ZAMO_NSF_DUMP");
    if (!dump) return;
    std::string path = std::string(dump) + "/" + name + ".pgm";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fprintf(f, "P5 256 240 255\n");
    for (int i = 0; i < 256 * 240; i++) fputc(frame[i] * 40, f);
    fclose(f);
}

TEST_F(Nsf, PlayerScreenShowsTextsAndWave) {
    // With sound on the oscilloscope shows the square wave at two levels;
    // the waveform's phase depends on the sound unit's history, so only the
    // text rows are compared exactly.
    ZAMOI_Sound(44100);
    ASSERT_NE(LoadTune(NsfSpec()), nullptr);
    uint8_t* frame = Frames(10);
    ASSERT_NE(frame, nullptr);
    DumpPGM("sound", frame);
    int six = 0, three = 0;
    std::vector<int> rows(240, 0);
    for (int i = 0; i < 256 * 240; i++) {
        six += frame[i] == 6;
        three += frame[i] == 3;
        if (frame[i] == 3) rows[i / 256]++;
        EXPECT_TRUE(frame[i] == 0 || frame[i] == 3 || frame[i] == 6);
    }
    EXPECT_GT(six, 100);
    EXPECT_EQ(three, 256);  // one dot per column
    int levels = 0;
    for (int y = 0; y < 240; y++) levels += rows[y] > 40;
    EXPECT_GE(levels, 2);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 256; x++) ASSERT_NE(frame[y * 256 + x], 6);
    EXPECT_EQ(Checksum(frame, 100), 66619909u);
}

TEST_F(Nsf, PlayerScreenViewsWithoutSound) {
    ASSERT_NE(LoadTune(NsfSpec()), nullptr);
    uint8_t* frame = Frames(10);
    ASSERT_NE(frame, nullptr);
    DumpPGM("view0", frame);
    EXPECT_EQ(Checksum(frame), 281559813u);  // looked at: texts over a flat line at row 142
    Press(0x01);  // A: circle view
    Press(0);
    DumpPGM("view1", frame);
    EXPECT_EQ(Checksum(frame), 1554778118u);  // looked at: texts and one dot at the centre
    Press(0x01);  // A: rotating view
    Press(0);
    DumpPGM("view2", frame);
    EXPECT_EQ(Checksum(frame), 3617604357u);  // looked at: a line through the centre, slightly turned

    ZAMOI_NSFSetVis(0);
    memset(frame, 0x55, 256 * 240);
    DrawNSF(frame);
    EXPECT_EQ(frame[0], 0x55);
    ZAMOI_NSFSetVis(1);
}

// A file declaring the disk-system chip gets the chip: its init's wavetable
// and frequency sound at the pitch they give.
TEST_F(Nsf, DiskSystemChipPlays) {
    NsfSpec spec;
    spec.songs = 1;
    spec.start = 1;
    spec.chip = 0x04;
    std::vector<uint8_t> image = Header(spec);
    const std::vector<uint8_t> tune = testhost::ReadFile(ZAMO_ASM_DIR "/nsf_fds.bin");
    ASSERT_EQ(tune.size(), 0x1000u);
    image.insert(image.end(), tune.begin(), tune.end());
    ASSERT_NE(Load(image), nullptr);
    ZAMOI_Sound(48000);
    std::vector<int32_t> samples;
    for (int f = 0; f < 40; f++) {
        uint8_t* frame = nullptr;
        int32_t* sound = nullptr;
        int32_t count = 0;
        ZAMOI_Emulate(&frame, &sound, &count, 0);
        if (f >= 10) samples.insert(samples.end(), sound, sound + count);
    }
    EXPECT_GT(soundtest::PeakToPeak(samples), 3000);
    EXPECT_NEAR(soundtest::Pitch(samples, 48000), 1789772.7272 * 0x3F0 / (1 << 22), 0.5);
}

}  // namespace

namespace {

// The largest minus the smallest sample of one frame's sound.
int32_t PeakToPeakOfFrame() {
    uint8_t* frame;
    int32_t* sound;
    int32_t count;
    ZAMOI_Emulate(&frame, &sound, &count, 0);
    int32_t low = 0, high = 0;
    for (int32_t i = 0; i < count; i++) {
        low = std::min(low, sound[i]);
        high = std::max(high, sound[i]);
    }
    return count > 0 ? high - low : 0;
}

}  // namespace

TEST_F(Nsf, Mmc5TunesReachTheChip) {
    ZAMOI_Sound(44100);
    NsfSpec spec;
    spec.chip = 0x08;
    int32_t levels[2];
    for (int volume : {0, 15}) {
        ASSERT_NE(LoadTune(spec), nullptr);
        // ExRAM up to 0x5FEF is plain RAM; 0x5FF0 on stays the player's.
        BWrite[0x5C00](0x5C00, 0x12);
        BWrite[0x5FEF](0x5FEF, 0x34);
        EXPECT_EQ(ARead[0x5C00](0x5C00), 0x12);
        EXPECT_EQ(ARead[0x5FEF](0x5FEF), 0x34);
        EXPECT_NE(BWrite[0x5FF8], BWrite[0x5FEF]);
        BWrite[0x5205](0x5205, 7);
        BWrite[0x5206](0x5206, 9);
        EXPECT_EQ(ARead[0x5205](0x5205), 63);
        // Pulse 1 at about 1.7 kHz beside the tune's square.
        Frames(2);
        BWrite[0x5000](0x5000, (uint8_t)(0x80 | volume));
        BWrite[0x5002](0x5002, 0x40);
        BWrite[0x5003](0x5003, 0x00);
        EXPECT_NE(GameExpSound.FillLQ, nullptr);
        PeakToPeakOfFrame();
        levels[volume ? 1 : 0] = PeakToPeakOfFrame();
        // A reset runs the player's set-up again: ExRAM starts over.
        ResetNES();
        Frames(1);
        EXPECT_EQ(ARead[0x5C00](0x5C00), 0x00);
        ZAMOI_CloseGame();
    }
    EXPECT_GT(levels[0], 0) << "the tune's own square";
    EXPECT_GT(levels[1], levels[0] * 3 / 2);
}
