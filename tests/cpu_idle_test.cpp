// Loops that jump or branch to themselves, and short loops that wait on a
// flag in memory, are charged many rounds at a time by the normal
// interpreter. The debugging interpreter runs every round, so
// the two must leave the machine in the same state after every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "memory.h"
#include "palette.h"
#include "ppu.h"
#include "sound.h"
#include "testhost.h"
#include "video.h"
#include "x6502.h"
#include "zamo.h"

namespace {

// A hash of n bytes.
uint32_t Hash(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    return h;
}

struct Snapshot {
    int32_t timestamp, budget, pendingCycles, fhcnt, DMCacc, DMCSize, DMCAddress;
    // The picture unit: the video address and the row being drawn.
    int32_t refreshAddr, scanline;
    uint32_t row;
    uint8_t ppu[4], genLatch, vtoggle;
    uint64_t timestampbase;
    uint32_t interrupts;
    uint16_t PC;
    uint8_t A, X, Y, S, P, prevP, dataBus, frames, irqs, which;

    bool operator==(const Snapshot& o) const { return memcmp(this, &o, sizeof *this) == 0; }
};

Snapshot Take() {
    ZAMO_SoundSync();
    Snapshot s;
    memset(&s, 0, sizeof s);  // padding too, for the byte comparison
    s.timestamp = timestamp;
    s.budget = X.budget;
    s.pendingCycles = X.pendingCycles;
    s.fhcnt = fhcnt;
    s.DMCacc = DMCacc;
    s.DMCSize = DMCSize;
    s.DMCAddress = DMCAddress;
    s.timestampbase = timestampbase;
    s.interrupts = X.interrupts;
    s.PC = X.PC;
    s.A = X.A;
    s.X = X.X;
    s.Y = X.Y;
    s.S = X.S;
    s.P = X.P;
    s.prevP = X.prevP;
    s.dataBus = X.dataBus;
    s.frames = RAM[0];
    s.irqs = RAM[1];
    s.which = RAM[2];
    s.refreshAddr = RefreshAddr;
    s.scanline = scanline;
    s.row = scanline < 240 ? Hash(XBuf + 256 * scanline, 256) : 0;
    memcpy(s.ppu, PPU, 4);
    s.genLatch = PPUGenLatch;
    s.vtoggle = vtoggle;
    return s;
}

std::string Describe(const Snapshot& s) {
    char text[256];
    snprintf(text, sizeof text,
             "ts=%d budget=%d pending=%d fhcnt=%d DMCacc=%d DMCSize=%d DMCAddress=%04X irq=%X "
             "PC=%04X A=%02X P=%02X bus=%02X frames=%d irqs=%d line=%d v=%04X row=%08X ppu=%02X %02X %02X "
             "latch=%02X w=%d",
             s.timestamp, s.budget, s.pendingCycles, s.fhcnt, s.DMCacc, s.DMCSize, s.DMCAddress, s.interrupts,
             s.PC, s.A, s.P, s.dataBus, s.frames, s.irqs, s.scanline, s.refreshAddr, s.row, s.ppu[0], s.ppu[1],
             s.ppu[2], s.genLatch, s.vtoggle);
    return text;
}

void EveryInstruction(X6502State*) {}

// Power-on leaves the sample channel's bit timer as it was, so runs to be
// compared start it from the same place, once the cycles an earlier test
// left unhanded are spent.
void StartSampleTimer() {
    ZAMO_SoundSync();
    DMCacc = 1;
    DMCBitCount = 0;
    DMCDMABuf = 0;
}

// The state after every slice the frame loop hands the processor.
std::vector<Snapshot> slices;
void (*interpreter)(int32_t dots);
void RunAndRecord(int32_t dots) {
    interpreter(dots);
    slices.push_back(Take());
}

struct IdleLoops : ::testing::Test {
    std::string dir;
    std::vector<uint32_t> frameHashes;  // the picture of every frame of the last run
    void SetUp() override {
        dir = testhost::StartCore("idle");
        ASSERT_FALSE(dir.empty());
        testhost::Clear();
    }
    void TearDown() override {
        X6502_Debug(nullptr, nullptr, nullptr);
        ZAMOI_CloseGame();
        testhost::RemoveTree(dir);
    }
    std::vector<uint8_t> emphases;  // the emphasis palette chosen by every frame of the last run
    // Runs count frames; returns the state after every slice, or with
    // perFrame after every frame, the frame loop's slices as it runs them.
    std::vector<Snapshot> Run(const char* image, bool everyRound, int count, bool perFrame = false) {
        slices.clear();
        frameHashes.clear();
        emphases.clear();
        lastd = 0;
        StartSampleTimer();
        if (!ZAMOI_LoadGame((std::string(ZAMO_ASM_DIR "/") + image).c_str())) return {};
        X6502_Debug(everyRound ? EveryInstruction : nullptr, nullptr, nullptr);
        interpreter = X6502_Run;
        if (!perFrame) X6502_Run = RunAndRecord;
        uint8_t* frame;
        int32_t* sound;
        int32_t samples;
        for (int i = 0; i < count; i++) {
            ZAMOI_Emulate(&frame, &sound, &samples, 0);
            frameHashes.push_back(Hash(XBuf, 256 * 240));
            emphases.push_back(lastd);
            if (perFrame) slices.push_back(Take());
        }
        X6502_Debug(nullptr, nullptr, nullptr);
        ZAMOI_CloseGame();
        return slices;
    }
    // Runs image both ways for 40 frames and compares them slice by slice.
    void ExpectSameAsRoundByRound(const char* image, std::vector<Snapshot>* out) {
        std::vector<Snapshot> skipped = Run(image, false, 40);
        const std::vector<uint32_t> skippedFrames = frameHashes;
        std::vector<Snapshot> stepped = Run(image, true, 40);
        ASSERT_GT(skipped.size(), 40u * 240);
        ASSERT_EQ(skipped.size(), stepped.size());
        EXPECT_EQ(skippedFrames, frameHashes);
        for (size_t i = 0; i < skipped.size(); i++)
            ASSERT_TRUE(skipped[i] == stepped[i]) << "slice " << i << "\n skipped: " << Describe(skipped[i])
                                                  << "\n stepped: " << Describe(stepped[i]);
        *out = skipped;
    }
    // Runs image for 48 frames as the frame loop joins a row's slices and
    // with the debugging interpreter's separate slices, and compares them
    // frame by frame; the joined run's state, pictures and emphases.
    void ExpectJoinedAsSeparate(const char* image, std::vector<Snapshot>* joined, std::vector<uint32_t>* frames,
                                std::vector<uint8_t>* emphasesOut) {
        *joined = Run(image, false, 48, true);
        *frames = frameHashes;
        *emphasesOut = emphases;
        const std::vector<Snapshot> separate = Run(image, true, 48, true);
        ASSERT_EQ(joined->size(), 48u) << image;
        ASSERT_EQ(separate.size(), 48u) << image;
        for (size_t i = 0; i < joined->size(); i++) {
            EXPECT_EQ((*frames)[i], frameHashes[i]) << image << " frame " << i;
            EXPECT_EQ((*emphasesOut)[i], emphases[i]) << image << " frame " << i;
            ASSERT_TRUE((*joined)[i] == separate[i]) << image << " frame " << i << "\n joined: "
                                                     << Describe((*joined)[i])
                                                     << "\n separate: " << Describe(separate[i]);
        }
    }
    // A program that waits on the status register for a flag (the sprite 0
    // hit or the overflow) counts each frame's flag where irqs is and then
    // writes the scroll: every frame but the first few saw it, samples
    // played, and the frames differ.
    void ExpectStatusWaitsAsRoundByRound(const char* image) {
        std::vector<Snapshot> skipped;
        ExpectSameAsRoundByRound(image, &skipped);
        if (HasFatalFailure()) return;
        const Snapshot& last = skipped.back();
        EXPECT_GE(last.frames, 30);
        EXPECT_GE(last.irqs, 30);
        EXPECT_TRUE(std::any_of(skipped.begin(), skipped.end(), [](const Snapshot& s) { return s.DMCSize > 0; }));
        EXPECT_NE(frameHashes[frameHashes.size() - 1], frameHashes[frameHashes.size() - 2]);
    }
};

TEST_F(IdleLoops, ChargedAtOnceAsRoundByRound) {
    std::vector<Snapshot> skipped;
    ExpectSameAsRoundByRound("idle_loops.bin", &skipped);
    if (HasFatalFailure()) return;
    // The program went round its five loops, took frame interrupts in the
    // ones with I clear and played samples in others.
    const Snapshot& last = skipped.back();
    EXPECT_GE(last.frames, 30);
    EXPECT_GE(last.irqs, 5);
    EXPECT_TRUE(std::any_of(skipped.begin(), skipped.end(), [](const Snapshot& s) { return s.DMCSize > 0; }));
}

TEST_F(IdleLoops, FlagLoopsChargedAtOnceAsRoundByRound) {
    std::vector<Snapshot> skipped;
    ExpectSameAsRoundByRound("flag_loops.bin", &skipped);
    if (HasFatalFailure()) return;
    // Every loop was waited in, the frame interrupts were taken in the one
    // with I clear, and samples played in another.
    const Snapshot& last = skipped.back();
    EXPECT_GE(last.frames, 30);
    EXPECT_GE(last.irqs, 3);
    for (uint8_t loop = 0; loop < 6; loop++)
        EXPECT_TRUE(std::any_of(skipped.begin(), skipped.end(), [loop](const Snapshot& s) { return s.which == loop; }))
            << "loop " << int(loop);
    EXPECT_TRUE(std::any_of(skipped.begin(), skipped.end(), [](const Snapshot& s) { return s.DMCSize > 0; }));
}

// Loops of one counting instruction: those closed by BNE are charged at
// once, those closed by another branch, which leave before the count reaches
// zero, round by round.
TEST_F(IdleLoops, CountLoopsChargedAtOnceAsRoundByRound) {
    std::vector<Snapshot> skipped;
    ExpectSameAsRoundByRound("count_loops.bin", &skipped);
    if (HasFatalFailure()) return;
    EXPECT_GE(skipped.back().frames, 30);
}

// Waits with I clear in a jump to itself while the board's line counter
// raises its interrupt between the frame loop's slices: each must be taken
// where the rounds one by one take it.
TEST_F(IdleLoops, LineInterruptsTakenAsRoundByRound) {
    std::vector<Snapshot> skipped;
    ExpectSameAsRoundByRound("mmc3_irq.bin", &skipped);
    if (HasFatalFailure()) return;
    EXPECT_GE(skipped.back().frames, 30);
    // Some slices ended in the interrupt handler (at the vector, 12 bytes).
    const std::vector<uint8_t> image = testhost::ReadFile(ZAMO_ASM_DIR "/mmc3_irq.bin");
    ASSERT_GE(image.size(), 16u + 0x4000);
    const uint32_t handler = image[16 + 0x3FFE] | image[16 + 0x3FFF] << 8;
    EXPECT_TRUE(std::any_of(skipped.begin(), skipped.end(),
                            [handler](const Snapshot& s) { return s.PC - handler < 12u; }));
}

// Waits on the status register: the reads the normal interpreter charges at
// once leave the latch, the toggle and the row drawn as the reads one by one.
TEST_F(IdleLoops, StatusLoopsChargedAtOnceAsRoundByRound) { ExpectStatusWaitsAsRoundByRound("status_loops.bin"); }

// Waits on the status register across whole rows where no sprite 0 hit can
// come, so that each read leaves its catch-up to the last: the row changed
// in the middle after the wait for the overflow flag is drawn as after the
// reads one by one, samples playing in some frames.
TEST_F(IdleLoops, StatusRowsWithoutHitAsRoundByRound) { ExpectStatusWaitsAsRoundByRound("status_rows.bin"); }

// Waits in a flag loop, on the status register and in delay loops while
// samples play, their interrupt off, taken in the loop or held off: the
// rings go on through the sound unit's fetches and interrupts as the rounds
// one by one.
TEST_F(IdleLoops, RingsGoOnWhileSamplesPlayAsRoundByRound) {
    std::vector<Snapshot> skipped;
    ExpectSameAsRoundByRound("ring_sound.bin", &skipped);
    if (HasFatalFailure()) return;
    // Every wait was reached with the sample playing, and the interrupts
    // were taken (several in each wait with I clear).
    for (uint8_t wait = 0; wait < 10; wait++)
        EXPECT_TRUE(std::any_of(skipped.begin(), skipped.end(),
                                [wait](const Snapshot& s) { return s.which == wait && s.DMCSize > 0; }))
            << "wait " << int(wait);
    EXPECT_GE(skipped.back().frames, 30);
    EXPECT_GE(skipped.back().irqs, 20);
}

// Busy code that reads and writes the sound unit's registers between
// instructions whose cycles only wait: the unit finds them all handed over
// when it looks, as the debugging interpreter hands them one by one.
TEST_F(IdleLoops, SoundRegistersSeeEveryCycleHandedOver) {
    std::vector<Snapshot> busy;
    ExpectSameAsRoundByRound("sound_busy.bin", &busy);
    if (HasFatalFailure()) return;
    // Frames went by, the sample and frame interrupts were taken, and the
    // sample played.
    const Snapshot& last = busy.back();
    EXPECT_GE(last.frames, 30);
    EXPECT_GE(last.irqs, 40);
    EXPECT_TRUE(std::any_of(busy.begin(), busy.end(), [](const Snapshot& s) { return s.DMCSize > 0; }));
}

// The frame loop runs a row's slices, from the 16 dots before it to the 63
// after its horizontal copy, as one while nothing watches the rows; the
// emphasis count, the row's end and the copy are applied where each slice
// would have ended. Writes of the scroll, address and mask registers around
// those points, and the rings run at once across them, leave every frame as
// the debugging interpreter's separate slices do.
TEST_F(IdleLoops, JoinedSlicesAsSeparateOnes) {
    std::vector<Snapshot> joined;
    std::vector<uint32_t> joinedFrames;
    std::vector<uint8_t> joinedEmphases;
    ExpectJoinedAsSeparate("slice_events.bin", &joined, &joinedFrames, &joinedEmphases);
    if (HasFatalFailure()) return;
    // Frames went by with the frame interrupt taken, in each of the four
    // ways of waiting, and the writes moved the picture from frame to frame.
    EXPECT_GE(joined.back().frames, 40);
    EXPECT_GE(joined.back().irqs, 20);
    for (uint8_t way = 0; way < 4; way++)
        EXPECT_TRUE(std::any_of(joined.begin(), joined.end(), [way](const Snapshot& s) { return s.which == way; }))
            << "way " << int(way);
    EXPECT_GT(std::set<uint32_t>(joinedFrames.begin(), joinedFrames.end()).size(), 8u);
    EXPECT_GT(std::set<uint8_t>(joinedEmphases.begin(), joinedEmphases.end()).size(), 1u);
}

// Waits on the status register across joined rows, which the lean way runs
// through a row's end while it leaves the status as it is: the rows before
// nine sprites share one set the overflow flag at their end, and a sprite 0
// hit comes on one row (or none), or the sample's and the frame's
// interrupts are taken in the waits, where the sound unit's work may stop
// the ring while rows' events wait for the lean way's end. Every frame saw
// the flags it waited for.
TEST_F(IdleLoops, StatusRowsJoinedAsSeparateOnes) {
    for (const char* image : {"status_rows.bin", "status_hit_rows.bin", "status_irq_rows.bin"}) {
        std::vector<Snapshot> joined;
        std::vector<uint32_t> frames;
        std::vector<uint8_t> emphasesSeen;
        ExpectJoinedAsSeparate(image, &joined, &frames, &emphasesSeen);
        if (HasFatalFailure()) return;
        EXPECT_GE(joined.back().frames, 40) << image;
        EXPECT_GE(joined.back().irqs, 40) << image;
        EXPECT_NE(frames[frames.size() - 1], frames[frames.size() - 2]) << image;
    }
}

// The counts each event of X6502_RunWithEvents found, and the event after
// which it ends the rest (0: none).
struct EventStamp {
    int32_t timestamp, budget, pending;
    uint8_t frames, irqs;
    bool operator==(const EventStamp& o) const {
        return timestamp == o.timestamp && budget == o.budget && pending == o.pending && frames == o.frames &&
               irqs == o.irqs;
    }
};
std::vector<EventStamp> stamps;
size_t endAfter;
// An event that looks at no time sees memory alone.
void Stamp() { stamps.push_back({0, 0, 0, RAM[0], RAM[1]}); }
void StampTimeAndMaybeEnd() {
    stamps.push_back({timestamp, X.budget, X.pendingCycles, RAM[0], RAM[1]});
    if (stamps.size() == endAfter) X6502_EndEvents();
}
// An event that may be applied late sees its ideal time alone.
void StampIdealTime() { stamps.push_back({(int32_t)(48u * (uint32_t)timestamp + (uint32_t)X.budget), 0, 0, RAM[0], RAM[1]}); }
// Events of every kind, in slices of some dots that fit no round; and with
// timed ones that may be applied late in place of those that may end.
constexpr SliceEvent kStampPattern[] = {
    {Stamp, 113, true, false}, {Stamp, 29, false, false}, {StampTimeAndMaybeEnd, 57, false, true}};
constexpr SliceEvent kLateStampPattern[] = {
    {Stamp, 113, true, false}, {Stamp, 29, false, false}, {StampIdealTime, 57, false, true, nullptr, true}};
// The same, with the events known to leave the status as it is for a few
// timed ones ahead, so that a status ring passes over some of the timed
// ones late and stops at others.
bool SteadyForSome(int32_t ahead) { return ahead % 4 != 3; }
constexpr SliceEvent kStatusLateStampPattern[] = {{Stamp, 113, true, false},
                                                  {Stamp, 29, false, false, SteadyForSome},
                                                  {StampIdealTime, 57, false, true, SteadyForSome, true}};
constexpr int32_t kStampEvents = 3 * 600;
constexpr SliceEventList<kStampEvents> kStampList = MakeSliceEventList<kStampEvents>(kStampPattern);
constexpr SliceEventList<kStampEvents> kLateStampList = MakeSliceEventList<kStampEvents>(kLateStampPattern);
constexpr SliceEventList<kStampEvents> kStatusLateStampList = MakeSliceEventList<kStampEvents>(kStatusLateStampPattern);

// Runs image for a few frames, then dots and the events of list after them,
// joined or (separate) one slice each; the counts at every event and at the
// end.
std::vector<EventStamp> RunEvents(const char* image, const SliceEvent* list, bool separate, Snapshot* end) {
    stamps.clear();
    StartSampleTimer();
    if (!ZAMOI_LoadGame((std::string(ZAMO_ASM_DIR "/") + image).c_str())) return {};
    uint8_t* frame;
    int32_t* sound;
    int32_t samples;
    for (int i = 0; i < 6; i++) ZAMOI_Emulate(&frame, &sound, &samples, 0);
    if (separate) {
        X6502_Run(21);
        for (int32_t i = 0; i < kStampEvents; i++) {
            list[i].apply();
            X6502_Run(list[i].dots);
            if (stamps.size() == endAfter) break;
        }
    } else {
        X6502_RunWithEvents(21, list, kStampEvents);
    }
    *end = Take();
    ZAMOI_CloseGame();
    return stamps;
}

// Events joined into one run, the interpreter's and the rings' (round
// interrupts and samples), apply where each slice would have ended and
// leave the counts of separate slices; one that ends the rest leaves only
// its own dots to run; and one applied late, round a plain ring, finds its
// ideal time as where its slice ended, round a plain, status or counting
// ring.
TEST_F(IdleLoops, EventsJoinedAsSeparateSlices) {
    const struct {
        const char* image;
        size_t endAfter;
        bool interrupts;  // taken during the events
        const SliceEvent* list;
    } cases[] = {{"ring_sound.bin", 0, false, kStampList.of},        {"ring_sound.bin", 300, false, kStampList.of},
                 {"slice_events.bin", 0, true, kStampList.of},       {"status_rows.bin", 0, false, kStampList.of},
                 {"count_loops.bin", 150, false, kStampList.of},     {"ring_sound.bin", 0, false, kLateStampList.of},
                 {"flag_loops.bin", 0, true, kLateStampList.of},     {"slice_events.bin", 0, true, kLateStampList.of},
                 {"status_loops.bin", 0, false, kStatusLateStampList.of}, {"status_rows.bin", 0, false, kStatusLateStampList.of},
                 {"ring_sound.bin", 0, false, kStatusLateStampList.of}, {"count_loops.bin", 0, false, kLateStampList.of}};
    for (const auto& c : cases) {
        endAfter = c.endAfter;
        const SliceEvent* list = c.list;
        Snapshot joinedEnd, separateEnd;
        const std::vector<EventStamp> joined = RunEvents(c.image, list, false, &joinedEnd);
        const std::vector<EventStamp> separate = RunEvents(c.image, list, true, &separateEnd);
        ASSERT_EQ(joined.size(), c.endAfter ? c.endAfter : (size_t)kStampEvents) << c.image;
        ASSERT_EQ(separate.size(), joined.size()) << c.image;
        for (size_t i = 0; i < joined.size(); i++)
            ASSERT_TRUE(joined[i] == separate[i]) << c.image << " event " << i << ": ts " << joined[i].timestamp
                                                  << " / " << separate[i].timestamp << ", budget "
                                                  << joined[i].budget << " / " << separate[i].budget << ", pending "
                                                  << joined[i].pending << " / " << separate[i].pending
                                                  << ", RAM " << int(joined[i].frames) << "," << int(joined[i].irqs)
                                                  << " / " << int(separate[i].frames) << ","
                                                  << int(separate[i].irqs);
        EXPECT_TRUE(joinedEnd == separateEnd) << c.image << "\n joined: " << Describe(joinedEnd)
                                              << "\n separate: " << Describe(separateEnd);
        // The program ran on through the events, interrupts taken.
        EXPECT_GT(joined.back().timestamp - joined[2].timestamp, 1000) << c.image;
        if (c.interrupts) {
            EXPECT_GT(joined.back().irqs, joined.front().irqs) << c.image;
        }
    }
}

}  // namespace
