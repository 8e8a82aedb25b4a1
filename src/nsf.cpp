// The NSF music player. The music data is mapped at its load address (in 4 KB
// banks when the file is bank-switched), a small driver program at 0x3800
// calls the file's init and play routines, and the frame loop drives it with
// one NMI per frame. The player's screen shows the sound and the song number;
// the first controller changes songs.
#include "nsf.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cart.h"
#include "file.h"
#include "input.h"
#include "memory.h"
#include "ppu.h"
#include "sound.h"
#include "video.h"
#include "x6502.h"
#include "zamo.h"

NSFFileHeader NSFHeader;

namespace {

constexpr uint32_t kBankSize = 0x1000;
// Bank numbers are bytes, so no more than 256 banks can ever be reached.
constexpr uint32_t kMaxBanks = 256;
constexpr uint32_t kFDSWRAMSize = 40960;  // RAM over 0x6000-0xFFFF
constexpr uint32_t kWRAMSize = 8192;      // RAM over 0x6000-0x7FFF

enum : uint8_t {
    CHIP_VRC6 = 0x01,
    CHIP_VRC7 = 0x02,
    CHIP_FDS = 0x04,
    CHIP_MMC5 = 0x08,
    CHIP_N106 = 0x10,
    CHIP_FME07 = 0x20,
};

// The driver program at 0x3800. NMI entry 0x3800: stop the per-frame NMIs,
// reset the stack, (re)start the song when one is pending, call play, ask for
// an NMI every frame and wait. Reset entry 0x3820: allow the start NMI and
// wait forever. The JSR operands are patched with the init and play addresses.
constexpr int kInitOperand = 18;
constexpr int kPlayOperand = 25;
std::array<uint8_t, 0x36> NSFROM = {
    0x8D, 0xF4, 0x3F,  // 3800 STA $3FF4
    0xA2, 0xFF,        // 3803 LDX #$FF
    0x9A,              // 3805 TXS
    0xAD, 0xF0, 0x3F,  // 3806 LDA $3FF0
    0xF0, 0x09,        // 3809 BEQ $3814
    0xAD, 0xF1, 0x3F,  // 380B LDA $3FF1
    0xAE, 0xF3, 0x3F,  // 380E LDX $3FF3
    0x20, 0x00, 0x00,  // 3811 JSR init
    0xA9, 0x00,        // 3814 LDA #$00
    0xAA,              // 3816 TAX
    0xA8,              // 3817 TAY
    0x20, 0x00, 0x00,  // 3818 JSR play
    0x8D, 0xF5, 0x3F,  // 381B STA $3FF5
    0x90, 0xFE,        // 381E BCC $381E
    0x8D, 0xF3, 0x3F,  // 3820 STA $3FF3
    0x18,              // 3823 CLC
    0x90, 0xFE,        // 3824 BCC $3824
};

uint8_t* NSFDATA = nullptr;
uint32_t NSFDataSize = 0;  // bytes allocated for NSFDATA: whole banks
int32_t NSFSize = 0;
uint32_t NSFMaxBank = 0;
uint16_t LoadAddr = 0, InitAddr = 0, PlayAddr = 0;
uint8_t BSon = 0;
uint8_t* ExWRAM = nullptr;
uint32_t ExWRAMSize = 0;
int32_t CurrentSong = 1;
uint8_t SongReload = 0;
int32_t NSFNMIFlags = 0;
int32_t doreset = 0;
int32_t vismode = 1;
int32_t special = 0;
double theta = 0;
uint8_t last = 0;

bool HasFDS() { return (NSFHeader.soundChip & CHIP_FDS) != 0; }

int32_t SongCount() { return NSFHeader.totalSongs; }

// Keeps a song number within the file's songs (a file that claims no songs
// still plays song 1).
int32_t ClampSong(int32_t song) {
    int32_t count = SongCount() > 0 ? SongCount() : 1;
    if (song > count) song = count;
    if (song < 1) song = 1;
    return song;
}

// Puts bank V of the music data at A: mapped as ROM, or copied into the RAM
// that the disk-system chip's files run from.
void BANKSET(uint32_t A, uint32_t V) {
    V &= NSFMaxBank;
    if (HasFDS()) {
        uint32_t offset = A - 0x6000;
        if (A < 0x6000 || offset + kBankSize > ExWRAMSize) return;
        memcpy(ExWRAM + offset, NSFDATA + V * kBankSize, kBankSize);
    } else {
        setprg4(A, V);
    }
}

void MapInitialBanks() {
    for (int i = 0; i < 8; i++) BANKSET(0x8000 + i * kBankSize, NSFHeader.bankSwitch[i]);
    if (HasFDS()) {
        BANKSET(0x6000, NSFHeader.bankSwitch[6]);
        BANKSET(0x7000, NSFHeader.bankSwitch[7]);
    }
}

uint8_t NSFROMRead(uint32_t A) { return NSFROM[A - 0x3800]; }

uint8_t NSFVectorRead(uint32_t A) {
    if (((NSFNMIFlags & 1) && SongReload) || (NSFNMIFlags & 2) || doreset) {
        switch (A) {
        case 0xFFFA: return 0x00;
        case 0xFFFB: return 0x38;
        case 0xFFFC: return 0x20;
        case 0xFFFD:
            if (!zamoindbg) doreset = 0;
            return 0x38;
        }
        return X.dataBus;
    }
    return CartBR(A);
}

// The (re)start of a song: silence the sound unit, clear the RAM and put the
// initial banks back, then hand the song number to the init routine.
uint8_t RestartSong() {
    memset(RAM, 0, sizeof RAM);
    BWrite[0x4015](0x4015, 0);
    for (uint32_t a = 0x4000; a < 0x4014; a++) BWrite[a](a, 0);
    BWrite[0x4015](0x4015, 0x0F);
    if (HasFDS()) {
        BWrite[0x4017](0x4017, 0xC0);
        BWrite[0x4089](0x4089, 0x80);
        BWrite[0x408A](0x408A, 0xE8);
    } else {
        memset(ExWRAM, 0, kWRAMSize);
        BWrite[0x4017](0x4017, 0xC0);
        BWrite[0x4017](0x4017, 0xC0);
        BWrite[0x4017](0x4017, 0x40);
    }
    if (BSon) MapInitialBanks();
    return (uint8_t)(CurrentSong - 1);
}

void NSF_init() {
    doreset = 1;
    ResetCartMapping();
    if (HasFDS()) {
        SetupCartPRGMapping(0, ExWRAM, kFDSWRAMSize, 1);
        setprg32(0x6000, 0);
        setprg8(0xE000, 4);
        memset(ExWRAM, 0, kFDSWRAMSize);
        SetWriteHandler(0x6000, 0xDFFF, CartBW);
        SetReadHandler(0x6000, 0xFFFF, CartBR);
    } else {
        memset(ExWRAM, 0, kWRAMSize);
        SetReadHandler(0x6000, 0x7FFF, CartBR);
        SetWriteHandler(0x6000, 0x7FFF, CartBW);
        SetupCartPRGMapping(0, NSFDATA, NSFDataSize, 0);
        SetupCartPRGMapping(1, ExWRAM, kWRAMSize, 1);
        setprg8r(1, 0x6000, 0);
        SetReadHandler(0x8000, 0xFFFF, CartBR);
    }

    if (BSon) {
        MapInitialBanks();
    } else {
        // Bank n holds the 4 KB from the load address's page on.
        uint32_t first = LoadAddr & 0xF000;
        for (uint32_t a = first; a <= 0xF000; a += kBankSize) BANKSET(a, (a - first) >> 12);
    }

    SetReadHandler(0xFFFA, 0xFFFD, NSFVectorRead);
    SetWriteHandler(0x2000, 0x3FFF, BNull);
    SetReadHandler(0x2000, 0x37FF, ANull);
    SetReadHandler(0x3836, 0x3FFF, ANull);
    SetReadHandler(0x3800, 0x3835, NSFROMRead);
    SetWriteHandler(0x5FF6, 0x5FFF, NSF_write);
    SetWriteHandler(0x3FF0, 0x3FFF, NSF_write);
    SetReadHandler(0x3FF0, 0x3FFF, NSF_read);

    switch (NSFHeader.soundChip) {
    case CHIP_VRC6: if (NSFVRC6_Init) NSFVRC6_Init(); break;
    case CHIP_VRC7: if (NSFVRC7_Init) NSFVRC7_Init(); break;
    case CHIP_FDS: if (FDSSoundReset) FDSSoundReset(); break;
    case CHIP_MMC5: if (NSFMMC5_Init) NSFMMC5_Init(); break;
    case CHIP_N106: if (NSFN106_Init) NSFN106_Init(); break;
    case CHIP_FME07: if (NSFAY_Init) NSFAY_Init(); break;
    }

    NSFNMIFlags = 0;
    CurrentSong = ClampSong(NSFHeader.startingSong);
    SongReload = 0xFF;
}

void NSFGI(int32_t kind) {
    switch (kind) {
    case 1:
    case 2: NSF_init(); break;
    case 3:
        ZAMO_free(NSFDATA);
        NSFDATA = nullptr;
        NSFDataSize = 0;
        ZAMO_gfree(ExWRAM);
        ExWRAM = nullptr;
        ExWRAMSize = 0;
        if (NSFHeader.soundChip == CHIP_MMC5 && NSFMMC5_Close) NSFMMC5_Close();
        // A closed player asks for no more NMIs.
        NSFNMIFlags = 0;
        SongReload = 0;
        break;
    }
}

uint16_t Word(uint8_t low, uint8_t high) { return (uint16_t)(low | (high << 8)); }

void CopyText(uint8_t* dest, const uint8_t* text, int32_t maxlen) {
    if (!dest || maxlen <= 0) return;
    size_t length = strnlen((const char*)text, 32);
    if (length > (size_t)maxlen - 1) length = (size_t)maxlen - 1;
    memcpy(dest, text, length);
    dest[length] = 0;
}

void SetDot(uint8_t* frame, int32_t x, int32_t y) {
    if (x >= 0 && x < 256 && y >= 0 && y < 240) frame[y * 256 + x] = 3;
}

void DrawCentred(uint8_t* frame, int32_t row, const char* text) {
    int32_t length = (int32_t)strlen(text);
    if (length > 32) length = 32;
    char shown[33];
    memcpy(shown, text, (size_t)length);
    shown[length] = 0;
    DrawTextTrans(frame + row * 256 + 128 - 4 * length, 256, shown, 6);
}

// A dot's distance from the centre, kept small enough that no coordinate
// overflows; anything this far out is off the screen anyway.
double Bounded(int64_t r) { return (double)(r > 4096 ? 4096 : r < -4096 ? -4096 : r); }

// The sound view: oscilloscope, circle or rotating line.
void DrawWave(uint8_t* frame) {
    int32_t* samples = nullptr;
    int32_t count = GetSoundBuffer(&samples);
    if (count < 0 || !samples) count = 0;
    auto sample = [&](int32_t i) -> int64_t {
        return count ? samples[((int64_t)i * count) >> 8] : 0;
    };
    int64_t volume = FSettings.soundVolume;
    int64_t divisor = ((volume << (special == 1 ? 13 : 14)) / 50);
    int64_t scale = divisor ? 0x1E0000 / divisor : 0;

    if (special == 0) {
        for (int32_t x = 0; x < 256; x++) {
            int64_t y = (int64_t)Bounded((scale * sample(x)) >> 14) + 142;
            if (y >= 0 && y <= 239) frame[y * 256 + x] = 3;
        }
    } else if (special == 1) {
        for (int32_t g = 0; g < 256; g++) {
            double r = Bounded((scale * sample(g)) >> 14);
            double angle = g * 2 * M_PI / 256;
            int32_t x = ((int32_t)(cos(angle) * r + 128)) & 0xFF;
            int32_t y = ((int32_t)(sin(angle) * r + 120)) % 240;
            if (y < 0) y += 240;
            frame[y * 256 + x] = 3;
        }
    } else {
        // The left half is the mirror of (128 - n, -y), turned by half a
        // circle, which is the point (n - 128, y) itself.
        for (int32_t n = 0; n < 256; n++) {
            double px = n - 128;
            double py = Bounded((scale * sample(n)) >> 14);
            double radius = sqrt(px * px + py * py);
            double angle = atan2(py, px) + theta;
            SetDot(frame, (int32_t)(radius * cos(angle) + 128), (int32_t)(radius * sin(angle) + 120));
        }
        theta += M_PI / 256;
    }
}

}  // namespace

uint8_t NSF_read(uint32_t A) {
    switch (A) {
    case 0x3FF0: {
        uint8_t value = SongReload;
        if (!zamoindbg) SongReload = 0;
        return value;
    }
    case 0x3FF1:
        if (zamoindbg) return PAL ? 1 : 0;
        return RestartSong();
    case 0x3FF3: return PAL ? 1 : 0;
    }
    return 0;
}

void NSF_write(uint32_t A, uint8_t V) {
    switch (A) {
    case 0x3FF3: NSFNMIFlags |= 1; return;
    case 0x3FF4: NSFNMIFlags &= ~2; return;
    case 0x3FF5: NSFNMIFlags |= 2; return;
    }
    if (A < 0x5FF6 || A > 0x5FFF || !BSon) return;
    if (A <= 0x5FF7) {
        if (HasFDS()) BANKSET(0x6000 + (A & 1) * kBankSize, V);
        return;
    }
    BANKSET(0x8000 + (A & 7) * kBankSize, V);
}

void DoNSFFrame(void) {
    if (((NSFNMIFlags & 1) && SongReload) || (NSFNMIFlags & 2)) TriggerNMI();
}

void ZAMOI_NSFSetVis(int32_t mode) { vismode = mode; }

int32_t ZAMOI_NSFChange(int32_t amount) {
    CurrentSong = ClampSong(CurrentSong + amount);
    SongReload = 0xFF;
    return CurrentSong;
}

int32_t ZAMOI_NSFGetInfo(uint8_t* title, uint8_t* artist, uint8_t* copyright, int32_t maxlen) {
    CopyText(title, NSFHeader.songName, maxlen);
    CopyText(artist, NSFHeader.artist, maxlen);
    CopyText(copyright, NSFHeader.copyright, maxlen);
    return SongCount();
}

void DrawNSF(uint8_t* frame) {
    if (!vismode || !frame || !NSFDATA) return;
    memset(frame, 0, 256 * 240);
    DrawWave(frame);

    DrawCentred(frame, 10, (const char*)NSFHeader.songName);
    DrawCentred(frame, 26, (const char*)NSFHeader.artist);
    DrawCentred(frame, 42, (const char*)NSFHeader.copyright);
    DrawTextTrans(frame + 70 * 256 + 108, 256, "Song:", 6);
    char number[32];
    snprintf(number, sizeof number, "<%d/%d>", CurrentSong, SongCount());
    DrawCentred(frame, 82, number);

    uint8_t buttons = ZAMO_GetJoyJoy();
    uint8_t pressed = buttons & ~last;
    int32_t count = SongCount();
    if (pressed & 0x80) {
        if (CurrentSong < count) {
            CurrentSong++;
            SongReload = 0xFF;
        }
    } else if (pressed & 0x40) {
        if (CurrentSong > 1) {
            CurrentSong--;
            SongReload = 0xFF;
        }
    } else if (pressed & 0x10) {
        CurrentSong = ClampSong(CurrentSong + 10);
        SongReload = 0xFF;
    } else if (pressed & 0x20) {
        CurrentSong = ClampSong(CurrentSong - 10);
        SongReload = 0xFF;
    } else if (pressed & 0x08) {
        SongReload = 0xFF;
    } else if (pressed & 0x01) {
        special = (special + 1) % 3;
    }
    last = buttons;
}

int32_t NSFLoad(GameFile* file) {
    ZAMO_fseek(file, 0, SEEK_SET);
    if (ZAMO_fread(&NSFHeader, 1, sizeof NSFHeader, file) != sizeof NSFHeader) return 0;
    if (memcmp(NSFHeader.id, "NESM\x1a", 5) != 0) return 0;
    NSFHeader.songName[31] = NSFHeader.artist[31] = NSFHeader.copyright[31] = 0;

    LoadAddr = Word(NSFHeader.loadAddressLow, NSFHeader.loadAddressHigh);
    InitAddr = Word(NSFHeader.initAddressLow, NSFHeader.initAddressHigh);
    PlayAddr = Word(NSFHeader.playAddressLow, NSFHeader.playAddressHigh);
    if (LoadAddr < 0x6000) {
        ZAMO_PrintError("Invalid load address.");
        return 0;
    }

    uint64_t fileSize = ZAMO_fgetsize(file);
    uint64_t dataSize = fileSize > sizeof NSFHeader ? fileSize - sizeof NSFHeader : 0;
    uint32_t offset = LoadAddr & 0xFFF;
    // Data past what 256 banks hold can never be mapped; it is not read.
    if (dataSize + offset > kMaxBanks * kBankSize) dataSize = kMaxBanks * kBankSize - offset;
    NSFSize = (int32_t)dataSize;
    uint32_t banks = (uint32_t)((dataSize + offset + kBankSize - 1) / kBankSize);
    uint32_t rounded = 1;
    while (rounded < banks) rounded <<= 1;
    banks = rounded;

    ZAMO_free(NSFDATA);
    NSFDATA = (uint8_t*)ZAMO_malloc(banks * kBankSize);
    if (!NSFDATA) {
        NSFDataSize = 0;
        return 0;
    }
    NSFDataSize = banks * kBankSize;
    memset(NSFDATA, 0, NSFDataSize);
    ZAMO_fseek(file, sizeof NSFHeader, SEEK_SET);
    ZAMO_fread(NSFDATA + offset, 1, (size_t)NSFSize, file);

    BSon = 0;
    for (uint8_t bank : NSFHeader.bankSwitch) BSon |= bank;
    NSFMaxBank = banks - 1;

    if (ZAMOGameInfo) {
        ZAMOGameInfo->specialHardware = 4;
        ZAMOGameInfo->kind = GIT_NSF;
        ZAMOGameInfo->portDevice[0] = ZAMOGameInfo->portDevice[1] = 1;
        if (NSFHeader.videoSystem == 0 || NSFHeader.videoSystem == 1)
            ZAMOGameInfo->videoSystem = NSFHeader.videoSystem ? GIV_PAL : GIV_NTSC;
    }

    NSFROM[kInitOperand] = (uint8_t)InitAddr;
    NSFROM[kInitOperand + 1] = (uint8_t)(InitAddr >> 8);
    NSFROM[kPlayOperand] = (uint8_t)PlayAddr;
    NSFROM[kPlayOperand + 1] = (uint8_t)(PlayAddr >> 8);
    GameInterface = NSFGI;
    // Each file starts on the oscilloscope with no buttons held.
    special = 0;
    theta = 0;
    last = 0;

    ZAMO_printf("NSF Loaded.  File information:\n\n");
    ZAMO_printf(" Name:       %s\n Artist:     %s\n Copyright:  %s\n\n",
                (const char*)NSFHeader.songName, (const char*)NSFHeader.artist,
                (const char*)NSFHeader.copyright);
    static const char* const chips[6] = {"Konami VRCVI",  "Konami VRCVII", "Nintendo FDS",
                                         "Nintendo MMC5", "Namco 106",     "Sunsoft FME-07"};
    uint8_t chip = NSFHeader.soundChip;
    NSFHeader.soundChip = 0;
    for (int i = 0; i < 6; i++) {
        if (chip & (1 << i)) {
            ZAMO_printf(" Expansion hardware:  %s\n", chips[i]);
            NSFHeader.soundChip = (uint8_t)(1 << i);
            break;
        }
    }
    if (BSon) ZAMO_printf(" Bank-switched.\n");
    ZAMO_printf(" Load address:  $%04x\n Init address:  $%04x\n Play address:  $%04x\n", LoadAddr,
                InitAddr, PlayAddr);
    ZAMO_printf(" %s\n", (NSFHeader.videoSystem & 1) ? "PAL" : "NTSC");
    ZAMO_printf(" Starting song:  %d / %d\n\n", NSFHeader.startingSong, NSFHeader.totalSongs);

    ExWRAMSize = HasFDS() ? kFDSWRAMSize : kWRAMSize;
    ZAMO_gfree(ExWRAM);
    ExWRAM = (uint8_t*)ZAMO_gmalloc(ExWRAMSize);
    return 1;
}
