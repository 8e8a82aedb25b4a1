// The test host: the five functions the core calls, capturing what it says so
// that tests can check the exact texts.
#pragma once
#include <dirent.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GameFile;

namespace testhost {

extern std::string messages;             // everything passed to ZAMOD_Message, joined
extern std::vector<std::string> errors;  // one entry per ZAMOD_PrintError
extern uint8_t palette[256][3];
extern std::vector<int> paletteWrites;   // indices in the order ZAMOD_SetPalette saw them
extern bool echo;                        // also print: messages to stdout, errors to stderr

void Clear();

// A fresh temporary folder for a test; removed again by RemoveTree.
std::string MakeTempDir(const char* tag);
void RemoveTree(const std::string& path);

// A 16-byte digest as 32 lower-case hex digits, most significant nibble
// first (as the loaders print it, not the file-name form).
std::string HexDigest(const uint8_t* digest);

// The text a program printed into name table 0, one line per tile row with
// something on it, trailing blanks (and leading ones when asked) cut.
std::string ScreenText(bool trimLeading);

// Initializes the core with a fresh temporary folder as its base folder;
// returns the folder, empty when either step failed.
std::string StartCore(const char* tag);

// Reads a whole file; empty when it cannot be read.
std::vector<uint8_t> ReadFile(const std::string& path);
#ifdef ZAMO_TESTS_DIR
// The kept inputs of a fuzz target, tests/fuzz/corpus/TARGET/*, sorted.
inline std::vector<std::string> CorpusFiles(const std::string& target) {
    const std::string folder = std::string(ZAMO_TESTS_DIR) + "/fuzz/corpus/" + target;
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}
#endif
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data);

// Offers an image held in memory to one loader as the game load does: with
// a fresh, defaulted game record, which is released again when the loader
// refuses. True when it accepted.
bool OfferImage(int32_t (*loader)(const char* path, GameFile* file), const char* path, const uint8_t* data,
                size_t size);

// A fuzz target's start: the core with a base folder of its own (battery
// files of accepted images go there), removed at exit; returns the folder.
const std::string& StartFuzzCore(const char* tag);

}  // namespace testhost
