// The configuration file's walkers: the byte layout, nested tables, the
// last-record rule, damaged files and the safe replacement of the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config.h"
#include "testhost.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes go in as they lie in memory, so a number passed by address keeps the host's byte
// order.
void Append(Bytes& out, const void* data, size_t length) {
    const uint8_t* p = (const uint8_t*)data;
    out.insert(out.end(), p, p + length);
}

// One record as the host writes it: key, zero byte, host-order length, value.
Bytes Record(const char* key, const void* value, uint32_t length) {
    Bytes out;
    // The + 1 takes the key's zero byte along. The value gets none of its own: a caller that wants
    // one counts it in the length.
    Append(out, key, strlen(key) + 1);
    Append(out, &length, 4);
    Append(out, value, length);
    return out;
}

Bytes IntRecord(const char* key, int32_t value) { return Record(key, &value, 4); }

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The members add up to 4 + 4 + 8 + 4 = 20 bytes with no padding between them, so two pads make a
// 40-byte value and comparing them with memcmp is exact.
struct Pad {
    uint8_t kind[4];
    uint8_t joystick[4];
    uint16_t code[4];
    uint32_t count;
};

// A small tree shaped like the host's: a root with numbers, a text and two
// nested tables.
struct Vars {
    int32_t rate = 48000;
    // Owned heap memory, released with free(), so a test that sets it must use strdup and not a
    // literal.
    char* palette = nullptr;
    int32_t lines[2] = {8, 0};
    Pad pads[2] = {};
    double scale = 2.5;
    int32_t xres = 640;
};
// The tables below hold the addresses of this object's members. Tests therefore reset it by
// assignment and never swap in another object.
Vars v;

// A null name with a null pointer ends a table. A null name with a pointer, as in rootTable, leads
// to a nested table.
ConfigEntry padTable[] = {{"pads", v.pads, sizeof v.pads}, {nullptr, nullptr, 0}};
ConfigEntry driverTable[] = {{"_xscale", &v.scale, 8}, {"_xres", &v.xres, 4}, {nullptr, nullptr, 0}};
// Size 0 marks a text: the pointer is then the address of a char*, and the length in the file
// comes from the string. Nested tables are written at the place where they are linked.
ConfigEntry rootTable[] = {{"soundrate", &v.rate, 4}, {"cpalette", &v.palette, 0},
                           {"lines", v.lines, 8},     {nullptr, padTable, 0},
                           {nullptr, driverTable, 0}, {nullptr, nullptr, 0}};

struct ConfigFile : ::testing::Test {
    std::string dir, path;
    void SetUp() override {
        // Must come before the assignment, which overwrites the pointer and would leak the text.
        free(v.palette);
        v = Vars();
        dir = testhost::MakeTempDir("config");
        ASSERT_FALSE(dir.empty());
        path = dir + "/zamo98.cfg";
    }
    void TearDown() override {
        free(v.palette);
        // Cleared because the next SetUp frees this pointer again.
        v.palette = nullptr;
        testhost::RemoveTree(dir);
    }
    // The variables are not reset here, so a second Load in one test starts from the values the
    // first one left. A failed write returns from this helper only, not from the calling test.
    void Load(const Bytes& file) {
        ASSERT_TRUE(testhost::WriteFile(path, file));
        LoadZAMOConfig(path.c_str(), rootTable);
    }
};

TEST_F(ConfigFile, WritesRecordsInTableOrderWithHostByteOrder) {
    v.palette = strdup("my.pal");
    v.pads[1].code[2] = 0x1234;
    v.pads[1].count = 3;
    SaveZAMOConfig(path.c_str(), rootTable);
    // Length 7 is the six letters of "my.pal" plus the zero byte, which the writer stores with the
    // text.
    Bytes want = Join({IntRecord("soundrate", 48000), Record("cpalette", "my.pal", 7), Record("lines", v.lines, 8),
                       Record("pads", v.pads, sizeof v.pads), Record("_xscale", &v.scale, 8), IntRecord("_xres", 640)});
    EXPECT_EQ(testhost::ReadFile(path), want);
    // The first record spelled out: the key, its zero byte, length 4, 48000.
    Bytes file = testhost::ReadFile(path);
    // 48000 is 0xBB80, so its four bytes are 80 BB 00 00, lowest first.
    const uint8_t head[] = {'s', 'o', 'u', 'n', 'd', 'r', 'a', 't', 'e', 0, 4, 0, 0, 0, 0x80, 0xBB, 0, 0};
    ASSERT_GE(file.size(), sizeof head);
    EXPECT_EQ(memcmp(file.data(), head, sizeof head), 0);  // little-endian host
}

TEST_F(ConfigFile, NullTextIsLeftOut) {
    SaveZAMOConfig(path.c_str(), rootTable);
    Bytes file = testhost::ReadFile(path);
    // Built from a range, so the zero bytes inside the file do not end the string and the search
    // covers all of it.
    std::string text(file.begin(), file.end());
    EXPECT_EQ(text.find("cpalette"), std::string::npos);
    Bytes want = Join({IntRecord("soundrate", 48000), Record("lines", v.lines, 8), Record("pads", v.pads, sizeof v.pads),
                       Record("_xscale", &v.scale, 8), IntRecord("_xres", 640)});
    EXPECT_EQ(file, want);
}

TEST_F(ConfigFile, RoundTripRestoresEveryVariable) {
    v.rate = 22050;
    v.palette = strdup("/tmp/some palette.pal");
    v.lines[0] = 0;
    v.lines[1] = 7;
    for (int i = 0; i < 2; i++) {
        // The two pads differ (code 273 and count 4, then 274 and 3), so mixing up their order or
        // loading just one would show.
        v.pads[i] = Pad{{0, 1, 1, 0}, {0, 2, 3, 0}, {uint16_t(273 + i), 0x8005, 0x2104, 9}, uint32_t(4 - i)};
    }
    v.scale = 3.75;
    v.xres = 1024;
    SaveZAMOConfig(path.c_str(), rootTable);
    Vars written = v;
    char* writtenPalette = v.palette;
    // The old text is deliberately not freed yet. While it is still allocated, the loader's copy
    // must get a different address, which the pointer comparison below relies on.
    v = Vars();
    LoadZAMOConfig(path.c_str(), rootTable);
    EXPECT_EQ(v.rate, 22050);
    ASSERT_NE(v.palette, nullptr);
    EXPECT_NE(v.palette, writtenPalette);  // a new allocation
    EXPECT_STREQ(v.palette, "/tmp/some palette.pal");
    free(writtenPalette);
    EXPECT_EQ(memcmp(v.lines, written.lines, sizeof v.lines), 0);
    EXPECT_EQ(memcmp(v.pads, written.pads, sizeof v.pads), 0);
    EXPECT_EQ(v.scale, 3.75);
    EXPECT_EQ(v.xres, 1024);
    // Written again, the file is byte for byte the same.
    Bytes first = testhost::ReadFile(path);
    SaveZAMOConfig(path.c_str(), rootTable);
    EXPECT_EQ(testhost::ReadFile(path), first);
}

TEST_F(ConfigFile, HandWrittenFileLastRecordWinsAndWrongLengthsAreIgnored) {
    int16_t shortRate = 11025;
    double scale = 4.0;
    // The unknown key sits in the middle: it has to be stepped over by its length for the later
    // _xscale and _xres records to be found.
    Load(Join({IntRecord("_xres", 800), Record("soundrate", &shortRate, 2), IntRecord("unknown key", 5),
               Record("_xscale", &scale, 8), IntRecord("_xscale", 1), IntRecord("_xres", 1280),
               Record("lines", "\x01\x00\x00\x00", 4)}));
    EXPECT_EQ(v.rate, 48000);  // length 2 for a 4-byte key: left at the default
    EXPECT_EQ(v.xres, 1280);   // the second of two records
    EXPECT_EQ(v.scale, 4.0);   // the record of length 4 after it is ignored
    // The record held 4 bytes for an 8-byte variable. Had it been copied in part, this would be 1.
    EXPECT_EQ(v.lines[0], 8);
    EXPECT_EQ(v.palette, nullptr);
}

TEST_F(ConfigFile, MissingOrEmptyFileLeavesDefaults) {
    LoadZAMOConfig((dir + "/absent.cfg").c_str(), rootTable);
    Load(Bytes());
    EXPECT_EQ(v.rate, 48000);
    EXPECT_EQ(v.xres, 640);
    EXPECT_EQ(v.scale, 2.5);
    EXPECT_EQ(v.palette, nullptr);
}

TEST_F(ConfigFile, DamagedFilesKeepWhatWasReadBefore) {
    struct Case {
        const char* what;
        Bytes tail;
        bool recordAfter;  // a good record follows the damage
    };
    std::string longKey(300, 'k');
    Bytes truncatedValue = IntRecord("soundrate", 1);
    // The length still says 4, but two value bytes remain.
    truncatedValue.resize(truncatedValue.size() - 2);
    Bytes truncatedLength = IntRecord("soundrate", 1);
    // Keeps the key, its zero byte and two of the four length bytes.
    truncatedLength.resize(strlen("soundrate") + 1 + 2);
    Bytes pastEnd = IntRecord("soundrate", 1);
    uint32_t huge = 0xFFFFFFF0u;
    // The length field starts at offset 10, after nine letters and the zero byte. In the finished
    // file the value starts at 28, and 28 + 0xFFFFFFF0 wraps to 12 in 32 bits, so a bounds check
    // done that way would accept it.
    memcpy(&pastEnd[strlen("soundrate") + 1], &huge, 4);
    const Case cases[] = {
        {"key without its zero byte", Bytes{'s', 'o', 'u', 'n', 'd'}, false},
        {"key of 300 characters", Record(longKey.c_str(), "\1\0\0\0", 4), true},
        {"value cut short", truncatedValue, false},
        {"length cut short", truncatedLength, false},
        {"length far past the end", pastEnd, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        v = Vars();
        Bytes file = IntRecord("_xres", 320);
        file.insert(file.end(), c.tail.begin(), c.tail.end());
        // The cut cases get no record after them, because its bytes would fill the gap: "sound"
        // would run on into "soundsoundrate", and a short value would take its missing bytes from
        // the next key.
        if (c.recordAfter) {
            Bytes after = IntRecord("soundrate", 8000);
            file.insert(file.end(), after.begin(), after.end());
        }
        Load(file);
        EXPECT_EQ(v.xres, 320);
        // Neither 1 from the damaged record nor 8000 from the good one behind it.
        EXPECT_EQ(v.rate, 48000);  // the scan ended at the damage
    }
}

TEST_F(ConfigFile, TextValuesAreBoundedTerminatedAndReplaced) {
    // One byte over the limit, the shortest text that must be refused.
    std::string huge(CONFIG_TEXT_MAX + 1, 'x');
    Load(Join({Record("cpalette", "first", 5),  // no zero byte in the file
               Record("cpalette", "second.pal", 11)}));
    ASSERT_NE(v.palette, nullptr);
    EXPECT_STREQ(v.palette, "second.pal");  // the first allocation was freed (leak check)

    Load(Record("cpalette", "abc", 3));
    EXPECT_STREQ(v.palette, "abc");

    // The skipped text leaves the previous value alone instead of clearing it, and _xres shows
    // that the next record was still found.
    Load(Join({Record("cpalette", huge.data(), (uint32_t)huge.size()), IntRecord("_xres", 999)}));
    EXPECT_STREQ(v.palette, "abc");  // too long: skipped, and the scan went on
    EXPECT_EQ(v.xres, 999);

    // A length of zero is a valid empty text, not a null pointer, and it replaces "abc".
    Load(Record("cpalette", "", 0));
    EXPECT_STREQ(v.palette, "");
}

TEST_F(ConfigFile, SavingReplacesTheFileWholeAndLeavesNoTemporary) {
    // Far longer than the new contents, which come to 119 bytes with no palette set. Writing over
    // the old file without shortening it would leave the size at 5000.
    ASSERT_TRUE(testhost::WriteFile(path, Bytes(5000, 0xAA)));
    SaveZAMOConfig(path.c_str(), rootTable);
    Bytes file = testhost::ReadFile(path);
    EXPECT_LT(file.size(), 5000u);
    EXPECT_EQ(file[0], 's');
    struct stat st;
    EXPECT_NE(stat((path + ".tmp").c_str(), &st), 0);

    // A folder that cannot be written: no file, and the loss is reported.
    std::string missing = dir + "/no/such/folder/zamo98.cfg";
    testing::internal::CaptureStderr();
    SaveZAMOConfig(missing.c_str(), rootTable);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error writing configuration file \"" + missing + "\"!\n");
    EXPECT_NE(stat(missing.c_str(), &st), 0);

    // A full disk: the old file stays whole and the loss is reported.
    const Bytes before = testhost::ReadFile(path);
    const std::string temp = path + ".tmp";
    // The new contents go to the temporary name first, so that is where the disk has to be full.
    // Where this cannot be arranged, the check is skipped.
    if (testhost::FullDiskAt(temp)) {
        testing::internal::CaptureStderr();
        SaveZAMOConfig(path.c_str(), rootTable);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error writing configuration file \"" + path + "\"!\n");
        EXPECT_EQ(testhost::ReadFile(path), before);
        unlink(temp.c_str());
    }
}

}  // namespace
