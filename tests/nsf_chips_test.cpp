// NSF files of our own that ask for the Namco 106 or the square-tone chip,
// played through the whole core at both qualities: the player starts the
// chip, the tune's init routine programs it, and the output samples carry its
// pitch and level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nsf.h"
#include "sound_fixture.h"
#include "testhost.h"

using namespace soundtest;

namespace {

constexpr int32_t kRate = 48000;
// No buttons held, so the player's song selector stays put; it outlives the
// tests, as the core keeps reading it.
uint32_t pads = 0;

struct NsfChips : ::testing::TestWithParam<int> {
    std::string dir;
    void SetUp() override { dir = testhost::StartCore("nsfchip"); }
    void TearDown() override {
        ZAMOI_CloseGame();
        ZAMOI_Sound(0);
        ZAMOI_SetSoundQuality(0);
        testhost::RemoveTree(dir);
    }

    // Frames of the loaded tune; the samples of all but the first skip.
    std::vector<int32_t> Play(int frames, int skip) {
        std::vector<int32_t> samples;
        for (int f = 0; f < frames; f++) {
            uint8_t* picture = nullptr;
            int32_t* sound = nullptr;
            int32_t count = 0;
            ZAMOI_Emulate(&picture, &sound, &count, 0);
            if (f >= skip) samples.insert(samples.end(), sound, sound + count);
        }
        return samples;
    }

    struct Song {
        double pitch;
        double height;
    };
    // Loads the tune and checks each of its songs in turn.
    void Expect(const char* file, const std::vector<Song>& songs) {
        ASSERT_NE(ZAMOI_LoadGame((std::string(ZAMO_ASM_DIR) + "/" + file).c_str()), nullptr);
        ZAMOI_SetInput(0, 1, &pads, 0);
        ZAMOI_SetInput(1, 1, &pads, 0);
        ZAMOI_Sound(kRate);
        ZAMOI_SetSoundQuality(GetParam());
        for (size_t i = 0; i < songs.size(); i++) {
            if (i) ZAMOI_NSFChange(1);
            const std::vector<int32_t> s = Play(40, 15);
            ASSERT_FALSE(s.empty());
            EXPECT_NEAR(Pitch(s, kRate), songs[i].pitch, 1.0) << file << " song " << i + 1;
            EXPECT_NEAR(TwoLevelHeight(s), songs[i].height, songs[i].height * 0.05) << file << " song " << i + 1;
        }
    }
};

// Channel 7 alone, first of one active channel, then of four: a step each
// 15 x channels CPU cycles, eight samples per period; full swing per output
// sample (sixteen steps) or per cycle (two half cycles), times 1.5.
TEST_P(NsfChips, Namco106TunePlays) {
    const uint64_t level = 15ull * 15 * 576716;
    const double height = 1.5 * (GetParam() ? 2 * (level >> 16) : 16 * (level >> 19));
    Expect("nsf_n106.bin", {{kNtscClock * 0x078E / (15.0 * 65536 * 8), height},
                            {kNtscClock * 0x1E36 / (15.0 * 4 * 65536 * 8), height}});
}

// Tone A, then tone B: a toggle each (period + 1) x 16 CPU cycles, volume x 96
// at full swing, times 1.5.
TEST_P(NsfChips, SquareToneTunePlays) {
    Expect("nsf_fme07.bin", {{kNtscClock / (32.0 * 0xFE), 1.5 * 96 * 15}, {kNtscClock / (32.0 * 0x80), 1.5 * 96 * 15}});
}

INSTANTIATE_TEST_SUITE_P(BothPaths, NsfChips, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return QualityName(info.param); });

}  // namespace
