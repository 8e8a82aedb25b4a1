// A bounded, deterministic run of the iNES fuzzing step: random and mutated
// headers, sizes and truncations must load or be refused without a crash,
// hang or out-of-bounds access (the sanitizer build checks the last).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "inesfuzz.h"
#include "romimage.h"
#include "testhost.h"

namespace {

TEST(InesFuzz, KeptInputsNeverCrash) {
    romimage::Session session;
    const std::vector<std::string> files = testhost::CorpusFiles("ines");
    EXPECT_FALSE(files.empty());
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> input = testhost::ReadFile(path);
        testhost::Clear();
        inesfuzz::RunOne(input.data(), input.size());
        EXPECT_EQ(ZAMOGameInfo, nullptr);
    }
}

TEST(InesFuzz, MalformedImagesNeverCrash) {
    romimage::Session session;
    std::mt19937 rng(20261221);
    auto byte = [&] { return (uint8_t)(rng() & 0xFF); };
    const int mappers[] = {0, 1, 2, 3, 7, 11, 13, 34, 66, 70, 78, 87, 93, 94, 96, 105, 107, 140, 144, 152, 155,
                           156, 185, 4, 99, 255};
    int loaded = 0;
    for (int round = 0; round < 400; round++) {
        std::vector<uint8_t> image;
        switch (round % 4) {
            case 0: {  // noise, sometimes with the magic
                image.resize(rng() % 300);
                for (auto& b : image) b = byte();
                if (image.size() >= 4 && (rng() & 1)) memcpy(image.data(), "NES\x1A", 4);
                break;
            }
            default: {  // a real layout with a mutated header and a random cut
                romimage::Spec spec;
                spec.mapper = mappers[rng() % (sizeof mappers / sizeof mappers[0])];
                spec.prg16 = 1 + rng() % 4;
                spec.chr8 = rng() % 3;
                spec.flags6 = byte() & 0x0F;
                image = romimage::Build(spec);
                const int flips = rng() % 4;
                for (int i = 0; i < flips; i++) image[4 + rng() % 12] = byte();
                if (rng() % 40 == 0) image[4] = 0xFF;  // the largest counts, rarely: they are slow
                if (rng() % 40 == 0) image[5] = 0xFF;
                if (rng() & 1) image.resize(rng() % (image.size() + 1));
                break;
            }
        }
        testhost::Clear();
        inesfuzz::RunOne(image.data(), image.size());
        if (testhost::messages.find(" Mapper:") != std::string::npos) loaded++;
        ASSERT_EQ(ZAMOGameInfo, nullptr);
    }
    EXPECT_GT(loaded, 130) << "most mutated images still load";
}

}  // namespace
