// The configuration reader's fuzz harness, run on every kept input and on a
// fixed series of damaged copies of them, so that every build checks it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testhost.h"

#define ZAMO_FUZZ_ENTRY FuzzConfig
#include "fuzz/config_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY

namespace {

std::vector<std::vector<uint8_t>> KeptInputs() {
    const std::vector<std::string> files = testhost::CorpusFiles("config");
    std::vector<std::vector<uint8_t>> inputs;
    for (const std::string& path : files) inputs.push_back(testhost::ReadFile(path));
    return inputs;
}

TEST(ConfigFuzz, ReaderSurvivesKeptInputs) {
    std::vector<std::vector<uint8_t>> inputs = KeptInputs();
    ASSERT_FALSE(inputs.empty());
    for (const std::vector<uint8_t>& input : inputs) EXPECT_EQ(FuzzConfig(input.data(), input.size()), 0);
    EXPECT_EQ(FuzzConfig(nullptr, 0), 0);
}

// Flipped bytes, cut ends and overwritten lengths, with a fixed seed.
TEST(ConfigFuzz, ReaderSurvivesDamagedCopies) {
    std::vector<std::vector<uint8_t>> inputs = KeptInputs();
    ASSERT_FALSE(inputs.empty());
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; round++) {
        std::vector<uint8_t> input = inputs[random() % inputs.size()];
        int changes = 1 + random() % 8;
        for (int c = 0; c < changes && !input.empty(); c++) {
            size_t at = random() % input.size();
            switch (random() % 4) {
                case 0: input[at] = (uint8_t)random(); break;
                case 1: input.resize(at); break;
                case 2: input[at] = 0; break;
                default: input[at] = 0xFF; break;
            }
        }
        ASSERT_EQ(FuzzConfig(input.data(), input.size()), 0);
    }
}

}  // namespace
