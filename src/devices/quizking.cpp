// The Quiz King buzzers on the expansion port: six buzzers copied at the
// strobe and read three at a time on bits 2-4 of 0x4017, then a fill
// pattern chosen by the mode bit of the last write.
#include "devices/devices.h"
#include "ppu.h"

static uint8_t QZVal;   // the host's 6 buzzers
static uint8_t QZValR;  // the read register
static uint8_t FunkyMode;

static uint8_t ReadQZ(int32_t port, uint8_t value) {
    if (!port) return value;
    value |= (uint8_t)((QZValR & 7) << 2);
    if (!zamoindbg) QZValR = (uint8_t)((QZValR >> 3) | (FunkyMode ? 0x28 : 0x38));
    return value;
}

static void WriteQZ(uint8_t value) { FunkyMode = value & 4; }
static void StrobeQZ(void) { QZValR = QZVal; }
static void UpdateQZ(void* data, int32_t) {
    if (data) QZVal = *(const uint8_t*)data & 0x3F;
}

static ExpansionDevice QuizKing = {ReadQZ, WriteQZ, StrobeQZ, UpdateQZ, nullptr, nullptr};

ExpansionDevice* ZAMO_InitQuizKing(void) {
    QZVal = QZValR = FunkyMode = 0;
    return &QuizKing;
}
