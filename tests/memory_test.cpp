// The CPU address space: handler tables, work RAM mirrors, open bus, the
// zero-page shortcut and the Game Genie side tables.
#include <gtest/gtest.h>

#include "cart.h"
#include "cpu_testbus.h"
#include "testhost.h"

namespace {

// Has to hold 0x8000 bytes before ProgramRead is installed on 0x8000-0xFFFF: the handler subtracts
// 0x8000 and indexes without a bounds check, so 0xFFFF reads element 0x7FFF.
std::vector<uint8_t> programImage;

uint8_t ProgramRead(uint32_t address) { return programImage[address - 0x8000]; }
// The constant handlers return different values, so a byte read tells which of them answered, and
// the table entries can also be compared by function pointer.
uint8_t Answer99(uint32_t) { return 0x99; }
uint8_t AnswerGame(uint32_t) { return 0x47; }
uint8_t AnswerScreen(uint32_t) { return 0x53; }
void IgnoreGame(uint32_t, uint8_t) {}

int watchedWrites;
void CountWrite(uint32_t, uint8_t) { watchedWrites++; }

struct MemoryMap : ::testing::Test {
    void SetUp() override {
        X6502_Init();
        PAL = 0;
        memset(RAM, 0, sizeof RAM);
        cputest::QuietSoundUnit();
        watchedWrites = 0;
    }
    // The flush has to come first. While the side tables are active, a map reset lands in them for
    // 0x8000 and above, and the processor's own table would keep the test's handlers there.
    void TearDown() override {
        FlushGenieRW();
        ZAMO_ResetMemoryMap();
    }
};

// The program read through a handler of its own, and as a plain cartridge
// page, which the processor reads straight (its operands then reach the bus
// only where a handler may look).
TEST_F(MemoryMap, ProgramSeesOpenBusMirrorsAndZeroPageShortcut) {
    programImage = testhost::ReadFile(std::string(ZAMO_ASM_DIR) + "/cpu_memmap.bin");
    ASSERT_EQ(programImage.size(), 0x8000u);
    // Both passes run the same program against the same results, so the direct read of cartridge
    // pages must not differ from the handler path in anything the program can see.
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain page" : "handler");
        memset(RAM, 0, sizeof RAM);
        ResetCartMapping();
        if (plain) {
            SetupCartPRGMapping(0, programImage.data(), (uint32_t)programImage.size(), 0);
            setprg32(0x8000, 0);
            SetReadHandler(0x8000, 0xFFFF, CartBR);
        } else {
            SetReadHandler(0x8000, 0xFFFF, ProgramRead);
        }
        // Work RAM and handler now disagree at one address: zero-page modes must give the stored
        // 0x11, absolute modes the handler's 0x99.
        SetReadHandler(0x0010, 0x0010, Answer99);
        X6502_Power();
        // The program ends by jamming the processor. The limit of 100 slices keeps a program that
        // went astray from hanging the test.
        for (int slice = 0; slice < 100 && !X.jammed; slice++) X6502_Run(341);
        ASSERT_TRUE(X.jammed) << "the program did not reach its end";

        struct Result {
            uint16_t address;
            uint8_t value;
            const char* what;
        };
        // The program leaves its findings at 0x0300-0x030B. Where nothing answers, the processor
        // gets the byte last seen on the bus: LDA $5000 is fetched as 0xAD, 0x00, 0x50, so the
        // load returns 0x50.
        const Result results[] = {
            {0x0300, 0x50, "LDA $5000 reads the open bus"},
            {0x0301, 0xA5, "0x0001 mirrors 0x0801"},
            {0x0302, 0xA5, "0x1001 mirrors 0x0801"},
            {0x0303, 0xA5, "0x1801 mirrors 0x0801"},
            {0x0304, 0x11, "zero page reads the work RAM"},
            {0x0305, 0x99, "absolute reads the handler"},
            {0x0306, 0x11, "zero page,X reads the work RAM"},
            {0x0307, 0x99, "absolute,X reads the handler"},
            {0x0308, 0x60, "(zp),Y from nowhere gives the pointer's high byte"},
            {0x0309, 0x50, "absolute,X from nowhere across a page"},
            {0x030A, 0x51, "absolute,Y from nowhere"},
            {0x030B, 0x52, "LDX absolute from nowhere"},
        };
        for (const Result& r : results) EXPECT_EQ(RAM[r.address], r.value) << r.what;
    }
    ResetCartMapping();
}

// Cartridge pages with the plain reader are read straight from the chip by
// the processor; that must follow bank switches and any handler put on one
// of their addresses, and taking it off again.
std::vector<uint8_t> bankedChip;
// The address is ignored: any write to the range it is installed on puts 16 KB bank `value` at
// 0xC000.
void SwitchUpperBank(uint32_t, uint8_t value) { setprg16(0xC000, value); }

TEST_F(MemoryMap, PlainCartridgeReadsFollowBanksAndHandlers) {
    // Four 16 KB banks, every byte of bank k = 0x10 + k; the program in bank 0.
    bankedChip.assign(0x10000, 0);
    for (uint32_t k = 0; k < 4; k++) memset(bankedChip.data() + k * 0x4000, 0x10 + k, 0x4000);
    const std::vector<uint8_t> program = {
        0xAD, 0x05, 0xC0, 0x8D, 0x00, 0x03,  // LDA $C005, STA $0300
        0xA9, 0x02, 0x8D, 0x00, 0x80,        // LDA #2, STA $8000: bank 2 at $C000
        0xAD, 0x05, 0xC0, 0x8D, 0x01, 0x03,  // LDA $C005, STA $0301
        0xAD, 0x06, 0xC0, 0x8D, 0x02, 0x03,  // LDA $C006, STA $0302
        0x02,                                // jam
    };
    // Overwrites the first bytes of bank 0, whose remaining bytes stay 0x10.
    memcpy(bankedChip.data(), program.data(), program.size());
    ResetCartMapping();
    SetupCartPRGMapping(0, bankedChip.data(), (uint32_t)bankedChip.size(), 0);
    setprg16(0x8000, 0);
    setprg16(0xC000, 1);
    SetReadHandler(0x8000, 0xFFFF, CartBR);
    SetWriteHandler(0x8000, 0xBFFF, SwitchUpperBank);
    struct Round {
        readfunc at0xC005;
        uint8_t first, second, third;
    };
    // Round 1 reads 0x11 from bank 1, then 0x12 once the program has switched to bank 2. In round
    // 2 the handler on 0xC005 answers both before and after the switch, while its neighbour 0xC006
    // still comes from the chip. Round 3 puts CartBR back and must match round 1.
    const Round rounds[] = {
        {CartBR, 0x11, 0x12, 0x12},
        {Answer99, 0x99, 0x99, 0x12},
        {CartBR, 0x11, 0x12, 0x12},
    };
    for (const Round& round : rounds) {
        // The program of the round before left bank 2 here.
        setprg16(0xC000, 1);
        SetReadHandler(0xC005, 0xC005, round.at0xC005);
        // The reset vector, $8000.
        SetReadHandler(0xFFFC, 0xFFFD, [](uint32_t a) -> uint8_t { return a == 0xFFFC ? 0x00 : 0x80; });
        // The vector handler must be in place by now: the chip holds the filler 0x11 at both
        // vector addresses, which would start the program at 0x1111.
        X6502_Power();
        for (int slice = 0; slice < 10 && !X.jammed; slice++) X6502_Run(341);
        ASSERT_TRUE(X.jammed);
        EXPECT_EQ(RAM[0x300], round.first);
        EXPECT_EQ(RAM[0x301], round.second);
        EXPECT_EQ(RAM[0x302], round.third);
    }
    ResetCartMapping();
}

TEST_F(MemoryMap, PowerOnMapHasRamMirrorsAndNothingElse) {
    RAM[0x0001] = 0x12;
    EXPECT_EQ(ARead[0x0801](0x0801), 0x12);
    EXPECT_EQ(ARead[0x1001](0x1001), 0x12);
    EXPECT_EQ(ARead[0x1FFF](0x1FFF), RAM[0x7FF]);
    // The 2 KB of work RAM repeat up to 0x1FFF, so the low 11 address bits count: 0x1802 & 0x7FF =
    // 0x002.
    BWrite[0x1802](0x1802, 0x34);
    EXPECT_EQ(RAM[0x0002], 0x34);
    EXPECT_EQ(ARead[0x0002](0x0002), 0x34);
    // 0x2000 is the first address past the RAM mirrors.
    for (uint32_t address : {0x2000u, 0x4017u, 0x5000u, 0x8000u, 0xFFFFu}) {
        EXPECT_EQ(ARead[address], ANull) << address;
        EXPECT_EQ(BWrite[address], BNull) << address;
    }
    // ANull returns whatever byte is on the data bus, not a fixed value.
    X.dataBus = 0x5C;
    EXPECT_EQ(ANull(0x5000), 0x5C);
}

TEST_F(MemoryMap, HandlerRangesAreInclusiveAndStartAboveEndInstallsNothing) {
    // The start is one above the end. An inclusive loop that tested its end too late would still
    // install at 0x8000.
    SetReadHandler(0x8000, 0x7FFF, Answer99);
    SetWriteHandler(0x8000, 0x7FFF, CountWrite);
    EXPECT_EQ(ARead[0x7FFF], ANull);
    EXPECT_EQ(ARead[0x8000], ANull);
    EXPECT_EQ(BWrite[0x8000], BNull);

    SetReadHandler(0x6000, 0x6001, Answer99);
    EXPECT_EQ(ARead[0x5FFF], ANull);
    EXPECT_EQ(ARead[0x6000], Answer99);
    EXPECT_EQ(ARead[0x6001], Answer99);
    EXPECT_EQ(ARead[0x6002], ANull);
    EXPECT_EQ(GetReadHandler(0x6001), Answer99);

    // A null handler stands for the defaults ANull and BNull, so the tables keep callable entries.
    SetReadHandler(0x6000, 0x6001, nullptr);
    SetWriteHandler(0x6000, 0x6001, nullptr);
    EXPECT_EQ(ARead[0x6000], ANull);
    EXPECT_EQ(BWrite[0x6001], BNull);
}

TEST_F(MemoryMap, RangesBeyondTheAddressSpaceAreCut) {
    // The negative start is cut to 0 and the end 0x12345 to 0xFFFF. Nothing wraps round: 0x0002
    // still has its RAM handler.
    SetReadHandler(-5, 0x0001, Answer99);
    SetReadHandler(0xFFFF, 0x12345, Answer99);
    EXPECT_EQ(ARead[0x0000], Answer99);
    EXPECT_EQ(ARead[0x0002], ARAML);
    EXPECT_EQ(ARead[0xFFFF], Answer99);
    // A lookup past the top of the address space answers like 0xFFFF.
    EXPECT_EQ(GetReadHandler(0x1FFFF), Answer99);
}

TEST_F(MemoryMap, ZeroPageAndStackAccessesSkipTheHandlers) {
    SetWriteHandler(0x0000, 0x01FF, CountWrite);
    SetReadHandler(0x0000, 0x01FF, Answer99);
    SetReadHandler(0x8000, 0xFFFF, ProgramRead);
    // STA $10; STA $10,X; PHA; PLA; STA $0010: only the last one is seen.
    programImage.assign(0x8000, 0xEA);
    // Split into instructions: 85 10, 95 10, 48, 68, 8D 10 00. The first four touch zero page or
    // stack, so four steps must leave the write counter at 0, and the fifth raises it to 1.
    const uint8_t code[] = {0x85, 0x10, 0x95, 0x10, 0x48, 0x68, 0x8D, 0x10, 0x00};
    memcpy(programImage.data(), code, sizeof code);
    cputest::StartAt(0x8000);
    X.A = 0x42;
    for (int i = 0; i < 4; i++) cputest::StepOne();
    EXPECT_EQ(watchedWrites, 0);
    // Had the pull gone through the read handler, A would hold 0x99.
    EXPECT_EQ(X.A, 0x42) << "PLA took the byte from the work RAM";
    EXPECT_EQ(RAM[0x10], 0x42);
    // The push stored at 0x0100 plus a stack pointer of 0xFD.
    EXPECT_EQ(RAM[0x1FD], 0x42);
    cputest::StepOne();
    EXPECT_EQ(watchedWrites, 1);
}

TEST_F(MemoryMap, GenieSideTablesHoldTheGameHandlersUntilFlushed) {
    SetReadHandler(0x8000, 0xFFFF, AnswerScreen);
    // From here on the processor's table keeps AnswerScreen at 0x8000 and above, while new
    // handlers for that range collect in the side tables.
    ASSERT_EQ(AllocGenieRW(), 1);
    EXPECT_EQ(RWWrap, 1);

    // What the power-on installs on 0x8000 and above waits in the side tables.
    ZAMO_ResetMemoryMap();
    // The range straddles the border. 0x7000-0x7FFF goes straight into ARead; 0x8000-0x8FFF goes
    // into AReadG, which is indexed from 0x8000, so 0x8FFF becomes entry 0x0FFF.
    SetReadHandler(0x7000, 0x8FFF, AnswerGame);
    SetWriteHandler(0x8000, 0xFFFF, IgnoreGame);
    EXPECT_EQ(ARead[0x7FFF], AnswerGame);
    EXPECT_EQ(ARead[0x8000], AnswerScreen);
    EXPECT_EQ(ARead[0xFFFF], AnswerScreen);
    // While the side tables are active, GetReadHandler looks in them, so a board asking for its
    // own handler does not get AnswerScreen.
    EXPECT_EQ(GetReadHandler(0x8000), AnswerGame);
    EXPECT_EQ(GetReadHandler(0x9000), ANull);
    EXPECT_EQ(GetWriteHandler(0x8000), IgnoreGame);
    EXPECT_EQ(AReadG[0x0FFF], AnswerGame);

    // Moves the waiting handlers into the processor's tables, replacing AnswerScreen, and drops
    // the side tables.
    FlushGenieRW();
    EXPECT_EQ(RWWrap, 0);
    EXPECT_EQ(AReadG, nullptr);
    EXPECT_EQ(BWriteG, nullptr);
    EXPECT_EQ(ARead[0x8000], AnswerGame);
    EXPECT_EQ(ARead[0x9000], ANull);
    EXPECT_EQ(BWrite[0xFFFF], IgnoreGame);
    EXPECT_EQ(GetReadHandler(0x8000), ARead[0x8000]);

    FlushGenieRW();  // nothing to flush
    EXPECT_EQ(ARead[0x8000], AnswerGame);
}

}  // namespace
