// File names of every kind, the image path split, and uppow2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "testhost.h"

namespace {

// Names are built by ZAMO_MakeFName from a numeric kind, an id and an extension, and compared with
// templates whose {base}, {md5} and {ovr} marks are filled in by Expand. The results depend on
// global state: the base folder, the image path last given to GetFileBase, ZAMOGameInfo, the odirs
// overrides and FSettings.snapName. The fixture sets these up before each test and resets the
// game, the overrides and snapName afterwards. The last two tests need no fixture and check the
// path split and the power-of-two rounding.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contained the searched
    // mark could not loop forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Takes ownership of the returned name and frees it. Null becomes "(null)", which lets a table row
// expect a refusal and avoids building a string from a null pointer.
std::string Take(char* path) {
    std::string text = path ? path : "(null)";
    free(path);
    return text;
}

// A loaded game with a known digest, a base folder and an image path; put
// back to no game at the end.
class FileNames : public ::testing::Test {
protected:
    void SetUp() override {
        testhost::Clear();
        base = testhost::MakeTempDir("names");
        ZAMOI_SetBaseDirectory(base.c_str());
        GetFileBase("/games/smb.nes");
        memset(&game, 0, sizeof game);
        // Gives sixteen different bytes, 12, AB, 44 and so on, so a digest with swapped or
        // repeated bytes would not match.
        for (int i = 0; i < 16; i++) game.md5[i] = (uint8_t)(0x12 + 0x99 * i);
        ZAMOGameInfo = &game;
        md5 = md5_asciistr(game.md5);
        FSettings.snapName = 0;
    }
    void TearDown() override {
        ZAMOGameInfo = nullptr;
        // Tests store pointers to their own local strings here, and those strings are gone by now,
        // so the entries must not reach the next test.
        for (auto& dir : odirs) dir = nullptr;
        FSettings.snapName = 0;
        testhost::RemoveTree(base);
    }
    std::string Expand(const std::string& pattern) {
        // {ovr} stands for the fixed folder /ovr, the same text the table test puts into odirs.
        return Replace(Replace(Replace(pattern, "{base}", base), "{md5}", md5), "{ovr}", "/ovr");
    }
    GameInfo game;
    std::string base;
    std::string md5;
};

struct NameCase {
    int32_t kind, id;
    const char* ext;
    int32_t snapName;
    // Index into odirs. The tables pair entry 0 with kinds 1 and 10, 1 with kind 2, 2 with kinds 3
    // and 9, 3 with kind 4, and 4 with kind 6.
    int32_t overrideEntry;  // -1: none
    const char* expected;
};

TEST_F(FileNames, EveryKindWithoutExistingFiles) {
    const NameCase cases[] = {
        {1, 3, nullptr, 0, -1, "{base}/zms/smb.{md5}.zm3"},
        {1, 0, nullptr, 0, 0, "{ovr}/smb.{md5}.zm0"},
        {2, 7, "png", 1, -1, "{base}/snaps/smb-7.png"},
        {2, 7, "png", 1, 1, "{ovr}/smb-7.png"},
        {2, 7, "png", 0, -1, "{base}/snaps/7.png"},
        {2, 7, "png", 0, 1, "{ovr}/7.png"},
        {3, 0, "sav", 0, -1, "{base}/sav/smb.{md5}.sav"},
        {3, 0, "sav", 0, 2, "{ovr}/smb.{md5}.sav"},
        {4, 0, nullptr, 0, -1, "{base}/cheats/smb.cht"},
        {4, 0, nullptr, 0, 3, "{ovr}/smb.cht"},
        {5, 0, nullptr, 0, -1, "{base}/disksys.rom"},
        {6, 0, nullptr, 0, -1, "{base}/gameinfo/smb.pal"},
        {6, 0, nullptr, 0, 4, "{ovr}/smb.pal"},
        {7, 0, nullptr, 0, -1, "{base}/gg.rom"},
        {8, 0, nullptr, 0, -1, "/games/smb.nes.ips"},
        {9, 0, nullptr, 0, -1, "{base}/sav/smb.{md5}.fds"},
        {9, 0, nullptr, 0, 2, "{ovr}/smb.{md5}.fds"},
        {10, 4, nullptr, 0, -1, "{base}/zms/smb.{md5}.4.zmm"},
        {10, 4, nullptr, 0, 0, "{ovr}/smb.{md5}.4.zmm"},
        {11, 0, nullptr, 0, -1, "{base}/m590plqd94fo.tmp"},
        {0, 0, nullptr, 0, -1, "(null)"},
        {12, 0, nullptr, 0, -1, "(null)"},
        {-1, 0, nullptr, 0, -1, "(null)"},
    };
    for (const NameCase& c : cases) {
        // Clears the override of the previous row, which would otherwise still redirect this one.
        for (auto& dir : odirs) dir = nullptr;
        if (c.overrideEntry >= 0) odirs[c.overrideEntry] = "/ovr";
        FSettings.snapName = c.snapName;
        EXPECT_EQ(Take(ZAMO_MakeFName(c.kind, c.id, c.ext)), Expand(c.expected))
            << "kind " << c.kind << " override " << c.overrideEntry;
    }
    // Holds for the unknown kinds 0, 12 and -1 as well: they give null without reporting an error.
    EXPECT_TRUE(testhost::errors.empty());
}

// The movies' own override entry names no file; folders that do not belong to
// a kind are not used for it.
TEST_F(FileNames, OverridesOnlyReachTheirOwnKinds) {
    odirs[5] = "/movies";
    odirs[1] = "/snaps";
    EXPECT_EQ(Take(ZAMO_MakeFName(10, 1, nullptr)), Expand("{base}/zms/smb.{md5}.1.zmm"));
    EXPECT_EQ(Take(ZAMO_MakeFName(5, 0, nullptr)), Expand("{base}/disksys.rom"));
    EXPECT_EQ(Take(ZAMO_MakeFName(7, 0, nullptr)), Expand("{base}/gg.rom"));
}

TEST_F(FileNames, PlainNameIsUsedWhenThatFileExists) {
    // The folders must exist before the loop can write files into them; the quotes keep the shell
    // from splitting the path.
    ASSERT_EQ(system(("mkdir -p '" + base + "/zms' '" + base + "/sav' '" + base + "/o'").c_str()), 0);
    const NameCase cases[] = {
        {1, 3, nullptr, 0, -1, "{base}/zms/smb.zm3"},
        {3, 0, "sav", 0, -1, "{base}/sav/smb.sav"},
        {10, 2, nullptr, 0, -1, "{base}/zms/smb.2.zmm"},
        {1, 5, nullptr, 0, 0, "{base}/o/smb.zm5"},
        {3, 0, "sav", 0, 2, "{base}/o/smb.sav"},
        {10, 6, nullptr, 0, 0, "{base}/o/smb.6.zmm"},
    };
    // Lives outside the loop because odirs keeps only the pointer to its text.
    std::string ovr = base + "/o";
    for (const NameCase& c : cases) {
        for (auto& dir : odirs) dir = nullptr;
        if (c.overrideEntry >= 0) odirs[c.overrideEntry] = ovr.c_str();
        std::string plain = Expand(c.expected);
        // Creating the file is what changes the result: with it in place the name without the
        // digest is chosen.
        ASSERT_TRUE(testhost::WriteFile(plain, {1}));
        EXPECT_EQ(Take(ZAMO_MakeFName(c.kind, c.id, c.ext)), plain);
    }
    // Another slot's plain file does not count.
    EXPECT_EQ(Take(ZAMO_MakeFName(1, 4, nullptr)), Expand("{base}/o/smb.{md5}.zm4"));
}

TEST_F(FileNames, PerGameKindsNeedALoadedGame) {
    ZAMOGameInfo = nullptr;
    // These four kinds carry the digest in their names and so return null without a game; the two
    // kinds below use only the image's path or base name.
    for (int kind : {1, 3, 9, 10}) EXPECT_EQ(ZAMO_MakeFName(kind, 0, "sav"), nullptr) << kind;
    EXPECT_EQ(Take(ZAMO_MakeFName(4, 0, nullptr)), Expand("{base}/cheats/smb.cht"));
    EXPECT_EQ(Take(ZAMO_MakeFName(8, 0, nullptr)), "/games/smb.nes.ips");
}

TEST_F(FileNames, OverLongPathIsRefusedNotCut) {
    std::string longName = "/games/" + std::string(2040, 'x') + ".nes";
    GetFileBase(longName.c_str());
    EXPECT_EQ(ZAMO_MakeFName(8, 0, nullptr), nullptr);  // 2055 characters
    EXPECT_EQ(ZAMO_MakeFName(1, 0, nullptr), nullptr);
    ASSERT_EQ(testhost::errors.size(), 2u);
    EXPECT_EQ(testhost::errors[0], "File name too long (more than 2047 characters).");
    // Kinds that do not use the image's name are still made.
    EXPECT_EQ(Take(ZAMO_MakeFName(7, 0, nullptr)), Expand("{base}/gg.rom"));

    testhost::Clear();
    // With "/smb.cht" this makes 2048 characters, one more than the limit of 2047.
    std::string longOverride(2040, 'o');
    odirs[3] = longOverride.c_str();
    // Puts the short image name back, so that the override alone makes the path too long.
    GetFileBase("/games/smb.nes");
    EXPECT_EQ(ZAMO_MakeFName(4, 0, nullptr), nullptr);
    EXPECT_EQ(testhost::errors.size(), 1u);
}

TEST_F(FileNames, OverLongImagePartsAreRefusedEvenWhenTheyWouldBeCut) {
    std::string longFolder = "/" + std::string(3000, 'd') + "/smb.nes";
    GetFileBase(longFolder.c_str());
    EXPECT_EQ(ZAMO_MakeFName(8, 0, nullptr), nullptr);
    // Kind 4 uses only the base name, here the short "smb", yet it is refused too: an image path
    // with an over-long part counts for the kinds that use any of it.
    EXPECT_EQ(ZAMO_MakeFName(4, 0, nullptr), nullptr);

    std::string longBase(3000, 'b');
    ZAMOI_SetBaseDirectory(longBase.c_str());
    GetFileBase("/games/smb.nes");
    EXPECT_EQ(ZAMO_MakeFName(5, 0, nullptr), nullptr);
    // The image lies outside the base folder, so an over-long base does not affect its patch name.
    EXPECT_EQ(Take(ZAMO_MakeFName(8, 0, nullptr)), "/games/smb.nes.ips");
    ZAMOI_SetBaseDirectory(base.c_str());
    EXPECT_EQ(Take(ZAMO_MakeFName(5, 0, nullptr)), Expand("{base}/disksys.rom"));
}

TEST(GetFileBase, SplitsFolderBaseAndExtension) {
    // The last slash ends the folder, which is "." when there is none, and the last dot behind it
    // starts the extension. A dot in the folder does not count, and one that begins the name
    // belongs to the base.
    struct Case {
        const char* path;
        const char* folder;
        const char* base;
        const char* ext;
        const char* ips;
    } cases[] = {
        {"/games/smb.nes", "/games", "smb", ".nes", "/games/smb.nes.ips"},
        {"smb", ".", "smb", "", "./smb.ips"},
        {"/my.games/smb", "/my.games", "smb", "", "/my.games/smb.ips"},
        {"/games/.hidden", "/games", ".hidden", "", "/games/.hidden.ips"},
        {"a.b.c", ".", "a.b", ".c", "./a.b.c.ips"},
        {"/smb.nes", "", "smb", ".nes", "/smb.nes.ips"},
        {"dir/", "dir", "", "", "dir/.ips"},
        {"x.", ".", "x", ".", "./x..ips"},
    };
    for (const Case& c : cases) {
        GetFileBase(c.path);
        EXPECT_STREQ(FileBaseDirectory, c.folder) << c.path;
        EXPECT_STREQ(FileBase, c.base) << c.path;
        EXPECT_STREQ(FileExt, c.ext) << c.path;
        // Joins the parts again with a slash and ".ips". That is why "/smb.nes" has an empty
        // folder, and why "x." gives "./x..ips".
        EXPECT_EQ(Take(ZAMO_MakeFName(8, 0, nullptr)), c.ips);
    }
}

TEST(Uppow2, RoundsUpToAPowerOfTwo) {
    // Powers of two stay as they are and 17 goes up to 32. Above 0x80000000 the next power does
    // not fit in 32 bits and the result is 0, which is also the result for 0.
    const uint32_t cases[][2] = {{0, 0},           {1, 1},           {2, 2},          {3, 4},
                                 {16, 16},         {17, 32},         {0x40000001u, 0x80000000u},
                                 {0x80000000u, 0x80000000u},         {0x80000001u, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : cases) EXPECT_EQ(uppow2(c[0]), c[1]) << c[0];
}

}  // namespace
