// Fuzz target: a movie file played in a running game.
// Input: one byte, then the movie. With bit 0 of the byte clear the movie is
// a valid state of the game followed by the input's records, so that the
// record stream is reached; with it set the input is the whole file.
#include <cstdint>
#include <vector>

#include "fuzzgame.h"
#include "movie.h"

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzzgame::LoadNrom();
    std::vector<uint8_t> movie;
    if (!(data[0] & 1)) movie = romimage::SaveState();
    movie.insert(movie.end(), data + 1, data + size);
    const std::string path = fuzzgame::Path("fuzz.zmm");
    if (!testhost::WriteFile(path, movie)) abort();
    uint32_t pads = 0x0FF00FF0;
    ZAMOI_SetInput(0, 1, &pads, 0);
    ZAMOI_SetInput(1, 1, &pads, 0);
    ZAMOI_LoadMovie(path.c_str());
    for (int frame = 0; frame < 12 && ZAMOMOV_IsPlaying(); frame++) fuzzgame::Frames(1);
    ZAMOMOV_Stop();
    ZAMOI_SetInput(0, 0, nullptr, 0);
    ZAMOI_SetInput(1, 0, nullptr, 0);
    fuzzgame::Finish();
    return 0;
}
