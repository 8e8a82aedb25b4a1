// Fuzz target: an NSF file loaded through the core's own path; when the
// player takes it, it plays a few frames, changes the song and plays on.
// Input: the whole file.
#include <cstdint>

#include "fuzzgame.h"
#include "nsf.h"

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    if (fuzzgame::Load(std::vector<uint8_t>(data, data + size), "fuzz.nsf")) {
        fuzzgame::Frames(3);
        ZAMOI_NSFChange(1);
        fuzzgame::Frames(2);
        ZAMOI_NSFChange(-2);
        fuzzgame::Frames(1);
    }
    fuzzgame::Finish();
    return 0;
}
