// The VS arcade variant: recognition of the known VS games by their MD5,
// the picture chips' swapped registers and identifications, the protection
// chips, the coin slot and DIP switches, crossed controls and the DIP panel.
#include "vsuni.h"

#include <cstring>

#include "input.h"
#include "memory.h"
#include "palette.h"
#include "ppu.h"
#include "x6502.h"
#include "zamo.h"

const VSUniGame VSUniGames[] = {
    {"Baseball", {0x69, 0x1d, 0x42, 0x00, 0xea, 0x42, 0xbe, 0x45}, 99, 2, 1, 0, 0},
    {"Battle City", {0x85, 0x40, 0x94, 0x9d, 0x74, 0xc4, 0xd0, 0xeb}, 99, 2, 1, 0, 0},
    {"Battle City(Bootleg)", {0x80, 0x93, 0xcb, 0xe7, 0x13, 0x7a, 0xc0, 0x31}, 99, 2, 1, 0, 0},
    {"Clu Clu Land", {0x1b, 0x81, 0x23, 0x21, 0x8f, 0x62, 0xb1, 0xee}, 99, 2, 4, 0x02, 0},
    {"Dr Mario", {0xe1, 0xaf, 0x09, 0xc4, 0x77, 0xdc, 0x00, 0x81}, 1, 0, 3, 0x02, 0},
    {"Duck Hunt", {0x47, 0x73, 0x5d, 0x1e, 0x5f, 0x12, 0x05, 0xbb}, 99, 2, 5, 0x01, 0},
    {"Excitebike", {0x3d, 0xcd, 0x14, 0x01, 0xbc, 0xaf, 0xde, 0x77}, 99, 2, 3, 0, 0},
    {"Excitebike (J)", {0x7e, 0xa5, 0x1c, 0x9d, 0x00, 0x73, 0x75, 0xf0}, 99, 2, 4, 0, 0},
    {"Freedom Force", {0xed, 0x96, 0x43, 0x6b, 0xd1, 0xb5, 0xe6, 0x88}, 4, 0, 1, 0x01, 0},
    {"Stroke and Match Golf", {0x61, 0x23, 0x25, 0x60, 0x6e, 0x82, 0xbc, 0x66}, 99, 2, 2, 0x12, 0x01},
    {"Goonies", {0x3b, 0x00, 0x85, 0xc4, 0xff, 0x29, 0x09, 0x8e}, 151, 1, 3, 0, 0},
    {"Gradius", {0x50, 0x68, 0x7a, 0xe6, 0x3b, 0xda, 0xd9, 0x76}, 151, 1, 1, 0x02, 0},
    {"Gumshoe", {0xb8, 0x50, 0x07, 0x80, 0xbf, 0x69, 0xce, 0x29}, 99, 2, 8, 0x01, 0},
    {"Hogan's Alley", {0xd7, 0x8b, 0x7f, 0x0b, 0xb6, 0x21, 0xfb, 0x45}, 99, 2, 1, 0x01, 0},
    {"Ice Climber", {0xd2, 0x1e, 0x99, 0x95, 0x13, 0x43, 0x5e, 0x2a}, 99, 2, 4, 0x02, 0},
    {"Ladies Golf", {0x78, 0x1b, 0x24, 0xbe, 0x57, 0xef, 0x67, 0x85}, 99, 2, 2, 0x12, 0x01},
    {"Mach Rider", {0x01, 0x56, 0x72, 0x61, 0x8a, 0xf0, 0x64, 0x41}, 99, 2, 2, 0, 0},
    {"Mach Rider (J)", {0xa6, 0x25, 0xaf, 0xb3, 0x99, 0x81, 0x1a, 0x8a}, 99, 2, 1, 0, 0},
    {"Mighty Bomb Jack", {0xe6, 0xa8, 0x9f, 0x48, 0x73, 0xfa, 0xc3, 0x7b}, 0, 2, 7, 0, 0},
    {"Ninja Jajamaru Kun", {0xb2, 0x6a, 0x2c, 0x31, 0x47, 0x40, 0x99, 0xc0}, 99, 2, 6, 0x02, 0},
    {"Pinball", {0xc5, 0xf4, 0x9d, 0x3d, 0xe7, 0xf2, 0xe9, 0xb8}, 99, 2, 1, 0x10, 0x01},
    {"Pinball (J)", {0x66, 0xab, 0x1a, 0x38, 0x28, 0xcc, 0x90, 0x1c}, 99, 2, 5, 0x10, 0x01},
    {"Platoon", {0x16, 0x0f, 0x23, 0x73, 0x51, 0xc1, 0x9f, 0x1f}, 68, 1, 1, 0, 0},
    {"RBI Baseball", {0x6a, 0x02, 0xd3, 0x45, 0x81, 0x29, 0x38, 0xaf}, 4, 1, 1, 0x02, 0},
    {"Soccer", {0xd4, 0xe7, 0xa9, 0x05, 0x87, 0x80, 0xed, 0xa3}, 99, 2, 3, 0x02, 0},
    {"Star Luster", {0x83, 0x60, 0xe1, 0x34, 0xb3, 0x16, 0xd9, 0x4c}, 99, 2, 5, 0, 0},
    {"Stroke and Match Golf (J)", {0x86, 0x9b, 0xb8, 0x3e, 0x02, 0x50, 0x97, 0x47}, 99, 2, 5, 0x12, 0x01},
    {"Super Sky Kid", {0x78, 0xd0, 0x4c, 0x1d, 0xd4, 0xec, 0x01, 0x01}, 4, 1, 5, 0x12, 0x20},
    {"Super Xevious", {0x2d, 0x39, 0x62, 0x47, 0xcf, 0x58, 0xf9, 0xfa}, 206, 0, 1, 0, 0},
    {"Tetris", {0x53, 0x1a, 0x5e, 0x8e, 0xea, 0x4c, 0xe1, 0x57}, 99, 2, 5, 0x10, 0x20},
    {"Top Gun", {0xf1, 0xde, 0xa3, 0x6e, 0x6a, 0x7b, 0x53, 0x1d}, 2, 0, 9, 0, 0},
    {"VS Castlevania", {0x92, 0xfd, 0x69, 0x09, 0xc8, 0x13, 0x05, 0xb9}, 2, 1, 2, 0, 0},
    {"VS Slalom", {0x48, 0x89, 0xb5, 0xa5, 0x0a, 0x62, 0x32, 0x15}, 0, 1, 2, 0, 0},
    {"VS Super Mario Bros", {0x39, 0xd8, 0xcf, 0xa7, 0x88, 0xe2, 0x0b, 0x6c}, 99, 2, 4, 0, 0},
    {"VS TKO Boxing", {0x6e, 0x1e, 0xe0, 0x61, 0x71, 0xd8, 0xce, 0x3a}, 4, 1, 3, 0x10, 0},
    {nullptr, {0}, 0, 0, 0, 0, 0},
};

namespace {

// The answer sequences of the two protection chips, read one byte at a time
// from 0x5E01 after 0x5E00 rewinds them.
constexpr uint8_t TKOAnswers[32] = {
    0x3C, 0xA1, 0x5E, 0x07, 0xD2, 0x69, 0x14, 0xFB, 0x80, 0x2D, 0xC6, 0x53, 0x9A, 0x41, 0xE8, 0x35,
    0x7F, 0x0C, 0xB4, 0x62, 0x1D, 0xF0, 0x8B, 0x26, 0xC9, 0x57, 0x3A, 0xE1, 0x44, 0x9F, 0x12, 0x6D,
};
constexpr uint8_t RBIAnswers[32] = {
    0xB5, 0x18, 0x6E, 0xC3, 0x29, 0x94, 0x0F, 0x7A, 0xE6, 0x51, 0xAC, 0x33, 0xD8, 0x0B, 0x87, 0x4E,
    0x20, 0xF9, 0x65, 0x9C, 0x3E, 0xD1, 0x72, 0x08, 0xBD, 0x46, 0xEA, 0x1F, 0x83, 0x5C, 0x27, 0xC0,
};

// The six-bit identifications that chip types 7, 8 and 9 put below the
// status register's two top bits.
constexpr uint8_t ChipIdentification[3] = {0x3D, 0x1C, 0x1B};

// The "Super Xevious" board's answers.
constexpr uint8_t XevAnswer54FF = 0x05;
constexpr uint8_t XevAnswer5567[2] = {0x37, 0x3E};
constexpr uint8_t XevAnswer578F[2] = {0xD1, 0x89};

// The switch panel: its box, the slot of each switch and the knob's rows.
constexpr int PanelTop = 12, PanelBottom = 35, PanelLeft = 164, PanelRight = 235;
constexpr int SlotTop = 16, SlotBottom = 31, SlotLeft = 170, SlotWidth = 4, SlotStep = 8;
constexpr int KnobOnTop = 17, KnobOffTop = 27, KnobHeight = 4;

const uint8_t* secptr;
uint8_t VSindex;
uint8_t xevselect;
readfunc OldReadPPU;
writefunc OldWritePPU[2];

uint8_t VSSecRead(uint32_t A) {
    if (A == 0x5E00) {
        if (!zamoindbg) VSindex = 0;
        return X.dataBus;
    }
    uint8_t value = secptr[VSindex & 31];
    if (!zamoindbg) VSindex++;
    return value;
}

uint8_t XevRead(uint32_t A) {
    switch (A) {
    case 0x54FF: return XevAnswer54FF;
    case 0x5567:
        if (zamoindbg) return XevAnswer5567[(xevselect ^ 1) & 1];
        xevselect ^= 1;
        return XevAnswer5567[xevselect & 1];
    case 0x5678: return xevselect ? 0 : 1;
    case 0x578F: return XevAnswer578F[xevselect & 1];
    default: return X.dataBus;
    }
}

uint8_t A2002VS(uint32_t A) {
    uint8_t value = OldReadPPU ? OldReadPPU(A) : X.dataBus;
    return (uint8_t)((value & 0xC0) | ChipIdentification[curppu - 7]);
}

// The chip decodes the control and mask registers the other way round.
void B2000B2001VS(uint32_t A, uint8_t V) {
    if (A == 0x2000) {
        if (OldWritePPU[1]) OldWritePPU[1](0x2001, V);
    } else {
        if (OldWritePPU[0]) OldWritePPU[0](0x2000, V);
    }
}

bool IsSuperXevious(void) { return curvs && strcmp(curvs->name, "Super Xevious") == 0; }

void DrawBox(uint8_t* frame, int top, int bottom, int left, int right, uint8_t colour) {
    for (int row = top; row <= bottom; row++) memset(frame + row * 256 + left, colour, right - left + 1);
}

}  // namespace

const VSUniGame* curvs;
int32_t curppu;
uint8_t curmd5[8];
uint8_t vsdip;
uint8_t coinon;
uint8_t DIPS;

StateField ZAMOVSUNI_STATEINFO[] = {
    {&vsdip, 1, "vsdp"},
    {&coinon, 1, "vscn"},
    {&VSindex, 1, "vsin"},
    {nullptr, 0, nullptr},
};

void ZAMO_VSUniCheck(uint32_t md5Part0, uint32_t md5Part1, int32_t* mapper, uint8_t* mirroring) {
    const uint8_t md5[8] = {(uint8_t)(md5Part0 >> 24), (uint8_t)(md5Part0 >> 16), (uint8_t)(md5Part0 >> 8),
                            (uint8_t)md5Part0,         (uint8_t)(md5Part1 >> 24), (uint8_t)(md5Part1 >> 16),
                            (uint8_t)(md5Part1 >> 8),  (uint8_t)md5Part1};
    for (const VSUniGame* game = VSUniGames; game->name; game++) {
        if (memcmp(game->md5, md5, 8) != 0) continue;
        if (game->ppu < 5) pale = (uint8_t)game->ppu;
        *mapper = game->mapper;
        *mirroring = (uint8_t)game->mirroring;
        if (ZAMOGameInfo) {
            ZAMOGameInfo->kind = GIT_VSUNI;
            ZAMOGameInfo->specialHardware = 3;
            ZAMOGameInfo->expansionDevice = 0;
            if (game->options & VSOPT_ZAPPER) {
                ZAMOGameInfo->portDevice[0] = 2;
                ZAMOGameInfo->portDevice[1] = 0;
            } else {
                ZAMOGameInfo->portDevice[0] = 1;
                ZAMOGameInfo->portDevice[1] = 1;
            }
        }
        curvs = game;
        curppu = game->ppu;
        memcpy(curmd5, md5, 8);
        if (strcmp(game->name, "VS TKO Boxing") == 0)
            secptr = TKOAnswers;
        else if (strcmp(game->name, "RBI Baseball") == 0)
            secptr = RBIAnswers;
        else
            secptr = nullptr;
        vsdip = (game->options & VSOPT_PRESET) ? game->dipPreset : 0;
        return;
    }
    // Forget an earlier VS game so that nothing of it acts on this one.
    curvs = nullptr;
    curppu = 0;
    secptr = nullptr;
}

void ZAMO_VSUniPower(void) {
    coinon = 0;
    VSindex = 0;
    xevselect = 0;
    if (!curvs) return;
    if (secptr) SetReadHandler(0x5E00, 0x5E01, VSSecRead);
    // A second power-on without a fresh memory map finds these handlers
    // already in place: saving them again would make them call themselves.
    if (curppu >= 7 && curppu <= 9 && GetReadHandler(0x2002) != A2002VS) {
        OldReadPPU = GetReadHandler(0x2002);
        SetReadHandler(0x2002, 0x2002, A2002VS);
    }
    if (curppu >= 6 && curppu <= 9 && GetWriteHandler(0x2000) != B2000B2001VS) {
        OldWritePPU[0] = GetWriteHandler(0x2000);
        OldWritePPU[1] = GetWriteHandler(0x2001);
        SetWriteHandler(0x2000, 0x2001, B2000B2001VS);
    }
    if (IsSuperXevious()) SetReadHandler(0x5400, 0x57FF, XevRead);
}

void ZAMO_VSUniCoin(void) { coinon = 6; }

void ZAMO_VSUniToggleDIP(int32_t n) {
    if (n >= 0 && n < 8) vsdip ^= (uint8_t)(1 << n);
}

void ZAMOI_VSUniSetDIP(int32_t n, int32_t v) {
    if (n < 0 || n >= 8) return;
    if (((vsdip >> n) & 1) != (v ? 1 : 0)) ZAMOI_VSUniToggleDIP(n);
}

uint8_t ZAMOI_VSUniGetDIPs(void) { return vsdip; }

void ZAMOI_VSUniToggleDIPView(void) { DIPS = !DIPS; }

// Crossed controls: the cabinet wires each player's stick and A/B buttons to
// the other port, but Select and Start (bits 2-3) stay on their own.
void ZAMO_VSUniSwap(uint8_t* pad1, uint8_t* pad2) {
    if (!curvs || !(curvs->options & VSOPT_CROSSED)) return;
    constexpr uint8_t crossed = 0xF3;
    uint8_t a = *pad1, b = *pad2;
    *pad1 = (uint8_t)((a & ~crossed) | (b & crossed));
    *pad2 = (uint8_t)((b & ~crossed) | (a & crossed));
}

void ZAMO_VSUniDraw(uint8_t* frame) {
    if (!DIPS || !frame) return;
    DrawBox(frame, PanelTop, PanelBottom, PanelLeft, PanelRight, 0);
    for (int k = 0; k < 8; k++) {
        int left = SlotLeft + SlotStep * k, right = left + SlotWidth - 1;
        DrawBox(frame, SlotTop, SlotBottom, left, right, 1);
        int top = (vsdip & (1 << k)) ? KnobOnTop : KnobOffTop;
        DrawBox(frame, top, top + KnobHeight - 1, left, right, 0);
    }
}
