// Input movies through a 6502 program that reads all four pads each frame:
// recording and playback of what the game sees, the record stream byte for
// byte, the playback rules, damaged files, failed writes, messages and the
// slot row.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "driver.h"
#include "filenames.h"
#include "input.h"
#include "memory.h"
#include "movie.h"
#include "romimage.h"
#include "state.h"
#include "testhost.h"
#include "video.h"
#include "zamo.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What the program saw in one frame: the four pad bytes, frames since the
// last reset or power-on, and resets since power-on.
struct Seen {
    // The struct holds just these six bytes, so the operator below compares all of it: the four
    // pads with memcmp, the two counters by value.
    uint8_t pads[4];
    uint8_t frames, resets;
    bool operator==(const Seen& o) const {
        return memcmp(pads, o.pads, 4) == 0 && frames == o.frames && resets == o.resets;
    }
};

// Lets a failed comparison print both frames in readable form. The longest text, with both
// counters at 255, is 38 characters, so it fits the buffer.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    char text[64];
    snprintf(text, sizeof text, "pads %02X %02X %02X %02X frames %u resets %u", s.pads[0], s.pads[1],
             s.pads[2], s.pads[3], s.frames, s.resets);
    return os << text;
}

// Pad 1 goes in the low byte and pad 4 in the high one: Word(0x8B, 0x10, 0, 0) is 0x0000108B. The
// casts keep the shifts unsigned, as a pad 4 value with bit 7 set would otherwise reach the sign
// bit of an int.
uint32_t Word(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4) {
    return p1 | (uint32_t)p2 << 8 | (uint32_t)p3 << 16 | (uint32_t)p4 << 24;
}

// Scripted play: every pad changes on its own rhythm, several bits at once.
uint32_t Script(int f) {
    // The word depends on f alone, so a test can recompute what it fed in. For frame 20 the pads
    // are 0x40, 0x00, 0x64 and 0xE4 (740 cut to eight bits).
    const uint8_t p1 = (f / 7) % 3 == 0 ? 0x01 : (f % 11 < 3 ? 0x88 : 0x40);
    const uint8_t p2 = f % 13 < 5 ? 0x12 : 0x00;
    const uint8_t p3 = (f / 20) & 1 ? 0x64 : 0x00;
    const uint8_t p4 = (uint8_t)(f * 37);
    return Word(p1, p2, p3, p4);
}

// Called before an action so that an empty text afterwards shows that it put up no message.
void ClearMessage() {
    errmsg[0] = 0;
    howlong = 0;
}
std::string Message() { return errmsg; }

struct Movie : ::testing::Test {
    std::string dir;
    // The emulator is given this word's address, so a test changes the input just by assigning to
    // it between frames. Its four bytes are the four pads, laid out as Word() builds them.
    uint32_t pads = 0;

    void SetUp() override {
        ASSERT_EQ(ZAMOI_Initialize(), 1);
        dir = testhost::MakeTempDir("mov");
        ASSERT_FALSE(dir.empty());
        mkdir((dir + "/zms").c_str(), 0700);
        ZAMOI_SetBaseDirectory(dir.c_str());
        ASSERT_NE(ZAMOI_LoadGame(ZAMO_ASM_DIR "/movie_pads.bin"), nullptr);
        ZAMOI_SetInput(0, 1, &pads, 0);
        ZAMOI_SetInput(1, 1, &pads, 0);
        ZAMOI_DisableFourScore(0);
        // Chooses slot 0 for tests that name no slot; the -1 that follows hides the row again
        // without changing that choice. Both come before the messages are cleared.
        ZAMOI_SelectMovie(0);
        ZAMOI_SelectMovie(-1);
        testhost::Clear();
        ClearMessage();
    }
    void TearDown() override {
        // A movie still open is ended while its game is loaded, and the directory is removed last,
        // since ending a recording writes files there. Detaching the inputs keeps the emulator
        // from holding the address of a fixture member that is about to go.
        ZAMOMOV_Stop();
        ZAMOI_CloseGame();
        ZAMOI_SetInput(0, 0, nullptr, 0);
        ZAMOI_SetInput(1, 0, nullptr, 0);
        testhost::RemoveTree(dir);
    }

    // Runs one frame and reads back what the 6502 program stored in zero page: the pads at 0 to 3
    // and the two counters at 0x10 and 0x11. Picture and sound are dropped.
    Seen Frame() {
        uint8_t* frame;
        int32_t* sound;
        int32_t count;
        ZAMOI_Emulate(&frame, &sound, &count, 0);
        return Seen{{RAM[0], RAM[1], RAM[2], RAM[3]}, RAM[0x10], RAM[0x11]};
    }
    void Frames(int n) {
        for (int i = 0; i < n; i++) Frame();
    }
    std::string SlotPath(int slot) {
        // The name comes back as heap memory that the caller must free; a null result becomes an
        // empty path.
        char* name = ZAMO_MakeFName(ZAMOMKF_MOVIE, slot, nullptr);
        std::string path = name ? name : "";
        free(name);
        return path;
    }
    // The record stream of a movie: what follows its leading state.
    static Bytes Records(const Bytes& movie) {
        // The state has a 16-byte header with the length of the rest at offset 4, little-endian.
        // Both size checks come before the bytes they guard are used, and a file too short for its
        // state gives an empty result.
        if (movie.size() < 16) return {};
        const size_t stateSize = 16 + romimage::Le32(&movie[4]);
        if (stateSize > movie.size()) return {};
        return Bytes(movie.begin() + stateSize, movie.end());
    }
};

TEST_F(Movie, PlaybackGivesTheGameTheRecordedPadsCommandsAndAll) {
    pads = Script(0);
    // Gives the program time to set itself up and start reading pads before the recording takes
    // its leading state.
    Frames(5);
    ZAMOI_SelectMovie(3);
    ZAMOI_SaveMovie(nullptr);
    EXPECT_EQ(Message(), "-recording movie 3-");
    EXPECT_EQ(MovieShow, 180);

    std::vector<Seen> recorded;
    for (int f = 0; f < 150; f++) {
        pads = Script(f);
        // Both commands are given before the frame runs, so frames 50 and 100 are the first to
        // show their effect.
        if (f == 50) ZAMOI_ResetNES();
        if (f == 100) ZAMOI_PowerNES();
        recorded.push_back(Frame());
    }
    ZAMOI_SaveMovie(nullptr);
    EXPECT_EQ(Message(), "Movie recording stopped.");
    EXPECT_EQ(MovieStatus[3], 1);

    // The game saw the script, and the reset and the power-on.
    for (int f = 20; f < 50; f++) {
        const uint32_t want = Script(f);
        EXPECT_EQ(Word(recorded[f].pads[0], recorded[f].pads[1], recorded[f].pads[2], recorded[f].pads[3]), want)
            << "frame " << f;
    }
    EXPECT_EQ(recorded[49].resets, 0);
    EXPECT_EQ(recorded[60].resets, 1);
    // Frames 50 to 60 are eleven frames, so a counter restarted by the reset is at most 10 here,
    // while one that had kept running would be far higher.
    EXPECT_LT(recorded[60].frames, 11);
    EXPECT_EQ(recorded[110].resets, 0);
    EXPECT_LT(recorded[110].frames, 11);

    pads = Word(0xFF, 0xFF, 0xFF, 0xFF);
    ZAMOI_LoadMovie(nullptr);
    EXPECT_EQ(Message(), "-playing movie 3-");
    EXPECT_EQ(ZAMOMOV_IsPlaying(), 1);
    for (int f = 0; f < 150; f++) {
        // The XOR flips four bits in each pad, so the live word differs from the recorded one on
        // every frame and any leak into the game would show.
        pads = Script(f) ^ 0x5A5A5A5Au;  // the live pads are ignored
        if (f == 70) ZAMOI_ResetNES();   // and so are the host's commands
        ASSERT_EQ(Frame(), recorded[f]) << "frame " << f;
    }
    // All 150 frames have been played but the end record has not yet taken effect. It does so on
    // the next frame, which already gets the live pads.
    EXPECT_EQ(ZAMOMOV_IsPlaying(), 1);
    pads = Word(0x08, 0, 0, 0);
    const Seen after = Frame();
    EXPECT_EQ(ZAMOMOV_IsPlaying(), 0);
    EXPECT_EQ(Message(), "Movie playback stopped.");
    EXPECT_EQ(after.pads[0], 0x08) << "the live pads come back once the movie ends";
}

TEST_F(Movie, RecordStreamHoldsStateThenChangesCommandsAndEnd) {
    Frames(3);
    // No frame runs between this save and the start of the recording, so the movie must begin with
    // exactly these bytes.
    const Bytes state = romimage::SaveState();
    ZAMOI_SaveMovie(nullptr);
    for (int f = 0; f < 312; f++) {
        if (f == 5) pads = Word(0x01, 0, 0, 0);     // A held from frame 5
        if (f == 8) pads = Word(0x8B, 0x10, 0, 0);  // B, Start, Right; pad 2 Up
        if (f == 9) pads = Word(0x00, 0x10, 0, 0);  // all four of pad 1 let go
        if (f == 12) {
            ZAMOI_PowerNES();
            pads = Word(0x00, 0x10, 0, 0x80);
        }
        Frame();
    }
    ZAMOI_SaveMovie(nullptr);
    const Bytes movie = testhost::ReadFile(SlotPath(0));
    ASSERT_GT(movie.size(), state.size());
    EXPECT_EQ(Bytes(movie.begin(), movie.begin() + state.size()), state);
    // In the first byte, bit 7 marks a command, bits 5 and 6 give the number of count bytes, and
    // the low five bits name the command or the pad bit that flips, as pad * 8 + bit. At frame 8
    // pad 1 goes from 0x01 to 0x8B, flipping bits 1, 3 and 7, and pad 2 flips bit 4, which is 12
    // or 0x0C. Records without count bytes belong to the same frame as the one before. The final
    // count is 312 - 12 = 300, or 0x012C, low byte first.
    EXPECT_EQ(Records(movie), (Bytes{0x20, 0x05,                    // pad 1 A after 5 frames
                                     0x21, 0x03, 0x03, 0x07, 0x0C,  // one count per frame
                                     0x20, 0x01, 0x01, 0x03, 0x07,  //
                                     0xA2, 0x03,                    // power
                                     0x1F,                          // pad 4 Right, same frame
                                     0xC0, 0x2C, 0x01}));           // end, 300 frames on
}

TEST_F(Movie, IdleRecordingsHoldOnlyTheEndRecordOrFillers) {
    ZAMOI_SaveMovie(nullptr);
    Frames(300);
    ZAMOI_SaveMovie(nullptr);
    EXPECT_EQ(Records(testhost::ReadFile(SlotPath(0))), (Bytes{0xC0, 0x2C, 0x01}));

    // A stretch as long as three count bytes can hold takes a filler record.
    ZAMOI_SelectMovie(1);
    ZAMOI_SaveMovie(nullptr);
    uint8_t idle[4] = {0, 0, 0, 0};
    // Feeds the recorder directly, without emulating, because this is over 16 million frames.
    for (uint32_t i = 0; i < 0xFFFFFFu; i++) ZAMOMOV_AddJoy(idle);
    ZAMOMOV_AddJoy(idle);
    ZAMOI_SaveMovie(nullptr);
    // The filler is the end command's code with a full count of 0xFFFFFF and more records behind
    // it; the real end follows one frame later.
    EXPECT_EQ(Records(testhost::ReadFile(SlotPath(1))), (Bytes{0xE0, 0xFF, 0xFF, 0xFF, 0xA0, 0x01}));
}

TEST_F(Movie, PlaybackAppliesZeroCountRecordsInTheSameFrameAndExtendedCounts) {
    // A one-byte count of 0 takes the next byte as bits 8 to 15: 256 frames.
    Bytes movie = romimage::SaveState();
    // Pad 1 bit 0 flips after 256 frames, pad 2 bit 4 flips in that same frame, and the end comes
    // two frames later. The first 256 calls thus give idle pads, the next two give 0x01 and 0x10,
    // and the 259th ends playback.
    const Bytes records = {0x20, 0x00, 0x01, 0x0C, 0xA0, 0x02};
    movie.insert(movie.end(), records.begin(), records.end());
    ASSERT_TRUE(testhost::WriteFile(SlotPath(0), movie));
    ZAMOI_LoadMovie(nullptr);
    ASSERT_EQ(ZAMOMOV_IsPlaying(), 1);
    for (int f = 0; f < 258; f++) {
        uint8_t live[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        // During playback the call overwrites the array with the movie's pads; 0xFF going in shows
        // that the live values were replaced.
        ZAMOMOV_AddJoy(live);
        const Bytes want = f < 256 ? Bytes{0, 0, 0, 0} : Bytes{0x01, 0x10, 0, 0};
        ASSERT_EQ(Bytes(live, live + 4), want) << "frame " << f;
    }
    ClearMessage();
    uint8_t live[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ZAMOMOV_AddJoy(live);
    EXPECT_EQ(ZAMOMOV_IsPlaying(), 0);
    EXPECT_EQ(Message(), "Movie playback stopped.");
    EXPECT_EQ(Bytes(live, live + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Movie, DamagedLeadingStateStartsNothingAndChangesNothing) {
    Frames(3);
    const Bytes state = romimage::SaveState();
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes badMagic = state;
    badMagic[0] = 'X';
    Bytes hugeLength = state;
    // The length becomes 0xFFFFFFFF, where adding the 16 header bytes in 32 bits would wrap round
    // to 15.
    hugeLength[4] = hugeLength[5] = hugeLength[6] = hugeLength[7] = 0xFF;
    Bytes corruptChunk = state;
    corruptChunk[17] = 0xFF;  // the first chunk's length runs past the state
    corruptChunk[18] = 0xFF;
    const Case cases[] = {
        {"empty", {}},
        {"header only", Bytes(state.begin(), state.begin() + 16)},
        {"cut in half", Bytes(state.begin(), state.begin() + state.size() / 2)},
        {"one byte short", Bytes(state.begin(), state.end() - 1)},
        {"bad magic", badMagic},
        {"huge length", hugeLength},
        {"chunk past the end", corruptChunk},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testhost::WriteFile(SlotPath(0), c.file));
        // Moves the game on from the state stored in the files, so that even a partly applied load
        // would make the two saves differ.
        Frames(1);
        const Bytes before = romimage::SaveState();
        ClearMessage();
        ZAMOI_LoadMovie(nullptr);
        EXPECT_EQ(ZAMOMOV_IsPlaying(), 0) << c.name;
        EXPECT_EQ(Message(), "") << c.name;
        EXPECT_EQ(romimage::SaveState(), before) << c.name;
    }
}

TEST_F(Movie, TruncatedRecordStreamStopsPlaybackCleanly) {
    Frames(5);  // the program reads the pads once it has set up
    const Bytes state = romimage::SaveState();
    // In order: no record at all, a two-byte count with one byte, a three-byte count with two, a
    // missing one-byte count, and a zero count without its extension byte.
    const std::vector<Bytes> tails = {{}, {0x40, 0x05}, {0x60, 0x01, 0x02}, {0x20}, {0x20, 0x00}};
    for (const Bytes& tail : tails) {
        Bytes movie = state;
        movie.insert(movie.end(), tail.begin(), tail.end());
        ASSERT_TRUE(testhost::WriteFile(SlotPath(0), movie));
        ZAMOI_LoadMovie(nullptr);
        ASSERT_EQ(ZAMOMOV_IsPlaying(), 1);
        ClearMessage();
        pads = Word(0x40, 0, 0, 0);
        // The stream runs out while this frame's pads are being fetched, so the same frame must
        // already see the live value.
        EXPECT_EQ(Frame().pads[0], 0x40) << tail.size();
        EXPECT_EQ(ZAMOMOV_IsPlaying(), 0);
        EXPECT_EQ(Message(), "Movie playback stopped.");
    }
}

TEST_F(Movie, OldMovieSurvivesUntilTheNewRecordingIsComplete) {
    const Bytes old = {'o', 'l', 'd'};
    const std::string path = SlotPath(2);
    ASSERT_TRUE(testhost::WriteFile(path, old));
    ZAMOI_SelectMovie(2);

    // The recording cannot even start: nothing changes.
    mkdir((path + ".tmp").c_str(), 0700);
    ClearMessage();
    const int32_t show = MovieShow;
    ZAMOI_SaveMovie(nullptr);
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(MovieShow, show);
    EXPECT_EQ(testhost::ReadFile(path), old);
    rmdir((path + ".tmp").c_str());

    // While recording the old movie is still whole; stopping replaces it.
    ZAMOI_SaveMovie(nullptr);
    EXPECT_EQ(Message(), "-recording movie 2-");
    Frames(10);
    // The recording grows in the .tmp file, so the old contents stay readable under the real name
    // until the stop.
    EXPECT_EQ(testhost::ReadFile(path), old);
    ZAMOI_SaveMovie(nullptr);
    EXPECT_EQ(Message(), "Movie recording stopped.");
    EXPECT_EQ(Records(testhost::ReadFile(path)), (Bytes{0xA0, 0x0A}));
    struct stat info;
    EXPECT_NE(stat((path + ".tmp").c_str(), &info), 0);

    // A movie that cannot be put in place is reported and leaves no trace.
    const std::string folder = dir + "/taken";
    mkdir(folder.c_str(), 0700);
    // A file cannot be renamed over a directory, so the recording itself succeeds and the failure
    // comes only at the final step.
    ASSERT_TRUE(testhost::WriteFile(folder + "/inside", old));
    ZAMOI_SaveMovie(folder.c_str());
    Frames(2);
    ClearMessage();
    ZAMOI_SaveMovie(folder.c_str());
    EXPECT_EQ(Message(), "");
    ASSERT_EQ(testhost::errors.size(), 1u);
    EXPECT_EQ(testhost::errors[0], "Error writing movie file \"" + folder + "\"!");
    EXPECT_EQ(testhost::ReadFile(folder + "/inside"), old);
    EXPECT_NE(stat((folder + ".tmp").c_str(), &info), 0);
    testhost::RemoveTree(folder);
}

TEST_F(Movie, ClosingTheGameKeepsTheRecordingAndStopsPlayback) {
    const std::string path = SlotPath(1);
    ZAMOI_SelectMovie(1);
    ZAMOI_SaveMovie(nullptr);
    std::vector<Seen> recorded;
    for (int f = 0; f < 60; f++) {
        pads = Script(f);
        recorded.push_back(Frame());
    }
    ZAMOI_CloseGame();
    struct stat info;
    EXPECT_NE(stat((path + ".tmp").c_str(), &info), 0);
    const Bytes records = Records(testhost::ReadFile(path));
    ASSERT_GE(records.size(), 2u);
    // Pad 4's script value changes on every frame, so the last change is recorded at frame 59 and
    // the end follows one frame later.
    EXPECT_EQ(Bytes(records.end() - 2, records.end()), (Bytes{0xA0, 0x01})) << "the end record";

    ASSERT_NE(ZAMOI_LoadGame(ZAMO_ASM_DIR "/movie_pads.bin"), nullptr);
    EXPECT_EQ(MovieStatus[1], 1);
    ZAMOI_SelectMovie(1);
    ZAMOI_LoadMovie(nullptr);
    ASSERT_EQ(ZAMOMOV_IsPlaying(), 1);
    // The game has been loaded afresh, so the frames can match only because the movie's leading
    // state is restored first.
    for (int f = 0; f < 60; f++) ASSERT_EQ(Frame(), recorded[f]) << "frame " << f;

    // Loading another game while a movie plays stops it.
    ASSERT_NE(ZAMOI_LoadGame(ZAMO_ASM_DIR "/movie_pads.bin"), nullptr);
    EXPECT_EQ(ZAMOMOV_IsPlaying(), 0);
}

TEST_F(Movie, SelectingShowsTheRowAndTheModeAndIgnoresBadSlots) {
    // Puts up the state row first, to check that choosing a movie slot takes it down.
    ZAMOI_SelectState(1);
    ZAMOI_SelectMovie(5);
    EXPECT_EQ(Message(), "-select movie-");
    EXPECT_EQ(CurrentMovie, 5);
    EXPECT_EQ(MovieShow, 180);
    EXPECT_EQ(StateShow, 0);

    // Valid slots are 0 to 9, and -1 hides the row; 10 and -2 are the nearest values outside that
    // range. The 7 put in MovieShow shows whether the timer was touched.
    for (int32_t bad : {10, -2, 100}) {
        ClearMessage();
        MovieShow = 7;
        ZAMOI_SelectMovie(bad);
        EXPECT_EQ(CurrentMovie, 5) << bad;
        EXPECT_EQ(MovieShow, 7) << bad;
        EXPECT_EQ(Message(), "") << bad;
    }
    ZAMOI_SelectMovie(-1);
    EXPECT_EQ(MovieShow, 0);

    ZAMOI_SelectMovie(2);
    ZAMOI_SaveMovie(nullptr);
    // The message names the slot being recorded, not the newly chosen one, and the recording still
    // ends up in slot 2.
    ZAMOI_SelectMovie(4);
    EXPECT_EQ(Message(), "-recording movie 2-");
    ZAMOI_LoadMovie(nullptr);  // ignored while recording
    EXPECT_EQ(ZAMOMOV_IsPlaying(), 0);
    Frames(2);
    ZAMOI_SaveMovie(nullptr);
    EXPECT_EQ(Message(), "Movie recording stopped.");
    EXPECT_EQ(MovieStatus[2], 1);
    EXPECT_EQ(MovieStatus[4], 0);

    ZAMOI_SelectMovie(2);
    ZAMOI_LoadMovie(nullptr);
    ZAMOI_SelectMovie(7);
    EXPECT_EQ(Message(), "-playing movie 2-");
    ClearMessage();
    ZAMOI_SaveMovie(nullptr);  // ignored while playing
    EXPECT_EQ(Message(), "");
    ZAMOI_LoadMovie(nullptr);  // stops instead of loading another
    EXPECT_EQ(ZAMOMOV_IsPlaying(), 0);
    EXPECT_EQ(Message(), "Movie playback stopped.");
}

TEST_F(Movie, StateLoadStopsPlaybackButNotRecording) {
    ZAMOI_SaveState(nullptr);
    ZAMOI_SaveMovie(nullptr);
    Frames(2);
    ZAMOI_LoadState(nullptr);
    Frames(2);
    ZAMOI_SaveMovie(nullptr);
    EXPECT_EQ(Message(), "Movie recording stopped.");
    // Two frames before the state load and two after it give a count of 4: the load neither ends
    // the recording nor restarts its count.
    EXPECT_EQ(Records(testhost::ReadFile(SlotPath(0))), (Bytes{0xA0, 0x04}));

    ZAMOI_LoadMovie(nullptr);
    ASSERT_EQ(ZAMOMOV_IsPlaying(), 1);
    ZAMOI_LoadState(nullptr);
    EXPECT_EQ(ZAMOMOV_IsPlaying(), 0);
}

TEST_F(Movie, CheckMoviesMarksTheSlotFilesThatExist) {
    // One byte is no valid movie, but the slot is marked all the same, as the check goes by the
    // file's existence.
    ASSERT_TRUE(testhost::WriteFile(SlotPath(1), {1}));
    ASSERT_TRUE(testhost::WriteFile(SlotPath(6), {1}));
    ZAMOMOV_CheckMovies();
    for (int slot = 0; slot < 10; slot++) EXPECT_EQ(MovieStatus[slot], slot == 1 || slot == 6 ? 1 : 0) << slot;
}

TEST_F(Movie, SlotRowIsDrawnWhileShownAndCountsDown) {
    ASSERT_TRUE(testhost::WriteFile(SlotPath(3), {1}));
    ZAMOMOV_CheckMovies();
    ZAMOI_SelectMovie(4);
    Bytes drawn(256 * 240, 0), expected(256 * 240, 0);
    ZAMO_DrawMovies(drawn.data());
    // The reference row is drawn from the same slot marks and selection. The comparison with a
    // blank picture below rules out a match between two empty ones.
    ZAMO_DrawNumberRow(expected.data(), MovieStatus, 4);
    EXPECT_EQ(drawn, expected);
    EXPECT_NE(drawn, Bytes(256 * 240, 0));
    EXPECT_EQ(MovieShow, 179);

    // With the timer at zero nothing is drawn and the count stays at zero instead of going
    // negative.
    MovieShow = 0;
    Bytes untouched(256 * 240, 0);
    ZAMO_DrawMovies(untouched.data());
    EXPECT_EQ(untouched, Bytes(256 * 240, 0));
    EXPECT_EQ(MovieShow, 0);
}

}  // namespace
