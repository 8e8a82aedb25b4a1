// The frame hand-off's sound rule against a ring whose consumer the test
// plays: frames are drawn only while the ring is nearly full, not after an
// underrun until a frame fills it, and fast-forward drops what does not fit.
#include <gtest/gtest.h>

#include <vector>

#include "handoff.h"

namespace {

uint32_t ringSize;
int32_t queued;          // samples in the ring
int32_t waits;           // times the writer found the ring full
std::vector<int32_t> written;

int32_t Room(void) { return (int32_t)ringSize - queued; }
uint32_t Size(void) { return ringSize; }
// A full ring makes the writer wait; meanwhile the device plays 256 samples.
void Write(const int32_t* samples, int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        if (queued == (int32_t)ringSize) {
            waits++;
            queued -= 256;
        }
        queued++;
        written.push_back(samples[i]);
    }
}
const HandOffRing ring = {Room, Size, Write};

int draws;
void Draw(void*) { draws++; }

struct HandOff : ::testing::Test {
    int32_t uflow = 0;
    std::vector<int32_t> frame = std::vector<int32_t>(800);
    void SetUp() override {
        queued = waits = draws = 0;
        written.clear();
        for (size_t i = 0; i < frame.size(); i++) frame[i] = (int32_t)i;
    }
    // One frame of 800 samples after the device played `played` of them.
    int32_t Frame(int32_t played, int32_t fastForward = 0) {
        queued -= played < queued ? played : queued;
        return HandOffSound(ring, frame.data(), (int32_t)frame.size(), fastForward, &uflow, Draw, nullptr);
    }
};

TEST_F(HandOff, AfterAnUnderrunFramesAreSkippedUntilTheRingFills) {
    ringSize = 4288;  // 100 ms at 48000 per second
    std::vector<int32_t> drawn;
    for (int i = 0; i < 7; i++) drawn.push_back(Frame(0));
    // 4288 places take five whole frames; the sixth fills the ring and waits.
    EXPECT_EQ(drawn, (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(draws, 2);
    EXPECT_GT(waits, 0);
    EXPECT_EQ(written.size(), 7u * 800);  // nothing dropped without fast-forward
    EXPECT_EQ(written[5 * 800 + 300], 300);
}

TEST_F(HandOff, SteadyRingDrawsEveryFrame) {
    ringSize = 640;  // the default ring is smaller than a frame
    for (int i = 0; i < 10; i++) EXPECT_EQ(Frame(800), 1) << "frame " << i;
    EXPECT_EQ(uflow, 0);
}

TEST_F(HandOff, RingDrainedFasterThanFilledSkipsFrames) {
    ringSize = 4288;
    for (int i = 0; i < 6; i++) Frame(0);  // full
    EXPECT_EQ(Frame(800), 1);               // exactly a frame played: drawn
    EXPECT_EQ(Frame(1700), 0);              // a frame and more free after queuing: skipped
    EXPECT_EQ(Frame(4288), 0);              // ran empty: underrun
    EXPECT_EQ(uflow, 1);
    EXPECT_EQ(Frame(0), 0);  // still refilling
}

TEST_F(HandOff, FastForwardDropsWhatDoesNotFit) {
    ringSize = 640;
    queued = (int32_t)ringSize;  // full
    EXPECT_EQ(Frame(300, 1), 1);
    EXPECT_EQ(written.size(), 300u);  // what fitted; the other 500 dropped
    EXPECT_EQ(waits, 0);
}

TEST_F(HandOff, FrameLeavingLittleRoomIsDrawn) {
    ringSize = 4288;
    for (int i = 0; i < 6; i++) Frame(0);
    written.clear();
    // 1000 free: the frame fits whole and leaves 200 free, less than 0.9 of a
    // frame, so it is drawn; with 1700 free it would not be.
    EXPECT_EQ(Frame(1000), 1);
    EXPECT_EQ(written.size(), 800u);
}

}  // namespace
