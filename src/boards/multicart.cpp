// Multicart boards whose latch is the written address: the address picks
// the game's 16 or 32 KB PRG bank, its 8 KB CHR bank and its mirroring. All
// are older boards, rebuilt at every power-on after iNESPower's defaults;
// their registers live in the mapper bytes and their banks are recorded,
// so the generic state restore maps them again.
#include "cart.h"
#include "boards/boards.h"
#include "boards/multicart.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "memory.h"
#include "state.h"

static void Start32(void) {
    ROM_BANK32(0);
    VROM_BANK8(0);
}

static void Mapper200_write(uint32_t A, uint8_t) {
    ROM_BANK16Both(A & 7);
    VROM_BANK8(A & 7);
    MIRROR_SET((A >> 3) & 1);
}

void Mapper200_init(void) { SetWriteHandler(0x8000, 0xFFFF, Mapper200_write); }

static void Mapper201_write(uint32_t A, uint8_t) {
    const uint32_t bank = (A & 8) ? (A & 3) : 0;
    ROM_BANK32(bank);
    VROM_BANK8(bank);
}

void Mapper201_init(void) {
    Start32();
    SetWriteHandler(0x8000, 0xFFFF, Mapper201_write);
}

static void Mapper202_write(uint32_t A, uint8_t) {
    const uint32_t bank = (A >> 1) & 7;
    ROM_BANK16(0x8000, bank);
    ROM_BANK16(0xC000, ((A >> 2) & 3) == 3 ? bank + 1 : bank);
    VROM_BANK8(bank);
    MIRROR_SET(A & 1);
}

void Mapper202_init(void) {
    ROM_BANK16Both(0);
    VROM_BANK8(0);
    SetWriteHandler(0x8000, 0xFFFF, Mapper202_write);
}

static void Mapper229_write(uint32_t A, uint8_t) {
    if (A & 0x1E)
        ROM_BANK16Both(A & 0x1F);
    else
        ROM_BANK32(0);
    // Masked here, so that the recorded bank is the one mapped.
    VROM_BANK8(VROM_size ? A & (VROM_size - 1) : 0);
    MIRROR_SET((A >> 5) & 1);
}

void Mapper229_init(void) { SetWriteHandler(0x8000, 0xFFFF, Mapper229_write); }

static void Mapper231_write(uint32_t A, uint8_t) {
    const uint32_t bank = (A >> 1) & 0x0F;
    if (A & 0x20)
        ROM_BANK32(bank);
    else
        ROM_BANK16Both(bank << 1);
    MIRROR_SET((A >> 7) & 1);
}

void Mapper231_init(void) {
    ROM_BANK16Both(0);
    SetWriteHandler(0x8000, 0xFFFF, Mapper231_write);
}

static void Mapper242_write(uint32_t A, uint8_t V) {
    ROM_BANK32((A >> 3) & 0x0F);
    if (V & 2)
        onemir(V & 1);
    else
        MIRROR_SET(V & 1);
}

void Mapper242_init(void) {
    ROM_BANK32(0);
    SetWriteHandler(0x8000, 0xFFFF, Mapper242_write);
}

// Mapper 228, Action 52: bits 11-12 of the address select one of the PRG
// chips, of which the third is missing, so the fourth answers in its place.
static void A52Start(void) {
    ROM_BANK16(0x8000, 0);
    ROM_BANK16(0xC000, 1);
    VROM_BANK8(0);
    MIRROR_SET(0);
}

static void A52Reset(void) { A52Start(); }

static void Mapper228_write(uint32_t A, uint8_t V) {
    uint32_t page = (A >> 7) & 0x3F;
    if (((A >> 11) & 3) == 3) page -= 0x10;
    const uint32_t bank = page * 2 + ((A >> 6) & (A >> 5) & 1);
    ROM_BANK16(0x8000, bank);
    ROM_BANK16(0xC000, (A & 0x20) ? bank : bank + 1);
    VROM_BANK8(((A << 2) & 0x3C) | (V & 3));
    MIRROR_SET((A >> 13) & 1);
}

void Mapper228_init(void) {
    A52Start();
    MapperReset = A52Reset;
    SetWriteHandler(0x8000, 0xFFFF, Mapper228_write);
}

// Mappers 225 and 255: bit 14 of the address chooses the outer half; four
// 4-bit RAM cells answer at 0x5800-0x5FFF.
static void M225Write(uint32_t A, uint8_t) {
    const uint32_t game = (((A >> 14) & 1) << 5) + ((A >> 7) & 0x1F);
    if (A & 0x1000)
        ROM_BANK16Both(game * 2 + ((A >> 6) & 1));
    else
        ROM_BANK32(game);
    VROM_BANK8((((A >> 14) & 1) << 6) + (A & 0x3F));
    MIRROR_SET((A >> 13) & 1);
}

static uint8_t M225ReadCell(uint32_t A) { return MapperBytes1[A & 3]; }
static void M225WriteCell(uint32_t A, uint8_t V) { MapperBytes1[A & 3] = V & 0x0F; }

static void M225Setup(void) {
    SetWriteHandler(0x8000, 0xFFFF, M225Write);
    SetReadHandler(0x5800, 0x5FFF, M225ReadCell);
    SetWriteHandler(0x5800, 0x5FFF, M225WriteCell);
}

void Mapper225_init(void) { M225Setup(); }

void Mapper255_init(void) {
    Start32();
    MapperBytes1[0] = 15;
    MapperBytes1[1] = 15;
    M225Setup();
}

static void Mapper58_write(uint32_t A, uint8_t V) {
    if (A & 0x40)
        ROM_BANK16Both(A & 7);
    else
        ROM_BANK32((A >> 1) & 3);
    VROM_BANK8((A >> 3) & 7);
    MIRROR_SET2((V >> 1) & 1);
}

void Mapper58_init(void) {
    Start32();
    SetWriteHandler(0x8000, 0xFFFF, Mapper58_write);
}

// Mapper 59: while bit 8 of the last address written is set the ROM reads
// as zero. The address is kept in a state, so the ROM stays hidden after a
// state load too.
static uint16_t ay;

static uint8_t m59rd(uint32_t A) { return (ay & 0x100) ? 0 : CartBR(A); }

static void Mapper59_write(uint32_t A, uint8_t) {
    ay = (uint16_t)A;
    ROM_BANK32((A >> 4) & 7);
    VROM_BANK8(A & 7);
    MIRROR_SET2((A >> 3) & 1);
}

void Mapper59_init(void) {
    ay = 0;
    AddExState(&ay, sizeof ay, 1, "M59A");
    ROM_BANK32(0);
    SetWriteHandler(0x8000, 0xFFFF, Mapper59_write);
    SetReadHandler(0x8000, 0xFFFF, m59rd);
}

// Mapper 60: every write moves on to the next of four games.
static void Mapper60_write(uint32_t, uint8_t) {
    const uint8_t game = MapperBytes1[0];
    ROM_BANK16Both(game);
    VROM_BANK8(game);
    MapperBytes1[0] = (game + 1) & 3;
}

void Mapper60_init(void) { SetWriteHandler(0x8000, 0xFFFF, Mapper60_write); }

// Mapper 61: bit 5 of the address picks the 16 KB half of the 32 KB bank in
// the two 16 KB modes.
static void Mapper61_write(uint32_t A, uint8_t) {
    switch (A & 0x30) {
        case 0x00:
        case 0x30: ROM_BANK32(A & 0x0F); break;
        case 0x10:
        case 0x20: ROM_BANK16Both(((A & 0x0F) << 1) | ((A >> 5) & 1)); break;
    }
    MIRROR_SET((A >> 7) & 1);
}

void Mapper61_init(void) { SetWriteHandler(0x8000, 0xFFFF, Mapper61_write); }

static void Mapper62_write(uint32_t A, uint8_t V) {
    const uint32_t bank = ((A >> 8) & 0x3F) | (A & 0x40);
    if (A & 0x20)
        ROM_BANK16Both(bank);
    else
        ROM_BANK32(bank >> 1);
    VROM_BANK8(((A << 2) & 0x7C) | (V & 3));
    MIRROR_SET((A >> 7) & 1);
}

void Mapper62_init(void) {
    ROM_BANK32(0);
    SetWriteHandler(0x8000, 0xFFFF, Mapper62_write);
}
