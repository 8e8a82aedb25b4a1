// The cheat list: its file, periodic RAM writes and read substitution as the
// processor sees it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "cpu_testbus.h"
#include "driver.h"
#include "testhost.h"

namespace {

// Cheats enter the list from a text file or through ZAMOI_AddCheat, and the tests then compare the
// result as a whole: the list through Listed(), the bytes of the written file, RAM after a
// periodic pass, or what the ARead handlers return. The list, savecheats, RAM, the handler table
// and ZAMOGameInfo are global, so the CheatList fixture sets them up before each test and lets go
// of them afterwards. A null file name stands for the game's own file, which depends on the base
// folder and game name set in SetUp. A flush ends a list: it writes when something changed, unless
// told not to, and leaves the list empty.
struct Cheat {
    std::string name;
    uint32_t address;
    uint8_t value;
    // compare is -1 when the cheat has no compare value, otherwise the byte the real read must
    // give. kind is 1 for a cheat that substitutes reads and 0 for one that is written into RAM
    // periodically.
    int32_t compare, enabled, kind;
    bool operator==(const Cheat& o) const {
        return name == o.name && address == o.address && value == o.value && compare == o.compare &&
               enabled == o.enabled && kind == o.kind;
    }
};

// Lets a failed comparison print cheats in readable form. The value goes through int because a
// uint8_t would print as a character. std::hex stays in force for the fields after it, so a
// compare of -1 shows as ffffffff.
std::ostream& operator<<(std::ostream& out, const Cheat& c) {
    return out << "{" << c.name << " " << std::hex << c.address << ":" << int(c.value) << ":" << c.compare << " e"
               << c.enabled << " k" << c.kind << "}";
}

// A lambda without captures converts to a plain function pointer, so the vector has to travel
// through the void* argument.
std::vector<Cheat> Listed() {
    std::vector<Cheat> list;
    ZAMOI_ListCheats(
        [](char* name, uint32_t a, uint8_t v, int32_t c, int32_t e, int32_t k, void* data) -> int32_t {
            // The name is copied into a std::string here, so a list taken before a flush can still
            // be compared after it.
            static_cast<std::vector<Cheat>*>(data)->push_back({name, a, v, c, e, k});
            return 1;
        },
        &list);
    return list;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Two fixed answers one apart, so that a compare value of 0x50 matches one handler and misses the
// other.
uint8_t Answer51(uint32_t) { return 0x51; }
uint8_t Answer50(uint32_t) { return 0x50; }
// Counts real reads through CountedRead. It is shared by the whole program, so a test sets it to 0
// before relying on it.
int realReads;
uint8_t CountedRead(uint32_t) {
    realReads++;
    return 0x50;
}

// A loaded game named smb with a base folder holding a cheats folder; the
// list is dropped unwritten at the end.
class CheatList : public ::testing::Test {
protected:
    // The order matters: the base folder and the game name must be known before a null file name
    // can lead to base/cheats/smb.cht, which cheatFile spells out for the checks. The cheats
    // folder is made here because a save into a missing folder fails, as
    // UnwritableFileIsReportedAndTheListDropped shows.
    void SetUp() override {
        testhost::Clear();
        base = testhost::MakeTempDir("cheats");
        mkdir((base + "/cheats").c_str(), 0755);
        ZAMOI_SetBaseDirectory(base.c_str());
        GetFileBase("/games/smb.nes");
        memset(&game, 0, sizeof game);
        ZAMOGameInfo = &game;
        ZAMO_ResetMemoryMap();
        ZAMO_CheatResetRAM();
        // The size is in kilobytes: 2 covers addresses 0x0000 to 0x07FF, backed by RAM.
        ZAMO_CheatAddRAM(2, 0x0000, RAM);
        ZAMO_PowerCheats();
        cheatFile = base + "/cheats/smb.cht";
    }
    // The cast selects the form that takes a FILE* and a nosave flag, since the one-argument calls
    // pass a path. With the flag at 1 a changed list is dropped, so nothing is written while the
    // folder is being cleared. ZAMOGameInfo points at a member of this fixture and must not
    // outlive it.
    void TearDown() override {
        ZAMO_FlushGameCheats((FILE*)nullptr, 1);
        ZAMO_CheatResetRAM();
        ZAMO_ResetMemoryMap();
        ZAMOGameInfo = nullptr;
        testhost::RemoveTree(base);
    }
    // The text goes to hand.cht, not to the game's own file, so a later flush with a null name
    // creates cheatFile afresh. A failed ASSERT leaves just this helper, and the test body carries
    // on.
    void LoadText(const std::string& text) {
        std::string path = base + "/hand.cht";
        ASSERT_TRUE(testhost::WriteFile(path, std::vector<uint8_t>(text.begin(), text.end())));
        ZAMO_LoadGameCheats(path.c_str());
    }
    GameInfo game;
    std::string base, cheatFile;
};

// S marks a substitute, C says that a compare value follows the value, and a colon before the
// address means disabled. Without C the third field belongs to the name, so S8000:ff:50:Jump gives
// a cheat called 50:Jump with no compare value. The carriage return is cut off and the tab becomes
// a space.
TEST_F(CheatList, HandWrittenFileGivesCheatsWithFlagsAndNames) {
    LoadText(
        "0300:09:Lives\n"
        "SC8000:ff:50:Jump\n"
        "S8000:ff:50:Jump\n"
        ":0301:02:Off\r\n"
        "SC:9000:01:02:All flags\n"
        "0302:03:Tab\there\n");
    const std::vector<Cheat> want = {
        {"Lives", 0x0300, 0x09, -1, 1, 0},    {"Jump", 0x8000, 0xFF, 0x50, 1, 1},
        {"50:Jump", 0x8000, 0xFF, -1, 1, 1},  {"Off", 0x0301, 0x02, -1, 0, 0},
        {"All flags", 0x9000, 0x01, 0x02, 0, 1}, {"Tab here", 0x0302, 0x03, -1, 1, 0},
    };
    EXPECT_EQ(Listed(), want);
    // Loading is not a change, so a flush straight after it would write nothing.
    EXPECT_EQ(savecheats, 0);
}

TEST_F(CheatList, MalformedLinesAreSkippedAndNothingOverruns) {
    // No newline separates the run of x from 0311:02:Tail, so both belong to one line and the tail
    // must not turn up as a cheat of its own.
    std::string overlong = "0310:01:" + std::string(5000, 'x') + "0311:02:Tail\n";
    LoadText(
        "\n"
        "garbage\n"
        "C0300:09\n"            // compare flag without a compare value
        "0300\n"                // no value
        "-001:05:Negative\n"    // a sign makes no address
        "0303:-1:Negative\n"    // nor a value
        "0304:7\n"              // short line: the name would start past its end
        "CS0305:01:Wrong order\n" + overlong +
        "0306:06:After");
    std::vector<Cheat> got = Listed();
    // The cheats at 0x0304, 0x0310 and 0x0306 survive. The last one counts although its line has
    // no newline. The check is an ASSERT because the lines below index into the vector.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (Cheat{"", 0x0304, 0x07, -1, 1, 0}));
    EXPECT_EQ(got[1].address, 0x0310u);
    // A line is cut after 2047 characters. The prefix 0310:01: takes 8 of them, which leaves 2039
    // for the name.
    EXPECT_EQ(got[1].name, std::string(2047 - 8, 'x'));  // the rest of the overlong line is dropped
    EXPECT_EQ(got[2], (Cheat{"After", 0x0306, 0x06, -1, 1, 0}));
}

TEST_F(CheatList, WrittenFileReadsBackAndKeepsTheLineFormat) {
    ZAMOI_AddCheat("Lives", 0x0300, 0x09, -1, 0);
    ZAMOI_AddCheat("Jump", 0x8000, 0xFF, 0x50, 1);
    // A line break kept in the name would split the entry in two when the file is read back, so it
    // is written as a space.
    ZAMOI_AddCheat("Split\nname", 0xABCD, 0x0E, -1, 1);
    ZAMOI_AddCheat("Both", 0x0123, 0x45, 0x67, 0);
    // Index 3 is Both, the last one added. Disabled and with a compare value but no S, it has to
    // come out with the prefix C followed by a colon.
    ZAMOI_ToggleCheat(3);
    EXPECT_EQ(savecheats, 1);
    std::vector<Cheat> before = Listed();
    ZAMO_FlushGameCheats(nullptr);
    // Addresses are four lower-case hex digits and values two, both padded with zeros: 0x0E
    // becomes 0e and 0x0123 becomes 0123.
    EXPECT_EQ(Text(testhost::ReadFile(cheatFile)),
              "0300:09:Lives\n"
              "SC8000:ff:50:Jump\n"
              "Sabcd:0e:Split name\n"
              "C:0123:45:67:Both\n");
    EXPECT_TRUE(Listed().empty());
    ZAMO_LoadGameCheats(nullptr);
    // The replaced line break is the one difference a round trip may make; flags, compare values
    // and order must all return unchanged.
    before[2].name = "Split name";
    EXPECT_EQ(Listed(), before);
    EXPECT_EQ(savecheats, 0);
}

TEST_F(CheatList, DisablingTheFirstWritesItWithAColon) {
    LoadText("0300:09:Lives\nSC8000:ff:50:Jump\n");
    // The return value is the new state, 0 for disabled. A missing index gives -1 instead, as
    // EditingKeepsOrSkipsFieldsAsAsked checks.
    EXPECT_EQ(ZAMOI_ToggleCheat(0), 0);
    ZAMO_FlushGameCheats(nullptr);
    EXPECT_EQ(Text(testhost::ReadFile(cheatFile)), ":0300:09:Lives\nSC8000:ff:50:Jump\n");
}

TEST_F(CheatList, UnchangedListIsNotWrittenAndEmptiedListDeletesTheFile) {
    testhost::WriteFile(cheatFile, {'0', '3', '0', '0', ':', '0', '9', ':', 'L', '\n'});
    ZAMO_LoadGameCheats(nullptr);
    ASSERT_EQ(Listed().size(), 1u);
    // The file is changed behind the list's back. If the flush rewrote an unchanged list, the
    // cheat line would replace this marker.
    testhost::WriteFile(cheatFile, {'#', '\n'});
    ZAMO_FlushGameCheats(nullptr);
    EXPECT_EQ(Text(testhost::ReadFile(cheatFile)), "#\n");  // not changed, not written

    testhost::WriteFile(cheatFile, {'0', '3', '0', '0', ':', '0', '9', ':', 'L', '\n'});
    ZAMO_LoadGameCheats(nullptr);
    EXPECT_EQ(ZAMOI_DelCheat(0), 1);
    EXPECT_EQ(ZAMOI_DelCheat(0), 0);
    ZAMO_FlushGameCheats(nullptr);
    // Opening the file directly tells a deleted file from one that was left behind empty.
    FILE* fp = fopen(cheatFile.c_str(), "rb");
    EXPECT_EQ(fp, nullptr) << "the cheat file should be gone";
    if (fp) fclose(fp);
}

TEST_F(CheatList, UnwritableFileIsReportedAndTheListDropped) {
    testhost::RemoveTree(base + "/cheats");
    ZAMOI_AddCheat("Lives", 0x0300, 0x09, -1, 0);
    ZAMO_FlushGameCheats(nullptr);
    EXPECT_EQ(testhost::errors, std::vector<std::string>{"Error saving cheats."});
    EXPECT_TRUE(Listed().empty());
}

// The new text goes to a .tmp file beside the target first, so a write that fails midway leaves
// the old file as it was. Both ways to name the target are tried: null for the game's own file,
// and an explicit path.
TEST_F(CheatList, FailedRewriteKeepsTheOldFileWhole) {
    const std::vector<uint8_t> old = {'0', '3', '0', '0', ':', '0', '9', ':', 'L', '\n'};
    for (const std::string& path : {cheatFile, base + "/given.cht"}) {
        testhost::Clear();
        ASSERT_TRUE(testhost::WriteFile(path, old));
        ZAMO_LoadGameCheats(path.c_str());
        // Without a change the flush would have nothing to write and the full disk would never be
        // met.
        ZAMOI_AddCheat("More", 0x0301, 0x05, -1, 0);
        // Where the full disk cannot be set up, the test ends here without a failure.
        if (!testhost::FullDiskAt(path + ".tmp")) return;
        ZAMO_FlushGameCheats(path == cheatFile ? nullptr : path.c_str());
        EXPECT_EQ(testhost::errors, std::vector<std::string>{"Error saving cheats."}) << path;
        EXPECT_EQ(testhost::ReadFile(path), old) << path;
        EXPECT_TRUE(Listed().empty());
    }
}

TEST_F(CheatList, NosaveDropsAChangedListUnwritten) {
    ZAMOI_AddCheat("Lives", 0x0300, 0x09, -1, 0);
    ZAMO_FlushGameCheats((FILE*)nullptr, 1);
    EXPECT_TRUE(testhost::ReadFile(cheatFile).empty());
    EXPECT_TRUE(Listed().empty());
}

TEST_F(CheatList, EditingKeepsOrSkipsFieldsAsAsked) {
    ZAMOI_AddCheat("A", 0x0300, 0x09, 0x10, 1);
    // A null name and -1 for address, value and enabled keep what is there. For compare, -1 is
    // itself a value, so 0x10 is replaced by no compare value, and kind is stored as given, going
    // from 1 to 0.
    EXPECT_EQ(ZAMOI_SetCheat(0, nullptr, -1, -1, -1, -1, 0), 1);
    EXPECT_EQ(Listed(), (std::vector<Cheat>{{"A", 0x0300, 0x09, -1, 1, 0}}));
    EXPECT_EQ(ZAMOI_SetCheat(0, "B", 0x0400, 0x33, 0x44, 0, 1), 1);
    EXPECT_EQ(Listed(), (std::vector<Cheat>{{"B", 0x0400, 0x33, 0x44, 0, 1}}));
    EXPECT_EQ(ZAMOI_SetCheat(1, "C", 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(ZAMOI_ToggleCheat(1), -1);
    char* name = nullptr;
    uint32_t address = 0;
    int32_t compare = 0;
    // Null output pointers are skipped, so a caller can ask for just the fields it wants.
    EXPECT_EQ(ZAMOI_GetCheat(0, &name, &address, nullptr, &compare, nullptr, nullptr), 1);
    EXPECT_STREQ(name, "B");
    EXPECT_EQ(address, 0x0400u);
    EXPECT_EQ(compare, 0x44);
    EXPECT_EQ(ZAMOI_GetCheat(1, &name, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(CheatList, PeriodicCheatsWriteOnlyEnabledCheatsIntoCheatRam) {
    uint8_t wram[0x2000] = {};
    // 8 KB from 0x6000 ends at 0x7FFF, so the cheat called Save lands in the last byte of the
    // buffer, wram[0x1FFF].
    ZAMO_CheatAddRAM(8, 0x6000, wram);
    ZAMOI_AddCheat("Lives", 0x0300, 0x09, 0x55, 0);  // the compare value plays no part
    ZAMOI_AddCheat("Off", 0x0301, 0x07, -1, 0);
    ZAMOI_ToggleCheat(1);
    ZAMOI_AddCheat("Save", 0x7FFF, 0x42, -1, 0);
    ZAMOI_AddCheat("Rom", 0x8000, 0x11, -1, 0);  // not cheat RAM: nothing to write
    ZAMOI_AddCheat("Sub", 0x0302, 0x11, -1, 1);  // substitutes, never writes
    RAM[0x300] = RAM[0x301] = RAM[0x302] = 0;
    for (int frame = 0; frame < 3; frame++) {
        // Spoiling the byte in each round shows that the cheat writes again on each call, not just
        // once.
        RAM[0x300] = 0x01;  // the game spends a life each frame
        ZAMO_ApplyPeriodicCheats();
        EXPECT_EQ(RAM[0x300], 0x09);
    }
    EXPECT_EQ(RAM[0x301], 0x00);
    EXPECT_EQ(RAM[0x302], 0x00);
    EXPECT_EQ(wram[0x1FFF], 0x42);
}

// Cheats are numbered in the order they were added: Miss 0, Hit 1, First 2, Second 3. Miss needs a
// real 0x50 but the handler gives 0x51, which passes through; Hit finds its 0x50 and gives 0xEE.
TEST_F(CheatList, SubstitutionHonoursCompareAndTheFirstCheatOfAnAddress) {
    SetReadHandler(0x8000, 0x8000, Answer51);
    SetReadHandler(0x8001, 0x8001, Answer50);
    ZAMOI_AddCheat("Miss", 0x8000, 0xEE, 0x50, 1);
    ZAMOI_AddCheat("Hit", 0x8001, 0xEE, 0x50, 1);
    EXPECT_EQ(ARead[0x8000](0x8000), 0x51);
    EXPECT_EQ(ARead[0x8001](0x8001), 0xEE);

    ZAMOI_AddCheat("First", 0x9000, 0x01, -1, 1);
    ZAMOI_AddCheat("Second", 0x9000, 0x02, -1, 1);
    EXPECT_EQ(ARead[0x9000](0x9000), 0x01);
    ZAMOI_ToggleCheat(2);
    EXPECT_EQ(ARead[0x9000](0x9000), 0x02);
    // First is still on the list but disabled. Deleting Second therefore leaves no active
    // substitute at 0x9000, and the entry returns to ANull.
    ZAMOI_DelCheat(3);
    EXPECT_EQ(ARead[0x9000], ANull) << "the handler is back once no cheat is left";

    // Without a compare value the real read does not happen at all.
    realReads = 0;
    SetReadHandler(0xA000, 0xA000, CountedRead);
    ZAMOI_AddCheat("Quiet", 0xA000, 0x77, -1, 1);
    EXPECT_EQ(ARead[0xA000](0xA000), 0x77);
    EXPECT_EQ(realReads, 0);
    // Dropping the list must also put back the handlers it had replaced, each one at its own
    // address.
    ZAMO_FlushGameCheats((FILE*)nullptr, 1);
    EXPECT_EQ(ARead[0x8000], Answer51);
    EXPECT_EQ(ARead[0x8001], Answer50);
    EXPECT_EQ(ARead[0xA000], CountedRead);
    EXPECT_EQ(numsubcheats, 0);
}

TEST_F(CheatList, ProcessorSeesSubstitutionOnlyThroughAbsoluteReads) {
    cputest::ResetMachine();
    // Each result is stored at its own address from 0x0300 to 0x0305, so one run shows all six
    // reads. X is 0 for the indexed forms, which makes them reach the same byte as the plain ones.
    const std::vector<uint8_t> program = {
        0xA2, 0xFF, 0x9A,        // LDX #$FF; TXS
        0xA2, 0x00,              // LDX #0
        0xAD, 0x10, 0x00,        // LDA $0010
        0x8D, 0x00, 0x03,        // STA $0300
        0xA5, 0x10,              // LDA $10
        0x8D, 0x01, 0x03,        // STA $0301
        0xBD, 0x10, 0x00,        // LDA $0010,X
        0x8D, 0x02, 0x03,        // STA $0302
        0xB5, 0x10,              // LDA $10,X
        0x8D, 0x03, 0x03,        // STA $0303
        0xA9, 0x22, 0x48,        // LDA #$22; PHA (to 0x01FF)
        0xA9, 0x00, 0x68,        // LDA #0; PLA
        0x8D, 0x04, 0x03,        // STA $0304
        0xAD, 0xFF, 0x01,        // LDA $01FF
        0x8D, 0x05, 0x03,        // STA $0305
        0x02,                    // jam
    };
    cputest::Load(0x8000, program);
    cputest::SetVector(0xFFFC, 0x8000);
    RAM[0x10] = 0x11;
    ZAMO_CheatResetRAM();
    ZAMO_CheatAddRAM(2, 0x0000, RAM);
    ZAMO_PowerCheats();
    ZAMOI_AddCheat("Zero page", 0x0010, 0x99, -1, 1);
    ZAMOI_AddCheat("Stack", 0x01FF, 0x77, -1, 1);
    X6502_Power();
    // The loop is bounded so that a program that never reaches the jam opcode fails the ASSERT
    // below instead of hanging the test.
    for (int slice = 0; slice < 20 && !X.jammed; slice++) X6502_Run(341);
    ASSERT_TRUE(X.jammed) << "the program did not reach its end";
    EXPECT_EQ(RAM[0x300], 0x99) << "absolute";
    EXPECT_EQ(RAM[0x301], 0x11) << "zero page";
    EXPECT_EQ(RAM[0x302], 0x99) << "absolute,X";
    EXPECT_EQ(RAM[0x303], 0x11) << "zero page,X";
    // A was set to 0 between the push and the pull, so 0x22 can only have come from the stack byte
    // itself, not from the cheat's 0x77.
    EXPECT_EQ(RAM[0x304], 0x22) << "pull from the stack";
    EXPECT_EQ(RAM[0x305], 0x77) << "absolute read of the stack";
}

}  // namespace
