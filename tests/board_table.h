// Board tests by a table of rows: an image of bank-tagged chips, the writes a
// game makes, and the banks, mirroring and own state fields they must give.
// Each row is also a state round trip: after a power-on and the complement of
// every write, loading the state must bring the same banks back.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"
#include "mmc3_view.h"
#include "romimage.h"
#include "testhost.h"

namespace boardtable {

using Writes = std::vector<std::pair<uint32_t, uint8_t>>;
using Fields = std::map<std::string, uint32_t>;

struct Case {
    const char* what;
    int mapper, prg16, chr8;  // images of 16 KB and 8 KB units
    Writes writes;
    mmc3view::Prg prg;
    mmc3view::Chr chr;      // chip 16 (a board's CHR RAM) pages as 1000 + n
    const char* mirroring;  // null: not checked, only kept by the state
    Fields extra;           // the board's own state fields
};

inline romimage::Spec Image(int mapper, int prg16, int chr8) {
    romimage::Spec spec;
    spec.mapper = mapper;
    spec.prg16 = prg16;
    spec.chr8 = chr8;
    return spec;
}

inline void Apply(const Writes& writes) {
    for (const auto& w : writes) romimage::Write(w.first, w.second);
}

// Runs one row; the fields of its state go to *fields when asked.
inline void Check(romimage::Session& session, const Case& c, Fields* fields = nullptr) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(session.Load(Image(c.mapper, c.prg16, c.chr8)), nullptr);
    EXPECT_TRUE(testhost::errors.empty());
    Apply(c.writes);
    EXPECT_EQ(mmc3view::SeenPrg(), c.prg);
    EXPECT_EQ(mmc3view::SeenChr(), c.chr);
    if (c.mirroring) {
        EXPECT_EQ(romimage::Mirroring(), c.mirroring);
    }
    const std::vector<uint8_t> state = romimage::SaveState();
    const Fields saved = romimage::GameFields(state);
    for (const auto& f : c.extra) {
        ASSERT_EQ(saved.count(f.first), 1u) << f.first;
        EXPECT_EQ(saved.at(f.first), f.second) << f.first;
    }
    if (fields) *fields = saved;

    const std::string mirroring = romimage::Mirroring();
    PowerNES();
    for (const auto& w : c.writes) romimage::Write(w.first, (uint8_t)~w.second);
    ASSERT_EQ(romimage::LoadState(state), 1);
    EXPECT_EQ(mmc3view::SeenPrg(), c.prg) << "after the state";
    EXPECT_EQ(mmc3view::SeenChr(), c.chr) << "after the state";
    EXPECT_EQ(romimage::Mirroring(), mirroring) << "after the state";
}

}  // namespace boardtable
