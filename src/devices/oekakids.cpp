// The Oeka Kids drawing tablet on the expansion port. A write with bit 0
// clear latches the pen into an 18-bit word (8 bits X, 8 bits Y, two flags);
// with bit 0 set, each rising edge of bit 1 presents the next bit, most
// significant first and inverted, on bit 3 of 0x4017.
#include "devices/devices.h"

static int32_t penX, penY, penButtons;
static uint32_t OKData;
static uint8_t OKValR;
static uint8_t LastWR;

static void LatchPen(void) {
    OKValR = 0;
    uint32_t flags = penButtons ? 1 : 0;
    if ((uint32_t)penY >= 48)
        flags |= 2;
    else if (penButtons)
        flags |= 3;
    int64_t vy = (int64_t)(((uint32_t)penY * 256) / 240) - 12;
    if (vy < 0) vy = 0;
    if (vy > 255) vy = 255;
    uint32_t vx = (((uint32_t)penX * 240) >> 8) + 8;
    if (vx > 255) vx = 255;
    OKData = (vx << 10) | ((uint32_t)vy << 2) | flags;
}

static void WriteOK(uint8_t value) {
    if (!(value & 1)) {
        LatchPen();
    } else {
        if ((value & 2) && !(LastWR & 2)) OKData <<= 1;
        if (!(value & 2))
            OKValR = 4;
        else
            OKValR = (OKData & 0x40000) ? 0 : 8;
    }
    LastWR = value;
}

static uint8_t ReadOK(int32_t port, uint8_t value) { return port ? (uint8_t)(value | OKValR) : value; }

static void UpdateOK(void* data, int32_t) {
    if (!data) return;
    const int32_t* mouse = (const int32_t*)data;
    penX = mouse[0];
    penY = mouse[1];
    penButtons = mouse[2];
}

static void DrawOK(uint8_t* frame, int32_t attrib) {
    if (attrib && penY < 44) ZAMO_DrawCursor(frame, penX, penY);
}

static ExpansionDevice OekaKids = {ReadOK, WriteOK, nullptr, UpdateOK, nullptr, DrawOK};

ExpansionDevice* ZAMO_InitOekaKids(void) {
    OKValR = 0;
    return &OekaKids;
}
