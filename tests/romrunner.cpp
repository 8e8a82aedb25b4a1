// Runs one public test program and judges it by its suite's result protocol.
//
//   romrunner TESTROMS PATH EXPECTED
//
// TESTROMS is the folder with manifest.tsv, PATH a program's path as the
// manifest gives it, EXPECTED our table of programs that are expected to fail
// or that have no machine-readable verdict. Exit status: 0 when the program
// passed (or failed exactly as the table expects), 77 when it has no verdict
// here (CTest counts it as skipped), 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "ines.h"
#include "ppu.h"
#include "video.h"
#include "testhost.h"

namespace {

constexpr int kSkip = 77;
constexpr int kFrameCap = 3600;  // 60 s of emulated time

struct ManifestRow {
    std::string path, suite, mapper, protocol, expected, notes;
};

struct Verdict {
    bool passed = false;
    bool judged = true;
    std::string detail;
};

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

bool FindRow(const std::string& file, const std::string& path, std::vector<std::string>& fields) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = SplitTabs(line);
        if (!f.empty() && f[0] == path) {
            fields = f;
            return true;
        }
    }
    return false;
}

// "done_pc=$E3FC" and the like: the hexadecimal number after a key, or -1.
int HexAfter(const std::string& text, const std::string& key) {
    size_t at = text.find(key);
    if (at == std::string::npos) return -1;
    return (int)strtol(text.c_str() + at + key.size(), nullptr, 16);
}

uint8_t Peek(uint32_t address) {
    zamoindbg = 1;
    uint8_t value = ARead[address](address);
    zamoindbg = 0;
    return value;
}

void RunFrame() {
    uint8_t* frame;
    int32_t* sound;
    int32_t count;
    ZAMOI_Emulate(&frame, &sound, &count, 0);
}

// $6000 protocol: 0x80 running, 0x81 asks for a reset, below 0x80 the result.
Verdict RunBlargg6000() {
    Verdict v;
    int resetAsked = -1;
    for (int frame = 0; frame < kFrameCap; frame++) {
        RunFrame();
        bool valid = Peek(0x6001) == 0xDE && Peek(0x6002) == 0xB0 && Peek(0x6003) == 0x61;
        if (!valid) continue;
        uint8_t status = Peek(0x6000);
        if (status == 0x81) {
            if (resetAsked < 0) resetAsked = frame;
            if (frame - resetAsked >= 6) {
                ResetNES();
                resetAsked = -1;
            }
            continue;
        }
        resetAsked = -1;
        if (status < 0x80) {
            std::string text;
            for (uint32_t a = 0x6004; a < 0x8000; a++) {
                uint8_t c = Peek(a);
                if (!c) break;
                text += (char)c;
            }
            char code[16];
            snprintf(code, sizeof code, "result $%X", status);
            v.passed = status == 0;
            v.detail = code + std::string(": ") + text;
            return v;
        }
    }
    v.detail = "no result within " + std::to_string(kFrameCap) + " frames";
    return v;
}

// Older tests: finished when the CPU spins at done_pc; the verdict is a result
// byte in zero page, or the text on screen.
Verdict RunScreen(const ManifestRow& row) {
    Verdict v;
    int donePC = HexAfter(row.notes, "done_pc=$");
    int resultAddr = HexAfter(row.expected, "$F");
    if (resultAddr >= 0) resultAddr += 0xF0;
    if (donePC < 0) {
        v.judged = false;
        v.detail = "no automatic verdict: " + row.expected;
        return v;
    }
    int frame = 0;
    for (; frame < kFrameCap; frame++) {
        RunFrame();
        if (X.PC == donePC) break;
    }
    std::string text = testhost::ScreenText(false);
    if (frame == kFrameCap) {
        v.detail = "did not finish within " + std::to_string(kFrameCap) + " frames; screen:\n" + text;
        return v;
    }
    if (resultAddr >= 0) {
        uint8_t code = RAM[resultAddr];
        v.passed = code == 1;
        v.detail = "result code " + std::to_string(code) + "; screen:\n" + text;
        return v;
    }
    // Informational programs print a count rather than a verdict.
    size_t quote = row.expected.find("prints '");
    if (quote == 0) {
        std::string label = row.expected.substr(quote + 8);
        label = label.substr(0, label.find(' '));
        v.passed = text.find(label) != std::string::npos;
        v.detail = "screen:\n" + text;
        return v;
    }
    v.passed = (text.find("Passed") != std::string::npos || text.find("PASSED") != std::string::npos) &&
               text.find("Fail") == std::string::npos && text.find("FAIL") == std::string::npos;
    v.detail = "screen:\n" + text;
    return v;
}

// Programs without a screen verdict that end in a loop at done_pc: reaching it
// is the verdict only where the manifest says so.
Verdict RunOther(const ManifestRow& row) {
    Verdict v;
    int donePC = HexAfter(row.notes, "done_pc=$");
    if (donePC < 0 || row.notes.find("reaching done_pc proves") == std::string::npos) {
        v.judged = false;
        v.detail = "no automatic verdict: " + row.expected;
        return v;
    }
    for (int frame = 0; frame < kFrameCap; frame++) {
        RunFrame();
        if (X.PC == donePC) {
            v.passed = true;
            v.detail = "reached done_pc";
            return v;
        }
    }
    v.detail = "never reached done_pc";
    return v;
}

// Programs that show the CHR banks one after another, each bank's tiles
// labelled with its number: the 1 KB CHR ROM bank behind the name table's
// tiles must run from the first label to the last in order (from the first
// frame that shows the first label), and every frame must draw the tiles of
// the bank mapped.
Verdict RunChrSequence(int first, int last) {
    Verdict v;
    std::vector<int> shown;
    for (int frame = 0; frame < kFrameCap; frame++) {
        RunFrame();
        const uint8_t* picture = XBuf;
        if (!VROM_size || !picture) break;
        // The first tile the name table shows names the pattern page in use.
        int at = -1;
        for (int i = 0; i < 960 && at < 0; i++)
            if (vnapage[0][i]) at = i;
        if (at < 0) continue;
        const uint32_t tile = vnapage[0][at];
        const uint32_t address = ((PPU[0] & 0x10) ? 0x1000 : 0) + tile * 16;
        const uint8_t* pattern = VPage[address >> 10] + address;
        const long bank = (pattern - VROM) >> 10;
        if (bank < 0 || bank >= (long)VROM_size * 8) {
            v.detail = "frame " + std::to_string(frame) + ": the tiles come from no CHR ROM bank";
            return v;
        }
        // Each pixel of the tile is lit exactly where its pattern bits are.
        const uint8_t backdrop = picture[0];
        const int x0 = (at % 32) * 8, y0 = (at / 32) * 8;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                const bool set = ((pattern[y] | pattern[y + 8]) >> (7 - x)) & 1;
                const bool lit = picture[(y0 + y) * 256 + x0 + x] != backdrop;
                if (set != lit) {
                    v.detail = "frame " + std::to_string(frame) + ": the picture does not show CHR bank " +
                               std::to_string(bank) + "'s tile $" + std::to_string(tile);
                    return v;
                }
            }
        // What the board shows before the program's first switch does not count.
        if (shown.empty() && bank != first) continue;
        if (shown.empty() || shown.back() != bank) shown.push_back((int)bank);
        if (bank == last) break;
    }
    std::string order;
    bool inOrder = (int)shown.size() == last - first + 1;
    for (size_t i = 0; i < shown.size(); i++) {
        if (shown[i] != first + (int)i) inOrder = false;
        if (i < 8 || i + 2 >= shown.size()) order += " " + std::to_string(shown[i]);
    }
    v.passed = inOrder;
    v.detail = std::to_string(shown.size()) + " banks shown:" + order;
    return v;
}

// Programs that print no verdict of their own, judged by what they show:
// the text they put on screen, what they keep in memory, and the CRC-32 of
// a frame whose picture was checked against the program's code.
uint32_t FrameCRC() { return CalcCRC32(0, XBuf, 256 * 240); }

std::string Hex8(uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Rows [first, last) of the frame as they stand.
std::vector<uint8_t> Rows(int first, int last) { return std::vector<uint8_t>(XBuf + 256 * first, XBuf + 256 * last); }

// The ExRAM test runs its raster-bar code from ExRAM in every NMI: the six
// bar positions at $04-$09 start $10 apart and each grows by one per frame.
Verdict RunMMC5ExRAM() {
    Verdict v;
    for (int frame = 0; frame < 60; frame++) RunFrame();
    const std::string text = testhost::ScreenText(false);
    if (text.find("MMC5 Executable ExRAM Test") == std::string::npos) {
        v.detail = "title missing; screen:\n" + text;
        return v;
    }
    uint8_t before[6];
    for (int i = 0; i < 6; i++) before[i] = RAM[4 + i];
    for (int frame = 0; frame < 10; frame++) RunFrame();
    for (int i = 0; i < 6; i++) {
        if ((uint8_t)(RAM[4 + i] - before[i]) != 10 || (uint8_t)(RAM[4 + i] - RAM[4]) != 0x10 * i) {
            char detail[64];
            snprintf(detail, sizeof detail, "bar %d at $%02X, was $%02X", i, RAM[4 + i], before[i]);
            v.detail = detail;
            return v;
        }
    }
    v.passed = true;
    v.detail = "the ExRAM code ran in each of 10 frames";
    return v;
}

// mmc5test: name table 0 at the top with fill pages beside it, bobbing up
// and down; the IRQ at line 159 points the picture at the second name table
// (a column of digits), so rows 160 on stay the same while the top moves.
Verdict RunMMC5Test() {
    Verdict v;
    std::vector<uint8_t> top, bottom;
    bool moved = false;
    for (int frame = 1; frame <= 300; frame++) {
        RunFrame();
        if (frame < 100 || frame % 20) continue;
        if (frame == 100) {
            top = Rows(8, 160);
            bottom = Rows(161, 232);
        } else {
            moved = moved || Rows(8, 160) != top;
            if (Rows(161, 232) != bottom) {
                v.detail = "the rows below the IRQ line moved at frame " + std::to_string(frame);
                return v;
            }
        }
    }
    const uint32_t crc = FrameCRC();
    v.passed = moved && crc == 0x6A289555;
    v.detail = std::string(moved ? "" : "the top never moved; ") + "frame 300 CRC-32 " + Hex8(crc);
    return v;
}

// mmc5test_v2 (CHR bank test): the register settings and the bank numbers
// drawn from each CHR bank, in their power-on state.
Verdict RunMMC5TestV2() {
    Verdict v;
    for (int frame = 0; frame < 60; frame++) RunFrame();
    const uint32_t crc = FrameCRC();
    v.passed = crc == 0x4A44C39F;
    v.detail = "frame 60 CRC-32 " + Hex8(crc);
    return v;
}

// m22chrbankingtest shows CHR banks 000 to 127 in order through mapper 22's
// nibble registers.
Verdict RunM22ChrBanking() { return RunChrSequence(0, 127); }

struct OwnCheck {
    const char* path;
    Verdict (*run)();
};
constexpr OwnCheck kOwnChecks[] = {
    {"mappers/exram/mmc5exram.nes", RunMMC5ExRAM},
    {"mappers/mmc5test/mmc5test.nes", RunMMC5Test},
    {"mappers/mmc5test_v2/mmc5test.nes", RunMMC5TestV2},
    {"mappers/m22chrbankingtest/0-127.nes", RunM22ChrBanking},
};

const OwnCheck* FindOwnCheck(const std::string& path) {
    for (const OwnCheck& check : kOwnChecks)
        if (path == check.path) return &check;
    return nullptr;
}

// nestest in its automatic mode: start at 0xC000 and stop when its final RTS
// returns to 0x0001; 0x0002 and 0x0003 then hold the two groups' results.
int nestestResult = -1;
void NestestHook(X6502State* cpu) {
    if (cpu->PC == 0x0001 && nestestResult < 0) nestestResult = RAM[2] | (RAM[3] << 8);
}

Verdict RunNestest() {
    Verdict v;
    // The reference trace starts from cleared RAM, so its final RTS pulls 0x0000.
    memset(RAM, 0, sizeof RAM);
    X.interrupts = 0;
    X.PC = 0xC000;
    X.A = X.X = X.Y = 0;
    X.P = 0x24;
    X.S = 0xFD;
    X6502_Debug(NestestHook, nullptr, nullptr);
    for (int frame = 0; frame < 60 && nestestResult < 0; frame++) RunFrame();
    X6502_Debug(nullptr, nullptr, nullptr);
    if (nestestResult < 0) {
        v.detail = "never returned to $0001";
        return v;
    }
    char text[64];
    snprintf(text, sizeof text, "$02=%02X $03=%02X", nestestResult & 0xFF, nestestResult >> 8);
    v.passed = nestestResult == 0;
    v.detail = text;
    return v;
}

// Klaus Dormann's functional test: a flat 64 KB image in plain RAM, started
// at 0x0400; a jump or branch to itself is a trap, 0x3469 the success trap.
// The processor takes zero page and stack straight from the console's 2 KB
// RAM, so the image's first 2 KB live there for every kind of access.
uint8_t klausRAM[0x10000];
uint8_t KlausRead(uint32_t a) { return a < 0x800 ? RAM[a] : klausRAM[a]; }
void KlausWrite(uint32_t a, uint8_t v) {
    if (a < 0x800)
        RAM[a] = v;
    else
        klausRAM[a] = v;
}

Verdict RunKlaus(const std::string& file) {
    Verdict v;
    std::vector<uint8_t> image = testhost::ReadFile(file);
    if (image.size() != sizeof klausRAM) {
        v.detail = "cannot read " + file;
        return v;
    }
    memcpy(klausRAM, image.data(), sizeof klausRAM);
    // The sound unit runs beside the processor; power it with its frame IRQ off.
    ZAMO_ResetMemoryMap();
    ZAMOSND_Power();
    BWrite[0x4017](0x4017, 0x40);
    SetReadHandler(0x0000, 0xFFFF, KlausRead);
    SetWriteHandler(0x0000, 0xFFFF, KlausWrite);
    X6502_Power();
    X.interrupts = 0;
    X.PC = 0x0400;
    memcpy(RAM, klausRAM, sizeof RAM);
    uint16_t lastPC = 0xFFFF;
    int same = 0;
    for (long slice = 0; slice < 2000000; slice++) {
        X6502_Run(341 * 10);
        if (X.PC == lastPC) {
            if (++same >= 3) break;
        } else {
            same = 0;
            lastPC = X.PC;
        }
    }
    char text[64];
    snprintf(text, sizeof text, "trap=$%04X test=$%02X", X.PC, RAM[0x200]);
    v.passed = X.PC == 0x3469;
    v.detail = text;
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: romrunner TESTROMS PATH EXPECTED\n");
        return 2;
    }
    std::string root = argv[1], path = argv[2];
    std::vector<std::string> f;
    if (!FindRow(root + "/manifest.tsv", path, f) || f.size() < 5) {
        fprintf(stderr, "%s is not in the manifest\n", path.c_str());
        return 1;
    }
    ManifestRow row{f[0], f[1], f[2], f[3], f[4], f.size() > 5 ? f[5] : ""};
    std::vector<std::string> expect;
    bool expectFailure = FindRow(argv[3], path, expect) && expect.size() >= 3;

    testhost::echo = true;  // the loader's description and any error go into the test's log
    std::string home = testhost::MakeTempDir("rom");
    if (!ZAMOI_Initialize()) return 1;
    ZAMOI_SetBaseDirectory(home.c_str());

    Verdict v;
    std::string file = root + "/" + path;
    if (row.protocol == "klaus-trap") {
        v = RunKlaus(file);
    } else if (!ZAMOI_LoadGame(file.c_str())) {
        v.detail = "load failed: " + (testhost::errors.empty() ? std::string("?") : testhost::errors.back());
    } else if (row.protocol == "blargg6000") {
        v = RunBlargg6000();
    } else if (row.protocol == "screen") {
        v = RunScreen(row);
    } else if (row.protocol == "nestest-log") {
        v = RunNestest();
    } else if (const OwnCheck* check = FindOwnCheck(row.path)) {
        v = check->run();
    } else {
        v = RunOther(row);
    }
    ZAMOI_CloseGame();
    ZAMOI_Kill();
    testhost::RemoveTree(home);

    printf("%s: %s\n", path.c_str(), v.detail.c_str());
    if (expectFailure) {
        const std::string& outcome = expect[1];
        const std::string& reason = expect[2];
        if (outcome == "skip") {
            printf("not judged here: %s\n", reason.c_str());
            return kSkip;
        }
        if (v.passed) {
            printf("UNEXPECTED PASS: remove it from the table of expected failures (%s)\n", reason.c_str());
            return 1;
        }
        // "fail" accepts any failure; "trap=$3477" and the like must match the detail.
        if (outcome != "fail" && v.detail.find(outcome) == std::string::npos) {
            printf("FAILED, but not as expected (%s): %s\n", outcome.c_str(), reason.c_str());
            return 1;
        }
        printf("expected failure: %s\n", reason.c_str());
        return 0;
    }
    if (!v.judged) {
        printf("%s\n", v.detail.c_str());
        return kSkip;
    }
    printf("%s\n", v.passed ? "PASSED" : "FAILED");
    return v.passed ? 0 : 1;
}
