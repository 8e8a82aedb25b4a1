// Disk-system images for the tests: sides whose bytes tell their side and
// position, both image forms, the disk that carries the program of
// tests/asm/fds_game.s in the layout our BIOS (tests/asm/fds_bios.s) reads,
// and that BIOS placed in a base folder.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testhost.h"

namespace fdsimage {

constexpr size_t kSide = 65500;

inline uint8_t SideByte(int side, size_t at) { return (uint8_t)(side * 37 + at * 7 + (at >> 8)); }

// Side s: tagged bytes, with the raw image's signature at its start.
inline std::vector<uint8_t> Side(int side) {
    std::vector<uint8_t> data(kSide);
    for (size_t i = 0; i < kSide; i++) data[i] = SideByte(side, i);
    data[0] = 0x01;
    memcpy(&data[1], "*NINTENDO-HVC*", 14);
    return data;
}

// A raw image of size bytes: as many tagged sides as fit, the last one cut.
inline std::vector<uint8_t> Raw(size_t size) {
    std::vector<uint8_t> image;
    for (int s = 0; image.size() < size; s++) {
        std::vector<uint8_t> side = Side(s);
        image.insert(image.end(), side.begin(), side.begin() + (long)std::min(kSide, size - image.size()));
    }
    return image;
}

// The 16-byte header claiming count sides, then present tagged sides.
inline std::vector<uint8_t> WithHeader(uint8_t count, int present) {
    std::vector<uint8_t> image(16, 0);
    memcpy(image.data(), "FDS\x1A", 4);
    image[4] = count;
    for (int s = 0; s < present; s++) {
        std::vector<uint8_t> side = Side(s);
        image.insert(image.end(), side.begin(), side.end());
    }
    return image;
}

constexpr uint16_t kLoadAddress = 0x6000;
constexpr size_t kProgramOffset = 22;

// One raw side: signature, load address, length and entry of the program,
// then the program itself; the rest of the side zero.
inline std::vector<uint8_t> ProgramDisk() {
    std::vector<uint8_t> program = testhost::ReadFile(ZAMO_ASM_DIR "/fds_game.bin");
    std::vector<uint8_t> disk(kSide, 0);
    if (program.empty() || program.size() > kSide - kProgramOffset) return {};
    disk[0] = 0x01;
    memcpy(&disk[1], "*NINTENDO-HVC*", 14);
    const uint16_t length = (uint16_t)program.size();
    const uint8_t fields[6] = {(uint8_t)kLoadAddress, (uint8_t)(kLoadAddress >> 8), (uint8_t)length,
                               (uint8_t)(length >> 8), (uint8_t)kLoadAddress, (uint8_t)(kLoadAddress >> 8)};
    memcpy(&disk[16], fields, sizeof fields);
    memcpy(&disk[kProgramOffset], program.data(), program.size());
    return disk;
}

// Our BIOS as "disksys.rom" in the folder, cut to size bytes.
inline bool InstallBIOS(const std::string& dir, size_t size = 8192) {
    std::vector<uint8_t> bios = testhost::ReadFile(ZAMO_ASM_DIR "/fds_bios.bin");
    if (bios.size() != 8192) return false;
    bios.resize(size);
    return testhost::WriteFile(dir + "/disksys.rom", bios);
}

}  // namespace fdsimage
