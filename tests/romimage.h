// Synthetic iNES images for board and loader tests: every 8 KB of PRG holds
// its own bank number in each byte and every 1 KB of CHR likewise, so a read
// through the CPU or the picture unit's pages names the bank mapped there.
// Also a session that loads such an image through the life cycle, and views
// of what a game sees (CPU reads, pattern bytes, name-table slots, state).
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "driver.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "cart.h"
#include "ines.h"
#include "testhost.h"

namespace romimage {

// Bank tags seen at 0x8000, 0xA000, 0xC000 and 0xE000 (8 KB each) and at the
// eight 1 KB pattern pages, for a table of expected mappings.
using Prg = std::array<int, 4>;
using Chr = std::array<int, 8>;
inline Prg P16(int low, int high) { return {2 * low, 2 * low + 1, 2 * high, 2 * high + 1}; }
inline Prg P32(int bank) { return {4 * bank, 4 * bank + 1, 4 * bank + 2, 4 * bank + 3}; }
inline Chr C8(int bank) {
    Chr c;
    for (int i = 0; i < 8; i++) c[i] = 8 * bank + i;
    return c;
}
inline Chr C4(int low, int high) {
    Chr c;
    for (int i = 0; i < 4; i++) {
        c[i] = 4 * low + i;
        c[4 + i] = 4 * high + i;
    }
    return c;
}

struct Spec {
    int mapper = 0;
    int prg16 = 2;        // header byte 4: PRG in 16 KB units
    int chr8 = 1;         // header byte 5: CHR in 8 KB units
    uint8_t flags6 = 0;   // low nibble of byte 6: 1 vertical, 2 battery, 4 trainer, 8 four-screen
    std::vector<uint8_t> tail;  // when set, bytes 7-15 as given (the mapper's high nibble too)
    long keepBytes = -1;  // cut the file to this many bytes
    uint8_t trainerFill = 0x5A;
};

inline uint8_t PrgTag(uint32_t offset) { return (uint8_t)(offset >> 13); }
inline uint8_t ChrTag(uint32_t offset) { return (uint8_t)(offset >> 10); }

inline std::vector<uint8_t> Header(const Spec& s) {
    std::vector<uint8_t> h = {'N', 'E', 'S', 0x1A, (uint8_t)s.prg16, (uint8_t)s.chr8,
                              (uint8_t)(((s.mapper & 0x0F) << 4) | (s.flags6 & 0x0F)),
                              (uint8_t)(s.mapper & 0xF0), 0, 0, 0, 0, 0, 0, 0, 0};
    if (!s.tail.empty()) {
        for (size_t i = 0; i < 9 && i < s.tail.size(); i++) h[7 + i] = s.tail[i];
    }
    return h;
}

inline std::vector<uint8_t> Build(const Spec& s) {
    std::vector<uint8_t> image = Header(s);
    if (s.flags6 & 4) image.insert(image.end(), 512, s.trainerFill);
    for (uint32_t i = 0; i < (uint32_t)s.prg16 * 16384; i++) image.push_back(PrgTag(i));
    for (uint32_t i = 0; i < (uint32_t)s.chr8 * 8192; i++) image.push_back(ChrTag(i));
    if (s.keepBytes >= 0 && (size_t)s.keepBytes < image.size()) image.resize(s.keepBytes);
    return image;
}

// Patches the last four bytes of an image so that the CRC-32 of its PRG and
// CHR data (everything after the header and trainer) becomes target. The
// image must hold its banks whole, so that no padding follows the patch.
inline void ForceCRC32(std::vector<uint8_t>& image, uint32_t target) {
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    const size_t start = 16 + ((image[6] & 4) ? 512 : 0);
    const size_t patch = image.size() - 4;
    uint32_t reg = 0xFFFFFFFFu;
    for (size_t i = start; i < patch; i++) reg = (reg >> 8) ^ table[(reg ^ image[i]) & 0xFF];
    // Four bytes w taken from register reg give the register that four zero
    // bytes give from reg ^ w; undo those four steps from the wanted register.
    uint32_t want = ~target;
    for (int step = 0; step < 4; step++) {
        uint32_t index = 0;
        while ((table[index] >> 24) != (want >> 24)) index++;
        want = ((want ^ table[index]) << 8) | index;
    }
    const uint32_t w = want ^ reg;
    for (int i = 0; i < 4; i++) image[patch + i] = (uint8_t)(w >> (8 * i));
}

// What the CPU sees: reads and writes through the handler tables.
inline uint8_t Read(uint32_t A) { return ARead[A](A); }
inline void Write(uint32_t A, uint8_t V) { BWrite[A](A, V); }
// The tag of the 8 KB PRG bank the CPU sees at A.
inline int PrgBankAt(uint32_t A) { return Read(A); }
// The tag of the 1 KB CHR bank the picture unit fetches at A.
inline int ChrBankAt(uint32_t A) { return VPage[(A >> 10) & 7][A]; }

// The tags seen at the four PRG windows and the eight pattern pages.
inline Prg SeenPrg() {
    Prg p;
    for (int i = 0; i < 4; i++) p[i] = PrgBankAt(0x8000 + i * 0x2000);
    return p;
}
inline Chr SeenChr() {
    Chr c;
    for (int i = 0; i < 8; i++) c[i] = ChrBankAt(i * 0x400);
    return c;
}

// Which memory a name-table slot shows: 0 or 1 the console's halves, 2 or 3
// the extra name tables, -1 anything else.
inline int SlotMemory(int slot) {
    if (vnapage[slot] == NTARAM) return 0;
    if (vnapage[slot] == NTARAM + 0x400) return 1;
    if (vnapage[slot] == MapperExtraNTARAM) return 2;
    if (vnapage[slot] == MapperExtraNTARAM + 0x400) return 3;
    return -1;
}
// The four slots as a string of digits, e.g. "0011" for horizontal mirroring.
inline std::string Mirroring() {
    std::string s;
    for (int i = 0; i < 4; i++) s += (char)('0' + SlotMemory(i));
    return s;
}

// The four slots as words: "0" to "3" as SlotMemory gives them, "c<n>" for
// 1 KB page n of CHR chip 0, "?" anything else; "r" follows a slot that the
// picture unit may not write.
inline std::string NameTables() {
    std::string s;
    for (int i = 0; i < 4; i++) {
        if (i) s += ' ';
        const int memory = SlotMemory(i);
        const ptrdiff_t offset = vnapage[i] - CHRptr[0];
        if (memory >= 0)
            s += (char)('0' + memory);
        else if (CHRptr[0] && offset >= 0 && (uint32_t)offset < CHRsize[0] && !(offset & 0x3FF))
            s += "c" + std::to_string(offset >> 10);
        else
            s += '?';
        if (!(PPUNTARAM & (1 << i))) s += 'r';
    }
    return s;
}

// A whole state in memory.
inline std::vector<uint8_t> SaveState() {
    std::vector<uint8_t> data;
    FILE* f = tmpfile();
    if (!f) return data;
    ZAMOSS_SaveFP(f);
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    rewind(f);
    data.resize(size);
    if (fread(data.data(), 1, size, f) != (size_t)size) data.clear();
    fclose(f);
    return data;
}

inline int32_t LoadState(const std::vector<uint8_t>& data) {
    FILE* f = tmpfile();
    if (!f) return 0;
    fwrite(data.data(), 1, data.size(), f);
    rewind(f);
    int32_t result = ZAMOSS_LoadFP(f);
    fclose(f);
    return result;
}

inline uint32_t Le32(const uint8_t* p) {
    return p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// One of the game's own fields (chunk 0x10) in a state: its tag, and where
// and how long its bytes are.
struct GameField {
    std::string tag;
    size_t offset;
    uint32_t size;
};

// The game's own fields of a state, in the order of the file; a field that
// would run past its chunk ends the list.
inline std::vector<GameField> GameFieldList(const std::vector<uint8_t>& state) {
    std::vector<GameField> fields;
    size_t pos = 16;
    while (pos + 5 <= state.size()) {
        const uint8_t type = state[pos];
        const uint32_t length = Le32(&state[pos + 1]);
        pos += 5;
        if (type == 0x10) {
            const size_t end = pos + length;
            while (pos + 8 <= end && end <= state.size()) {
                const uint32_t size = Le32(&state[pos + 4]);
                if (pos + 8 + size > end) break;
                fields.push_back({std::string((const char*)&state[pos], strnlen((const char*)&state[pos], 4)), pos + 8,
                                  size});
                pos += 8 + size;
            }
            return fields;
        }
        pos += length;
    }
    return fields;
}

// The tags and sizes of the game's own fields.
inline std::map<std::string, uint32_t> GameFields(const std::vector<uint8_t>& state) {
    std::map<std::string, uint32_t> fields;
    for (const GameField& f : GameFieldList(state)) fields[f.tag] = f.size;
    return fields;
}

// Loads images through ZAMOI_LoadGame from a fresh base folder and cleans up.
struct Session {
    std::string dir;

    Session() {
        ZAMOI_Initialize();
        dir = testhost::MakeTempDir("rom");
        mkdir((dir + "/sav").c_str(), 0700);
        ZAMOI_SetBaseDirectory(dir.c_str());
        testhost::Clear();
    }
    ~Session() {
        ZAMOI_CloseGame();
        testhost::RemoveTree(dir);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::string Path(const char* name) const { return dir + "/" + name; }

    // The one battery file in the base folder's "sav", or "" when none.
    std::string SaveFile() const {
        std::string found;
        DIR* d = opendir((dir + "/sav").c_str());
        if (!d) return found;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') found = dir + "/sav/" + e->d_name;
        closedir(d);
        return found;
    }

    GameInfo* Load(const std::vector<uint8_t>& image, const char* name = "game.nes") {
        testhost::WriteFile(Path(name), image);
        testhost::Clear();
        return ZAMOI_LoadGame(Path(name).c_str());
    }
    GameInfo* Load(const Spec& spec, const char* name = "game.nes") { return Load(Build(spec), name); }
};

}  // namespace romimage
