// Fuzz target: save states loaded into a running game on real boards
// (discrete, MMC1, MMC3 and their variants), so that the fields each board
// registers, and its restore, take damaged values.
// Input: byte 0 picks the board and whether it has CHR ROM; byte 1 gives a
// count of register writes, three bytes each (address high, address low,
// value), that put the board into a state of its own; the rest is laid over
// the state saved then (each byte XORed into the byte at its place, the
// bytes beyond the state appended), and the result is loaded and a frame run.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzzgame.h"

namespace boardstatefuzz {

constexpr int kMappers[] = {0,  2,  3,  7,   11,  13,  34,  66,  70,  78,  87,  93,  94,  96, 107, 140, 152,
                            185, 1, 105, 155, 4,   12,  44,  45,  47,  49,  52,  74, 115, 116, 118, 119, 165,
                            245, 249, 250};
constexpr int kMapperCount = sizeof kMappers / sizeof kMappers[0];

}  // namespace boardstatefuzz

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    using namespace boardstatefuzz;
    if (size < 2) return 0;
    romimage::Spec spec;
    spec.mapper = kMappers[(data[0] & 0x7F) % kMapperCount];
    spec.prg16 = 8;
    spec.chr8 = (data[0] & 0x80) ? 0 : 8;
    const std::string name = "board" + std::to_string(spec.mapper) + "-" + std::to_string(spec.chr8) + ".nes";
    if (!fuzzgame::Load(romimage::Build(spec), name.c_str(), true)) {
        fuzzgame::Finish();
        return 0;
    }
    size_t at = 2;
    for (int i = 0; i < (data[1] & 0x1F) && at + 3 <= size; i++, at += 3) {
        const uint32_t A = 0x4020 + (((uint32_t)data[at] << 8 | data[at + 1]) % (0x10000 - 0x4020));
        BWrite[A](A, data[at + 2]);
        timestamp += 2;  // the MMC1 ignores writes on consecutive cycles
    }
    std::vector<uint8_t> state = romimage::SaveState();
    for (size_t i = 0; at + i < size; i++) {
        if (i < state.size())
            state[i] ^= data[at + i];
        else
            state.push_back(data[at + i]);
    }
    romimage::LoadState(state);
    fuzzgame::Frames(1);
    fuzzgame::Finish();
    return 0;
}
