// The picture unit's registers as the CPU sees them: address latches, the
// read buffer, palette mirroring, sprite RAM writes, the data-bus latch, the
// delayed NMI, sprite DMA, the user switches and the save-state fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ppu_scene.h"

// Set while the processor runs a slice (DMA then charges the time stamp alone).
extern bool cpuSliceRunning;

namespace {

using ppuscene::BareUnit;

// Drives the picture unit through bus reads and writes, then compares its global registers and
// memories with worked-out values. The fixture has BareUnit set the unit up before each test and
// restore it afterwards, so the tests change globals such as PPU, RefreshAddr, PALRAM and PPU_hook
// directly. Several tests walk a table of cases, and as those cases share the same globals, each
// loop either resets what the last case left or builds on it on purpose. Where a byte must arrive
// by way of the CPU, it goes through BareUnit::Write, which also exercises the latch and the write
// toggle.
struct PpuRegisters : ::testing::Test {
    void SetUp() override { BareUnit::Setup(); }
    void TearDown() override { BareUnit::Restore(); }
};

// The low three address bits pick the register: 0x3456 and 0x2FFE both end in 6, and 0x3FFF ends
// in 7. The two address writes therefore form one pair, 0x21 then 0x08, giving 0x2108, which is
// byte 0x108 of the first name table.
TEST_F(PpuRegisters, HandlersRepeatEveryEightBytes) {
    BareUnit::Write(0x3456, 0x21);  // 0x2006
    BareUnit::Write(0x2FFE, 0x08);  // 0x2006
    EXPECT_EQ(RefreshAddr, 0x2108);
    BareUnit::Write(0x3FFF, 0x5A);  // 0x2007
    EXPECT_EQ(NTARAM[0x108], 0x5A);
    EXPECT_EQ(GetReadHandler(0x3FFA), A2002);
    EXPECT_EQ(GetWriteHandler(0x4014), B4014);
}

TEST_F(PpuRegisters, ScrollAndAddressWritesShareOneToggle) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
        int32_t temp, refresh;
        uint8_t xoffset, toggle;
    };
    // Worked values: 0x7D is 15 * 8 + 5, so coarse X is 0x0F and fine X is 5. 0x5E is 11 * 8 + 6,
    // so coarse Y adds 11 << 5 = 0x160 and fine Y adds 6 << 12 = 0x6000, together 0x616F. Only the
    // second 0x2006 write copies the temporary address to RefreshAddr, so cases that stop earlier
    // expect 0 there.
    const Case cases[] = {
        {"0x2005 first write: coarse X and fine X", {{0x2005, 0x7D}}, 0x000F, 0, 5, 1},
        {"0x2005 pair: then fine and coarse Y", {{0x2005, 0x7D}, {0x2005, 0x5E}}, 0x616F, 0, 5, 0},
        {"0x2000 name table bits", {{0x2000, 0x03}}, 0x0C00, 0, 0, 0},
        {"0x2006 pair sets the address", {{0x2006, 0x3F}, {0x2006, 0x10}}, 0x3F10, 0x3F10, 0, 0},
        {"0x2006 first write clears bit 14", {{0x2005, 0}, {0x2005, 0x07}, {0x2006, 0x01}}, 0x0100, 0, 0, 1},
        {"a 0x2002 read restarts the pair",
         {{0x2005, 0x08}, {0x2002, 0}, {0x2005, 0x10}},
         0x0002,
         0,
         0,
         1},
        {"0x2005 then 0x2006 continue one pair", {{0x2005, 0x08}, {0x2006, 0x24}}, 0x0024, 0x0024, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZAMOPPU_Reset();
        // A reset leaves XOffset alone, so without this line the fine X of 5 from the first cases
        // would leak into the later ones.
        XOffset = 0;
        for (auto [address, value] : c.writes) {
            // An entry for 0x2002 stands for a read; its value in the table is not used.
            if (address == 0x2002) {
                BareUnit::Read(0x2002);
            } else {
                BareUnit::Write(address, value);
            }
        }
        EXPECT_EQ(TempAddr, c.temp);
        EXPECT_EQ(RefreshAddr, c.refresh);
        EXPECT_EQ(XOffset, c.xoffset);
        EXPECT_EQ(vtoggle, c.toggle);
    }
}

TEST_F(PpuRegisters, PaletteWritesFollowTheMirrors) {
    struct Case {
        uint16_t address;
        std::vector<int> changed;  // PALRAM bytes that take the value
    };
    // A write to 0x3F00, 0x3F10 or 0x3F30 sets bytes 0, 4, 8 and 12 together, while the other
    // addresses divisible by four change nothing. Elsewhere the low five bits select the byte:
    // 0x3FE6 & 0x1F is 6.
    const Case cases[] = {
        {0x3F00, {0, 4, 8, 12}}, {0x3F10, {0, 4, 8, 12}}, {0x3F30, {0, 4, 8, 12}},
        {0x3F04, {}},            {0x3F0C, {}},            {0x3F14, {}},
        {0x3F1C, {}},            {0x3F01, {1}},           {0x3F11, {17}},
        {0x3F1F, {31}},          {0x3FE6, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        memset(PALRAM, 0, sizeof PALRAM);
        BareUnit::SetAddress(c.address);
        // Palette bytes keep six bits, so 0xE9 is stored as 0x29.
        BareUnit::Write(0x2007, 0xE9);
        // All 32 bytes are compared, so a write that also lands in a wrong mirror fails too.
        for (int i = 0; i < 32; i++) {
            bool expected = std::find(c.changed.begin(), c.changed.end(), i) != c.changed.end();
            EXPECT_EQ(PALRAM[i], expected ? 0x29 : 0) << "byte " << i;
        }
    }
}

TEST_F(PpuRegisters, DataReadsAreBufferedAndPaletteReadsTheNameTableBeneath) {
    BareUnit::chr[0x0123] = 0x11;
    NTARAM[0x400 + 0x300] = 0x77;  // 0x2F00: slot 3, the second table with vertical mirroring
    PALRAM[0] = 0x30;
    BareUnit::SetAddress(0x0123);
    // A marker for the old buffer content: the first read must hand out 0x99 while it fetches
    // 0x11, which the second read then returns.
    VRAMBuffer = 0x99;
    EXPECT_EQ(BareUnit::Read(0x2007), 0x99);
    EXPECT_EQ(PPUGenLatch, 0x99);
    EXPECT_EQ(BareUnit::Read(0x2007), 0x11);
    BareUnit::SetAddress(0x3F00);
    // The read at 0x3F00 refills the buffer from 0x2F00, the name table address under the palette.
    // The next read returns that 0x77, which differs from the 0x30 in PALRAM so the two cannot be
    // confused.
    BareUnit::Read(0x2007);
    EXPECT_EQ(VRAMBuffer, 0x77);
    EXPECT_EQ(BareUnit::Read(0x2007), 0x77);
    EXPECT_EQ(RefreshAddr, 0x3F02);
}

TEST_F(PpuRegisters, DataAccessStepsByOneOrThirtyTwoAndTellsTheBoard) {
    // The hook lambda captures nothing, so it can reach this vector only because it is static. A
    // static also outlives the test, hence the clear.
    static std::vector<uint32_t> seen;
    seen.clear();
    PPU_hook = [](uint32_t a) { seen.push_back(a); };
    BareUnit::SetAddress(0x2000);
    BareUnit::Write(0x2007, 1);
    // Bit 2 of 0x2000 changes the step from 1 to 32, so the write at 0x2001 moves on to 0x2021 and
    // the read after it to 0x2041.
    BareUnit::Write(0x2000, 0x04);
    BareUnit::Write(0x2007, 2);
    BareUnit::Read(0x2007);
    EXPECT_EQ(NTARAM[0], 1);
    EXPECT_EQ(NTARAM[1], 2);
    EXPECT_EQ(RefreshAddr, 0x2041);
    // A data write reports only the address it steps to, but a read reports the address it uses as
    // well as the next one. That is why 0x2021 appears twice: once after the write and once for
    // the read.
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x2000, 0x2001, 0x2021, 0x2021, 0x2041}));
}

TEST_F(PpuRegisters, WritesToReadOnlyPagesAndSlotsOnlyAdvance) {
    static int hooks;
    hooks = 0;
    PPU_hook = [](uint32_t) { hooks++; };
    // One bit per 1 KB page, set where writes are allowed. With bit 0 clear, 0x0010 is protected,
    // while 0x0410 lies in page 1 and still takes its byte.
    PPUCHRRAM = 0xFE;  // page 0 is ROM
    BareUnit::SetAddress(0x0010);
    BareUnit::Write(0x2007, 0xAB);
    EXPECT_EQ(BareUnit::chr[0x10], 0);
    EXPECT_EQ(RefreshAddr, 0x0011);
    BareUnit::SetAddress(0x0410);
    BareUnit::Write(0x2007, 0xAB);
    EXPECT_EQ(BareUnit::chr[0x410], 0xAB);
    // The same scheme for the four name table slots: clearing bit 0 protects slot 0, which holds
    // 0x2005.
    PPUNTARAM = 0x0E;
    BareUnit::SetAddress(0x2005);
    BareUnit::Write(0x2007, 0xCD);
    EXPECT_EQ(NTARAM[5], 0);
    EXPECT_EQ(RefreshAddr, 0x2006);
    EXPECT_EQ(hooks, 6);  // three 0x2006 pairs and three data writes
}

TEST_F(PpuRegisters, PagesWithoutMemoryReadZeroAndIgnoreWrites) {
    VPage[2] = nullptr;
    vnapage[1] = nullptr;
    BareUnit::SetAddress(0x0800);
    // This read only hands out the previous buffer content; the value fetched from the missing
    // page appears on the next read.
    BareUnit::Read(0x2007);
    EXPECT_EQ(BareUnit::Read(0x2007), 0);
    BareUnit::SetAddress(0x2400);
    BareUnit::Read(0x2007);
    EXPECT_EQ(BareUnit::Read(0x2007), 0);
    BareUnit::SetAddress(0x0800);
    // Nothing is compared after these writes: the test passes if they return without touching the
    // null pages.
    BareUnit::Write(0x2007, 1);
    BareUnit::SetAddress(0x2400);
    BareUnit::Write(0x2007, 1);
}

TEST_F(PpuRegisters, StatusReadTakesLowBitsFromTheLatchAndClearsVblank) {
    // The first read joins the top bits 0xE0 with the latch's low five bits, 0x1B, to give 0xFB.
    // It then clears bit 7, so the second read gives 0x60 | 0x1B = 0x7B.
    PPU[2] = 0xE0;
    BareUnit::Write(0x2001, 0x1B);  // latch 0x1B
    vtoggle = 1;
    EXPECT_EQ(BareUnit::Read(0x2002), 0xFB);
    EXPECT_EQ(PPU[2], 0x60);
    EXPECT_EQ(vtoggle, 0);
    EXPECT_EQ(PPUGenLatch, 0xFB);
    EXPECT_EQ(BareUnit::Read(0x2002), 0x7B);
    // Registers without a read return the latch.
    BareUnit::Write(0x2003, 0x42);
    for (uint32_t a : {0x2000u, 0x2001u, 0x2003u, 0x2004u, 0x2005u, 0x2006u}) EXPECT_EQ(BareUnit::Read(a), 0x42) << a;
    // Writing the status register changes the latch and nothing else.
    BareUnit::Write(0x2002, 0x13);
    EXPECT_EQ(PPUGenLatch, 0x13);
    EXPECT_EQ(PPU[2], 0x60);
}

TEST_F(PpuRegisters, DebuggerReadsHaveNoSideEffect) {
    BareUnit::SetAddress(0x2000);
    PPU[2] = 0x80;
    vtoggle = 1;
    VRAMBuffer = 0x44;
    NTARAM[0] = 0x55;
    // Without this flag the status read would clear bit 7 and the toggle, and the data read would
    // load 0x55 into the buffer and step the address to 0x2001.
    zamoindbg = 1;
    EXPECT_EQ(BareUnit::Read(0x2002), 0x80 | (PPUGenLatch & 0x1F));
    EXPECT_EQ(BareUnit::Read(0x2007), 0x44);
    zamoindbg = 0;
    EXPECT_EQ(PPU[2], 0x80);
    EXPECT_EQ(vtoggle, 1);
    EXPECT_EQ(VRAMBuffer, 0x44);
    EXPECT_EQ(RefreshAddr, 0x2000);
}

// Two positions advance with each write. The first starts at the address's low three bits and
// takes the bytes until it reaches 8; from then on the full address in PPU[3] decides, and bytes
// for addresses below 8 are lost. From 0x05, writes 1 to 3 fill bytes 5 to 7 and write 4 goes to
// byte 8.
TEST_F(PpuRegisters, SpriteAddressQuirkKeepsTheFirstEightBytes) {
    memset(SPRAM, 0, sizeof SPRAM);
    BareUnit::Write(0x2003, 0x05);
    for (int i = 1; i <= 6; i++) BareUnit::Write(0x2004, (uint8_t)i);
    EXPECT_EQ(SPRAM[5], 1);
    EXPECT_EQ(SPRAM[6], 2);
    EXPECT_EQ(SPRAM[7], 3);
    EXPECT_EQ(SPRAM[8], 4);
    EXPECT_EQ(SPRAM[10], 6);
    EXPECT_EQ(PPU[3], 0x0B);

    // Past 0xFF the bytes for addresses 0-7 are dropped.
    memset(SPRAM, 0, sizeof SPRAM);
    // The low three bits are 0, so writes 1 to 8 go to bytes 0 to 7 while PPU[3] runs from 0xF8
    // round to 0. Writes 9 to 16 are dropped, and write 17 lands on byte 8.
    BareUnit::Write(0x2003, 0xF8);
    for (int i = 1; i <= 20; i++) BareUnit::Write(0x2004, (uint8_t)i);
    EXPECT_EQ(SPRAM[0], 1);  // position 0 of the first eight
    EXPECT_EQ(SPRAM[7], 8);
    EXPECT_EQ(SPRAM[0xF8], 0);
    EXPECT_EQ(SPRAM[0xFF], 0);
    EXPECT_EQ(SPRAM[8], 17);  // the ninth to sixteenth fell on 0-7
    EXPECT_EQ(SPRAM[0x0B], 20);
    EXPECT_EQ(SPRAM[0x0C], 0);
    EXPECT_EQ(PPU[3], 0x0C);
}

// Work RAM read through a handler of its own, so that ReadBase leaves the
// page to the handlers.
uint8_t RamThroughHandler(uint32_t address) { return RAM[address & 0x7FF]; }

TEST_F(PpuRegisters, SpriteDmaCopiesThePageIn512Cycles) {
    // The same page copied from plain work RAM and from a page read through
    // handlers (one read and one port write a cycle each), from several
    // sprite RAM addresses (below 8 the first eight bytes take the writes
    // that fall there), some after port writes have moved both positions on,
    // inside and outside a slice.
    struct Run {
        uint8_t spram[256];
        uint8_t oamAddress, spl, latch, bus;
        int32_t timestamp, budget, pending;
    };
    auto dma = [](bool plain, uint8_t address, int writes, bool inSlice) {
        // ReadBase is set only when the page is read by ARAML, so the choice of handler decides
        // which way the copy is done.
        SetReadHandler(0x0300, 0x03FF, plain ? ARAML : RamThroughHandler);
        EXPECT_EQ(ReadBase[0] != nullptr, plain);
        // The XOR gives each of the 256 bytes a different value, so a byte copied to the wrong
        // place shows.
        for (int i = 0; i < 256; i++) RAM[0x300 + i] = (uint8_t)(i ^ 0xA5);
        // The fill marks bytes the copy leaves alone. Starting from 0x05, the last five bytes fall
        // on addresses 0 to 4 and are dropped, so those keep 0x11.
        memset(SPRAM, 0x11, 256);
        BareUnit::Write(0x2003, address);
        for (int i = 0; i < writes; i++) BareUnit::Write(0x2004, (uint8_t)(0x40 + i));
        timestamp = 100;
        X.budget = 4800;
        X.pendingCycles = 3;
        cpuSliceRunning = inSlice;
        BareUnit::Write(0x4014, 0x03);
        cpuSliceRunning = false;
        Run r;
        memcpy(r.spram, SPRAM, 256);
        r.oamAddress = PPU[3];
        r.spl = PPUSPL;
        r.latch = PPUGenLatch;
        r.bus = X.dataBus;
        r.timestamp = timestamp;
        r.budget = X.budget;
        r.pending = X.pendingCycles;
        timestamp = 0;
        return r;
    };
    // With 12 writes from 0xFE the address has wrapped to 0x0A before the copy starts, and with
    // 300 writes from 0x03 it stands at 0x2F. In both, the first eight positions are already used
    // up.
    const struct {
        uint8_t address;
        int writes;
    } starts[] = {{0x00, 0}, {0x05, 0}, {0x83, 0}, {0xFE, 12}, {0x03, 300}};
    for (const auto& start : starts) {
        const uint8_t address = start.address;
        for (bool inSlice : {false, true}) {
            SCOPED_TRACE(testing::Message() << "from 0x2003 = " << (int)address << " and " << start.writes
                                            << " port writes" << (inSlice ? ", in a slice" : ""));
            const Run fast = dma(true, address, start.writes, inSlice),
                      slow = dma(false, address, start.writes, inSlice);
            EXPECT_EQ(memcmp(fast.spram, slow.spram, 256), 0);
            EXPECT_EQ(fast.oamAddress, slow.oamAddress);
            EXPECT_EQ(fast.spl, slow.spl);
            EXPECT_EQ(fast.latch, slow.latch);
            EXPECT_EQ(fast.bus, slow.bus);
            EXPECT_EQ(fast.timestamp, 612);
            EXPECT_EQ(slow.timestamp, 612);
            EXPECT_EQ(fast.budget, slow.budget);
            EXPECT_EQ(fast.pending, slow.pending);
            // Outside a slice the 512 cycles also come off the budget at 48 units each, which
            // takes it below zero: 4800 - 24576 = -19776.
            EXPECT_EQ(fast.budget, inSlice ? 4800 : 4800 - 512 * 48);
            if (address == 0) {
                for (int i = 0; i < 256; i++) ASSERT_EQ(fast.spram[i], (uint8_t)(i ^ 0xA5)) << i;
                EXPECT_EQ(fast.oamAddress, 0);
            }
        }
    }
    // The last run of each pair left the page on RamThroughHandler, so the plain handler is put
    // back.
    SetReadHandler(0x0300, 0x03FF, ARAML);
}

TEST_F(PpuRegisters, EnablingNmiDuringVblankDelaysItOneInstruction) {
    X.interrupts = 0;
    BareUnit::Write(0x2000, 0x80);
    EXPECT_EQ(X.interrupts, 0u) << "no vertical blank";
    // The request needs bit 7 to go from 0 to 1, so it is cleared before the next attempt. For the
    // same reason 0x84, written later with the bit already set, raises nothing.
    BareUnit::Write(0x2000, 0x00);
    PPU[2] = 0x80;
    BareUnit::Write(0x2000, 0x80);
    EXPECT_EQ(X.interrupts, (uint32_t)ZAMO_IQNMI2);
    X.interrupts = 0;
    BareUnit::Write(0x2000, 0x84);
    EXPECT_EQ(X.interrupts, 0u) << "already enabled";
}

TEST_F(PpuRegisters, EmphasisBitsOnlyChangeTheRowEmphasisWhenSet) {
    deemp = 0;
    BareUnit::Write(0x2001, 0xA0);
    // The emphasis number is the top three bits: 0xA0 >> 5 is 5. The later 0x1E has none of them
    // set, so 5 stays.
    EXPECT_EQ(deemp, 5);
    BareUnit::Write(0x2001, 0x1E);
    EXPECT_EQ(deemp, 5);
    EXPECT_EQ(PPU[1], 0x1E);
}

TEST_F(PpuRegisters, ResetClearsRegistersAndKeepsMemory) {
    NTARAM[3] = 1;
    SPRAM[3] = 2;
    PALRAM[3] = 3;
    XOffset = 6;
    PPU[0] = 0x80;
    PPU[1] = 0x1E;
    RefreshAddr = 0x1234;
    kook = 1;
    ZAMOPPU_Reset();
    EXPECT_EQ(NTARAM[3], 1);
    EXPECT_EQ(SPRAM[3], 2);
    EXPECT_EQ(PALRAM[3], 3);
    EXPECT_EQ(XOffset, 6);
    // The OR is zero only if all four registers are zero.
    EXPECT_EQ(PPU[0] | PPU[1] | PPU[2] | PPU[3], 0);
    EXPECT_EQ(RefreshAddr, 0);
    EXPECT_EQ(kook, 0);
    EXPECT_EQ(ppudead, 2);
    ZAMOPPU_Power();
    EXPECT_EQ(NTARAM[3] | SPRAM[3] | PALRAM[3], 0);
}

TEST_F(PpuRegisters, RenderDisableArgumentsEachTouchTheirOwnBit) {
    struct Step {
        int sprites, bg, result;
    };
    // Each result builds on the one before, so the order matters. Sprites own bit 0 and the
    // background bit 1; -1 leaves a bit alone, 0 clears it, 1 sets it and 2 flips it. For example,
    // {-1, 2} takes 2 back to 0.
    const Step steps[] = {{2, -1, 1}, {2, -1, 0}, {-1, 1, 2}, {1, -1, 3}, {0, -1, 2},
                          {-1, 2, 0}, {5, 7, 3}, {0, 0, 0}};
    rendis = 0;
    for (const Step& s : steps) {
        ZAMOI_SetRenderDisable(s.sprites, s.bg);
        EXPECT_EQ(rendis, s.result) << s.sprites << "," << s.bg;
    }
    ZAMOI_DisableSpriteLimitation(1);
    EXPECT_EQ(maxsprites, 64);
    ZAMOI_DisableSpriteLimitation(0);
    EXPECT_EQ(maxsprites, 8);
    int32_t before = tileview;
    ZAMOI_ToggleTileView();
    EXPECT_NE(tileview, before);
    ZAMOI_ToggleTileView();
    EXPECT_EQ(tileview, before);
}

TEST_F(PpuRegisters, StateFieldsInOrder) {
    const char* tags[] = {"NTAR", "PRAM", "SPRA", "PPUR", "KOOK", "DEAD", "PSPL",
                          "XOFF", "VTOG", "RADD", "TADD", "VBUF", "PGEN"};
    // SFMULTI is a flag kept in the size of the two address fields, so it has to be masked off
    // wherever the byte count is needed.
    const uint32_t sizes[] = {2048, 32, 256, 4, 1, 1, 1, 1, 1, 2 | SFMULTI, 2 | SFMULTI, 1, 1};
    int n = 0;
    for (const StateField* f = ZAMOPPU_STATEINFO; f->data; f++, n++) {
        // Stops before an extra field could index past the 13 expected entries; the check after
        // the loop catches a list that is too short.
        ASSERT_LT(n, 13);
        EXPECT_STREQ(f->tag, tags[n]);
        EXPECT_EQ(f->size, sizes[n]) << tags[n];
    }
    EXPECT_EQ(n, 13);
}

TEST_F(PpuRegisters, SavedAddressesRoundTripAndDamagedFieldsAreMasked) {
    RefreshAddr = 0x2345;
    TempAddr = 0x6789;
    // The addresses pass through separate two-byte fields: saving fills those, and loading
    // rebuilds RefreshAddr and TempAddr from them even though both were zeroed in between.
    ZAMOPPU_SaveState();
    RefreshAddr = 0;
    TempAddr = 0;
    ZAMOPPU_LoadState(ZMS_VERSION);
    EXPECT_EQ(RefreshAddr, 0x2345);
    EXPECT_EQ(TempAddr, 0x6789);

    // Every field as a damaged file could give it.
    for (const StateField* f = ZAMOPPU_STATEINFO; f->data; f++) memset(f->data, 0xFF, f->size & ~SFMULTI);
    // Loading must cut each value to its range: three bits for XOffset, one for kook and vtoggle,
    // at most 2 for ppudead, and fifteen bits for the addresses, so 0xFFFF becomes 0x7FFF.
    ZAMOPPU_LoadState(ZMS_VERSION);
    EXPECT_EQ(XOffset, 7);
    EXPECT_EQ(kook, 1);
    EXPECT_EQ(vtoggle, 1);
    EXPECT_LE(ppudead, 2);
    EXPECT_EQ(PPU[2] & 0x1F, 0);
    EXPECT_EQ(RefreshAddr, 0x7FFF);
    EXPECT_EQ(TempAddr, 0x7FFF);
    // The unit still draws a frame from that state.
    ppudead = 0;
    // No picture is compared here; it is enough that two frames run to their end from the masked
    // values.
    ppuscene::StandInCpu::Start();
    ppuscene::StandInCpu::Frame();
    ppuscene::StandInCpu::Frame();
}

}  // namespace
