// The host palette: which 64-colour console palette is active, its plain,
// three-quarter and emphasised forms in the 256 host entries, the palette
// computed from NTSC tint and hue, and the on-screen tint and hue bars.
#include "palette.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "filenames.h"
#include "video.h"
#include "zamo.h"

// Picks one active table of 64 colours, reached through palo, and sends it to the host in up to
// three brightness forms. A change of game, user palette or NTSC setting first chooses palo again
// and then rewrites the host entries, while a tint or hue step recomputes paletten and rewrites
// them only if that table is active. The emphasis entries are refreshed separately when the
// emphasis changes, with lastd remembering which one they hold. Choosing a palette needs a loaded
// game, so the outer functions test for one first.
const PaletteEntry palette[64] = {
    {0x74, 0x74, 0x74}, {0x24, 0x18, 0x8C}, {0x00, 0x00, 0xA8}, {0x44, 0x00, 0x9C},
    {0x8C, 0x00, 0x74}, {0xA8, 0x00, 0x10}, {0xA4, 0x00, 0x00}, {0x7C, 0x08, 0x00},
    {0x40, 0x2C, 0x00}, {0x00, 0x44, 0x00}, {0x00, 0x50, 0x00}, {0x00, 0x3C, 0x14},
    {0x18, 0x3C, 0x5C}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00},
    {0xBC, 0xBC, 0xBC}, {0x00, 0x70, 0xEC}, {0x20, 0x38, 0xEC}, {0x80, 0x00, 0xF0},
    {0xBC, 0x00, 0xBC}, {0xE4, 0x00, 0x58}, {0xD8, 0x28, 0x00}, {0xC8, 0x4C, 0x0C},
    {0x88, 0x70, 0x00}, {0x00, 0x94, 0x00}, {0x00, 0xA8, 0x00}, {0x00, 0x90, 0x38},
    {0x00, 0x80, 0x88}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00},
    {0xFC, 0xFC, 0xFC}, {0x3C, 0xBC, 0xFC}, {0x5C, 0x94, 0xFC}, {0x40, 0x88, 0xFC},
    {0xF4, 0x78, 0xFC}, {0xFC, 0x74, 0xB4}, {0xFC, 0x74, 0x60}, {0xFC, 0x98, 0x38},
    {0xF0, 0xBC, 0x3C}, {0x80, 0xD0, 0x10}, {0x4C, 0xDC, 0x48}, {0x58, 0xF8, 0x98},
    {0x00, 0xE8, 0xD8}, {0x78, 0x78, 0x78}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00},
    {0xFC, 0xFC, 0xFC}, {0xA8, 0xE4, 0xFC}, {0xC4, 0xD4, 0xFC}, {0xD4, 0xC8, 0xFC},
    {0xFC, 0xC4, 0xFC}, {0xFC, 0xC4, 0xD8}, {0xFC, 0xBC, 0xB0}, {0xFC, 0xD8, 0xA8},
    {0xFC, 0xE4, 0xA0}, {0xE0, 0xFC, 0xA0}, {0xA8, 0xF0, 0xBC}, {0xB0, 0xFC, 0xCC},
    {0x9C, 0xFC, 0xF0}, {0xC4, 0xC4, 0xC4}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00},
};

// The VS chips show the same colours as the console's chip, in another order:
// each of their entries is the built-in entry V(n).
#define V(n) palette[n]
const PaletteEntry rp2c04001[64] = {
    V(53), V(35), V(22), V(34), V(28), V(9),  V(13), V(21), V(32), V(0),  V(39), V(5),  V(4),  V(39), V(8),  V(32),
    V(33), V(13), V(13), V(41), V(60), V(50), V(54), V(18), V(13), V(43), V(13), V(13), V(32), V(16), V(36), V(1),
    V(13), V(49), V(13), V(42), V(44), V(12), V(13), V(13), V(13), V(7),  V(52), V(6),  V(19), V(2),  V(38), V(13),
    V(13), V(25), V(16), V(10), V(57), V(13), V(55), V(23), V(13), V(17), V(9),  V(13), V(57), V(37), V(24), V(13),
};
const PaletteEntry rp2c04002[64] = {
    V(13), V(39), V(24), V(13), V(58), V(37), V(13), V(49), V(22), V(19), V(56), V(52), V(32), V(35), V(13), V(11),
    V(13), V(33), V(6),  V(13), V(27), V(41), V(13), V(34), V(13), V(36), V(13), V(43), V(13), V(8),  V(13), V(3),
    V(13), V(54), V(38), V(51), V(17), V(13), V(16), V(2),  V(20), V(13), V(0),  V(9),  V(18), V(13), V(55), V(32),
    V(13), V(13), V(42), V(23), V(12), V(1),  V(21), V(25), V(13), V(44), V(7),  V(55), V(13), V(5),  V(10), V(0),
};
const PaletteEntry rp2c04003[64] = {
    V(3),  V(13), V(13), V(0),  V(26), V(32), V(49), V(9),  V(1),  V(13), V(54), V(8),  V(21), V(13), V(13), V(32),
    V(34), V(28), V(13), V(18), V(25), V(24), V(23), V(27), V(0),  V(13), V(13), V(2),  V(22), V(6),  V(13), V(53),
    V(35), V(13), V(13), V(55), V(13), V(39), V(38), V(32), V(41), V(13), V(33), V(36), V(17), V(13), V(13), V(13),
    V(44), V(13), V(13), V(13), V(7),  V(42), V(40), V(13), V(10), V(13), V(50), V(55), V(19), V(13), V(13), V(12),
};
const PaletteEntry rp2c05004[64] = {
    V(24), V(13), V(28), V(40), V(13), V(13), V(1),  V(23), V(16), V(13), V(42), V(13), V(54), V(55), V(26), V(13),
    V(37), V(13), V(18), V(13), V(13), V(13), V(13), V(38), V(13), V(13), V(34), V(25), V(13), V(13), V(58), V(33),
    V(5),  V(10), V(7),  V(2),  V(19), V(13), V(0),  V(21), V(12), V(13), V(17), V(13), V(13), V(56), V(13), V(13),
    V(13), V(13), V(8),  V(22), V(13), V(13), V(32), V(60), V(13), V(39), V(13), V(49), V(41), V(13), V(32), V(9),
};
#undef V

PaletteEntry palettec[64];
PaletteEntry palettei[64];
int32_t ipalette;
PaletteEntry paletten[64];
// Indexed by pale. Slot 0 is switched between the built-in and the user's palette; a null slot
// falls back to slot 0 when the palette is chosen.
const PaletteEntry* palpoint[8] = {palette, rp2c04001, rp2c04002, rp2c04003, rp2c05004, nullptr, nullptr, nullptr};
uint8_t pale;
const PaletteEntry* palo;

const PaletteEntry unvpalette[7] = {
    {0, 0, 0}, {252, 252, 208}, {0, 0, 0}, {116, 116, 144}, {190, 0, 0}, {51, 255, 51}, {49, 14, 200},
};

// Emphasis 1-7 (index 0-6).
const uint16_t rtmul[7] = {40599, 26017, 33390, 29655, 33521, 24281, 24576};
const uint16_t gtmul[7] = {29982, 35586, 32112, 33619, 29753, 32342, 24576};
const uint16_t btmul[7] = {24346, 28901, 21397, 41844, 32079, 3309, 24576};

uint8_t lastd;
int32_t ntsccol;
int32_t ntsctint = 56;
int32_t ntschue = 72;
int32_t controlselect;
int32_t controllength;

static constexpr int32_t BarFrames = 360;
static constexpr int32_t GamePaletteBytes = 64 * 3;

// The one test for whether tint and hue matter, shared by the palette choice and the key handlers,
// so the bars cannot be selected or adjusted where the computed palette is ruled out.
static bool NTSCApplicable(void) {
    return ntsccol && !PAL && ZAMOGameInfo && ZAMOGameInfo->kind != GIT_VSUNI &&
           ZAMOGameInfo->kind != GIT_NSF;
}

void ZAMO_LoadGamePalette(void) {
    // Cleared first, so a missing or short file does not leave the previous game's palette in
    // force. The loaded colours reach the host only at the next palette choice.
    ipalette = 0;
    char* path = ZAMO_MakeFName(ZAMOMKF_PALETTE, 0, nullptr);
    if (!path) return;
    FILE* file = ZAMOD_UTF8fopen(path, "rb");
    if (file) {
        uint8_t data[GamePaletteBytes];
        size_t got = fread(data, 1, sizeof data, file);
        fclose(file);
        // Exactly 192 bytes are asked for, so a longer file passes and its remainder is ignored.
        if (got == sizeof data) {
            for (int k = 0; k < 64; k++) palettei[k] = {data[3 * k], data[3 * k + 1], data[3 * k + 2]};
            ipalette = 1;
        } else {
            ZAMO_PrintError("Game palette \"%s\" holds %u of its 192 bytes; it is not used.", path,
                            (unsigned)got);
        }
    }
    free(path);
}

// Fills paletten from the tint and hue: four luminance rows of sixteen hues.
static void ComputeNTSCPalette(void) {
    static const double br1[4] = {6, 9, 12, 12};
    static const double br2[4] = {0.29, 0.45, 0.73, 0.9};
    static const double br3[4] = {0, 0.24, 0.47, 0.77};
    // Hue angles in units of 10 degrees. The zeros for columns 0, 13, 14 and 15 have no effect,
    // because those columns get no saturation.
    static const int cols[16] = {0, 24, 21, 18, 15, 12, 9, 6, 3, 0, 33, 30, 27, 0, 0, 0};
    const double pi = 3.14159265358979323846;
    for (int x = 0; x < 4; x++) {
        for (int z = 0; z < 16; z++) {
            double s = ntsctint / 128.0;
            double y = br2[x];
            // Column 0 is the bright grey of each row: row 0 gives 6 / 12 * 256 = 128, and rows 2
            // and 3 reach 256, which the clamp below turns into 255.
            if (z == 0) {
                s = 0;
                y = br1[x] / 12;
            } else if (z == 13) {
                s = 0;
                y = br3[x];
            } else if (z >= 14) {
                s = 0;
                y = 0;
            }
            // A hue step turns the angle by half a degree. Column 1 at the default hue 72 gives
            // 240 + 36 + 300 = 576 degrees, the same as 216.
            double theta = pi * (cols[z] * 10 + ntschue / 2.0 + 300) / 180;
            double sn = s * sin(theta), cs = s * cos(theta);
            // With the default tint 56, s is 0.4375, and row 0, column 1 comes out as red 8, green
            // 90, blue 164. Strong tints push channels below 0 or above 255, hence the clamp
            // before the narrowing to a byte.
            double rgb[3] = {(y + sn) * 256, (y - (27.0 / 53) * sn + (10.0 / 53) * cs) * 256, (y - cs) * 256};
            uint8_t c[3];
            for (int i = 0; i < 3; i++) {
                int v = (int)rgb[i];
                c[i] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
            paletten[16 * x + z] = {c[0], c[1], c[2]};
        }
    }
}

// The order sets the precedence: NSF has no picture palette, then the game's own file beats the
// computed palette, which beats the table entry, including a user palette in slot 0. ZAMOGameInfo
// must not be null here.
static void ChoosePalette(void) {
    if (ZAMOGameInfo->kind == GIT_NSF) {
        palo = nullptr;
    } else if (ipalette) {
        palo = palettei;
    } else if (!NTSCApplicable()) {
        palo = (pale < 8 && palpoint[pale]) ? palpoint[pale] : palpoint[0];
    } else {
        ComputeNTSCPalette();
        palo = paletten;
    }
}

static void WriteHostPalette(void) {
    // Written before the test of palo, since the interface colours are needed for NSF games too.
    for (int i = 0; i < 7; i++) ZAMOD_SetPalette((uint8_t)i, unvpalette[i].r, unvpalette[i].g, unvpalette[i].b);
    if (!palo) return;
    for (int k = 0; k < 64; k++) ZAMOD_SetPalette((uint8_t)(0x80 + k), palo[k].r, palo[k].g, palo[k].b);
    // Forced, because lastd is passed back unchanged and the equality test would otherwise skip
    // entries that still hold the old palette's colours.
    SetNESDeemph(lastd, 1);
}

static void ChooseAndWrite(void) {
    ChoosePalette();
    WriteHostPalette();
}

void ZAMO_ResetPalette(void) {
    if (!ZAMOGameInfo) return;
    ChooseAndWrite();
}

// Only the computed palette is rewritten: a game palette file or a VS chip's
// palette stays in force while the tint or hue changes.
void CalculatePalette(void) {
    // Done even while another palette is active, so paletten follows the current settings.
    ComputeNTSCPalette();
    if (ZAMOGameInfo && palo == paletten) WriteHostPalette();
}

void SetNESDeemph(int32_t d, int32_t force) {
    if (!palo) return;
    // Keeps the three emphasis bits, so d - 1 below stays within the seven multipliers once 0 has
    // returned.
    d &= 7;
    if (force) {
        for (int k = 0; k < 64; k++)
            ZAMOD_SetPalette((uint8_t)(0xC0 + k), palo[k].r * 3 / 4, palo[k].g * 3 / 4, palo[k].b * 3 / 4);
    } else if (d == lastd) {
        return;
    }
    // Without emphasis no pixel uses entries 0x40-0x7F, so they keep the last one.
    if (d == 0) return;
    auto scale = [](uint8_t c, uint16_t mul) -> uint8_t {
        // Fixed point with 15 fraction bits: 116 * 40599 >> 15 is 143, while 252 with the same
        // factor gives 312 and is capped at 255.
        uint32_t v = ((uint32_t)c * mul) >> 15;
        return (uint8_t)(v > 255 ? 255 : v);
    };
    for (int k = 0; k < 64; k++) {
        ZAMOD_SetPalette((uint8_t)(0x40 + k), scale(palo[k].r, rtmul[d - 1]), scale(palo[k].g, gtmul[d - 1]),
                         scale(palo[k].b, btmul[d - 1]));
    }
    // Zero never gets this far, so going from emphasis 3 to none and back to 3 finds the entries
    // still valid and rewrites nothing.
    lastd = (uint8_t)d;
}

// Copies 192 bytes, so the caller keeps its buffer; null brings back the built-in palette. Without
// a game the choice is only stored, and a later reset applies it.
void ZAMOI_SetPaletteArray(const uint8_t* rgb) {
    if (rgb) {
        for (int k = 0; k < 64; k++) palettec[k] = {rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2]};
        palpoint[0] = palettec;
    } else {
        palpoint[0] = palette;
    }
    if (ZAMOGameInfo) ChooseAndWrite();
}

void ZAMOI_SetNTSCTH(int32_t on, int32_t tint, int32_t hue) {
    ntsccol = on;
    ntsctint = tint < 0 ? 0 : tint > 128 ? 128 : tint;
    ntschue = hue < 0 ? 0 : hue > 128 ? 128 : hue;
    if (ZAMOGameInfo) ChooseAndWrite();
}

void ZAMOI_GetNTSCTH(int32_t* tint, int32_t* hue) {
    if (tint) *tint = ntsctint;
    if (hue) *hue = ntschue;
}

void ZAMOI_NTSCSELHUE(void) {
    if (!NTSCApplicable()) return;
    controlselect = 1;
    controllength = BarFrames;
}

void ZAMOI_NTSCSELTINT(void) {
    if (!NTSCApplicable()) return;
    controlselect = 2;
    controllength = BarFrames;
}

// A press while the bar is hidden only shows it again.
static void AdjustSelected(int32_t step) {
    // The test is repeated here because the settings or the game may have changed since a bar was
    // selected.
    if (!NTSCApplicable() || !controlselect) return;
    if (controllength) {
        int32_t* value = controlselect == 1 ? &ntschue : &ntsctint;
        int32_t v = *value + step;
        *value = v < 0 ? 0 : v > 128 ? 128 : v;
        CalculatePalette();
    }
    // Every accepted press restarts the countdown, including one that only brings the bar back.
    controllength = BarFrames;
}

void ZAMOI_NTSCINC(void) { AdjustSelected(1); }
void ZAMOI_NTSCDEC(void) { AdjustSelected(-1); }

void ZAMO_DrawNTSCControlBars(uint8_t* frame) {
    if (!controllength) return;
    // Counted per call, even when there is no frame to draw into, so the bar also expires then.
    controllength--;
    if (!frame || !controlselect) return;
    // Host entry 0x80 + 5, so the bar takes colour 5 of the active palette.
    const uint8_t colour = 0x85;
    int32_t value;
    if (controlselect == 1) {
        DrawTextTrans(frame + 180 * 256 + 116, 256, "Hue", colour);
        value = ntschue;
    } else {
        DrawTextTrans(frame + 180 * 256 + 112, 256, "Tint", colour);
        value = ntsctint;
    }
    // Stretches 0-128 over the 256-pixel row. A value of 72 gives 144: columns 0-142 are tall,
    // rows 194-206, and columns 144-254 short, rows 198-202. Stepping by two leaves gaps between
    // the strokes.
    int32_t n = 2 * value;
    for (int x = 0; x < 256; x += 2) {
        int top = x < n ? 194 : 198;
        int bottom = x < n ? 206 : 202;
        for (int row = top; row <= bottom; row++) frame[row * 256 + x] = colour;
    }
}
