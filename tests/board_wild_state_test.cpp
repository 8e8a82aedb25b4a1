// A state whose board fields hold wild values loads and runs, with sound on at
// both qualities, without reaching outside any buffer: every bank, index and
// count a board takes from a state is bounded before it is used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "romimage.h"
#include "testhost.h"

namespace {

TEST(BoardWildState, EveryFieldAtExtremesLoadsAndRuns) {
    romimage::Session session;
    for (int mapper : {19, 69, 90, 160, 209, 210}) {
        for (uint8_t fill : {0xFF, 0x80, 0x7F}) {
            const std::string name = "mapper " + std::to_string(mapper) + " fill " + std::to_string(fill);
            romimage::Spec spec;
            spec.mapper = mapper;
            spec.prg16 = 4;
            spec.chr8 = 2;
            ASSERT_NE(session.Load(spec), nullptr) << name;
            std::vector<uint8_t> state = romimage::SaveState();
            for (const romimage::GameField& f : romimage::GameFieldList(state))
                for (uint32_t i = 0; i < f.size; i++) state[f.offset + i] = fill;
            ASSERT_EQ(romimage::LoadState(state), 1) << name;
            ZAMOI_Sound(48000);
            ZAMOI_SetSoundQuality(fill & 1);
            for (int frame = 0; frame < 2; frame++) {
                uint8_t* picture;
                int32_t* sound;
                int32_t count;
                ZAMOI_Emulate(&picture, &sound, &count, 0);
            }
            for (uint32_t A = 0x4020; A < 0x10000; A += 0x3FF) romimage::Read(A);
            ZAMOI_Sound(0);
            ZAMOI_SetSoundQuality(0);
        }
    }
}

}  // namespace
