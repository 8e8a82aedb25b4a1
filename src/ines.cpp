// The iNES loader: reads the image, repairs known faulty headers, attaches the
// board through one of the two board interfaces and drives it as the game's
// GameInterface.
#include "ines.h"

#include <cstring>

#include "boards/boards.h"
#include "boards/oldboard.h"
#include "cart.h"
#include "cheat.h"
#include "filenames.h"
#include "md5.h"
#include "memory.h"
#include "ppu.h"
#include "state.h"
#include "utils.h"
#include "vsuni.h"
#include "x6502.h"
#include "zamo.h"

// A load runs in one fixed order: header, buffers, trainer, PRG, CHR, hashes, repairs, mappings,
// board. The repairs are looked up by hashes of the padded image, so they can start only once
// everything is read, and the mappings and the board then use the repaired mapper, mirroring and
// battery bit. These values live in globals that the load fills and iNESGI later works on. iNESGI
// handles power-on, reset and close, and its close case frees the buffers and clears their
// pointers for the next load.
uint8_t head[16];
uint8_t* ROM;
uint32_t ROM_size;
uint8_t* VROM;
uint32_t VROM_size;
int32_t MapperNo;
uint8_t iNESMirroring;
uint32_t iNESGameCRC32;
uint8_t* trainerpoo;
CartBoardInfo iNESCart;

// Aligned because older boards lay a structure over these bytes. iNESLoad also maps the first 8 KB
// as PRG chip 1.
alignas(8) uint8_t GameMemBlock[GAME_MEM_BLOCK_SIZE];


static constexpr uint32_t PRG_BANK = 16384;
static constexpr uint32_t CHR_BANK = 8192;
static constexpr uint32_t TRAINER_SIZE = 512;

// Four-screen name tables as decided at load, after every repair.
bool iNESFourScreen;

// ---------------------------------------------------------------------------
// Repair tables: known dumps and their corrections.

struct InputFix {
    uint32_t crc;
    int32_t port0, port1, expansion;  // -1: no preference
};
// The row with CRC 0 ends the search, so an image whose CRC is 0 never gets a fix. The other two
// CRC tables end the same way or, for batteries, with a row of two zeros.
static const InputFix iNESInputFixTab[] = {
    {0x3A1694F9, 1, 1, 3},   // four-player adaptor
    {0x24598791, -1, 2, 0},  // zapper in port 1
    {0, -1, -1, -1},
};

struct HeaderFix {
    uint32_t crc;
    // 0x833, for example, selects mapper 0x33 (51) and drops the CHR ROM.
    int32_t mapper;     // -1 keep; bits 0-7 the mapper, 0x800 the image has no CHR ROM
    int32_t mirroring;  // -1 keep; 8 no four-screen; else the mirroring code
};
static const HeaderFix iNESHeaderFixTab[] = {
    {0x9CBADC25, 5, 8},
    {0xA5E6BAF9, 4, 5},
    {0x243A8735, 32, 0x14},
    {0xA912B064, 0x833, 8},
    {0, -1, -1},
};

struct BatteryFix {
    uint32_t md5Part2, md5Part3;  // MD5 bytes 8-11 and 12-15, big-endian
};
static const BatteryFix iNESBatteryFixTab[] = {
    {0x498C10DC, 0x463CFE95},
    {0, 0},
};

// The first byte is widened before the shift because a byte of 0x80 or more shifted by 24 would
// overflow a signed int. Bytes 49 8C 10 DC give 0x498C10DC.
static uint32_t BigEndianWord(const uint8_t* bytes) {
    return ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) | bytes[3];
}

// ---------------------------------------------------------------------------
// Loading.

// Bytes 7-15 of some headers hold the name of the dumping tool, which would
// spoil the mapper number's high nibble.
static void ClearDumperTags(uint8_t* h) {
    // The D of the first tag is 0x44, so left in place it would add 0x40 to the mapper number.
    if (!memcmp(h + 7, "DiskDude", 8) || !memcmp(h + 7, "demiforce", 9)) {
        memset(h + 7, 0, 9);
        return;
    }
    // Without "Dis" in front, bytes 7-9 are kept, so the mapper's high nibble in byte 7 survives.
    if (!memcmp(h + 10, "Ni03", 4)) {
        if (!memcmp(h + 7, "Dis", 3))
            memset(h + 7, 0, 9);
        else
            memset(h + 10, 0, 6);
    }
}

static const char* const mirroringNames[4] = {"Horizontal", "Vertical", "Four-screen", "Four-screen"};

// Bits that the repair steps OR together, so that one notice can report several corrections.
enum : uint32_t { NOTE_MAPPER = 1, NOTE_MIRRORING = 2, NOTE_BATTERY = 4, NOTE_NO_CHR = 8 };

static void DropCHRROM(void) {
    ZAMO_free(VROM);
    VROM = nullptr;
    VROM_size = 0;
}

// Needs the final CRC and the header's mapper and mirroring in place. Returns the notes for what
// really changed; a fix that matches the header already reports nothing.
static uint32_t ApplyHeaderFix(void) {
    uint32_t notes = 0;
    const HeaderFix* fix = iNESHeaderFixTab;
    while (fix->crc && fix->crc != iNESGameCRC32) fix++;
    if (!fix->crc) return 0;

    // -1 has to be ruled out first: all its bits are set, so it would pass the 0x800 test and drop
    // the CHR ROM.
    if (fix->mapper != -1) {
        if ((fix->mapper & 0x800) && VROM) {
            DropCHRROM();
            notes |= NOTE_NO_CHR;
        }
        if ((fix->mapper & 0xFF) != MapperNo) {
            MapperNo = fix->mapper & 0xFF;
            notes |= NOTE_MAPPER;
        }
    }
    if (fix->mirroring == 8) {
        if (iNESMirroring == 2) {
            iNESMirroring = 0;
            notes |= NOTE_MIRRORING;
        }
    } else if (fix->mirroring != -1 && fix->mirroring != iNESMirroring) {
        // A repair that only makes the present layout hard-wired, or that picks
        // one screen, is not worth telling.
        int32_t layout = fix->mirroring & ~4;
        // With a fix of 5 the layout is 1: a horizontal header (0) is reported, while a vertical
        // one (1) silently becomes 5. A fix of 0x14 has layout 0x10, above 2, and is silent too.
        if (layout != iNESMirroring && layout <= 2) notes |= NOTE_MIRRORING;
        iNESMirroring = (uint8_t)fix->mirroring;
    }
    return notes;
}

// Sets the bit in head itself, where iNESLoad reads it afterwards to decide on the battery.
static uint32_t ApplyBatteryFix(const uint8_t* md5) {
    uint32_t part2 = BigEndianWord(md5 + 8), part3 = BigEndianWord(md5 + 12);
    for (const BatteryFix* fix = iNESBatteryFixTab; fix->md5Part2 || fix->md5Part3; fix++) {
        if (fix->md5Part2 == part2 && fix->md5Part3 == part3) {
            if (head[6] & 2) return 0;
            head[6] |= 2;
            return NOTE_BATTERY;
        }
    }
    return 0;
}

static void ApplyInputFix(void) {
    const InputFix* fix = iNESInputFixTab;
    while (fix->crc && fix->crc != iNESGameCRC32) fix++;
    if (!fix->crc || !ZAMOGameInfo) return;
    ZAMOGameInfo->portDevice[0] = fix->port0;
    ZAMOGameInfo->portDevice[1] = fix->port1;
    ZAMOGameInfo->expansionDevice = fix->expansion;
}

static void PrintRepairNotice(uint32_t notes) {
    if (!notes) return;
    char text[512];
    int n = snprintf(text, sizeof text,
                     "The iNES header contains incorrect information.  For now, the information will be "
                     "corrected in RAM.  ");
    // snprintf returns the length it wanted, so after a cut n reaches the buffer size and later
    // additions are skipped. The text stays terminated.
    auto add = [&](const char* format, auto... values) {
        if (n >= 0 && (size_t)n < sizeof text) n += snprintf(text + n, sizeof text - n, format, values...);
    };
    if (notes & NOTE_MAPPER) add("The mapper number should be set to %d.  ", MapperNo);
    // The mask removes the hard-wired bit: 5 gives index 1, "Vertical".
    if (notes & NOTE_MIRRORING) add("Mirroring should be set to \"%s\".  ", mirroringNames[iNESMirroring & 3]);
    if (notes & NOTE_BATTERY) add("%s", "The battery-backed bit should be set.  ");
    if (notes & NOTE_NO_CHR) add("%s", "This game should not have any CHR ROM.  ");
    ZAMO_printf("%s\n", text);
}

// Called before the repairs, so it shows the mapper and mirroring as the header gave them.
static void PrintDescription(const uint8_t* md5) {
    ZAMO_printf(" PRG ROM:  %3d x 16KiB\n", head[4]);
    ZAMO_printf(" CHR ROM:  %3d x  8KiB\n", head[5]);
    ZAMO_printf(" ROM CRC32:  0x%08lx\n", (unsigned long)iNESGameCRC32);
    char digest[33];
    // Each step writes two digits and a terminator that the next step overwrites; 16 steps fill 32
    // characters plus the last terminator.
    for (int i = 0; i < 16; i++) snprintf(digest + i * 2, 3, "%02x", md5[i]);
    ZAMO_printf(" ROM MD5:  0x%s\n", digest);
    ZAMO_printf(" Mapper:  %d\n", MapperNo);
    const char* mirroring = (head[6] & 8) ? "None(Four-screen)" : (head[6] & 1) ? "Vertical" : "Horizontal";
    ZAMO_printf(" Mirroring: %s\n", mirroring);
    if (head[6] & 2) ZAMO_printf(" Battery-backed.\n");
    if (head[6] & 4) ZAMO_printf(" Trained.\n");
}

// Reads at most the buffer's size; a short file leaves the rest as it was.
static void ReadInto(uint8_t* buffer, uint32_t wanted, uint32_t capacity, GameFile* file) {
    if (wanted > capacity) wanted = capacity;
    if (wanted) ZAMO_fread(buffer, 1, wanted, file);
}

// Returns 1 once the game is attached and 0 on failure. A file without the iNES signature is
// rewound to its start before the refusal.
int32_t iNESLoad(const char*, GameFile* file) {
    uint8_t header[16];
    if (ZAMO_fread(header, 1, sizeof header, file) != sizeof header || memcmp(header, "NES\x1A", 4)) {
        ZAMO_fseek(file, 0, 0);
        return 0;
    }
    memcpy(head, header, sizeof head);

    // The previous game's board data and hooks must go, because iNESGI calls whichever of them are
    // not null.
    memset(&iNESCart, 0, sizeof iNESCart);
    MapperReset = nullptr;
    MapStateRestore = nullptr;
    MapClose = nullptr;

    ClearDumperTags(head);

    if (!head[4]) {
        ZAMO_PrintError("No PRG ROM!");
        return 0;
    }

    // Sizes are rounded up to a power of two: 3 PRG banks take a 64 KB buffer whose last 16 KB
    // stay 0xFF.
    ROM_size = uppow2(head[4]);
    VROM_size = head[5] ? uppow2(head[5]) : 0;
    iNESMirroring = head[6] & 1;
    // Bytes 6 and 7 of 0x41 and 0x10 give mapper 0x14 (20) with vertical mirroring. The
    // four-screen bit below overrides the mirroring bit.
    MapperNo = (head[7] & 0xF0) | (head[6] >> 4);
    if (head[6] & 8) iNESMirroring = 2;

    const uint32_t prgBytes = ROM_size * PRG_BANK, chrBytes = VROM_size * CHR_BANK;
    ROM = (uint8_t*)ZAMO_malloc(prgBytes);
    if (!ROM) return 0;
    VROM = nullptr;
    if (VROM_size) {
        VROM = (uint8_t*)ZAMO_malloc(chrBytes);
        if (!VROM) {
            ZAMO_free(ROM);
            ROM = nullptr;
            return 0;
        }
        memset(VROM, 0xFF, chrBytes);
    }
    memset(ROM, 0xFF, prgBytes);

    // The trainer lies between the header and the PRG data, so it must be read first or every
    // later read would be 512 bytes off.
    if (head[6] & 4) {
        trainerpoo = (uint8_t*)ZAMO_gmalloc(TRAINER_SIZE);
        memset(trainerpoo, 0xFF, TRAINER_SIZE);
        ReadInto(trainerpoo, TRAINER_SIZE, TRAINER_SIZE, file);
    }

    ResetCartMapping();
    ResetExState(nullptr, nullptr);
    SetupCartPRGMapping(0, ROM, prgBytes, 0);
    SetupCartPRGMapping(1, GameMemBlock, 8192, 1);

    // Reads the header's bank count, not the rounded size, since CHR data follows the last real
    // PRG bank directly.
    ReadInto(ROM, head[4] * PRG_BANK, prgBytes, file);
    if (VROM) ReadInto(VROM, head[5] * CHR_BANK, chrBytes, file);

    md5_context md5;
    md5_starts(&md5);
    md5_update(&md5, ROM, prgBytes);
    // Both hashes cover the padding and then continue over the CHR ROM. The repair tables are
    // keyed by these values, so a change in padding or order would stop them matching.
    iNESGameCRC32 = CalcCRC32(0, ROM, prgBytes);
    if (VROM) {
        md5_update(&md5, VROM, chrBytes);
        iNESGameCRC32 = CalcCRC32(iNESGameCRC32, VROM, chrBytes);
    }
    md5_finish(&md5, iNESCart.MD5);
    if (ZAMOGameInfo) memcpy(ZAMOGameInfo->md5, iNESCart.MD5, 16);
    iNESCart.CRC32 = iNESGameCRC32;

    PrintDescription(iNESCart.MD5);

    ApplyInputFix();
    uint32_t notes = ApplyHeaderFix();
    notes |= ApplyBatteryFix(iNESCart.MD5);

    // Looked up after the header fix, which may have changed the mapper.
    const uint32_t boardFlags = iNESBoardFlags(MapperNo);
    if ((boardFlags & BOARD_NO_FOUR_SCREEN) && iNESMirroring == 2) {
        iNESMirroring = 0;
        notes |= NOTE_MIRRORING;
    }
    if (boardFlags & BOARD_FOUR_SCREEN) iNESMirroring = 2;
    PrintRepairNotice(notes);

    ZAMO_VSUniCheck(BigEndianWord(iNESCart.MD5), BigEndianWord(iNESCart.MD5 + 4), &MapperNo, &iNESMirroring);
    MapperNo &= 0xFF;

    // Waits until here because the header fix may have freed the CHR ROM.
    if (VROM) SetupCartCHRMapping(0, VROM, chrBytes, 0);

    iNESFourScreen = iNESMirroring == 2;
    // The code 5 sets vertical, hard-wired mirroring (1, 1); 0x14 selects one-screen page 0 as (2,
    // 1).
    if (iNESMirroring == 2)
        SetupCartMirroring(4, 1, MapperExtraNTARAM);
    else if (iNESMirroring < 0x10)
        SetupCartMirroring(iNESMirroring & 1, (iNESMirroring >> 2) & 1, nullptr);
    else
        SetupCartMirroring((iNESMirroring & 1) + 2, 1, nullptr);

    iNESCart.battery = (head[6] & 2) ? 1 : 0;
    iNESCart.mirror = iNESMirroring;
    bool vsGame = ZAMOGameInfo && ZAMOGameInfo->kind == GIT_VSUNI;
    if (vsGame) AddExState(ZAMOVSUNI_STATEINFO, SFNESTED, 0, nullptr);

    // Boards of the newer interface get 8 KB of CHR RAM when there is no CHR ROM, and it is saved
    // in states. VROM_size stays 0, which still tells that RAM from ROM. Other mappers go through
    // iNESPower, with MapperWRAM as the battery save.
    if (const BMAPPING* board = FindNewBoard(MapperNo)) {
        if (!VROM) {
            VROM = (uint8_t*)ZAMO_gmalloc(CHR_BANK);
            memset(VROM, 0, CHR_BANK);
            SetupCartCHRMapping(0, VROM, CHR_BANK, 1);
            AddExState(VROM, CHR_BANK, 0, "CHRR");
        }
        if (head[6] & 8) AddExState(MapperExtraNTARAM, 2048, 0, "EXNR");
        board->init(&iNESCart);
    } else {
        iNESCart.Power = iNESPower;
        if (iNESCart.battery) {
            iNESCart.SaveGame[0] = MapperWRAM;
            iNESCart.SaveGameLen[0] = 8192;
        }
    }

    // Comes after the board is attached, because the save areas in iNESCart must be known by then.
    ZAMO_LoadGameSave(&iNESCart);
    GameInterface = iNESGI;
    ZAMO_printf("\n");
    return 1;
}

// ---------------------------------------------------------------------------
// The game interface.

static uint8_t ATrainer(uint32_t A) { return trainerpoo[A & 0x1FF]; }

// The trainer goes straight into the RAM mapped at 0x7000: written through the
// CPU it would reach the registers of boards that decode writes there. Where
// no RAM answers, reads of 0x7000-0x71FF show the trainer instead.
static void LoadTrainer(void) {
    constexpr uint32_t page = 0x7000 >> 11;
    bool writable = PRGIsRAM[page] && Page[page];
    // Page entries are offset so that the full CPU address indexes them, hence the added 0x7000.
    if (writable) memcpy(Page[page] + 0x7000, trainerpoo, TRAINER_SIZE);
    for (uint32_t i = 0; i < TRAINER_SIZE; i++) {
        // Reads back what the CPU would see; a single differing byte, or no RAM at all, puts the
        // read handler in place.
        if (!writable || X6502_DMR(0x7000 + i) != trainerpoo[i]) {
            SetReadHandler(0x7000, 0x71FF, ATrainer);
            return;
        }
    }
}

// Kind 1 is a reset, 2 a power-on and 3 the close.
void iNESGI(int32_t kind) {
    switch (kind) {
        case 2:
            if (iNESCart.Power) iNESCart.Power();
            // Follows the board's power-on, which may set the mapping that LoadTrainer inspects.
            if (trainerpoo) LoadTrainer();
            break;
        case 1:
            if (MapperReset) MapperReset();
            if (iNESCart.Reset) iNESCart.Reset();
            break;
        case 3:
            // The save is written before the board closes and the memory is freed.
            ZAMO_SaveGameSave(&iNESCart);
            if (iNESCart.Close) iNESCart.Close();
            ZAMO_free(ROM);
            ROM = nullptr;
            ZAMO_free(VROM);
            VROM = nullptr;
            if (MapClose) MapClose();
            ZAMO_gfree(trainerpoo);
            // The next load sets this pointer only for an image with a trainer, so a stale one
            // would be loaded into the wrong game.
            trainerpoo = nullptr;
            break;
    }
}
