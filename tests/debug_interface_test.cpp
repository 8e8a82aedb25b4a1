// The debugging interface: the disassembler's line for every opcode and every
// addressing mode, memory peeks, pokes and dumps, and breakpoints fired by the
// processor's trial pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cart.h"
#include "cpu_testbus.h"
#include "debug.h"
#include "ppu.h"
#include "testhost.h"

namespace {

// Checks the debugger on the bare machine of cpu_testbus.h: the text it disassembles, its reads
// and writes of memory, and the breakpoints met while the processor steps. The fixture resets the
// machine before each test and takes breakpoints and callback away afterwards, because they live
// in globals that outlast a test. Disassembly takes its index registers from the fixture's own
// cpu, while the breakpoint tests run the global X. The two handlers here serve work RAM through
// the handler table, which cputest::ResetMachine sets only from 0x0800 up.
uint8_t RamRead(uint32_t address) { return RAM[address & 0x7FF]; }
void RamWrite(uint32_t address, uint8_t value) { RAM[address & 0x7FF] = value; }

struct Debugger : ::testing::Test {
    // Starts with all registers zero and is separate from X, so a test can choose X and Y for an
    // annotation without running anything.
    X6502State cpu{};
    void SetUp() override {
        cputest::ResetMachine();
        SetReadHandler(0x0000, 0x07FF, RamRead);
        SetWriteHandler(0x0000, 0x07FF, RamWrite);
    }
    void TearDown() override {
        // Later entries move down when entry 0 goes, so deleting it until the call returns 0
        // empties the list.
        while (ZAMOI_DeleteBreakPoint(0)) {
        }
        // With the list already empty, dropping the callback puts X6502_Run back to the normal
        // interpreter for the tests that follow.
        ZAMOI_SetCPUCallback(nullptr);
        zamoindbg = 0;
    }
    // Puts the bytes into memory and returns the disassembler's line for them. The bytes stay
    // there afterwards, and an instruction shorter than the bytes given ignores the rest. If next
    // is given, it receives the address of the following instruction.
    std::string Line(uint32_t address, const std::vector<uint8_t>& bytes, uint16_t* next = nullptr) {
        cputest::Load(address, bytes);
        char text[DISASSEMBLY_MAX];
        const uint16_t after = ZAMOI_Disassemble(&cpu, address, text);
        if (next) *next = after;
        return text;
    }
};

// The documented opcodes by row (high nibble) and column: mnemonic and mode
// (i immediate, r relative, z zp, x zp,X, y zp,Y, a abs, X abs,X, Y abs,Y,
// n (ind), ( (zp,X), ) (zp),Y, - implied); "..." is not listed.
const char* const kOpcodeGrid[16][16] = {
    {"BRK-", "ORA(", "...", "...", "...", "ORAz", "ASLz", "...", "PHP-", "ORAi", "ASL-", "...", "...", "ORAa", "ASLa", "..."},
    {"BPLr", "ORA)", "...", "...", "...", "ORAx", "ASLx", "...", "CLC-", "ORAY", "...", "...", "...", "ORAX", "ASLX", "..."},
    {"JSRa", "AND(", "...", "...", "BITz", "ANDz", "ROLz", "...", "PLP-", "ANDi", "ROL-", "...", "BITa", "ANDa", "ROLa", "..."},
    {"BMIr", "AND)", "...", "...", "...", "ANDx", "ROLx", "...", "SEC-", "ANDY", "...", "...", "...", "ANDX", "ROLX", "..."},
    {"RTI-", "EOR(", "...", "...", "...", "EORz", "LSRz", "...", "PHA-", "EORi", "LSR-", "...", "JMPa", "EORa", "LSRa", "..."},
    {"BVCr", "EOR)", "...", "...", "...", "EORx", "LSRx", "...", "CLI-", "EORY", "...", "...", "...", "EORX", "LSRX", "..."},
    {"RTS-", "ADC(", "...", "...", "...", "ADCz", "RORz", "...", "PLA-", "ADCi", "ROR-", "...", "JMPn", "ADCa", "RORa", "..."},
    {"BVSr", "ADC)", "...", "...", "...", "ADCx", "RORx", "...", "SEI-", "ADCY", "...", "...", "...", "ADCX", "RORX", "..."},
    {"...", "STA(", "...", "...", "STYz", "STAz", "STXz", "...", "DEY-", "...", "TXA-", "...", "STYa", "STAa", "STXa", "..."},
    {"BCCr", "STA)", "...", "...", "STYx", "STAx", "STXy", "...", "TYA-", "STAY", "TXS-", "...", "...", "STAX", "...", "..."},
    {"LDYi", "LDA(", "LDXi", "...", "LDYz", "LDAz", "LDXz", "...", "TAY-", "LDAi", "TAX-", "...", "LDYa", "LDAa", "LDXa", "..."},
    {"BCSr", "LDA)", "...", "...", "LDYx", "LDAx", "LDXy", "...", "CLV-", "LDAY", "TSX-", "...", "LDYX", "LDAX", "LDXY", "..."},
    {"CPYi", "CMP(", "...", "...", "CPYz", "CMPz", "DECz", "...", "INY-", "CMPi", "DEX-", "...", "CPYa", "CMPa", "DECa", "..."},
    {"BNEr", "CMP)", "...", "...", "...", "CMPx", "DECx", "...", "CLD-", "CMPY", "...", "...", "...", "CMPX", "DECX", "..."},
    {"CPXi", "SBC(", "...", "...", "CPXz", "SBCz", "INCz", "...", "INX-", "SBCi", "NOP-", "SBCi", "CPXa", "SBCa", "INCa", "..."},
    {"BEQr", "SBC)", "...", "...", "...", "SBCx", "INCx", "...", "SED-", "SBCY", "...", "...", "...", "SBCX", "INCX", "..."},
};

TEST_F(Debugger, EveryOpcodeDisassemblesInItsModesFormat) {
    // Operand bytes 0x34 0x12; X = 1, Y = 2; zero page pointers at 0x34/0x35
    // and 0x35/0x36 hold 0x2000 and 0x0020.
    cpu.X = 1;
    cpu.Y = 2;
    struct Mode {
        char letter;
        int length;
        const char* operand;
    };
    // The length counts operand bytes, without the opcode. The relative target is measured from
    // the following instruction: 0x8002 + 0x34 = 0x8036.
    const Mode modes[] = {
        {'i', 1, "#$34"}, {'r', 1, "$8036"},   {'z', 1, "$34"},      {'x', 1, "$34,X"},    {'y', 1, "$34,Y"},
        {'a', 2, "$1234"}, {'X', 2, "$1234,X"}, {'Y', 2, "$1234,Y"}, {'n', 2, "($1234)"}, {'(', 1, "($34,X)"},
        {')', 1, "($34),Y"}, {'-', 0, ""},
    };
    int listed = 0;
    for (int op = 0; op < 256; op++) {
        SCOPED_TRACE(op);
        const std::string cell = kOpcodeGrid[op >> 4][op & 15];
        uint16_t next;
        const std::string text = Line(0x8000, {(uint8_t)op, 0x34, 0x12}, &next);
        char head[8];
        snprintf(head, sizeof head, "%02X ", op);
        // An opcode outside the grid is shown as one data byte and advances by one, so 0x34 would
        // be the next byte to disassemble.
        if (cell == "...") {
            char expected[32];
            snprintf(expected, sizeof expected, "%02X       .db $%02X", op, op);
            EXPECT_EQ(text, expected);
            EXPECT_EQ(next, 0x8001);
            continue;
        }
        listed++;
        const std::string name = cell.substr(0, 3);
        const Mode* mode = nullptr;
        for (const Mode& m : modes)
            if (m.letter == cell[3]) mode = &m;
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(next, 0x8001 + mode->length);
        std::string expected = head;
        if (mode->length == 0) {
            expected += "      " + name;
            EXPECT_EQ(text, expected);
            continue;
        }
        // A single operand byte is padded to the width of two, which keeps the mnemonics in one
        // column.
        expected += mode->length == 2 ? "34 12 " : "34    ";
        expected += name + " " + mode->operand;
        // Only the beginning is compared, since an annotation may follow the operand; the next
        // test checks those. Implied instructions have none, so their whole line was compared
        // above.
        EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
    }
    EXPECT_EQ(listed, 152) << "the documented opcodes and 0xEB";
}

TEST_F(Debugger, AnnotationsShowTheEffectiveAddressAndWhatIsReadThere) {
    cputest::Poke(0x2002, 0x80);
    EXPECT_EQ(Line(0x8000, {0xAD, 0x02, 0x20}), "AD 02 20 LDA $2002  @ $2002 = $80");
    cputest::Poke(0x0010, 0x55);
    cputest::Poke(0x1300, 0x66);
    // Zero page 0x00 and 0x01 now form a pointer to 0x1300. Together with 0xFE at 0x00FF, the byte
    // at 0x00 also serves as the high half of a pointer that wraps from 0xFF.
    cputest::Poke(0x0000, 0x00);
    cputest::Poke(0x0001, 0x13);
    cputest::Poke(0x00FF, 0xFE);
    cpu.X = 0x20;
    cpu.Y = 0x02;
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // With X = 0x20, $F0,X gives 0x110 and wraps to 0x10, and ($E0,X) takes its pointer from 0x00.
    // $12E0,X and $12FE,Y both reach 0x1300. Indexed stores show the address without a value,
    // because they do not read it. Branch offsets are signed: 0xFE is -2, so 0x8002 - 2 = 0x8000,
    // and 0x7F gives 0x8002 + 127 = 0x8081.
    const Case cases[] = {
        {{0xA5, 0x10}, "A5 10    LDA $10    @ $0010 = $55"},
        {{0x85, 0x10}, "85 10    STA $10"},  // a write shows nothing more
        {{0xB5, 0xF0}, "B5 F0    LDA $F0,X    @ $0010 = $55"},  // wraps in zero page
        {{0x95, 0xF0}, "95 F0    STA $F0,X    @ $0010"},
        {{0xB6, 0x0E}, "B6 0E    LDX $0E,Y    @ $0010 = $55"},
        {{0x8D, 0x00, 0x13}, "8D 00 13 STA $1300"},
        {{0x4C, 0x00, 0x90}, "4C 00 90 JMP $9000"},
        {{0xBD, 0xE0, 0x12}, "BD E0 12 LDA $12E0,X  @ $1300 = $66"},
        {{0x99, 0xFE, 0x12}, "99 FE 12 STA $12FE,Y  @ $1300"},
        {{0xA1, 0xE0}, "A1 E0    LDA ($E0,X)  @ $1300 = $66"},  // pointer at 0x00
        {{0xB1, 0xFF}, "B1 FF    LDA ($FF),Y  @ $0100 = $00"},  // pointer from 0xFF and 0x00: 0x00FE + 2
        {{0xE6, 0x10}, "E6 10    INC $10    @ $0010 = $55"},
        {{0x06, 0x10}, "06 10    ASL $10    @ $0010 = $55"},
        {{0x0A}, "0A       ASL"},
        {{0xEA}, "EA       NOP"},
        {{0xD0, 0xFE}, "D0 FE    BNE $8000"},
        {{0x10, 0x7F}, "10 7F    BPL $8081"},
        {{0x02}, "02       .db $02"},
    };
    for (const Case& c : cases) EXPECT_EQ(Line(0x8000, c.bytes), c.text);
}

TEST_F(Debugger, IndirectJumpAnnotationWrapsWithinThePageAsTheProcessorDoes) {
    cputest::Poke(0x02FF, 0x34);
    cputest::Poke(0x0200, 0x12);
    // A carry into the next page would take this byte as the high half and show $9934 instead of
    // $1234.
    cputest::Poke(0x0300, 0x99);
    EXPECT_EQ(Line(0x8000, {0x6C, 0xFF, 0x02}), "6C FF 02 JMP ($02FF) $1234");
    cputest::Poke(0x0301, 0x56);
    cputest::Poke(0x0300, 0x78);
    EXPECT_EQ(Line(0x8000, {0x6C, 0x00, 0x03}), "6C 00 03 JMP ($0300) $5678");
}

TEST_F(Debugger, DisassemblyAtTheTopOfMemoryWrapsAndStaysInItsBuffer) {
    cputest::Poke(0xFFFF, 0xBD);
    cputest::Poke(0x0000, 0xFF);
    cputest::Poke(0x0001, 0xFF);
    cpu.X = 0xFF;
    char text[DISASSEMBLY_MAX + 8];
    // The eight bytes beyond DISASSEMBLY_MAX keep this filler unless the disassembler writes past
    // its limit.
    memset(text, 0x7E, sizeof text);
    // The operand comes from 0x0000 and 0x0001, and the returned address wraps from 0x10002 to
    // 0x0002. The effective address wraps too: 0xFFFF + 0xFF = 0x100FE, shown as $00FE.
    EXPECT_EQ(ZAMOI_Disassemble(&cpu, 0xFFFF, text), 0x0002);
    EXPECT_STREQ(text, "BD FF FF LDA $FFFF,X  @ $00FE = $00");
    EXPECT_LT(strlen(text), (size_t)DISASSEMBLY_MAX);
    for (size_t i = DISASSEMBLY_MAX; i < sizeof text; i++) EXPECT_EQ(text[i], 0x7E);
}

// The dump callback gets only an address and a value, so its results are gathered here; clear the
// list before each dump.
std::vector<std::pair<uint32_t, uint8_t>> dumped;
void Collect(uint32_t address, uint8_t value) { dumped.push_back({address, value}); }

// A register whose read has a side effect unless the debugger reads it.
int reads;
uint8_t CountingRead(uint32_t) {
    if (!zamoindbg) reads++;
    return 0x5A;
}

TEST_F(Debugger, PeeksAndDumpsHaveNoSideEffectsAndWrap) {
    SetReadHandler(0x4020, 0x4020, CountingRead);
    reads = 0;
    EXPECT_EQ(ZAMOI_MemSafePeek(0x4020), 0x5A);
    EXPECT_EQ(reads, 0);
    // The flag must be down again after the peek, or the processor's own reads would be taken for
    // the debugger's.
    EXPECT_EQ(zamoindbg, 0);
    cputest::Poke(0xFFFE, 1);
    cputest::Poke(0xFFFF, 2);
    cputest::Poke(0x0000, 3);
    cputest::Poke(0x0001, 4);
    dumped.clear();
    // Four bytes from 0xFFFE run past the top, and the callback is given the wrapped addresses
    // 0x0000 and 0x0001.
    ZAMOI_MemDump(0xFFFE, 4, Collect);
    EXPECT_EQ(dumped, (std::vector<std::pair<uint32_t, uint8_t>>{{0xFFFE, 1}, {0xFFFF, 2}, {0x0000, 3}, {0x0001, 4}}));
}

TEST_F(Debugger, PokesGoThroughTheHandlersOrStraightIntoMappedMemory) {
    static uint8_t rom[0x800];
    memset(rom, 0xEE, sizeof rom);
    // A last argument of 0 makes the poke soft, through the write handler; 1 makes it hard,
    // straight into the mapped page.
    ZAMOI_MemPoke(0x9000, 0x11, 0);
    EXPECT_EQ(cputest::Peek(0x9000), 0x11) << "soft: through the write handler";
    // A mapped page of "ROM" at 0x8000-0x87FF: a hard poke changes it.
    uint8_t* const saved = Page[0x10];
    const uint8_t savedMapped = PRGIsMapped[0x10];
    // A page entry is added to the full address, so the base is moved down by 0x8000: a poke at
    // 0x8001 lands on rom[1]. Index 0x10 is 0x8000 divided by the 2 KB page size.
    Page[0x10] = (uint8_t*)((uintptr_t)rom - 0x8000);
    PRGIsMapped[0x10] = 1;
    ZAMOI_MemPoke(0x8001, 0x22, 1);
    EXPECT_EQ(rom[1], 0x22);
    // The page pointer still leads to rom here, so only the mapped flag can stop the poke.
    PRGIsMapped[0x10] = 0;
    ZAMOI_MemPoke(0x8002, 0x33, 1);
    EXPECT_EQ(rom[2], 0xEE) << "an unmapped page takes nothing";
    Page[0x10] = saved;
    PRGIsMapped[0x10] = savedMapped;
}

TEST_F(Debugger, DumpToFileAndLoadBack) {
    const std::string dir = testhost::MakeTempDir("dbg");
    const std::string path = dir + "/mem.bin";
    // The low byte of each address is its offset, so the file holds 0 to 15 and a misplaced byte
    // shows at once.
    for (uint32_t a = 0x9000; a < 0x9010; a++) cputest::Poke(a, (uint8_t)a);
    // The end address is included: 0x9000 to 0x900F is 16 bytes.
    ZAMOI_DumpMem(path.c_str(), 0x9000, 0x900F);
    EXPECT_EQ(testhost::ReadFile(path).size(), 16u);
    ZAMOI_LoadMem(path.c_str(), 0xA000, 0);
    for (uint32_t a = 0; a < 16; a++) EXPECT_EQ(cputest::Peek(0xA000 + a), (uint8_t)a);
    // Only eight bytes fit, so 0xFFFF receives the value 7. Had the load wrapped, RAM[0] would
    // hold 8.
    ZAMOI_LoadMem(path.c_str(), 0xFFF8, 0);  // stops at the top of memory
    EXPECT_EQ(cputest::Peek(0xFFFF), 7);
    EXPECT_EQ(RAM[0], 0) << "nothing wraps to zero page";
    // A file that does not exist only has to be survived; no result is checked.
    ZAMOI_LoadMem((dir + "/missing").c_str(), 0xA000, 0);
    testhost::RemoveTree(dir);
}

std::vector<std::string> hits;
// Records the registers and the byte at 0x0300 at the moment of the hit, which shows whether the
// store has already taken place.
void NoteHit(X6502State* cpu, uint32_t type, uint32_t address) {
    char text[48];
    snprintf(text, sizeof text, "%02X@%04X pc%04X a%02X m%02X", type, address, cpu->PC, cpu->A,
             cputest::Peek(0x0300));
    hits.push_back(text);
}

TEST_F(Debugger, BreakpointsFireBeforeTheInstructionWithItsRegisters) {
    // 8000: LDA #$42; 8002: STA $0300; 8005: LDA $8000; 8008: JMP $8008
    cputest::Load(0x8000, {0xA9, 0x42, 0x8D, 0x00, 0x03, 0xAD, 0x00, 0x80, 0x4C, 0x08, 0x80});
    cputest::StartAt(0x8000);
    hits.clear();
    // Both flags must match, so the later data read of 0x8000 passes this row by. The opcode fetch
    // would also match the third row, but this one comes first and takes it.
    ASSERT_EQ(ZAMOI_AddBreakPoint(BPT_READ | BPT_OPCODE, 0x8000, 0x8000, NoteHit), 1);  // the fetch only
    ASSERT_EQ(ZAMOI_AddBreakPoint(BPT_WRITE, 0x0300, 0x0300, NoteHit), 1);
    ASSERT_EQ(ZAMOI_AddBreakPoint(BPT_READ, 0x8000, 0x8000, NoteHit), 1);  // any read, but the first match wins
    // Three steps run the two loads and the store. The jump is never reached, so it can add no
    // hit.
    for (int i = 0; i < 3; i++) cputest::StepOne();
    EXPECT_EQ(hits, (std::vector<std::string>{
                        "05@8000 pc8000 a00 m00",  // opcode fetch: the first row
                        "02@0300 pc8002 a42 m00",  // before the store happened
                        "01@8000 pc8005 a42 m42",  // a data read at 0x8000: the third row
                    }));
    EXPECT_EQ(cputest::Peek(0x0300), 0x42);
}

TEST_F(Debugger, BreakpointListCanBeReadChangedAndEmptied) {
    ASSERT_EQ(ZAMOI_AddBreakPoint(1, 0x10, 0x20, NoteHit), 1);
    ASSERT_EQ(ZAMOI_AddBreakPoint(2, 0x30, 0x40, nullptr), 1);
    uint32_t type, start, end;
    BreakPointHandler handler;
    ASSERT_EQ(ZAMOI_GetBreakPoint(1, &type, &start, &end, &handler), 1);
    EXPECT_EQ(type, 2u);
    EXPECT_EQ(start, 0x30u);
    // Two entries exist, so index 2 is one past the end and is refused with 0.
    EXPECT_EQ(ZAMOI_GetBreakPoint(2, &type, &start, &end, &handler), 0);
    // Replaces entry 0 in place; index 5 does not exist, so the next call changes nothing and
    // returns 0.
    EXPECT_EQ(ZAMOI_SetBreakPoint(0, 3, 1, 2, nullptr), 1);
    EXPECT_EQ(ZAMOI_SetBreakPoint(5, 3, 1, 2, nullptr), 0);
    EXPECT_EQ(ZAMOI_DeleteBreakPoint(1), 1);
    EXPECT_EQ(LastBP, BreakPoints) << "the tail follows a deleted last entry";
    ASSERT_EQ(ZAMOI_AddBreakPoint(4, 0x50, 0x60, nullptr), 1);
    std::vector<uint32_t> types;
    // The listing callback has no context argument and its lambda captures nothing, so it reaches
    // the local vector through this static pointer.
    static std::vector<uint32_t>* out;
    out = &types;
    ZAMOI_ListBreakPoints([](uint32_t t, uint32_t, uint32_t, BreakPointHandler) { out->push_back(t); });
    // Type 3 replaced the first entry, type 2 was deleted and type 4 was appended, so the list
    // reads 3, 4.
    EXPECT_EQ(types, (std::vector<uint32_t>{3, 4}));

    ZAMOI_SetCPUCallback([](X6502State*) {});
    EXPECT_EQ(X.readHook, ReadHandler);
    EXPECT_EQ(ZAMOI_DeleteBreakPoint(0), 1);
    EXPECT_EQ(ZAMOI_DeleteBreakPoint(0), 1);
    EXPECT_EQ(ZAMOI_DeleteBreakPoint(0), 0);
    // The read hook stays set while a breakpoint remains and is cleared with the last one, even
    // though the callback is still in place.
    EXPECT_EQ(X.readHook, nullptr);
    EXPECT_EQ(X6502_Run, X6502_RunDebug) << "the callback keeps the debugging interpreter";
    ZAMOI_SetCPUCallback(nullptr);
    EXPECT_EQ(X6502_Run, X6502_RunNormal);
}

}  // namespace
