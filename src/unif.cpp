// The UNIF loader. An image is "UNIF", a revision, padding to offset 32, then
// tagged chunks to the end of the file: the board's name, up to sixteen PRG
// and sixteen CHR pieces, and facts about the game. Each piece becomes a
// memory chip of its own number; the board named is looked up in a table and
// set up once.
#include "unif.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards/boards.h"
#include "cart.h"
#include "loaders.h"
#include "md5.h"
#include "state.h"
#include "zamo.h"

CartBoardInfo UNIFCart;

static constexpr int PIECES = 16;
static uint8_t* malloced[2 * PIECES];  // PRG pieces 0-15, then CHR pieces 0-15
static uint32_t mallocedsizes[2 * PIECES];
static char* boardname;          // as read
static const char* sboardname;   // without its maker prefix
static int32_t mirrortodo;
static uint8_t exntar[2048];
static uint8_t* UNIFchrrama;
static bool titleSet;            // this load gave the game its title

static struct {
    char id[5];
    uint32_t info;  // the chunk's length
} uchead;

// The chunk being read: its data ends chunkLeft bytes further on. The file's
// size bounds every length before anything is read or allocated.
static GameFile* image;
static uint64_t imageSize;
static uint32_t chunkLeft;

static uint64_t FileLeft(void) {
    const uint64_t at = ZAMO_ftell(image);
    return at < imageSize ? imageSize - at : 0;
}

// Reads up to count bytes of the current chunk; what the chunk lacks reads
// as zero, so a short chunk never takes bytes from the next one.
static void ChunkRead(void* buffer, uint32_t count) {
    uint8_t* out = (uint8_t*)buffer;
    uint32_t got = count < chunkLeft ? count : chunkLeft;
    if (got) got = (uint32_t)ZAMO_fread(out, 1, got, image);
    chunkLeft -= got;
    memset(out + got, 0, count - got);
}

static void FreeUNIF(void) {
    ZAMO_free(UNIFchrrama);
    UNIFchrrama = nullptr;
    ZAMO_free(boardname);
    boardname = nullptr;
    sboardname = nullptr;
    for (int i = 0; i < 2 * PIECES; i++) {
        ZAMO_free(malloced[i]);
        malloced[i] = nullptr;
        mallocedsizes[i] = 0;
    }
}

static void ResetUNIF(void) {
    for (int i = 0; i < 2 * PIECES; i++) {
        malloced[i] = nullptr;
        mallocedsizes[i] = 0;
    }
    boardname = nullptr;
    sboardname = nullptr;
    mirrortodo = 0;
    memset(&UNIFCart, 0, sizeof UNIFCart);
    UNIFchrrama = nullptr;
    titleSet = false;
}

// ---------------------------------------------------------------------------
// Chunk handlers: 1 read, 0 the load fails.

static int32_t CTRL(void) {
    uint8_t value;
    ChunkRead(&value, 1);
    if (!ZAMOGameInfo) return 1;
    // Device codes: 0 none, 1 gamepad, 2 zapper.
    ZAMOGameInfo->portDevice[0] = ZAMOGameInfo->portDevice[1] = (value & 1) ? 1 : 0;
    if (value & 2) ZAMOGameInfo->portDevice[1] = 2;
    return 1;
}

static int32_t TVCI(void) {
    static const char* const names[3] = {"NTSC", "PAL", "NTSC and PAL"};
    uint8_t value;
    ChunkRead(&value, 1);
    if (value > 2) return 1;
    if (value < 2 && ZAMOGameInfo) ZAMOGameInfo->videoSystem = value ? GIV_PAL : GIV_NTSC;
    ZAMO_printf(" TV Standard Compatibility: %s\n", names[value]);
    return 1;
}

static int32_t EnableBattery(void) {
    ZAMO_printf(" Battery-backed.\n");
    uint8_t value;
    ChunkRead(&value, 1);
    UNIFCart.battery = 1;
    return 1;
}

static int32_t DoMirroring(void) {
    static const char* const names[6] = {"Horizontal", "Vertical", "$2000", "$2400", "\"Four-screen\"",
                                         "Controlled by Mapper Hardware"};
    uint8_t value;
    ChunkRead(&value, 1);
    mirrortodo = value;
    if (value < 6) ZAMO_printf(" Name/Attribute Table Mirroring: %s\n", names[value]);
    return 1;
}

static uint32_t PieceSize(uint32_t length, uint32_t minimum) {
    uint32_t size = minimum;
    while (size < length) size <<= 1;
    return size;
}

static int32_t LoadPiece(int32_t slotBase, const char* kind, uint32_t minimum, bool chr) {
    const int32_t n = (uint8_t)uchead.id[3] - '0';
    if (n < 0 || n >= PIECES) {
        ZAMO_PrintError("%s piece number out of range.", kind);
        return 0;
    }
    const uint32_t length = uchead.info;
    ZAMO_printf(" %s ROM %d size: %d\n", kind, n, (int)length);
    // Lengths past the file's end (or past 2 GB) are refused before allocating.
    if (length > FileLeft() || length > 0x80000000u) {
        ZAMO_PrintError("Read Error!");
        return 0;
    }
    const uint32_t size = PieceSize(length, minimum);
    uint8_t* piece = (uint8_t*)ZAMO_malloc(size);
    if (!piece) return 0;
    memset(piece, 0xFF, size);
    if (ZAMO_fread(piece, 1, length, image) != length) {
        ZAMO_free(piece);
        ZAMO_PrintError("Read Error!");
        return 0;
    }
    chunkLeft = 0;
    ZAMO_free(malloced[slotBase + n]);
    malloced[slotBase + n] = piece;
    mallocedsizes[slotBase + n] = size;
    if (chr)
        SetupCartCHRMapping(n, piece, size, 0);
    else
        SetupCartPRGMapping(n, piece, size, 0);
    return 1;
}

static int32_t LoadPRG(void) { return LoadPiece(0, "PRG", 2048, false); }
static int32_t LoadCHR(void) { return LoadPiece(PIECES, "CHR", 8192, true); }

// The text runs to a zero byte or the chunk's end; the first 99 characters
// are kept.
static int32_t NAME(void) {
    char text[100];
    uint32_t kept = 0;
    while (chunkLeft) {
        char c;
        ChunkRead(&c, 1);
        if (!c) break;
        if (kept < sizeof text - 1) text[kept++] = c;
    }
    text[kept] = 0;
    ZAMO_printf(" Name: %s\n", text);
    if (ZAMOGameInfo && !ZAMOGameInfo->title) {
        ZAMOGameInfo->title = (char*)ZAMO_malloc(kept + 1);
        if (!ZAMOGameInfo->title) return 0;
        memcpy(ZAMOGameInfo->title, text, kept + 1);
        titleSet = true;
    }
    return 1;
}

static int32_t SetBoardName(void) {
    char* name = (char*)ZAMO_malloc(uchead.info + 1);
    if (!name) return 0;
    ChunkRead(name, uchead.info);
    name[uchead.info] = 0;
    ZAMO_free(boardname);
    boardname = name;
    ZAMO_printf(" Board name: %s\n", boardname);
    sboardname = boardname;
    static const char* const prefixes[] = {"NES-", "UNL-", "HVC-", "BTL-", "BMC-"};
    for (const char* prefix : prefixes)
        if (!strncmp(boardname, prefix, 4)) sboardname = boardname + 4;
    return 1;
}

static void TakeText(char* out, uint32_t fieldSize) {
    ChunkRead(out, fieldSize);
    out[fieldSize < 100 ? fieldSize : 99] = 0;
}

static int32_t DINF(void) {
    static const char* const months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
    char dumper[101], tool[101];
    uint8_t day, month, year[2];
    TakeText(dumper, 100);
    ChunkRead(&day, 1);
    ChunkRead(&month, 1);
    ChunkRead(year, 2);
    TakeText(tool, 100);
    ZAMO_printf(" Dumped by: %s\n", dumper);
    ZAMO_printf(" Dumped with: %s\n", tool);
    ZAMO_printf(" Dumped on: %s %d, %d\n", month ? months[(month - 1) % 12] : "Unknown month", day,
                year[0] | (year[1] << 8));
    return 1;
}

struct BFMAPPING {
    const char* id;  // matched over its own length
    int32_t (*handler)(void);
};
static const BFMAPPING bfunc[] = {
    {"CTRL", CTRL}, {"TVCI", TVCI}, {"BATR", EnableBattery}, {"MIRR", DoMirroring}, {"PRG", LoadPRG},
    {"CHR", LoadCHR}, {"NAME", NAME}, {"MAPR", SetBoardName}, {"DINF", DINF},
};

// 1 at a clean end of the file, 0 when a chunk is cut short or refused.
static int32_t LoadUNIFChunks(void) {
    for (;;) {
        uint8_t header[8];
        const uint64_t got = ZAMO_fread(header, 1, sizeof header, image);
        if (got == 0) return 1;
        if (got != sizeof header) {
            ZAMO_PrintError("Read Error!");
            return 0;
        }
        memcpy(uchead.id, header, 4);
        uchead.id[4] = 0;
        uchead.info = header[4] | (header[5] << 8) | (header[6] << 16) | ((uint32_t)header[7] << 24);
        chunkLeft = uchead.info;

        const BFMAPPING* row = nullptr;
        for (const BFMAPPING& candidate : bfunc) {
            if (!memcmp(uchead.id, candidate.id, strlen(candidate.id))) {
                row = &candidate;
                break;
            }
        }
        if (row && row->handler != LoadPRG && row->handler != LoadCHR && uchead.info > FileLeft()) {
            ZAMO_PrintError("Read Error!");
            return 0;
        }
        if (row && !row->handler()) return 0;
        // The rest of the chunk, or all of an unknown one, is skipped.
        if (chunkLeft) {
            if (chunkLeft > FileLeft() || ZAMO_fseek(image, chunkLeft, SEEK_CUR) < 0) {
                ZAMO_PrintError("Read Error!");
                return 0;
            }
        }
    }
}

// The iNES-style code of the layout set up, for boards that read it.
static int32_t MirrorCode(int32_t choice, bool fourScreen) {
    if (fourScreen) return 2;
    if (choice <= 1) return 4 | choice;
    if (choice <= 3) return 0x10 | (choice - 2);
    return 0;
}

static int32_t InitBoard(void) {
    const UNIFBoard* board = FindUNIFBoard(sboardname);
    if (!board) {
        ZAMO_PrintError("Board type not supported.");
        return 0;
    }
    if (!malloced[PIECES] && (board->flags & BOARD_CHR_RAM)) {
        UNIFchrrama = (uint8_t*)ZAMO_malloc(8192);
        if (!UNIFchrrama) return 0;
        memset(UNIFchrrama, 0, 8192);
        SetupCartCHRMapping(0, UNIFchrrama, 8192, 1);
        AddExState(UNIFchrrama, 8192, 0, "CHRR");
    }
    const bool fourScreen = (board->flags & BOARD_FOUR_SCREEN) || mirrortodo == 4;
    if (fourScreen) {
        SetupCartMirroring(4, 1, exntar);
        AddExState(exntar, sizeof exntar, 0, "EXNR");
    } else if (mirrortodo <= 3) {
        SetupCartMirroring(mirrortodo, 1, nullptr);
    } else {
        SetupCartMirroring(MI_H, 0, nullptr);
    }
    UNIFCart.mirror = MirrorCode(mirrortodo, fourScreen);
    board->init(&UNIFCart);
    return 1;
}

int32_t UNIFLoad(const char*, GameFile* file) {
    char magic[4];
    ZAMO_fseek(file, 0, SEEK_SET);
    if (ZAMO_fread(magic, 1, 4, file) != 4 || memcmp(magic, "UNIF", 4)) {
        ZAMO_fseek(file, 0, SEEK_SET);
        return 0;
    }

    ResetCartMapping();
    ResetExState(nullptr, nullptr);
    ResetUNIF();
    GameInfo saved{};
    if (ZAMOGameInfo) saved = *ZAMOGameInfo;

    image = file;
    imageSize = ZAMO_fgetsize(file);
    uint8_t revisionAndPad[28];
    const uint32_t headerLeft = (uint32_t)ZAMO_fread(revisionAndPad, 1, sizeof revisionAndPad, file);

    bool ok = headerLeft < sizeof revisionAndPad || LoadUNIFChunks();
    if (ok) {
        md5_context md5;
        md5_starts(&md5);
        for (int i = 0; i < 2 * PIECES; i++)
            if (malloced[i]) md5_update(&md5, malloced[i], mallocedsizes[i]);
        md5_finish(&md5, UNIFCart.MD5);
        char digest[33];
        for (int i = 0; i < 16; i++) snprintf(digest + i * 2, 3, "%02x", UNIFCart.MD5[i]);
        ZAMO_printf(" ROM MD5:  0x%s\n", digest);
        if (ZAMOGameInfo) memcpy(ZAMOGameInfo->md5, UNIFCart.MD5, 16);
        ok = boardname && InitBoard();
    }
    image = nullptr;

    if (!ok) {
        FreeUNIF();
        if (ZAMOGameInfo) {
            if (titleSet) ZAMO_free(ZAMOGameInfo->title);
            *ZAMOGameInfo = saved;
        }
        ResetUNIF();
        ResetCartMapping();
        ResetExState(nullptr, nullptr);
        return 0;
    }

    ZAMO_LoadGameSave(&UNIFCart);
    GameInterface = UNIFGI;
    return 1;
}

void UNIFGI(int32_t kind) {
    switch (kind) {
        case 2:
            if (UNIFCart.Power) UNIFCart.Power();
            if (UNIFchrrama) memset(UNIFchrrama, 0, 8192);
            break;
        case 1:
            if (UNIFCart.Reset) UNIFCart.Reset();
            break;
        case 3:
            ZAMO_SaveGameSave(&UNIFCart);
            if (UNIFCart.Close) UNIFCart.Close();
            FreeUNIF();
            break;
    }
}
