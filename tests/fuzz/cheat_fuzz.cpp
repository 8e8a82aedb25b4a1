// Fuzz target: a cheat list read into a running game, applied for a few
// frames (periodic cheats and read substitutions) and written back.
// Input: the cheat file.
#include <cstdint>
#include <cstdio>

#include "cheat.h"
#include "fuzzgame.h"

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    fuzzgame::LoadNrom();
    const std::string path = fuzzgame::Path("fuzz.cht");
    if (!testhost::WriteFile(path, std::vector<uint8_t>(data, data + size))) abort();
    ZAMO_LoadGameCheats(path.c_str());
    fuzzgame::Frames(2);
    if (FILE* out = tmpfile()) {
        ZAMO_FlushGameCheats(out, 0);
        rewind(out);
        fclose(out);
    }
    fuzzgame::Finish();
    return 0;
}
