// Tables of board cases over bank-tagged iNES images: the writes a game
// makes, the PRG and CHR banks and the name-table layout it then sees, and
// the same again after a save state, a power cycle, scrambling writes and
// the state's load.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/oldboard.h"
#include "romimage.h"
#include "zamo.h"

namespace boardtable {

using romimage::Chr;
using romimage::Prg;

struct Step {
    uint32_t A;
    uint8_t V;
};

struct Case {
    int mapper;
    std::vector<Step> writes;
    Prg prg;
    Chr chr;
    const char* slots;
};

// A bank-tagged image of the mapper: by default 256 KB of PRG (16 banks of
// 16 KB) and 128 KB of CHR (16 banks of 8 KB).
inline romimage::Spec Image(int mapper, int prg16 = 16, int chr8 = 16) {
    romimage::Spec spec;
    spec.mapper = mapper;
    spec.prg16 = prg16;
    spec.chr8 = chr8;
    return spec;
}

inline Prg SeenPrg() {
    Prg p;
    for (int i = 0; i < 4; i++) p[i] = romimage::PrgBankAt(0x8000 + i * 0x2000);
    return p;
}

inline Chr SeenChr() {
    Chr c;
    for (int i = 0; i < 8; i++) c[i] = romimage::ChrBankAt(i * 0x400);
    return c;
}

inline void ExpectBanks(const Prg& prg, const Chr& chr, const char* slots, const std::string& when) {
    EXPECT_EQ(SeenPrg(), prg) << when;
    EXPECT_EQ(SeenChr(), chr) << when;
    EXPECT_EQ(romimage::Mirroring(), slots) << when;
}

inline std::string Name(const Case& c) {
    std::string name = "mapper " + std::to_string(c.mapper);
    char step[24];
    for (const Step& s : c.writes) {
        snprintf(step, sizeof step, " $%04X=$%02X", s.A, s.V);
        name += step;
    }
    return name;
}

// The banks a board shows right after its power-on.
inline void ExpectStartingBanks(romimage::Session& session, const Case& c, const romimage::Spec& image) {
    const std::string name = Name(c);
    ASSERT_NE(session.Load(image), nullptr) << name;
    EXPECT_TRUE(testhost::errors.empty()) << name;
    ExpectBanks(c.prg, c.chr, c.slots, name);
}

// Applies the case's writes and checks the banks; then saves a state, powers
// the console again, writes the complement of each value to the same address
// and to another in the same 8 KB, loads the state and checks them again.
inline void ExpectRoundTrip(romimage::Session& session, const Case& c, const romimage::Spec& image) {
    const std::string name = Name(c);
    ASSERT_NE(session.Load(image), nullptr) << name;
    for (const Step& s : c.writes) romimage::Write(s.A, s.V);
    ExpectBanks(c.prg, c.chr, c.slots, name);

    const std::vector<uint8_t> state = romimage::SaveState();
    PowerNES();
    for (const Step& s : c.writes) {
        romimage::Write(s.A, (uint8_t)~s.V);
        romimage::Write(s.A ^ 0x1FFF, (uint8_t)~s.V);
    }
    ASSERT_EQ(romimage::LoadState(state), 1) << name;
    ExpectBanks(c.prg, c.chr, c.slots, name + " after a state load");
}

}  // namespace boardtable
