// What an MMC3 game sees, for the MMC3 tests: the PRG banks by their tags,
// the CHR pages by where the picture unit's pages point (so CHR RAM beside
// CHR ROM and pages beyond 255 can be told apart), the state's field order,
// and the UNIF set-up that the UNIF loader does before a board's initialiser.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "boards/mmc3.h"
#include "cart.h"
#include "memory.h"
#include "ppu.h"
#include "romimage.h"
#include "state.h"
#include "zamo.h"

namespace mmc3view {

using Prg = std::array<int, 4>;
using Chr = std::array<int, 8>;

inline Prg SeenPrg() {
    Prg p;
    for (int i = 0; i < 4; i++) p[i] = romimage::PrgBankAt(0x8000 + i * 0x2000);
    return p;
}

// The 1 KB page at a pattern slot: page n of CHR chip 0 as n, of chip 16 (a
// board's CHR RAM) as 1000 + n; -1 for anything else.
inline int ChrPage(int slot) {
    const uint8_t* at = VPage[slot] + slot * 0x400;
    for (int chip : {0, 16}) {
        if (CHRptr[chip] && at >= CHRptr[chip] && at < CHRptr[chip] + CHRsize[chip])
            return (chip ? 1000 : 0) + (int)((at - CHRptr[chip]) / 1024);
    }
    return -1;
}

inline Chr SeenChr() {
    Chr c;
    for (int i = 0; i < 8; i++) c[i] = ChrPage(i);
    return c;
}

inline Chr Pages(int first) {
    Chr c;
    for (int i = 0; i < 8; i++) c[i] = first + i;
    return c;
}

// The tags of the game's own fields (chunk 0x10) in the order of the file.
inline std::vector<std::string> FieldOrder(const std::vector<uint8_t>& state) {
    std::vector<std::string> tags;
    for (const romimage::GameField& f : romimage::GameFieldList(state)) tags.push_back(f.tag);
    return tags;
}

// A UNIF-style board on bank-tagged chips: PRG chip 0, CHR chip 0 unless the
// board brings its own CHR RAM, then the initialiser and Power, as the UNIF
// loader will run them.
struct UnifBoard {
    std::vector<uint8_t> prg, chr;
    CartBoardInfo info{};

    UnifBoard(void (*init)(CartBoardInfo*), uint32_t prgBytes, uint32_t chrBytes, int battery = 1) {
        prg.resize(prgBytes);
        chr.resize(chrBytes);
        for (uint32_t i = 0; i < prgBytes; i++) prg[i] = romimage::PrgTag(i);
        for (uint32_t i = 0; i < chrBytes; i++) chr[i] = romimage::ChrTag(i);
        ResetCartMapping();
        ResetExState(nullptr, nullptr);
        ZAMO_ResetMemoryMap();
        PPU_hook = nullptr;
        GameHBIRQHook = nullptr;
        SetupCartPRGMapping(0, prg.data(), prgBytes, 0);
        if (chrBytes) SetupCartCHRMapping(0, chr.data(), chrBytes, 0);
        SetupCartMirroring(0, 0, nullptr);
        info.battery = battery;
        init(&info);
        if (info.Power) info.Power();
    }
    ~UnifBoard() {
        if (info.Close) info.Close();
        ResetExState(nullptr, nullptr);
        ResetCartMapping();
        GameStateRestore = nullptr;
        PPU_hook = nullptr;
        GameHBIRQHook = nullptr;
    }
    UnifBoard(const UnifBoard&) = delete;
    UnifBoard& operator=(const UnifBoard&) = delete;
};

}  // namespace mmc3view
