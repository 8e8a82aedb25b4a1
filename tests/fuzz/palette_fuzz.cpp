// Fuzz target: a game's palette file, read when the game loads, then the
// host palette rebuilt with and without NTSC colour and colour emphasis.
// Input: the palette file; its first bytes also give tint, hue and emphasis.
#include <cstdint>

#include "fuzzgame.h"
#include "palette.h"

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    if (!testhost::WriteFile(fuzzgame::Path("gameinfo/game.pal"), std::vector<uint8_t>(data, data + size)))
        abort();
    fuzzgame::LoadNrom();
    const uint8_t tint = size > 0 ? data[0] : 0, hue = size > 1 ? data[1] : 0, emphasis = size > 2 ? data[2] : 0;
    ZAMOI_SetNTSCTH(1, tint, hue);
    ZAMO_ResetPalette();
    SetNESDeemph(emphasis & 7, 1);
    ZAMOI_SetNTSCTH(0, tint, hue);
    ZAMO_ResetPalette();
    fuzzgame::Frames(1);
    fuzzgame::Finish();
    return 0;
}
