/*
 * Plays the front end for the emulator core: ZAMOD_ functions at the end record messages, errors
 * and palette writes in the globals at the top, where tests compare them. These globals last for
 * the whole process, so a test calls Clear before the step it wants to examine; the palette
 * colours and echo survive that call. The other helpers start the core on a temporary base folder,
 * move whole files to and from memory, and pass an image held in memory to a loader.
 */
#include "testhost.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "ppu.h"

namespace testhost {

std::string messages;
std::vector<std::string> errors;
uint8_t palette[256][3];
std::vector<int> paletteWrites;
bool echo = false;

void Clear() {
    messages.clear();
    errors.clear();
    paletteWrites.clear();
}

std::string MakeTempDir(const char* tag) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zamo-" + tag + "-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, zero-terminated copy of the
    // pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return std::string();
    return std::string(buf.data());
}

std::string HexDigest(const uint8_t* digest) {
    std::string text;
    char byte[3];
    for (int i = 0; i < 16; i++) {
        snprintf(byte, sizeof byte, "%02x", digest[i]);
        text += byte;
    }
    return text;
}

std::string ScreenText(bool trimLeading) {
    std::string text;
    if (!vnapage[0]) return text;
    for (int row = 0; row < 30; row++) {
        std::string line;
        for (int col = 0; col < 32; col++) {
            uint8_t c = vnapage[0][row * 32 + col];
            line += (c >= 0x20 && c < 0x7F) ? (char)c : ' ';
        }
        size_t end = line.find_last_not_of(' ');
        // Blank rows are dropped, so a line's position in the result is not its tile row.
        if (end == std::string::npos) continue;
        size_t start = trimLeading ? line.find_first_not_of(' ') : 0;
        text += line.substr(start, end + 1 - start) + "\n";
    }
    return text;
}

std::string StartCore(const char* tag) {
    // The core must be initialized before it is given its base folder. When only the folder fails,
    // the core stays initialized although the result is empty.
    if (ZAMOI_Initialize() != 1) return "";
    std::string dir = MakeTempDir(tag);
    if (!dir.empty()) ZAMOI_SetBaseDirectory(dir.c_str());
    return dir;
}

void RemoveTree(const std::string& path) {
    if (path.empty() || path == "/") return;
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", path.c_str());
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> data;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return data;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    fclose(f);
    return data;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector may have a null data pointer, so fwrite is skipped for it.
    bool ok = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose stands first so that it runs even after a short write; it also reports errors from
    // flushing the buffer.
    return fclose(f) == 0 && ok;
}

bool OfferImage(int32_t (*loader)(const char* path, GameFile* file), const char* path, const uint8_t* data,
                size_t size) {
    ZAMOGameInfo = (GameInfo*)calloc(1, sizeof(GameInfo));
    ZAMOGameInfo->videoSystem = GIV_USER;
    ZAMOGameInfo->portDevice[0] = ZAMOGameInfo->portDevice[1] = -1;
    ZAMOGameInfo->expansionDevice = -1;

    MemFile* mem = (MemFile*)malloc(sizeof(MemFile));
    // malloc may return null for zero bytes, so an empty image still gets one byte.
    mem->data = (uint8_t*)malloc(size ? size : 1);
    if (size) memcpy(mem->data, data, size);
    mem->size = (uint32_t)size;
    mem->position = 0;
    GameFile* file = (GameFile*)malloc(sizeof(GameFile));
    file->handle = mem;
    file->kind = 2;  // as an archive entry is opened

    const int32_t loaded = loader(path, file);
    ZAMO_fclose(file);
    // After a refusal the pointer is cleared too; after acceptance the record stays in
    // ZAMOGameInfo for the caller.
    if (!loaded) {
        free(ZAMOGameInfo);
        ZAMOGameInfo = nullptr;
    }
    return loaded != 0;
}

const std::string& StartFuzzCore(const char* tag) {
    ZAMOI_Initialize();
    // Static, so the captureless exit handler can reach it. It is constructed before atexit is
    // called, hence destroyed only after the handler has run.
    static std::string base;
    base = MakeTempDir(tag);
    mkdir((base + "/sav").c_str(), 0700);
    ZAMOI_SetBaseDirectory(base.c_str());
    atexit([] { RemoveTree(base); });
    return base;
}

}  // namespace testhost

FILE* ZAMOD_UTF8fopen(const char* path, const char* mode) { return fopen(path, mode); }

void ZAMOD_PrintError(const char* text) {
    testhost::errors.push_back(text);
    if (testhost::echo) fprintf(stderr, "%s\n", text);
}

void ZAMOD_Message(const char* text) {
    testhost::messages += text;
    if (testhost::echo) fputs(text, stdout);
}

void ZAMOD_SetPalette(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    testhost::palette[index][0] = r;
    testhost::palette[index][1] = g;
    testhost::palette[index][2] = b;
    testhost::paletteWrites.push_back(index);
}

void ZAMOD_GetPalette(uint8_t index, uint8_t* r, uint8_t* g, uint8_t* b) {
    *r = testhost::palette[index][0];
    *g = testhost::palette[index][1];
    *b = testhost::palette[index][2];
}
