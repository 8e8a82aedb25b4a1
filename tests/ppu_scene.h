// Helpers for the picture-unit tests: running a 6502 scene through the life
// cycle, a checksum of the drawn frame, a PNG a person can look at, and a
// stand-in processor that spends its budget one cycle at a time and performs
// register accesses at chosen cycles.
#pragma once
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "cart.h"
#include "driver.h"
#include "memory.h"
#include "palette.h"
#include "ppu.h"
#include "video.h"
#include "x6502.h"
#include "zamo.h"

namespace ppuscene {

// CRC-32 of the 240 drawn rows of XBuf.
inline uint32_t FrameCrc() { return (uint32_t)crc32(0, XBuf, 256 * 240); }

inline void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back((uint8_t)(v >> s));
}

inline void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBig32(out, (uint32_t)data.size());
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, (uint32_t)crc32(0, out.data() + start, (uInt)(out.size() - start)));
}

// Writes rows 0-239 of XBuf as a palette PNG: each host index shows the
// built-in colour of its low six bits (emphasis and dimming are not shown).
inline bool WritePng(const std::string& path) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    PutBig32(ihdr, 256);
    PutBig32(ihdr, 240);
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    PutChunk(png, "IHDR", ihdr);
    std::vector<uint8_t> plte;
    for (int i = 0; i < 256; i++) {
        const PaletteEntry& c = palette[i & 0x3F];
        plte.insert(plte.end(), {c.r, c.g, c.b});
    }
    PutChunk(png, "PLTE", plte);
    std::vector<uint8_t> raw;
    for (int y = 0; y < 240; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), XBuf + 256 * y, XBuf + 256 * y + 256);
    }
    uLongf size = compressBound((uLong)raw.size());
    std::vector<uint8_t> packed(size);
    if (compress(packed.data(), &size, raw.data(), (uLong)raw.size()) != Z_OK) return false;
    packed.resize(size);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
    return fclose(f) == 0 && ok;
}

// The folder for pictures the tests leave in the build tree.
inline std::string ArtifactPath(const std::string& name) {
    std::string dir = std::string(ZAMO_BINARY_DIR) + "/artifacts";
    mkdir(dir.c_str(), 0755);
    return dir + "/" + name;
}

inline void RunFrames(int frames) {
    uint8_t* frame;
    int32_t* sound;
    int32_t count;
    for (int i = 0; i < frames; i++) ZAMOI_Emulate(&frame, &sound, &count, 0);
}

// A processor that runs no program: it spends the budget one cycle at a
// time, counts the frame's dots given to it, and calls the action scheduled
// for a cycle of the frame right after that cycle is charged, the moment a
// real instruction's access would happen.
struct StandInCpu {
    static inline std::vector<std::pair<int32_t, std::function<void()>>> actions;
    static inline size_t next = 0;
    static inline std::vector<int32_t> slices;  // dots of each X6502_Run call
    static inline int64_t dots = 0;             // dots handed out in this frame
    static inline std::vector<uint8_t> status;       // PPU[2] as each call began
    static inline std::vector<uint32_t> interrupts;  // X.interrupts as each call began

    static void Run(int32_t n) {
        slices.push_back(n);
        status.push_back(PPU[2]);
        interrupts.push_back(X.interrupts);
        dots += n;
        X.budget += n * (PAL ? 15 : 16);
        while (X.budget > 0) {
            X.budget -= 48;
            timestamp++;
            while (next < actions.size() && actions[next].first <= timestamp) actions[next++].second();
        }
    }
    // Installs the stand-in with the given actions (sorted by cycle) for the
    // frames to come; timestamp starts at 0 like each frame of the life cycle.
    static void Start(std::vector<std::pair<int32_t, std::function<void()>>> list = {}) {
        actions = std::move(list);
        next = 0;
        slices.clear();
        status.clear();
        interrupts.clear();
        dots = 0;
        timestamp = 0;
        X.budget = 0;
        X6502_Run = Run;
    }
    // One frame of the picture unit, then the life cycle's end-of-frame step.
    static void Frame() {
        dots = 0;
        slices.clear();
        status.clear();
        interrupts.clear();
        ZAMOPPU_Loop();
        timestamp = 0;
        next = 0;
    }
    static void Stop() {
        X6502_Run = X6502_RunNormal;
        actions.clear();
    }
};

// The CPU cycle of the frame at which the picture unit is at dot `dot` of
// visible row `row` (rows start at their set-up, 16 dots before pixel 0),
// for a frame whose odd-frame dot is not skipped.
inline int32_t CycleAt(int32_t row, int32_t dot) {
    const int32_t rowStart = 341 + 12 + (scanlines_per_frame * 341 - 82534) + 256 + 69 + row * 341;
    return (rowStart + dot + 2) / 3;
}

}  // namespace ppuscene

namespace ppuscene {

// The picture unit alone, without a game: 8 KB of CHR RAM in the pattern
// pages, vertical mirroring, the register handlers installed and the blank
// power-on frames already over. Every switch a test may change is put back by
// Restore.
struct BareUnit {
    static inline uint8_t chr[0x2000];

    static void Setup(int mirroring = 1) {
        ZAMOI_Initialize();
        // A game closed by an earlier test leaves its hooks until the next
        // load clears them; this bare unit has no game, so it clears them.
        PPU_hook = nullptr;
        GameHBIRQHook = nullptr;
        GameHBIRQHook2 = nullptr;
        MMC5Hack = {};
        memset(chr, 0, sizeof chr);
        ResetCartMapping();
        SetupCartCHRMapping(0, chr, sizeof chr, 1);
        setchr8(0);
        SetupCartMirroring(mirroring, 0, nullptr);
        ZAMO_ResetMemoryMap();
        ZAMOPPU_Power();
        XOffset = 0;  // power-on keeps it
        ppudead = 0;
        palo = palette;
        memset(XBuf, 0, 256 * 256);
    }
    static void Restore() {
        StandInCpu::Stop();
        PPU_hook = nullptr;
        GameHBIRQHook = nullptr;
        GameHBIRQHook2 = nullptr;
        rendis = 0;
        maxsprites = 8;
        zamoindbg = 0;
        MMC5Hack = {};
        palo = nullptr;
        PAL = 0;
        ZAMOPPU_SetVideoSystem(0);
        ResetCartMapping();
        SetupCartMirroring(0, 0, nullptr);
    }
    static void Write(uint32_t address, uint8_t value) { BWrite[address](address, value); }
    static uint8_t Read(uint32_t address) { return ARead[address](address); }
    static void SetAddress(uint32_t address) {
        Read(0x2002);
        Write(0x2006, (uint8_t)(address >> 8));
        Write(0x2006, (uint8_t)address);
    }
};

}  // namespace ppuscene
