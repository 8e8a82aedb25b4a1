// Fuzz target: the Game Genie image, read when a game loads with the Genie
// on; its program then runs its screen (so the registers it writes set
// codes) and hands over to the game.
// Input: the image file.
#include <cstdint>

#include "fuzzgame.h"
#include "genie.h"

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    if (!testhost::WriteFile(fuzzgame::Path("gg.rom"), std::vector<uint8_t>(data, data + size))) abort();
    ZAMO_KillGenie();  // the image is read once per run of the program otherwise
    ZAMOI_SetGameGenie(1);
    fuzzgame::LoadNrom();
    fuzzgame::Frames(4);
    ZAMOI_SetGameGenie(0);
    fuzzgame::Finish();
    ZAMO_KillGenie();
    return 0;
}
