// Replays every kept input of the state reader's fuzz target through the
// same harness, so its past findings stay fixed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost.h"

#define ZAMO_FUZZ_ENTRY FuzzState
#include "fuzz/state_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY

namespace {

TEST(FuzzInputs, StateReaderSurvivesEveryKeptInput) {
    const std::vector<std::string> files = testhost::CorpusFiles("state");
    EXPECT_FALSE(files.empty()) << "no inputs kept";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> input = testhost::ReadFile(path);
        EXPECT_EQ(FuzzState(input.data(), input.size()), 0);
    }
}

}  // namespace
