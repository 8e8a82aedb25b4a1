// A bounded, deterministic run of the UNIF fuzzing step: the kept inputs, and
// images of every board with their chunk lengths, pieces and board names
// mangled, must load or be refused without a crash, hang or out-of-bounds
// access (the sanitizer build checks the last).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "boards/boards.h"
#include "inesfuzz.h"
#include "romimage.h"
#include "testhost.h"
#include "unif.h"
#include "unif_image.h"

namespace {

void RunUnif(const std::vector<uint8_t>& image) {
    testhost::Clear();
    inesfuzz::RunLoader(UNIFLoad, "fuzz.unf", image.data(), image.size());
    ASSERT_EQ(ZAMOGameInfo, nullptr);
}

TEST(UnifFuzz, KeptInputsNeverCrash) {
    romimage::Session session;
    const std::vector<std::string> files = testhost::CorpusFiles("unif");
    EXPECT_FALSE(files.empty());
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        RunUnif(testhost::ReadFile(path));
    }
}

// The offsets of every chunk's length field in a synthetic image.
std::vector<size_t> LengthFields(const std::vector<uint8_t>& image) {
    std::vector<size_t> fields;
    for (size_t at = 32; at + 8 <= image.size();) {
        fields.push_back(at + 4);
        const uint32_t length = romimage::Le32(&image[at + 4]);
        at += 8 + length;
    }
    return fields;
}

TEST(UnifFuzz, MangledImagesOfEveryBoardNeverCrash) {
    romimage::Session session;
    std::mt19937 rng(1234);
    std::vector<std::string> names;
    for (const UNIFBoard& row : UNIFbmap) names.push_back(row.name);
    names.push_back("UNL-Unknown");
    int loaded = 0;
    for (int round = 0; round < 400; round++) {
        unifimage::Image image;
        image.Mapr(names[rng() % names.size()]);
        const int prgPieces = 1 + rng() % 3;
        for (int i = 0; i < prgPieces; i++) image.Prg(rng() % 16, 2048u << (rng() % 5));
        if (rng() & 1) image.Chr(rng() % 16, 1024u << (rng() % 5));
        if (rng() & 1) image.Byte("MIRR", (uint8_t)(rng() % 8));
        if (rng() % 4 == 0) image.Byte("BATR", 1);
        std::vector<uint8_t> bytes = image.bytes;
        const std::vector<size_t> fields = LengthFields(bytes);
        switch (rng() % 4) {
            case 0: {  // a chunk claims more or less than it holds
                const size_t at = fields[rng() % fields.size()];
                const uint32_t lengths[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF, (uint32_t)rng()};
                const uint32_t value = lengths[rng() % 5];
                for (int i = 0; i < 4; i++) bytes[at + i] = (uint8_t)(value >> (8 * i));
                break;
            }
            case 1:  // cut anywhere
                bytes.resize(rng() % (bytes.size() + 1));
                break;
            case 2:  // a few random bytes anywhere
                for (int i = 0; i < 4; i++) bytes[rng() % bytes.size()] = (uint8_t)rng();
                break;
            default: break;
        }
        RunUnif(bytes);
        if (testhost::errors.empty()) loaded++;
    }
    EXPECT_GT(loaded, 50) << "many mangled images still load";
}

}  // namespace
