// What instructions do on the bus (dummy reads, read-modify-write writes,
// unread operands) and the results of the opcodes outside the documented set.
#include <gtest/gtest.h>

#include <string>

#include "cpu_testbus.h"

namespace {

// Accesses to 0x1000-0x4FFF are logged as "R1200", "W4014=05"; a program
// placed in that window shows its own fetches too.
std::vector<std::string> accesses;

uint8_t LoggedRead(uint32_t address) {
    char text[16];
    snprintf(text, sizeof text, "R%04X", address);
    accesses.push_back(text);
    return cputest::flat[address];
}

void LoggedWrite(uint32_t address, uint8_t value) {
    char text[16];
    snprintf(text, sizeof text, "W%04X=%02X", address, value);
    accesses.push_back(text);
    cputest::flat[address] = value;
}

struct CpuBus : ::testing::Test {
    void SetUp() override {
        cputest::ResetMachine();
        SetReadHandler(0x1000, 0x4FFF, LoggedRead);
        SetWriteHandler(0x1000, 0x4FFF, LoggedWrite);
        accesses.clear();
    }
};

struct BusCase {
    const char* name;
    uint16_t at;
    std::vector<uint8_t> code;
    uint8_t x, y, p;
    std::vector<std::string> want;
};

TEST_F(CpuBus, InstructionsMakeTheAccessesOfTheRealProcessor) {
    const BusCase cases[] = {
        {"LDA $12FF,X crossing reads the unfixed address first", 0x8000, {0xBD, 0xFF, 0x12}, 1, 0, 0x24,
         {"R1200", "R1300"}},
        {"LDA $13FF,X crossing: the unfixed address keeps the base page", 0x8000, {0xBD, 0xFF, 0x13}, 1, 0,
         0x24, {"R1300", "R1400"}},
        {"LDA $12FF,X without crossing reads once", 0x8000, {0xBD, 0xFF, 0x12}, 0, 0, 0x24, {"R12FF"}},
        {"STA $2007,X reads before it writes", 0x8000, {0x9D, 0x07, 0x20}, 0, 0, 0x24,
         {"R2007", "W2007=00"}},
        {"INC $4014 writes the old value, then the new", 0x8000, {0xEE, 0x14, 0x40}, 0, 0, 0x24,
         {"R4014", "W4014=05", "W4014=06"}},
        {"DCP $2010 writes M - 1 back", 0x8000, {0xCF, 0x10, 0x20}, 0, 0, 0x24,
         {"R2010", "W2010=05", "W2010=04"}},
        {"ISB $2010,X writes M + 1 back", 0x8000, {0xFF, 0x10, 0x20}, 0, 0, 0x24,
         {"R2010", "R2010", "W2010=05", "W2010=06"}},
        {"LAS $2010,Y only reads", 0x8000, {0xBB, 0x10, 0x20}, 0, 0, 0x24, {"R2010"}},
        {"BNE not taken leaves its operand unread", 0x1000, {0xD0, 0x10}, 0, 0, 0x26, {"R1000"}},
        {"BNE taken reads its operand", 0x1000, {0xD0, 0x10}, 0, 0, 0x24, {"R1000", "R1001"}},
        {"JMP ($10FF) takes the high byte from 0x1000", 0x8000, {0x6C, 0xFF, 0x10}, 0, 0, 0x24,
         {"R10FF", "R1000"}},
        {"NOP #imm leaves its operand unread", 0x1000, {0x80, 0x10}, 0, 0, 0x24, {"R1000"}},
        {"NOP abs reads its address", 0x8000, {0x0C, 0x10, 0x20}, 0, 0, 0x24, {"R2010"}},
        {"SHY $12F0,X stores Y AND (H + 1) after the unfixed read", 0x8000, {0x9C, 0xF0, 0x12}, 0x20, 0xFF,
         0x24, {"R1210", "W1310=13"}},
    };
    for (const BusCase& c : cases) {
        SetUp();
        cputest::Poke(0x4014, 0x05);
        cputest::Poke(0x2010, 0x05);
        cputest::Load(c.at, c.code);
        cputest::StartAt(c.at, c.p);
        X.X = c.x;
        X.Y = c.y;
        cputest::StepOne();
        EXPECT_EQ(accesses, c.want) << c.name;
    }
}

struct ResultCase {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t a, x, y, p, s, memory;  // memory: the byte at 0x0010 and 0x1200
    uint8_t wantA, wantX, wantP, wantS;
    uint16_t storeAt;  // where the result byte is checked
    uint8_t wantStored;
};

TEST_F(CpuBus, OpcodesOutsideTheDocumentedSetGiveTheirResults) {
    const ResultCase cases[] = {
        // DCP with RAM 5 and A 4: memory becomes 4, and A equals it.
        {"DCP zp", {0xC7, 0x10}, 0x04, 0, 0, 0x24, 0xFD, 0x05, 0x04, 0, 0x27, 0xFD, 0x0010, 0x04},
        {"ISB zp", {0xE7, 0x10}, 0x20, 0, 0, 0x25, 0xFD, 0x0F, 0x10, 0, 0x25, 0xFD, 0x0010, 0x10},
        {"LAS abs,Y", {0xBB, 0x00, 0x12}, 0x00, 0, 0, 0x24, 0x3C, 0xF0, 0x30, 0x30, 0x24, 0x30, 0x1200,
         0xF0},
        {"XAA #$FF", {0x8B, 0xFF}, 0x00, 0x5A, 0, 0x24, 0xFD, 0, 0x4A, 0x5A, 0x24, 0xFD, 0x0010, 0},
        {"LXA #$0F", {0xAB, 0x0F}, 0x00, 0x00, 0, 0x24, 0xFD, 0, 0x0E, 0x0E, 0x24, 0xFD, 0x0010, 0},
        {"ANC #$80", {0x0B, 0x80}, 0xFF, 0, 0, 0x24, 0xFD, 0, 0x80, 0, 0xA5, 0xFD, 0x0010, 0},
        {"ALR #$03", {0x4B, 0x03}, 0xFF, 0, 0, 0x24, 0xFD, 0, 0x01, 0, 0x25, 0xFD, 0x0010, 0},
        {"ARR #$FF", {0x6B, 0xFF}, 0xC0, 0, 0, 0x25, 0xFD, 0, 0xE0, 0, 0xA5, 0xFD, 0x0010, 0},
        {"ARR #$FF, V from bits 7 and 6", {0x6B, 0xFF}, 0x40, 0, 0, 0x24, 0xFD, 0, 0x20, 0, 0x64, 0xFD,
         0x0010, 0},
        {"SBX #$01 borrows", {0xCB, 0x01}, 0x0F, 0xF0, 0, 0x25, 0xFD, 0, 0x0F, 0xFF, 0xA4, 0xFD, 0x0010, 0},
        {"SBC #imm (0xEB)", {0xEB, 0x01}, 0x10, 0, 0, 0x25, 0xFD, 0, 0x0F, 0, 0x25, 0xFD, 0x0010, 0},
        {"SHA abs,Y", {0x9F, 0x00, 0x12}, 0xFF, 0x0F, 0, 0x24, 0xFD, 0, 0xFF, 0x0F, 0x24, 0xFD, 0x1200,
         0x03},
        {"SHX abs,Y", {0x9E, 0x00, 0x12}, 0, 0xFF, 0, 0x24, 0xFD, 0, 0, 0xFF, 0x24, 0xFD, 0x1200, 0x13},
        {"TAS abs,Y", {0x9B, 0x00, 0x12}, 0xF3, 0x3F, 0, 0x24, 0xFD, 0, 0xF3, 0x3F, 0x24, 0x33, 0x1200,
         0x13},
        {"SHA (zp),Y", {0x93, 0x20}, 0xFF, 0xFF, 0, 0x24, 0xFD, 0, 0xFF, 0xFF, 0x24, 0xFD, 0x1200, 0x13},
        {"SLO zp", {0x07, 0x10}, 0x01, 0, 0, 0x24, 0xFD, 0x81, 0x03, 0, 0x25, 0xFD, 0x0010, 0x02},
        {"RRA zp", {0x67, 0x10}, 0x01, 0, 0, 0x24, 0xFD, 0x03, 0x03, 0, 0x24, 0xFD, 0x0010, 0x01},
        {"SAX zp,Y", {0x97, 0x0F}, 0xF0, 0x3C, 1, 0x24, 0xFD, 0, 0xF0, 0x3C, 0x24, 0xFD, 0x0010, 0x30},
    };
    for (const ResultCase& c : cases) {
        SetUp();
        cputest::Load(0x8000, c.code);
        cputest::Poke(0x0010, c.memory);
        cputest::Poke(0x1200, c.memory);
        cputest::SetVector(0x0020, 0x1200);
        cputest::StartAt(0x8000, c.p, c.s);
        X.A = c.a;
        X.X = c.x;
        X.Y = c.y;
        cputest::StepOne();
        EXPECT_EQ(X.A, c.wantA) << c.name;
        EXPECT_EQ(X.X, c.wantX) << c.name;
        EXPECT_EQ(X.P, c.wantP) << c.name;
        EXPECT_EQ(X.S, c.wantS) << c.name;
        EXPECT_EQ(cputest::Peek(c.storeAt), c.wantStored) << c.name;
    }
}

TEST_F(CpuBus, ZeroPageReadModifyWriteTouchesTheRamOnce) {
    // DEC $10 and DCP $10 on zero page: one read and one write, straight to RAM.
    cputest::Load(0x8000, {0xC6, 0x10, 0xC7, 0x10});
    RAM[0x10] = 7;
    cputest::StartAt(0x8000);
    X.A = 5;
    cputest::StepOne();
    EXPECT_EQ(RAM[0x10], 6);
    cputest::StepOne();
    EXPECT_EQ(RAM[0x10], 5);
    EXPECT_EQ(X.P & (Z_FLAG | C_FLAG), Z_FLAG | C_FLAG);
    EXPECT_TRUE(accesses.empty());
}

TEST_F(CpuBus, ReadsLeaveTheirByteOnTheDataBus) {
    // LDA ($20),Y: the pointer's high byte is the last byte before the data.
    cputest::Load(0x8000, {0xB1, 0x20, 0x48, 0xA5, 0x30});
    cputest::SetVector(0x0020, 0x1234);
    cputest::Poke(0x1234, 0x77);
    RAM[0x30] = 0x66;
    cputest::StartAt(0x8000);
    cputest::StepOne();
    EXPECT_EQ(X.dataBus, 0x77);
    cputest::StepOne();  // PHA: a write leaves the bus
    EXPECT_EQ(X.dataBus, 0x48) << "the opcode byte was the last read";
    cputest::StepOne();  // LDA $30 from the work RAM
    EXPECT_EQ(X.dataBus, 0x66);
}

// The bus as the first read through a handler at 0x8800 finds it.
int busSeen;
uint8_t FirstBusRead(uint32_t address) {
    if (busSeen < 0) busSeen = X.dataBus;
    return cputest::flat[address];
}

// An opcode read straight from a plain page is on the bus when a handler is
// next reached: the operand's read, or after an instruction that reads no
// operand, the next opcode's.
TEST_F(CpuBus, OpcodeFromAPlainPageIsOnTheBusForTheNextHandler) {
    struct Case {
        const char* what;
        std::vector<uint8_t> code;  // ends at 0x87FF
        uint8_t p;
    };
    const Case cases[] = {
        {"LDA #", {0xA9}, 0x24},
        {"LDA zp", {0xA5}, 0x24},
        {"LDA abs", {0xAD}, 0x24},
        {"LDA (zp),Y", {0xB1}, 0x24},
        {"JSR", {0x20}, 0x24},
        {"BNE taken", {0xD0}, 0x24},
        {"BNE not taken", {0xD0, 0x10}, 0x26},
        {"INX", {0xE8}, 0x24},
        {"PHA", {0x48}, 0x24},
        {"NOP zp skips its operand", {0x04, 0x10}, 0x24},
    };
    for (const Case& c : cases) {
        cputest::ResetMachine();
        SetReadHandler(0x8800, 0x8FFF, FirstBusRead);
        ReadBase[0x8000 >> 11] = cputest::flat;  // 0x8000-0x87FF plain
        readBaseChanges++;
        const uint16_t start = 0x8800 - c.code.size();
        cputest::Load(start, c.code);
        cputest::StartAt(start, c.p);
        busSeen = -1;
        cputest::StepOne();
        cputest::StepOne();
        EXPECT_EQ(busSeen, c.code[0]) << c.what;
    }
}

}  // namespace
