// The RAM search: recording cheat RAM and narrowing the candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver.h"
#include "testhost.h"

namespace {

// A search begins by recording cheat RAM; the test then changes bytes in wram, applies a filter
// with ZAMOI_CheatSearchEnd, and reads the remaining candidates with their recorded and present
// values. Successive filters narrow the same set until the excluded bytes are shown again or a new
// search begins. The state lives in the global table CheatComp, which outlasts single calls and is
// freed by flushing the cheat list, so the fixture flushes after each test.
struct Found {
    uint32_t address;
    uint8_t recorded, present;
    bool operator==(const Found& o) const {
        return address == o.address && recorded == o.recorded && present == o.present;
    }
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << std::hex << "{" << f.address << " " << int(f.recorded) << " " << int(f.present) << "}";
}

// Reading the candidates is not neutral: with no table yet, ZAMOI_CheatSearchGet creates one, as
// NothingIsFoundBeforeASearchBegins shows.
std::vector<Found> Candidates() {
    std::vector<Found> found;
    ZAMOI_CheatSearchGet(
        [](uint32_t a, uint8_t last, uint8_t current, void* data) -> int32_t {
            static_cast<std::vector<Found>*>(data)->push_back({a, last, current});
            return 1;
        },
        &found);
    return found;
}

// The range callback has no data argument, so its results and its stop counter have to be globals
// that the test resets before each call.
std::vector<Found> rangeFound;
int32_t rangeStopAfter;
int32_t TakeRange(uint32_t a, uint8_t last, uint8_t current) {
    rangeFound.push_back({a, last, current});
    // Returning 0 ends the walk. A counter of 1 stops after the first candidate; 100 is more than
    // the range holds, so the walk runs to its end.
    return --rangeStopAfter != 0;
}

// Cheat RAM is a 1 KB buffer at 0x6000 holding zeros; only a few of its bytes
// are set to known values before each search.
class CheatSearch : public ::testing::Test {
protected:
    void SetUp() override {
        testhost::Clear();
        memset(wram, 0, sizeof wram);
        ZAMO_CheatResetRAM();
        // The size 1 is in kilobytes and matches the 0x400 bytes of wram.
        ZAMO_CheatAddRAM(1, 0x6000, wram);
    }
    void TearDown() override {
        ZAMO_FlushGameCheats((FILE*)nullptr, 1);  // frees the table
        ZAMO_CheatResetRAM();
    }
    uint8_t wram[0x400];
};

// A table can exist and still hold no candidates: the listing creates it, but the count stays 0
// until ZAMOI_CheatSearchBegin makes all 0x400 bytes candidates.
TEST_F(CheatSearch, NothingIsFoundBeforeASearchBegins) {
    EXPECT_EQ(ZAMOI_CheatSearchGetCount(), 0);
    EXPECT_EQ(CheatComp, nullptr);
    ZAMOI_CheatSearchSetCurrentAsOriginal();
    ZAMOI_CheatSearchShowExcluded();
    EXPECT_EQ(CheatComp, nullptr) << "these two do not create the table";
    EXPECT_TRUE(Candidates().empty());
    EXPECT_NE(CheatComp, nullptr);
    EXPECT_EQ(ZAMOI_CheatSearchGetCount(), 0);
    ZAMOI_CheatSearchBegin();
    EXPECT_EQ(ZAMOI_CheatSearchGetCount(), 0x400);
}

// Kinds 0 and 1 take the recorded value in v1. v2 is the present value for kind 0 and the size of
// the change, in either direction, for kinds 1 and 2: 30 to 27 counts as 3. From kind 3 on neither
// is used.
struct FilterCase {
    const char* what;
    int32_t kind;
    uint8_t v1, v2;
    std::vector<Found> want;
};

// Recorded values 10 at 0x6000, 20 at 0x6001, 30 at 0x6002, 40 at 0x6003;
// present values 10, 25, 27, 40; every other byte stays 0.
const FilterCase kFilters[] = {
    {"0: recorded 20 and present 25", 0, 20, 25, {{0x6001, 20, 25}}},
    {"1: recorded 30 and changed by 3", 1, 30, 3, {{0x6002, 30, 27}}},
    {"1: recorded 20 changed by 3 is none", 1, 20, 3, {}},
    {"2: changed by 5", 2, 0, 5, {{0x6001, 20, 25}}},
    {"3: changed", 3, 0, 0, {{0x6001, 20, 25}, {0x6002, 30, 27}}},
    {"4: went down, values kept", 4, 0, 0, {{0x6002, 30, 27}}},
    {"5: went up, values re-recorded", 5, 0, 0, {{0x6001, 25, 25}}},
};

TEST_F(CheatSearch, FiltersKeepTheCandidatesThatPassTheirTest) {
    for (const FilterCase& f : kFilters) {
        memset(wram, 0, sizeof wram);
        wram[0] = 10, wram[1] = 20, wram[2] = 30, wram[3] = 40;
        // Beginning again records the bytes anew and brings back what the previous case excluded,
        // so the cases do not depend on their order.
        ZAMOI_CheatSearchBegin();
        wram[1] = 25, wram[2] = 27;
        // Only the four test bytes are looked at.
        ZAMOI_CheatSearchEnd(f.kind, f.v1, f.v2);
        std::vector<Found> got = Candidates();
        got.erase(std::remove_if(got.begin(), got.end(), [](const Found& x) { return x.address > 0x6003; }),
                  got.end());
        EXPECT_EQ(got, f.want) << f.what;
    }
}

TEST_F(CheatSearch, RecordedValuesMoveOnlyAfterFilterFiveAndAbove) {
    wram[5] = 50;
    ZAMOI_CheatSearchBegin();
    wram[5] = 40;
    ZAMOI_CheatSearchEnd(4, 0, 0);  // went down from 50
    EXPECT_EQ(Candidates(), (std::vector<Found>{{0x6005, 50, 40}}));
    wram[5] = 45;
    // The comparison is with the recorded 50, not with the 40 seen at the last filter, so 45 still
    // counts as a decrease although the byte has risen since.
    ZAMOI_CheatSearchEnd(4, 0, 0);  // still below 50: kept
    EXPECT_EQ(Candidates(), (std::vector<Found>{{0x6005, 50, 45}}));
    ZAMOI_CheatSearchEnd(6, 0, 0);  // no test, re-records
    EXPECT_EQ(Candidates(), (std::vector<Found>{{0x6005, 45, 45}}));
    wram[5] = 44;
    ZAMOI_CheatSearchEnd(-1, 0, 0);  // negative kinds change nothing
    EXPECT_EQ(Candidates(), (std::vector<Found>{{0x6005, 45, 44}}));
    ZAMOI_CheatSearchSetCurrentAsOriginal();
    EXPECT_EQ(Candidates(), (std::vector<Found>{{0x6005, 44, 44}}));
}

TEST_F(CheatSearch, UnchangedRamLeavesNothingChangedUntilExcludedAreShown) {
    ZAMOI_CheatSearchBegin();
    ZAMOI_CheatSearchEnd(3, 0, 0);
    EXPECT_EQ(ZAMOI_CheatSearchGetCount(), 0);
    ZAMOI_CheatSearchShowExcluded();
    EXPECT_EQ(ZAMOI_CheatSearchGetCount(), 0x400);
}

TEST_F(CheatSearch, RangeCountsCandidatesInAddressOrderAndStopsWhenAsked) {
    ZAMOI_CheatSearchBegin();
    for (int i = 0; i < 8; i++) wram[i] = (uint8_t)(i + 1) * 2;
    ZAMOI_CheatSearchEnd(3, 0, 0);  // the eight set bytes changed
    rangeFound.clear();
    rangeStopAfter = 100;
    // Both bounds are positions among the candidates, counted from 0, and both are included.
    // Position 2 is 0x6002, which holds (2 + 1) * 2 = 6.
    ZAMOI_CheatSearchGetRange(2, 4, TakeRange);
    EXPECT_EQ(rangeFound, (std::vector<Found>{{0x6002, 0, 6}, {0x6003, 0, 8}, {0x6004, 0, 10}}));
    rangeFound.clear();
    rangeStopAfter = 1;
    ZAMOI_CheatSearchGetRange(0, 7, TakeRange);
    EXPECT_EQ(rangeFound, (std::vector<Found>{{0x6000, 0, 2}}));
}

// Both steps that look at present bytes, setting the originals and filtering, are run with the RAM
// withdrawn. The second half registers it again first, because a search needs cheat RAM to record.
TEST_F(CheatSearch, RamThatStopsBeingCheatRamDropsOutInsteadOfBeingRead) {
    ZAMOI_CheatSearchBegin();
    ZAMO_CheatResetRAM();
    ZAMOI_CheatSearchSetCurrentAsOriginal();
    EXPECT_EQ(ZAMOI_CheatSearchGetCount(), 0);
    ZAMO_CheatAddRAM(1, 0x6000, wram);
    ZAMOI_CheatSearchBegin();
    ZAMO_CheatResetRAM();
    ZAMOI_CheatSearchEnd(2, 0, 0);
    EXPECT_TRUE(Candidates().empty());
}

TEST_F(CheatSearch, FlushingTheListFreesTheTable) {
    ZAMOI_CheatSearchBegin();
    ASSERT_NE(CheatComp, nullptr);
    ZAMO_FlushGameCheats((FILE*)nullptr, 1);
    EXPECT_EQ(CheatComp, nullptr);
    EXPECT_EQ(ZAMOI_CheatSearchGetCount(), 0);
}

}  // namespace
