// Older boards whose IRQ counter runs on rendered lines through
// GameHBIRQHook: Taito's 33 (no IRQ) and 48, mapper 91, and the
// command/data boards of 114, 117, 182, 189 and 248, several of them MMC3
// register layouts with counters of their own. The counter is iNESIRQCount,
// the enable iNESIRQa and the reload value iNESIRQLatch; register copies live
// in the mapper bytes.
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "cart.h"
#include "memory.h"
#include "ppu.h"
#include "x6502.h"

// Register writes here switch banks at once and load a line counter, and a per-line hook advances
// that counter and raises the external IRQ line. An init function installs the write handlers and,
// on boards with an IRQ, the hook. The handlers and hooks meet only in the shared iNES counter,
// enable and latch, and in the mapper bytes. Boards differ in counting direction, in whether
// firing reloads or disables, and in which write acknowledges. Acknowledging lowers the line but
// does not by itself stop a counter.
static void IrqUp(void) { X6502_IRQBegin(ZAMO_IQEXT); }
static void IrqDown(void) { X6502_IRQEnd(ZAMO_IQEXT); }

// Set by the two init functions that share Mapper33_write, where it decides whether 0x8000 also
// carries the mirroring bit.
static int32_t is48;

// ---------------------------------------------------------------------------
// Mappers 33 and 48.

static void heho(void) {
    if (!iNESIRQa) return;
    const bool fires = iNESIRQCount == 255;
    iNESIRQCount++;
    if (fires) {
        IrqUp();
        iNESIRQa = 0;
    }
}

static void Mapper33_write(uint32_t A, uint8_t V) {
    const uint32_t reg = A & 0xF003;
    switch (reg) {
        case 0x8000:
            // Mapper 48 takes its mirroring from 0xE000, so bit 6 here must not disturb it.
            if (!is48) MIRROR_SET((V >> 6) & 1);
            ROM_BANK8(0x8000, V);
            break;
        case 0x8001: ROM_BANK8(0xA000, V); break;
        case 0x8002:
        case 0x8003: VROM_BANK2((A & 1) * 0x800, V); break;
        default:
            // One 1 KB bank for each address in the upper pattern table: 0xA002 selects the page
            // at 0x1800.
            if (reg >= 0xA000 && reg <= 0xA003) VROM_BANK1(0x1000 + (A & 3) * 0x400, V);
            break;
    }
}

static void Mapper48_HiWrite(uint32_t A, uint8_t V) {
    switch (A & 0xF003) {
        case 0xC000: iNESIRQLatch = V; break;
        // Only this write moves the latch into the counter; changing the latch alone leaves a
        // running count as it is.
        case 0xC001: iNESIRQCount = iNESIRQLatch; break;
        case 0xC002: iNESIRQa = 1; break;
        case 0xC003:
            iNESIRQa = 0;
            IrqDown();
            break;
        case 0xE000: MIRROR_SET((V >> 6) & 1); break;
        default: break;
    }
}

void Mapper33_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, Mapper33_write);
    // The flag is static and would otherwise keep the value of a mapper 48 game loaded before.
    is48 = 0;
}

void Mapper48_init(void) {
    SetWriteHandler(0x8000, 0xBFFF, Mapper33_write);
    SetWriteHandler(0xC000, 0xFFFF, Mapper48_HiWrite);
    GameHBIRQHook = heho;
    is48 = 1;
}

// ---------------------------------------------------------------------------
// Mapper 91: the IRQ comes on the eighth line after it is enabled.

static void Mapper91_hb(void) {
    if (!iNESIRQa || iNESIRQCount > 7) return;
    const bool fires = iNESIRQCount == 7;
    iNESIRQCount++;
    if (fires) IrqUp();
}

static void Mapper91_write(uint32_t A, uint8_t V) {
    // This test keeps address bit 2 while the switch below drops it, so 0x6004 selects nothing but
    // 0x7004 acts as 0x7000.
    if ((A & 0xF007) >= 0x6000 && (A & 0xF007) <= 0x6003) {
        VROM_BANK2((A & 3) * 0x800, V);
        return;
    }
    switch (A & 0xF003) {
        case 0x7000:
        case 0x7001: ROM_BANK8(0x8000 + (A & 1) * 0x2000, V); break;
        case 0x7002:
            iNESIRQa = 0;
            iNESIRQCount = 0;
            IrqDown();
            break;
        case 0x7003:
            iNESIRQa = 1;
            IrqDown();
            break;
        default: break;
    }
}

void Mapper91_init(void) {
    SetWriteHandler(0x4020, 0xFFFF, Mapper91_write);
    GameHBIRQHook = Mapper91_hb;
}

// ---------------------------------------------------------------------------
// Command/data boards. Data banks of 2 KB take the value without its low bit.

// Counts down to 0 while enabled and fires there; 182 then disables itself.
static void CountDownToZero(bool disables) {
    if (!iNESIRQa || !iNESIRQCount) return;
    if (--iNESIRQCount) return;
    IrqUp();
    if (disables) iNESIRQa = 0;
}

static void blop(void) { CountDownToZero(true); }
static void m189irq(void) { CountDownToZero(false); }

// The CHR registers of 189 and 248: 0 and 1 are 2 KB, 2-5 1 KB from 0x1000.
// False for the other register numbers.
static bool CommandChr(uint8_t command, uint8_t V) {
    command &= 7;
    if (command < 2)
        VROM_BANK2(command * 0x800, V >> 1);
    else if (command < 6)
        VROM_BANK1(0x1000 + (command - 2) * 0x400, V);
    else
        return false;
    return true;
}

static void Mapper182_write(uint32_t A, uint8_t V) {
    switch (A & 0xF003) {
        case 0x8001: MIRROR_SET(V & 1); break;
        case 0xA000: MapperBytes1[0] = V; break;
        case 0xC000:
            // The command numbers do not follow the pattern table's order: 1 and 3 select 1 KB
            // pages at 0x1400 and 0x1C00, while 6 and 7 fill 0x1000 and 0x1800.
            switch (MapperBytes1[0] & 7) {
                case 0: VROM_BANK2(0x0000, V >> 1); break;
                case 1: VROM_BANK1(0x1400, V); break;
                case 2: VROM_BANK2(0x0800, V >> 1); break;
                case 3: VROM_BANK1(0x1C00, V); break;
                case 4: ROM_BANK8(0x8000, V); break;
                case 5: ROM_BANK8(0xA000, V); break;
                case 6: VROM_BANK1(0x1000, V); break;
                case 7: VROM_BANK1(0x1800, V); break;
            }
            break;
        // One write loads, enables and acknowledges. A value of 0 leaves the enable set but
        // nothing to count.
        case 0xE003:
            iNESIRQCount = V;
            iNESIRQa = 1;
            IrqDown();
            break;
        default: break;
    }
}

void Mapper182_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, Mapper182_write);
    GameHBIRQHook = blop;
}

// The latch, reload and enable of 189 and 248, on their own address decode.
static void LatchedIrqWrite(uint32_t reg, uint8_t V) {
    switch (reg) {
        case 0xA000: MIRROR_SET(V & 1); break;
        case 0xC000: iNESIRQLatch = V; break;
        case 0xC001: iNESIRQCount = iNESIRQLatch; break;
        case 0xE000:
            iNESIRQa = 0;
            IrqDown();
            break;
        case 0xE001: iNESIRQa = 1; break;
        default: break;
    }
}

static void Mapper189_write(uint32_t A, uint8_t V) {
    // Both low ranges select the same 32 KB window from different bits: 0x30 written to 0x4120 and
    // 3 written to 0x6100 both give bank 3.
    if ((A & 0xF100) == 0x4100) {
        ROM_BANK32(V >> 4);
    } else if ((A & 0xF100) == 0x6100) {
        ROM_BANK32(V & 3);
    } else if (A >= 0x8000) {
        const uint32_t reg = A & 0xE001;
        if (reg == 0x8000)
            MapperBytes1[0] = V;
        else if (reg == 0x8001)
            CommandChr(MapperBytes1[0], V);
        else
            LatchedIrqWrite(reg, V);
    }
}

void Mapper189_init(void) {
    SetWriteHandler(0x4120, 0xFFFF, Mapper189_write);
    SetReadHandler(0x6000, 0x7FFF, ANull);
    GameHBIRQHook = m189irq;
    ROM_BANK32(0);
}

// Mapper 248: the byte at 0x6000 chooses 16 KB mode (bit 7) or the two 8 KB
// banks of commands 6 and 7.
static void M248Prg(void) {
    if (MapperBytes1[1] & 0x80) {
        ROM_BANK16(0x8000, MapperBytes1[1] & 0x0F);
    } else {
        ROM_BANK8(0x8000, MapperBytes2[0] & 0x1F);
        ROM_BANK8(0xA000, MapperBytes2[1] & 0x1F);
    }
}

// Reloads itself on passing below zero, so a latch of 3 fires on every fourth line while enabled.
// The test relies on a signed counter.
static void Mapper248_hb(void) {
    if (!iNESIRQa) return;
    if (--iNESIRQCount < 0) {
        iNESIRQCount = iNESIRQLatch;
        IrqUp();
    }
}

static void Mapper248_writelow(uint32_t, uint8_t V) {
    MapperBytes1[1] = V;
    M248Prg();
}

static void Mapper248_write(uint32_t A, uint8_t V) {
    const uint32_t reg = A & 0xF001;
    if (reg == 0x8000) {
        MapperBytes1[0] = V;
    } else if (reg == 0x8001) {
        // The early return keeps the next index in range: only commands 6 and 7 get past it,
        // giving 0 and 1.
        if (CommandChr(MapperBytes1[0], V)) return;
        MapperBytes2[(MapperBytes1[0] & 7) - 6] = V;
        M248Prg();
    } else {
        LatchedIrqWrite(reg, V);
    }
}

void Mapper248_init(void) {
    SetWriteHandler(0x6000, 0x6FFF, Mapper248_writelow);
    SetWriteHandler(0x8000, 0xFFFF, Mapper248_write);
    GameHBIRQHook = Mapper248_hb;
}

// Mapper 114: the data register takes one write per command write, and the
// eight stored banks are mapped in a shuffled order.
static void doprg(void) {
    if (MapperBytes3[0] & 0x80) {
        ROM_BANK16(0x8000, MapperBytes3[0] & 0x1F);
    } else {
        ROM_BANK8(0x8000, MapperBytes2[4]);
        ROM_BANK8(0xA000, MapperBytes2[5]);
    }
}

// Applies six of the stored banks at once; the other two, 4 and 5, belong to doprg. The 2 KB
// entries are stored in 1 KB units and halved here.
static void M114Chr(void) {
    VROM_BANK2(0x0000, MapperBytes2[0] >> 1);
    VROM_BANK2(0x0800, MapperBytes2[2] >> 1);
    VROM_BANK1(0x1000, MapperBytes2[6]);
    VROM_BANK1(0x1400, MapperBytes2[1]);
    VROM_BANK1(0x1800, MapperBytes2[7]);
    VROM_BANK1(0x1C00, MapperBytes2[3]);
}

// There is no enable flag: a nonzero count is what makes it run, and writing 0 to 0xE003 stops it.
static void Mapper114_hb(void) {
    if (iNESIRQCount && !--iNESIRQCount) IrqUp();
}

static void Mapper114_write(uint32_t A, uint8_t V) {
    if (A < 0x8000) {
        MapperBytes3[0] = V;
        doprg();
        return;
    }
    switch (A & 0xE000) {
        case 0x8000: MIRROR_SET(V & 1); break;
        case 0xA000:
            MapperBytes1[0] = V;
            // Opens the data register for one write. A second data write without a new command is
            // dropped.
            MapperBytes3[1] = 1;
            break;
        case 0xC000: {
            if (!MapperBytes3[1]) break;
            const uint8_t reg = MapperBytes1[0] & 7;
            MapperBytes2[reg] = V;
            MapperBytes3[1] = 0;
            // Banks 4 and 5 are stored even in 16 KB mode, where doprg keeps the 16 KB bank, and
            // appear once bit 7 of the mode byte is cleared.
            if (reg == 4 || reg == 5)
                doprg();
            else
                M114Chr();
            break;
        }
        default:
            if (A == 0xE003)
                iNESIRQCount = V;
            else if (A == 0xE002)
                IrqDown();
            break;
    }
}

void Mapper114_init(void) {
    SetWriteHandler(0x6000, 0xFFFF, Mapper114_write);
    SetReadHandler(0x4020, 0x7FFF, ANull);
    GameHBIRQHook = Mapper114_hb;
}

// ---------------------------------------------------------------------------
// Mapper 117: the counter runs only while enabled (bit 0) and armed (bit 1);
// firing disarms it.

static void Mapper117_hb(void) {
    if (iNESIRQa != 3 || !iNESIRQCount) return;
    if (--iNESIRQCount) return;
    IrqUp();
    iNESIRQa = 1;
}

static void Mapper117_write(uint32_t A, uint8_t V) {
    if (A >= 0x8000 && A <= 0x8003) {
        // The address selects the 8 KB slot, so 0x8003 switches the page at 0xE000.
        ROM_BANK8(0x8000 + (A & 3) * 0x2000, V);
    } else if (A >= 0xA000 && A <= 0xA007) {
        VROM_BANK1((A & 7) * 0x400, V);
    } else if (A == 0xC001) {
        iNESIRQLatch = V;
    } else if (A == 0xC003) {
        iNESIRQCount = iNESIRQLatch;
        iNESIRQa |= 2;
    } else if (A == 0xC002) {
        IrqDown();
    } else if (A == 0xE000) {
        // Replaces only the enable bit, so a count that is already armed is paused or resumed
        // rather than lost.
        iNESIRQa = (uint8_t)((iNESIRQa & ~1) | (V & 1));
        IrqDown();
    }
}

void Mapper117_init(void) {
    SetWriteHandler(0x8000, 0xFFFF, Mapper117_write);
    GameHBIRQHook = Mapper117_hb;
}
