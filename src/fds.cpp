// The Famicom Disk System. The loader takes an image of one to eight disk
// sides (with the 16-byte "FDS" header or raw), the BIOS from the base folder
// and, when the player's written copy exists, the sides of that copy. At
// power-on the drive sits behind 0x4020-0x4033: a timer IRQ, a head that moves
// one byte per read of 0x4031 with an IRQ per byte, 32 KB of RAM at
// 0x6000-0xDFFF, the BIOS at 0xE000 and 8 KB of CHR RAM. A game that wrote to
// its disk has every side written back at close.
#include "fds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cart.h"
#include "driver.h"
#include "file.h"
#include "filenames.h"
#include "ines.h"
#include "md5.h"
#include "memory.h"
#include "ppu.h"
#include "state.h"
#include "video.h"
#include "x6502.h"
#include "zamo.h"

int32_t TotalSides;
uint8_t InDisk = FDS_NO_DISK;
uint8_t SelectDisk;
uint8_t DiskWritten;
int32_t DiskPtr;
int32_t DiskSeekIRQ;
uint8_t* diskdata[FDS_MAX_SIDES];

namespace {

constexpr uint32_t kBIOSSize = 8192;
constexpr uint32_t kRAMSize = 32768;
constexpr uint32_t kCHRRAMOffset = 0x8000;  // in GameMemBlock, behind the RAM
constexpr uint32_t kCHRRAMSize = 8192;
constexpr int32_t kLastByte = FDS_SIDE_SIZE - 1;
// CPU cycles from a read of 0x4031 to the next byte, and from a start,
// reset or step back of the transfer to its first byte.
constexpr int32_t kByteCycles = 150;
constexpr int32_t kStartCycles = 200;
// The first state version whose sides are stored XORed with the image's.
constexpr int32_t kXorStateVersion = 9810;

uint8_t* diskdatao[FDS_MAX_SIDES];
uint8_t writeskip;
uint8_t FDSRegs[6];
int32_t IRQLatch, IRQCount;
uint8_t IRQa;
uint8_t FDSBIOS[kBIOSSize];
uint8_t lastDiskByte;  // what 0x4031 returns without a disk

uint8_t* const FDSRAM = GameMemBlock;
uint8_t* const FDSCHRRAM = GameMemBlock + kCHRRAMOffset;

void FreeSides(uint8_t** sides) {
    for (int i = 0; i < FDS_MAX_SIDES; i++) {
        ZAMO_free(sides[i]);
        sides[i] = nullptr;
    }
}

// Reads the sides of an image or of a disk save into sides[], 65,500 bytes
// each; what a short file lacks reads as zero. Returns the side count, or 0
// when the file has neither signature or memory runs out.
int32_t ReadSides(GameFile* file, uint8_t** sides) {
    uint8_t header[16];
    ZAMO_fseek(file, 0, SEEK_SET);
    const uint64_t got = ZAMO_fread(header, 1, sizeof header, file);
    int32_t count;
    if (got >= 5 && !memcmp(header, "FDS\x1A", 4)) {
        count = header[4];
    } else if (got >= 15 && !memcmp(header + 1, "*NINTENDO-HVC*", 14)) {
        const uint64_t size = ZAMO_fgetsize(file);
        count = size < FDS_SIDE_SIZE ? 1 : (int32_t)std::min<uint64_t>(size / FDS_SIDE_SIZE, FDS_MAX_SIDES);
        ZAMO_fseek(file, 0, SEEK_SET);
    } else {
        return 0;
    }
    if (count < 1) count = 1;
    if (count > FDS_MAX_SIDES) count = FDS_MAX_SIDES;

    for (int32_t i = 0; i < count; i++) {
        sides[i] = (uint8_t*)ZAMO_malloc(FDS_SIDE_SIZE);
        if (!sides[i]) {
            FreeSides(sides);
            return 0;
        }
        const uint64_t read = ZAMO_fread(sides[i], 1, FDS_SIDE_SIZE, file);
        memset(sides[i] + read, 0, FDS_SIDE_SIZE - read);
    }
    return count;
}

// Side n in the on-screen messages: disk n / 2, side A or B.
void ShowSide(const char* what, int32_t side) {
    ZAMO_DispMessage("Disk %d Side %s %s", side >> 1, (side & 1) ? "B" : "A", what);
}

void XorWithPristine(void) {
    for (int32_t i = 0; i < TotalSides; i++)
        if (diskdata[i] && diskdatao[i])
            for (uint32_t b = 0; b < FDS_SIDE_SIZE; b++) diskdata[i][b] ^= diskdatao[i][b];
}

// The state holds each side XORed with the image's, which is mostly zero.
void PreSave(void) { XorWithPristine(); }
void PostSave(void) { XorWithPristine(); }

void SetMirroringFrom4025(uint8_t value) { setmirror((value & 0x08) ? MI_H : MI_V); }

void FDSStateRestore(int32_t version) {
    SetMirroringFrom4025(FDSRegs[5]);
    if (version >= kXorStateVersion) XorWithPristine();
    // A state of another disk, or a damaged one, must not move the head or
    // the sides past what this disk has.
    if (InDisk != FDS_NO_DISK && InDisk >= TotalSides) InDisk = FDS_NO_DISK;
    if (SelectDisk >= TotalSides) SelectDisk = 0;
    if (DiskPtr < 0) DiskPtr = 0;
    if (DiskPtr > kLastByte) DiskPtr = kLastByte;
}

uint8_t FDSRead4030(uint32_t) {
    uint8_t value = 0;
    if (X.interrupts & ZAMO_IQEXT) value |= 1;
    if (X.interrupts & ZAMO_IQEXT2) value |= 2;
    if (!zamoindbg) X6502_IRQEnd(ZAMO_IQEXT | ZAMO_IQEXT2);
    return value;
}

uint8_t FDSRead4031(uint32_t) {
    if (InDisk == FDS_NO_DISK) return lastDiskByte;
    const uint8_t value = diskdata[InDisk][DiskPtr];
    if (!zamoindbg) {
        lastDiskByte = value;
        if (DiskPtr < kLastByte) DiskPtr++;
        DiskSeekIRQ = kByteCycles;
        X6502_IRQEnd(ZAMO_IQEXT2);
    }
    return value;
}

uint8_t FDSRead4032(uint32_t) {
    uint8_t status;
    if (InDisk == FDS_NO_DISK)
        status = 7;
    else
        status = (FDSRegs[5] & 3) == 1 ? 0 : 2;
    return (uint8_t)((X.dataBus & 0xF8) | status);
}

uint8_t FDSRead4033(uint32_t) { return 0x80; }

void FDSWrite(uint32_t A, uint8_t V) {
    switch (A) {
    case 0x4020:
        X6502_IRQEnd(ZAMO_IQEXT);
        IRQLatch = (IRQLatch & 0xFF00) | V;
        break;
    case 0x4021:
        X6502_IRQEnd(ZAMO_IQEXT);
        IRQLatch = (IRQLatch & 0x00FF) | (V << 8);
        break;
    case 0x4022:
        X6502_IRQEnd(ZAMO_IQEXT);
        IRQa = V & 3;
        IRQCount = IRQLatch;
        break;
    case 0x4024:
        if (InDisk != FDS_NO_DISK && !(FDSRegs[5] & 0x04) && (FDSRegs[3] & 0x01) && DiskPtr <= kLastByte) {
            if (writeskip) {
                writeskip--;
            } else if (DiskPtr >= 2) {
                diskdata[InDisk][DiskPtr - 2] = V;
                DiskWritten = 1;
            }
        }
        break;
    case 0x4025:
        X6502_IRQEnd(ZAMO_IQEXT2);
        if (InDisk != FDS_NO_DISK) {
            // Leaving a transfer steps the head back over the two bytes the
            // drive had already passed; never before the start of the side.
            if (!(V & 0x40) && (FDSRegs[5] & 0x40) && !(V & 0x10)) {
                DiskSeekIRQ = kStartCycles;
                DiskPtr = DiskPtr >= 2 ? DiskPtr - 2 : 0;
            }
            if (!(V & 0x04)) writeskip = 2;
            if (V & 0x02) {
                DiskPtr = 0;
                DiskSeekIRQ = kStartCycles;
            }
            if (V & 0x40) DiskSeekIRQ = kStartCycles;
        }
        SetMirroringFrom4025(V);
        break;
    }
    FDSRegs[A & 7] = V;
}

uint8_t FDSRAMRead(uint32_t A) { return FDSRAM[A - 0x6000]; }
void FDSRAMWrite(uint32_t A, uint8_t V) { FDSRAM[A - 0x6000] = V; }
uint8_t FDSBIOSRead(uint32_t A) { return FDSBIOS[A - 0xE000]; }

void FDSPower(void) {
    memset(FDSRegs, 0, sizeof FDSRegs);
    DiskSeekIRQ = 0;
    DiskPtr = 0;
    writeskip = 0;
    setmirror(MI_V);
    setchr8(0);

    MapIRQHook = FDSFix;
    GameStateRestore = FDSStateRestore;

    SetReadHandler(0x4030, 0x4030, FDSRead4030);
    SetReadHandler(0x4031, 0x4031, FDSRead4031);
    SetReadHandler(0x4032, 0x4032, FDSRead4032);
    SetReadHandler(0x4033, 0x4033, FDSRead4033);
    SetWriteHandler(0x4020, 0x4025, FDSWrite);
    SetReadHandler(0x6000, 0xDFFF, FDSRAMRead);
    SetWriteHandler(0x6000, 0xDFFF, FDSRAMWrite);
    SetReadHandler(0xE000, 0xFFFF, FDSBIOSRead);

    IRQa = 0;
    IRQCount = IRQLatch = 0;
    FDSSoundReset();

    SelectDisk = 0;
    InDisk = 0;
}

bool WriteSides(FILE* fp, void*) {
    for (int32_t i = 0; i < TotalSides; i++)
        if (fwrite(diskdata[i], 1, FDS_SIDE_SIZE, fp) != FDS_SIDE_SIZE) return false;
    return true;
}

// Every side is written back; the new save replaces the previous one only
// once it is whole, so a failed write keeps the previous save.
void SaveDisk(void) {
    char* path = ZAMO_MakeFName(ZAMOMKF_FDS, 0, nullptr);
    if (!path) return;
    if (ZAMO_WriteReplacing(path, WriteSides, nullptr) < 0) ZAMO_PrintError("Error saving FDS image!");
    free(path);
}

void FDSClose(void) {
    if (DiskWritten) SaveDisk();
    FreeSides(diskdata);
    FreeSides(diskdatao);
    TotalSides = 0;
    InDisk = FDS_NO_DISK;
    DiskWritten = 0;
}

bool ReadBIOS(void) {
    char* path = ZAMO_MakeFName(ZAMOMKF_FDSROM, 0, nullptr);
    FILE* fp = path ? ZAMOD_UTF8fopen(path, "rb") : nullptr;
    free(path);
    if (!fp) {
        ZAMO_PrintError("FDS BIOS ROM image missing!");
        return false;
    }
    const size_t got = fread(FDSBIOS, 1, kBIOSSize, fp);
    fclose(fp);
    if (got < kBIOSSize) {
        ZAMO_PrintError("Error reading FDS BIOS ROM image.");
        return false;
    }
    return true;
}

// Puts the player's written copy of the disk in place of the image's sides.
// The pristine copies cover only the image's sides, so a copy with more
// sides than the image is refused. 1 no copy, 2 copy loaded, 0 refused.
int32_t ReadDiskSave(void) {
    char* path = ZAMO_MakeFName(ZAMOMKF_FDS, 0, nullptr);
    GameFile* file = path ? ZAMO_fopen(path, nullptr, "rb", nullptr) : nullptr;
    free(path);
    if (!file) return 1;
    uint8_t* sides[FDS_MAX_SIDES] = {};
    const int32_t count = ReadSides(file, sides);
    ZAMO_fclose(file);
    if (!count || count > TotalSides) {
        FreeSides(sides);
        ZAMO_PrintError("Error reading auxillary FDS file.");
        return 0;
    }
    FreeSides(diskdata);
    memcpy(diskdata, sides, sizeof sides);
    TotalSides = count;
    return 2;
}

void RegisterState(void) {
    ResetExState(PreSave, PostSave);
    FDSSoundStateAdd();
    for (int32_t i = 0; i < TotalSides; i++) {
        const char tag[5] = {'D', 'D', 'T', (char)('0' + i), 0};
        AddExState(diskdata[i], FDS_SIDE_SIZE, 0, tag);
    }
    AddExState(FDSRAM, kRAMSize, 0, "FDSR");
    AddExState(FDSRegs, sizeof FDSRegs, 0, "FREG");
    AddExState(FDSCHRRAM, kCHRRAMSize, 0, "CHRR");
    AddExState(&IRQCount, 4, 1, "IRQC");
    AddExState(&IRQLatch, 4, 1, "IQL1");
    AddExState(&IRQa, 1, 0, "IRQA");
    AddExState(&writeskip, 1, 0, "WSKI");
    AddExState(&DiskPtr, 4, 1, "DPTR");
    AddExState(&DiskSeekIRQ, 4, 1, "DSIR");
    AddExState(&SelectDisk, 1, 0, "SELD");
    AddExState(&InDisk, 1, 0, "INDI");
    AddExState(&DiskWritten, 1, 0, "DSKW");
}

}  // namespace

int32_t FDSLoad(const char*, GameFile* file) {
    uint8_t* sides[FDS_MAX_SIDES] = {};
    const int32_t count = ReadSides(file, sides);
    if (!count) return 0;
    if (!ReadBIOS()) {
        FreeSides(sides);
        return 0;
    }

    // A previous disk game's buffers went at its close.
    memcpy(diskdata, sides, sizeof sides);
    TotalSides = count;
    DiskWritten = 0;

    md5_context md5;
    md5_starts(&md5);
    for (int32_t i = 0; i < TotalSides; i++) md5_update(&md5, diskdata[i], FDS_SIDE_SIZE);
    if (ZAMOGameInfo) md5_finish(&md5, ZAMOGameInfo->md5);

    for (int32_t i = 0; i < TotalSides; i++) {
        diskdatao[i] = (uint8_t*)ZAMO_gmalloc(FDS_SIDE_SIZE);
        memcpy(diskdatao[i], diskdata[i], FDS_SIDE_SIZE);
    }

    const int32_t save = ReadDiskSave();
    if (!save) {
        FDSClose();
        return 0;
    }
    if (save == 2) DiskWritten = 1;

    if (ZAMOGameInfo) ZAMOGameInfo->kind = GIT_FDS;
    GameInterface = FDSGI;
    SelectDisk = 0;
    InDisk = FDS_NO_DISK;

    RegisterState();

    ResetCartMapping();
    SetupCartCHRMapping(0, FDSCHRRAM, kCHRRAMSize, 1);
    SetupCartMirroring(0, 0, nullptr);
    memset(FDSCHRRAM, 0, kCHRRAMSize);
    memset(FDSRAM, 0, kRAMSize);

    ZAMO_printf(" Sides: %d\n\n", (int)TotalSides);
    return 1;
}

void FDSGI(int32_t kind) {
    switch (kind) {
    case 2: FDSPower(); break;
    case 3: FDSClose(); break;
    default: break;
    }
}

void FDSFix(int32_t cycles) {
    if ((IRQa & 2) && IRQCount) {
        IRQCount -= cycles;
        if (IRQCount <= 0) {
            if (IRQa & 1) {
                IRQCount = IRQLatch;
            } else {
                IRQCount = IRQLatch = 0;
                IRQa &= ~2;
            }
            X6502_IRQBegin(ZAMO_IQEXT);
        }
    }
    if (DiskSeekIRQ > 0) {
        DiskSeekIRQ -= cycles;
        if (DiskSeekIRQ <= 0 && (FDSRegs[5] & 0x80)) X6502_IRQBegin(ZAMO_IQEXT2);
    }
}

// Commands 24-26. They act only while a disk game is loaded (a movie may
// carry them into another game). side -1 inserts the selected side.
void ZAMO_FDSInsert(int32_t side) {
    if (!TotalSides) return;
    if (InDisk != FDS_NO_DISK) {
        ShowSide("Ejected", SelectDisk);
        InDisk = FDS_NO_DISK;
        return;
    }
    if (side >= 0 && side < TotalSides) SelectDisk = (uint8_t)side;
    InDisk = SelectDisk;
    ShowSide("Inserted", SelectDisk);
}

void ZAMO_FDSEject(void) {
    if (TotalSides) InDisk = FDS_NO_DISK;
}

void ZAMO_FDSSelect(void) {
    if (!TotalSides) return;
    if (InDisk != FDS_NO_DISK) {
        ZAMO_DispMessage("Eject disk before selecting.");
        return;
    }
    SelectDisk = (uint8_t)((SelectDisk + 1) % TotalSides);
    ShowSide("Selected", SelectDisk);
}
