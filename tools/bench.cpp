// Headless speed measurement, and the headless runner for checks made from
// outside.
//   bench --klaus [cycles] [image]   the 6502 functional test for a number of CPU
//                                    cycles: emulated CPU cycles per second
//   bench GAME [frames] [rate] [options]
//       runs a game for a number of frames (600) with sound at rate Hz (low
//       quality) when a rate is given; options:
//       --frames N            the number of frames
//       --sound RATE          the sound rate
//       --input FRAME:BUTTONS pad 1's buttons (gamepad bits) from that frame on
//       --reset FRAME         a soft reset before that frame
//       --frame-out FILE      the last frame: a PNG with the host palette, or
//                             raw palette indices when FILE ends in .raw
//       --peek ADDR:LEN       bytes read through the CPU's address space
//       --ppu-peek ADDR:LEN   bytes read through the picture unit's address space
//   With sound on it prints the number of samples and their CRC-32, so a
//   faster renderer can be checked for the same output.
//   Numbers are decimal, or hexadecimal after 0x or $. A value that does not
//   parse, and an image whose board is not supported, end the run with an
//   error. The last line printed is "frames=N seconds=S fps=F".
//   bench --suite [frames] [runs]
//       nestest, spritecans and ny2011 for a number of frames (6000) each, with
//       sound off and at 48000 Hz (low quality), in runs (3) that alternate
//       programs and settings; prints one table of the medians.  Pin it to one
//       core for steady figures: taskset -c 2 build/tools/bench --suite
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"
#include "ppu.h"
#include "video.h"
#include "filenames.h"
#include "memory.h"
#include "sound.h"
#include "testhost.h"
#include "utils.h"
#include "x6502.h"
#include "zamo.h"

#ifndef ZAMO_TESTROMS
#define ZAMO_TESTROMS "../shared/testroms"
#endif

namespace {

using Clock = std::chrono::steady_clock;

uint8_t flat[0x10000];
std::vector<uint8_t> klausImage;

uint8_t FlatRead(uint32_t address) { return flat[address]; }
void FlatWrite(uint32_t address, uint8_t value) { flat[address] = value; }

// The functional test is self-modifying, so each round starts from the image.
void StartKlaus() {
    memcpy(RAM, klausImage.data(), sizeof RAM);
    memcpy(flat, klausImage.data(), sizeof flat);
    X6502_Power();
    X.interrupts = 0;
    X.PC = 0x0400;
    X.S = 0xFF;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int BenchKlaus(uint64_t cycles, const std::string& path) {
    klausImage = testhost::ReadFile(path);
    if (klausImage.size() != 0x10000) {
        fprintf(stderr, "bench: cannot read the 64 KB functional test image %s\n", path.c_str());
        return 1;
    }
    X6502_Init();
    PAL = 0;
    // The sound unit counts along with every instruction, as in a game, but
    // keeps its frame interrupt off and its registers out of the way.
    ZAMO_ResetMemoryMap();
    ZAMOSND_Power();
    BWrite[0x4017](0x4017, 0x40);
    ZAMO_ResetMemoryMap();
    SetReadHandler(0x0800, 0xFFFF, FlatRead);
    SetWriteHandler(0x0800, 0xFFFF, FlatWrite);
    StartKlaus();

    // Slices of 100,000 cycles (three dots a cycle); at the end of a slice a
    // program that loops on one instruction has reached a trap and starts over.
    const int32_t sliceDots = 300000;
    uint64_t done = 0;
    int rounds = 1;
    Clock::time_point start = Clock::now();
    while (done < cycles) {
        X6502_Run(sliceDots);
        done += (uint32_t)timestamp;
        timestamp = 0;
        uint16_t pc = X.PC;
        X.budget = 0;
        X6502_Run(1);
        done += (uint32_t)timestamp;
        timestamp = 0;
        if (X.PC == pc) {
            StartKlaus();
            rounds++;
        }
    }
    double seconds = Seconds(start);
    printf("klaus: %llu CPU cycles in %.3f s (%d rounds): %.1f million cycles/s\n",
           (unsigned long long)done, seconds, rounds, done / seconds / 1e6);
    return 0;
}

struct Measure {
    double fps = 0;
    double cyclesPerSecond = 0;
};

struct Options {
    const char* game = nullptr;
    int frames = 600;
    int rate = 0;
    std::vector<std::pair<int, uint32_t>> inputs;  // frame, pad bits
    std::vector<int> resets;
    const char* frameOut = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> peeks, ppuPeeks;  // address, length
    bool quiet = false;                                             // only the measure
};

const char kUsage[] =
    "usage: bench --klaus [cycles] [image]\n"
    "       bench --suite [frames] [runs]\n"
    "       bench GAME [frames] [rate] [--frames N] [--sound RATE] [--input FRAME:BUTTONS] [--reset FRAME]\n"
    "             [--frame-out FILE.png|FILE.raw] [--peek ADDR:LEN] [--ppu-peek ADDR:LEN]\n"
    "numbers are decimal, or hexadecimal after 0x or $ ($6000, 0x6000)\n";

// One number at the start of text, decimal or hexadecimal after 0x or $;
// stops at the first character that is not a digit and returns where, or
// null when no digit comes first or the value does not fit in 32 bits.
const char* ReadNumber(const char* text, uint64_t* value) {
    int base = 10;
    if (text[0] == '$') {
        base = 16;
        text++;
    } else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    uint64_t v = 0;
    const char* p = text;
    for (;; p++) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        v = v * base + digit;
        if (v > 0xFFFFFFFFull) return nullptr;
    }
    if (p == text) return nullptr;
    *value = v;
    return p;
}

bool ParseNumber(const char* text, uint64_t* value) {
    const char* end = ReadNumber(text, value);
    return end && *end == 0;
}

bool ParsePair(const char* text, uint32_t* a, uint32_t* b) {
    uint64_t first, second;
    const char* end = ReadNumber(text, &first);
    if (!end || *end != ':' || !ParseNumber(end + 1, &second)) return false;
    *a = (uint32_t)first;
    *b = (uint32_t)second;
    return true;
}

// A refused value ends the run: a default in its place would measure or
// show something else than was asked.
int Refuse(const char* option, const char* value) {
    fprintf(stderr, "bench: %s: \"%s\" is not a number (decimal, or hexadecimal after 0x or $)\n", option, value);
    return 2;
}

// A byte of the picture unit's address space as it is mapped now, read
// without side effects.
uint8_t PpuPeek(uint32_t address) {
    address &= 0x3FFF;
    if (address < 0x2000) return VPage[address >> 10] ? VPage[address >> 10][address] : 0;
    if (address < 0x3F00) return vnapage[(address >> 10) & 3] ? vnapage[(address >> 10) & 3][address & 0x3FF] : 0;
    uint32_t index = address & 0x1F;
    if ((index & 0x13) == 0x10) index &= 0x0F;  // sprite backdrops mirror the background's
    return PALRAM[index];
}

void PrintPeek(const char* label, uint32_t address, uint32_t length, uint8_t (*read)(uint32_t)) {
    printf("%s %04X:", label, address);
    for (uint32_t i = 0; i < length; i++) printf(" %02X", read((address + i) & 0xFFFF));
    printf("\n");
}

uint8_t CpuPeek(uint32_t address) {
    zamoindbg = 1;
    uint8_t value = ARead[address](address);
    zamoindbg = 0;
    return value;
}

bool WriteFrame(const char* path) {
    size_t length = strlen(path);
    if (length >= 4 && strcmp(path + length - 4, ".raw") == 0) {
        std::vector<uint8_t> raw(XBuf, XBuf + 256 * 240);
        return testhost::WriteFile(path, raw);
    }
    return ZAMO_WriteFramePNG(path) == 1;
}

int BenchGame(const Options& o, Measure* measure = nullptr) {
    testhost::echo = !o.quiet;
    if (!ZAMOI_Initialize()) {
        fprintf(stderr, "bench: the core could not be initialised\n");
        return 1;
    }
    std::string base = testhost::MakeTempDir("bench");
    ZAMOI_SetBaseDirectory(base.c_str());
    GameInfo* game = ZAMOI_LoadGame(o.game);
    // An image of a board not built yet loads, but its game would not run.
    bool unsupported = false;
    for (const std::string& e : testhost::errors) unsupported = unsupported || e.find("not supported") != e.npos;
    if (!game || unsupported) {
        fprintf(stderr, "bench: cannot %s %s\n", game ? "run the board of" : "load", o.game);
        ZAMOI_CloseGame();
        ZAMOI_Kill();
        testhost::RemoveTree(base);
        return 1;
    }
    if (o.rate) ZAMOI_Sound(o.rate);
    uint32_t pads = 0;
    ZAMOI_SetInput(0, 1, &pads, 0);
    uint8_t* frame;
    int32_t* sound;
    int32_t count;
    uint32_t soundCrc = 0;
    uint64_t soundSamples = 0;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < o.frames; i++) {
        for (const auto& in : o.inputs)
            if (in.first == i) pads = in.second;
        for (int r : o.resets)
            if (r == i) ResetNES();
        ZAMOI_Emulate(&frame, &sound, &count, 0);
        // The checksum is printed only outside the suite; there it would
        // count against the sound unit's time.
        if (o.rate && count > 0 && !o.quiet) {
            soundCrc = CalcCRC32(soundCrc, (const uint8_t*)sound, (uint32_t)count * sizeof *sound);
            soundSamples += (uint64_t)count;
        }
    }
    double seconds = Seconds(start);
    uint64_t cycles = timestampbase;
    if (measure) *measure = {o.frames / seconds, cycles / seconds};
    if (!o.quiet)
        printf("%s: %d frames in %.3f s: %.1f frames/s, %.1f million CPU cycles/s, sound %d Hz\n", o.game, o.frames,
           seconds, o.frames / seconds, cycles / seconds / 1e6, FSettings.soundRate);
    int status = 0;
    if (o.rate && !o.quiet) printf("sound: %llu samples, CRC-32 %08X\n", (unsigned long long)soundSamples, soundCrc);
    for (const auto& p : o.peeks) PrintPeek("peek", p.first, p.second, CpuPeek);
    for (const auto& p : o.ppuPeeks) PrintPeek("ppu-peek", p.first, p.second, PpuPeek);
    if (o.frameOut && !WriteFrame(o.frameOut)) {
        fprintf(stderr, "bench: cannot write %s\n", o.frameOut);
        status = 1;
    }
    ZAMOI_Sound(0);
    ZAMOI_CloseGame();
    ZAMOI_Kill();
    testhost::RemoveTree(base);
    if (!o.quiet) printf("frames=%d seconds=%.3f fps=%.1f\n", o.frames, seconds, o.frames / seconds);
    return status;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int BenchSuite(int frames, int runs) {
    static const char* const programs[] = {"cpu/nestest/nestest.nes", "demos/spritecans.nes", "demos/ny2011.nes"};
    static const int rates[] = {0, 48000};
    constexpr int programCount = 3, rateCount = 2;
    std::vector<double> fps[programCount][rateCount], cycles[programCount][rateCount];
    for (int run = 0; run < runs; run++) {
        for (int p = 0; p < programCount; p++) {
            for (int r = 0; r < rateCount; r++) {
                std::string path = std::string(ZAMO_TESTROMS) + "/" + programs[p];
                Options o;
                o.game = path.c_str();
                o.frames = frames;
                o.rate = rates[r];
                o.quiet = true;
                Measure m;
                if (BenchGame(o, &m)) return 1;
                fps[p][r].push_back(m.fps);
                cycles[p][r].push_back(m.cyclesPerSecond);
            }
        }
    }
    printf("%d frames, medians of %d alternating runs, sound on = 48000 Hz low quality\n", frames, runs);
    printf("%-26s %13s %12s %8s %18s\n", "program", "fps sound off", "fps sound on", "on/off", "CPU cycles/s (off)");
    for (int p = 0; p < programCount; p++) {
        double off = Median(fps[p][0]), on = Median(fps[p][1]);
        printf("%-26s %13.0f %12.0f %7.1f%% %16.1f M\n", programs[p], off, on, 100.0 * on / off,
               Median(cycles[p][0]) / 1e6);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs(kUsage, stderr);
        return 2;
    }
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (strcmp(argv[1], "--klaus") == 0) {
        uint64_t cycles = 2000000000ull;
        if (argc > 2 && !ParseNumber(argv[2], &cycles)) return Refuse("cycles", argv[2]);
        std::string path = argc > 3 ? argv[3]
                                    : std::string(ZAMO_TESTROMS) +
                                          "/cpu/klaus_6502_functional/6502_functional_test.bin";
        return BenchKlaus(cycles, path);
    }
    if (strcmp(argv[1], "--suite") == 0) {
        uint64_t frames = 6000, runs = 3;
        if (argc > 2 && (!ParseNumber(argv[2], &frames) || frames == 0 || frames > INT32_MAX))
            return Refuse("frames", argv[2]);
        if (argc > 3 && (!ParseNumber(argv[3], &runs) || runs == 0 || runs > 1000)) return Refuse("runs", argv[3]);
        return BenchSuite((int)frames, (int)runs);
    }
    Options o;
    int positional = 0;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fputs(kUsage, stdout);
            return 0;
        }
        const bool isOption = arg.rfind("--", 0) == 0;
        if (isOption && i + 1 >= argc) {
            fprintf(stderr, "bench: %s needs a value\n", arg.c_str());
            return 2;
        }
        const char* value = isOption ? argv[i + 1] : argv[i];
        uint64_t number = 0;
        uint32_t a = 0, b = 0;
        if (arg == "--frames" || arg == "--sound" || arg == "--reset" || (!isOption && positional > 0)) {
            if (!ParseNumber(value, &number) || number > INT32_MAX) return Refuse(isOption ? argv[i] : "frames/rate", value);
            if (arg == "--frames" || (!isOption && positional == 1)) o.frames = (int)number;
            else if (arg == "--reset") o.resets.push_back((int)number);
            else o.rate = (int)number;
            if (!isOption) positional++;
        } else if (arg == "--input" || arg == "--peek" || arg == "--ppu-peek") {
            if (!ParsePair(value, &a, &b)) {
                fprintf(stderr, "bench: %s: \"%s\" is not two numbers joined by a colon\n", argv[i], value);
                return 2;
            }
            if (arg == "--input")
                o.inputs.push_back({(int)a, b});
            else if (arg == "--peek")
                o.peeks.push_back({a & 0xFFFF, b});
            else
                o.ppuPeeks.push_back({a & 0x3FFF, b});
        } else if (arg == "--frame-out") {
            o.frameOut = value;
        } else if (isOption) {
            fprintf(stderr, "bench: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            o.game = argv[i];
            positional++;
        }
        if (isOption) i++;
    }
    if (!o.game) {
        fprintf(stderr, "bench: no game named\n");
        return 2;
    }
    if (o.frames <= 0) {
        fprintf(stderr, "bench: the number of frames must be above 0\n");
        return 2;
    }
    return BenchGame(o);
}
