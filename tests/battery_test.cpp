// Battery saves: the board's areas back to back in the game's save file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "testhost.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Byte i is (seed + 3 * i) mod 256: seed 200 gives 200, 203, ... and wraps to 1 at i = 19. As 3
// and 256 share no factor, the pattern repeats only after 256 bytes, so data shifted by less than
// that compares unequal.
Bytes Filled(size_t length, uint8_t seed) {
    Bytes data(length);
    for (size_t i = 0; i < length; i++) data[i] = (uint8_t)(seed + i * 3);
    return data;
}

// A test starts with a fresh directory holding an empty sav folder, a made-up digest, and a board
// that has a battery but no areas yet. The save's name joins the game's base name and the digest,
// so SetUp fixes both before it builds savePath.
class BatterySaves : public ::testing::Test {
protected:
    void SetUp() override {
        testhost::Clear();
        base = testhost::MakeTempDir("battery");
        ASSERT_EQ(mkdir((base + "/sav").c_str(), 0755), 0);
        ZAMOI_SetBaseDirectory(base.c_str());
        GetFileBase("/games/zelda.nes");
        memset(&game, 0, sizeof game);
        for (int i = 0; i < 16; i++) game.md5[i] = (uint8_t)(i * 17 + 3);
        // The global points into the fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        ZAMOGameInfo = &game;
        savePath = base + "/sav/zelda." + md5_asciistr(game.md5) + ".sav";
        memset(&cart, 0, sizeof cart);
        cart.battery = 1;
    }
    void TearDown() override {
        ZAMOGameInfo = nullptr;
        testhost::RemoveTree(base);
    }
    // Stores the vector's own buffer, not a copy: the vector must stay alive and keep its size
    // while cart is used.
    void SetArea(int index, Bytes& area) {
        cart.SaveGame[index] = area.data();
        cart.SaveGameLen[index] = (uint32_t)area.size();
    }
    // lstat looks at the name itself, so a symbolic link counts as existing whatever its target.
    bool Exists(const std::string& path) {
        struct stat info;
        return lstat(path.c_str(), &info) == 0;
    }

    GameInfo game;
    CartBoardInfo cart;
    std::string base, savePath;
};

TEST_F(BatterySaves, AreasAreWrittenBackToBackWithoutHeader) {
    Bytes wram = Filled(8192, 1), extra = Filled(128, 200);
    SetArea(0, wram);
    SetArea(1, extra);
    ZAMO_SaveGameSave(&cart);
    Bytes expected = wram;
    expected.insert(expected.end(), extra.begin(), extra.end());
    Bytes written = testhost::ReadFile(savePath);
    EXPECT_EQ(written.size(), 8320u);
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(Exists(savePath + ".tmp"));
    EXPECT_TRUE(testhost::errors.empty());

    // Read back into fresh areas; an unset area between takes no room.
    Bytes wram2(8192, 0), extra2(128, 0);
    SetArea(0, wram2);
    SetArea(1, extra2);
    ZAMO_LoadGameSave(&cart);
    EXPECT_EQ(wram2, wram);
    EXPECT_EQ(extra2, extra);

    Bytes a = Filled(16, 5), c = Filled(8, 9);
    // Clears the pointers but not the lengths: index 1 still says 128 bytes, so it is the null
    // pointer that makes an area take no room. The new save is 16 + 8 = 24 bytes and replaces the
    // 8320 of before.
    memset(&cart.SaveGame, 0, sizeof cart.SaveGame);
    SetArea(0, a);
    SetArea(2, c);
    ZAMO_SaveGameSave(&cart);
    expected = a;
    expected.insert(expected.end(), c.begin(), c.end());
    EXPECT_EQ(testhost::ReadFile(savePath), expected);
}

TEST_F(BatterySaves, ShortFileFillsTheAreasAsFarAsItReaches) {
    ASSERT_TRUE(testhost::WriteFile(savePath, Filled(100, 7)));
    Bytes first(64, 0xEE), second(64, 0xEE);
    SetArea(0, first);
    SetArea(1, second);
    ZAMO_LoadGameSave(&cart);
    Bytes file = Filled(100, 7);
    // The 100 bytes split into 64 for the first area and 36 for the second, whose last 28 keep
    // 0xEE.
    EXPECT_EQ(first, Bytes(file.begin(), file.begin() + 64));
    Bytes expected(file.begin() + 64, file.end());
    expected.resize(64, 0xEE);
    EXPECT_EQ(second, expected);
}

TEST_F(BatterySaves, MissingFileLeavesTheAreas) {
    Bytes area(32, 0x5A);
    SetArea(0, area);
    ZAMO_LoadGameSave(&cart);
    EXPECT_EQ(area, Bytes(32, 0x5A));
    EXPECT_TRUE(testhost::errors.empty());
}

TEST_F(BatterySaves, PlainNamedFileIsReadAndRewritten) {
    std::string plain = base + "/sav/zelda.sav";
    ASSERT_TRUE(testhost::WriteFile(plain, Filled(16, 40)));
    Bytes area(16, 0);
    SetArea(0, area);
    ZAMO_LoadGameSave(&cart);
    EXPECT_EQ(area, Filled(16, 40));
    area[0] = 0x99;
    // With only the plain name present, the save goes back to that file instead of starting a
    // second one under the digest name.
    ZAMO_SaveGameSave(&cart);
    EXPECT_EQ(testhost::ReadFile(plain), area);
    EXPECT_FALSE(Exists(savePath));
}

TEST_F(BatterySaves, NothingWithoutBatteryOrFirstArea) {
    Bytes first(16, 1), second(16, 2);
    SetArea(0, first);
    cart.battery = 0;
    ZAMO_SaveGameSave(&cart);
    EXPECT_FALSE(Exists(savePath));

    cart.battery = 1;
    // Only the pointer at index 0 goes. The second area is still set, yet without a first one
    // neither the save nor the load below touches anything.
    cart.SaveGame[0] = nullptr;
    SetArea(1, second);
    ZAMO_SaveGameSave(&cart);
    EXPECT_FALSE(Exists(savePath));

    ASSERT_TRUE(testhost::WriteFile(savePath, Filled(32, 3)));
    ZAMO_LoadGameSave(&cart);
    EXPECT_EQ(second, Bytes(16, 2));
    EXPECT_TRUE(testhost::errors.empty());
}

TEST_F(BatterySaves, UncreatableFileGivesTheMessage) {
    testhost::RemoveTree(base + "/sav");
    Bytes area(16, 1);
    SetArea(0, area);
    ZAMO_SaveGameSave(&cart);
    ASSERT_EQ(testhost::errors.size(), 1u);
    // The message names the final file, not the temporary one.
    EXPECT_EQ(testhost::errors[0], "WRAM file \"" + savePath + "\" cannot be written to.\n");
}

// A write that fails at any point keeps the old save whole.
TEST_F(BatterySaves, FailedWriteKeepsTheOldFile) {
    Bytes old = Filled(4096, 11);
    ASSERT_TRUE(testhost::WriteFile(savePath, old));
    Bytes area(4096, 0x33);
    SetArea(0, area);

    // The temporary file cannot be created.
    ASSERT_EQ(mkdir((savePath + ".tmp").c_str(), 0755), 0);
    // A directory sitting at the temporary name makes opening it for writing fail while the old
    // save is still in place.
    ZAMO_SaveGameSave(&cart);
    EXPECT_EQ(testhost::ReadFile(savePath), old);
    ASSERT_EQ(testhost::errors.size(), 1u);
    EXPECT_EQ(testhost::errors[0], "WRAM file \"" + savePath + "\" cannot be written to.\n");
    ASSERT_EQ(rmdir((savePath + ".tmp").c_str()), 0);

    // The device fills up while writing.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    testhost::Clear();
    // /dev/full opens normally but writes to it fail for lack of space, so this failure comes
    // after the temporary file is open.
    ASSERT_EQ(symlink("/dev/full", (savePath + ".tmp").c_str()), 0);
    ZAMO_SaveGameSave(&cart);
    EXPECT_EQ(testhost::ReadFile(savePath), old);
    EXPECT_EQ(testhost::errors.size(), 1u);
    EXPECT_FALSE(Exists(savePath + ".tmp"));
}

TEST_F(BatterySaves, NoGameLoadedWritesNothing) {
    // savePath was built in SetUp, so the check below still knows where a file would have
    // appeared.
    ZAMOGameInfo = nullptr;
    Bytes area(16, 1);
    SetArea(0, area);
    ZAMO_SaveGameSave(&cart);
    ZAMO_LoadGameSave(&cart);
    EXPECT_FALSE(Exists(savePath));
    EXPECT_EQ(area, Bytes(16, 1));
}

}  // namespace
