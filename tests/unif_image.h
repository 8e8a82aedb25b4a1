// Synthetic UNIF images for the loader and board tests: the 32-byte header,
// then chunks as given. Tagged pieces hold their 8 KB (PRG) or 1 KB (CHR) bank
// number in every byte, as the iNES fixtures do.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "romimage.h"

namespace unifimage {

struct Image {
    std::vector<uint8_t> bytes;

    Image() {
        bytes = {'U', 'N', 'I', 'F', 7, 0, 0, 0};
        bytes.resize(32, 0);
    }
    // A chunk whose length field says `length` (default: the data's size).
    Image& Chunk(const std::string& id, const std::vector<uint8_t>& data, int64_t length = -1) {
        const uint32_t n = length < 0 ? (uint32_t)data.size() : (uint32_t)length;
        for (int i = 0; i < 4; i++) bytes.push_back(i < (int)id.size() ? (uint8_t)id[i] : 0);
        for (int i = 0; i < 4; i++) bytes.push_back((uint8_t)(n >> (8 * i)));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    Image& Text(const std::string& id, const std::string& text, bool zero = true) {
        std::vector<uint8_t> data(text.begin(), text.end());
        if (zero) data.push_back(0);
        return Chunk(id, data);
    }
    Image& Mapr(const std::string& name) { return Text("MAPR", name, false); }
    Image& Byte(const std::string& id, uint8_t value) { return Chunk(id, {value}); }
    Image& Prg(int piece, uint32_t bytesLong) { return Chunk(std::string("PRG") + (char)('0' + piece), PrgData(bytesLong)); }
    Image& Chr(int piece, uint32_t bytesLong) { return Chunk(std::string("CHR") + (char)('0' + piece), ChrData(bytesLong)); }

    static std::vector<uint8_t> PrgData(uint32_t n) {
        std::vector<uint8_t> d(n);
        for (uint32_t i = 0; i < n; i++) d[i] = romimage::PrgTag(i);
        return d;
    }
    static std::vector<uint8_t> ChrData(uint32_t n) {
        std::vector<uint8_t> d(n);
        for (uint32_t i = 0; i < n; i++) d[i] = romimage::ChrTag(i);
        return d;
    }
};

// A game on the named board with tagged PRG0 and (when chrBytes) CHR0.
inline Image Game(const std::string& board, uint32_t prgBytes, uint32_t chrBytes) {
    Image image;
    image.Mapr(board).Prg(0, prgBytes);
    if (chrBytes) image.Chr(0, chrBytes);
    return image;
}

}  // namespace unifimage
