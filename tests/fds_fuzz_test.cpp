// A bounded, deterministic run of the disk-system fuzzing step: images of
// both forms with random side counts, cuts and bytes, with and without a
// disk save beside them, must load or be refused and run their register
// traffic without a crash or out-of-bounds access (the sanitizer build
// checks the last), and leave no disk save behind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fds_image.h"
#include "fdsfuzz.h"
#include "romimage.h"
#include "testhost.h"

namespace {

TEST(FdsFuzz, MalformedImagesAndSavesNeverCrash) {
    romimage::Session session;
    ASSERT_TRUE(fdsimage::InstallBIOS(session.dir));
    std::mt19937 rng(20261226);
    auto byte = [&] { return (uint8_t)(rng() & 0xFF); };
    // A start of a disk: either signature, or noise.
    auto disk = [&](size_t size) {
        std::vector<uint8_t> d(size);
        for (auto& b : d) b = byte();
        const unsigned form = rng() % 3;
        if (form == 0 && size >= 5) {
            memcpy(d.data(), "FDS\x1A", 4);
            d[4] = rng() % 4 == 0 ? byte() : (uint8_t)(rng() % 3);
        } else if (form == 1 && size >= 15) {
            memcpy(d.data() + 1, "*NINTENDO-HVC*", 14);
        }
        return d;
    };
    int loaded = 0;
    for (int round = 0; round < 150; round++) {
        std::vector<uint8_t> image = disk(rng() % 2 ? rng() % 400 : rng() % (2 * fdsimage::kSide + 100));
        const bool withSave = rng() & 1;
        std::vector<uint8_t> input = {(uint8_t)((byte() & 0xF0) | withSave), (uint8_t)image.size(),
                                      (uint8_t)(image.size() >> 8)};
        input.insert(input.end(), image.begin(), image.end());
        if (withSave) {
            std::vector<uint8_t> save = disk(rng() % 600);
            input.insert(input.end(), save.begin(), save.end());
        }
        testhost::Clear();
        fdsfuzz::RunOne(input.data(), input.size());
        if (testhost::messages.find(" Sides: ") != std::string::npos) loaded++;
        ASSERT_EQ(ZAMOGameInfo, nullptr);
        ASSERT_EQ(session.SaveFile(), "");
    }
    EXPECT_GT(loaded, 40) << "images with a signature load";
}

}  // namespace
