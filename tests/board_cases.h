// Board tests by tables of writes: what a game sees of its banks and name
// tables after the writes, and again after a state round trip in which a
// power-on and the complement of every write come between save and load.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "romimage.h"

namespace boardcases {

struct Step {
    uint32_t A;
    uint8_t V;
};

inline void Apply(const std::vector<Step>& writes) {
    for (const Step& s : writes) romimage::Write(s.A, s.V);
}

// "mapper N A=V ...", naming a case in failure messages.
inline std::string Name(int mapper, const std::vector<Step>& writes) {
    std::string name = "mapper " + std::to_string(mapper);
    for (const Step& s : writes) name += " " + std::to_string(s.A) + "=" + std::to_string(s.V);
    return name;
}

// PRG tags at 0x8000-0xE000, CHR tags, and the name tables as NameTables()
// gives them.
inline void ExpectSeen(const romimage::Prg& prg, const romimage::Chr& chr, const std::string& tables,
                       const std::string& when) {
    EXPECT_EQ(romimage::SeenPrg(), prg) << when;
    EXPECT_EQ(romimage::SeenChr(), chr) << when;
    EXPECT_EQ(romimage::NameTables(), tables) << when;
}

// Saves a state, powers on, makes the disturbing writes and the complement
// of every write, and loads the state again; false when the load fails.
inline bool RoundTrip(const std::vector<Step>& writes, const std::vector<Step>& disturb = {}) {
    const std::vector<uint8_t> state = romimage::SaveState();
    PowerNES();
    Apply(disturb);
    for (const Step& s : writes) romimage::Write(s.A, (uint8_t)~s.V);
    return romimage::LoadState(state) == 1;
}

}  // namespace boardcases
