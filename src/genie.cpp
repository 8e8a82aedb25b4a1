// The Game Genie adapter.
#include "genie.h"

#include <cstdio>
#include <cstdlib>

#include "cart.h"
#include "driver.h"
#include "filenames.h"
#include "ppu.h"

uint8_t* GENIEROM;
int32_t geniestage;
int32_t modcon;
int32_t genieaddr[3];
uint8_t geniech[3];
uint8_t genieval[3];
readfunc GenieBackup[3];

constexpr uint32_t kProgramSize = 4096;
constexpr uint32_t kPatternSize = 256;
constexpr long kINESSkip = 12288;  // the rest of the iNES program area and the start of CHR

// Reads the image into GENIEROM; false after reporting what went wrong.
static bool ReadGenieImage(FILE* fp) {
    uint8_t* program = GENIEROM;
    uint8_t* patterns = GENIEROM + kProgramSize;
    if (fread(program, 1, 16, fp) != 16) return false;
    if (program[0] == 'N') {
        // iNES form: the 16 bytes were the header.
        if (fread(program, 1, kProgramSize, fp) != kProgramSize) return false;
        if (fseek(fp, kINESSkip, SEEK_CUR) != 0) return false;
    } else {
        if (fread(program + 16, 1, kProgramSize - 16, fp) != kProgramSize - 16) return false;
    }
    return fread(patterns, 1, kPatternSize, fp) == kPatternSize;
}

void OpenGenie(void) {
    if (GENIEROM) {
        geniestage = 1;
        return;
    }
    GENIEROM = (uint8_t*)ZAMO_malloc(GENIE_ROM_SIZE);
    if (!GENIEROM) return;
    char* path = ZAMO_MakeFName(ZAMOMKF_GGROM, 0, nullptr);
    FILE* fp = path ? ZAMOD_UTF8fopen(path, "rb") : nullptr;
    free(path);
    if (!fp) {
        ZAMO_PrintError("Error opening Game Genie ROM image!");
        ZAMO_free(GENIEROM);
        GENIEROM = nullptr;
        return;
    }
    bool ok = ReadGenieImage(fp);
    fclose(fp);
    if (!ok) {
        ZAMO_PrintError("Error reading from Game Genie ROM image!");
        ZAMO_free(GENIEROM);
        GENIEROM = nullptr;
        return;
    }
    uint8_t* patterns = GENIEROM + kProgramSize;
    for (uint32_t copy = 1; copy < 4; copy++)
        for (uint32_t i = 0; i < kPatternSize; i++) patterns[copy * kPatternSize + i] = patterns[i];
    geniestage = 1;
}

void CloseGenie(void) {
    geniestage = 0;
    FlushGenieRW();
    VPageR = VPage;
}

void ZAMO_KillGenie(void) {
    ZAMO_free(GENIEROM);
    GENIEROM = nullptr;
}

uint8_t GenieRead(uint32_t address) { return GENIEROM[address & 0xFFF]; }

// A code's patch: the real read always happens; its byte is replaced when
// the code does not compare or the byte matches.
template <int n>
static inline uint8_t GenieFix(uint32_t address) {
    uint8_t real = GenieBackup[n](address);
    if ((modcon & (2 << n)) || real == geniech[n]) return genieval[n];
    return real;
}

uint8_t GenieFix1(uint32_t address) { return GenieFix<0>(address); }
uint8_t GenieFix2(uint32_t address) { return GenieFix<1>(address); }
uint8_t GenieFix3(uint32_t address) { return GenieFix<2>(address); }

void FixGenieMap(void) {
    static const readfunc kFixes[3] = {GenieFix1, GenieFix2, GenieFix3};
    ZAMOPPU_CatchUpStatusReads();
    for (int i = 0; i < 8; i++) VPage[i] = VPageG[i];
    geniestage = 2;
    VPageR = VPage;
    FlushGenieRW();
    for (int n = 0; n < 3; n++) {
        if (!(modcon & (0x10 << n))) continue;
        GenieBackup[n] = GetReadHandler(genieaddr[n]);
        SetReadHandler(genieaddr[n], genieaddr[n], kFixes[n]);
    }
}

void GenieWrite(uint32_t address, uint8_t value) {
    if (address < 0x8000 || address > 0x800C) return;
    if (address == 0x8000) {
        if (value)
            modcon = ~value & 0xFF;
        else
            FixGenieMap();
        return;
    }
    uint32_t n = (address - 0x8001) >> 2;
    switch ((address - 0x8001) & 3) {
        case 0: genieaddr[n] = (genieaddr[n] & 0x00FF) | ((value | 0x80) << 8); break;
        case 1: genieaddr[n] = (genieaddr[n] & 0xFF00) | value; break;
        case 2: geniech[n] = value; break;
        case 3: genieval[n] = value; break;
    }
}

void GeniePower(void) {
    if (!geniestage || !GENIEROM) return;
    for (int n = 0; n < 3; n++) {
        genieaddr[n] = 0xFFFF;
        geniech[n] = 0xFF;
        genieval[n] = 0xFF;
    }
    modcon = 0;
    geniestage = 1;
    // Straight into the main tables: after an earlier power-on in this stage
    // the setters would reach the game's side tables instead.
    for (uint32_t a = 0x8000; a <= 0xFFFF; a++) {
        ARead[a] = GenieRead;
        BWrite[a] = GenieWrite;
    }
    ZAMO_ReadHandlersChanged(0x8000, 0xFFFF);
    // Every pattern page shows the 1 KB pattern block.
    for (int i = 0; i < 8; i++) VPage[i] = GENIEROM + kProgramSize - i * 0x400;
    if (AllocGenieRW())
        VPageR = VPageG;
    else
        geniestage = 2;
}
