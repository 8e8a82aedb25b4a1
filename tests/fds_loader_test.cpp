// The disk-system loader: both image forms and their side counts, the MD5 of
// the sides, the BIOS from the base folder and its errors, and the written
// disk: a boot through our own BIOS runs the disk's program, whose write
// reaches the disk save, which replaces the image's side at the next load.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver.h"
#include "fds.h"
#include "fds_image.h"
#include "ppu_scene.h"
#include "romimage.h"
#include "testhost.h"

namespace {

using fdsimage::kSide;

// The MD5 the loader must give: of count whole sides of the image as the
// drive holds them, a short last side filled with zero bytes.
std::string SidesDigest(std::vector<uint8_t> sides, int count) {
    sides.resize((size_t)count * kSide, 0);
    md5_context ctx;
    md5_starts(&ctx);
    md5_update(&ctx, sides.data(), (uint32_t)sides.size());
    uint8_t digest[16];
    md5_finish(&ctx, digest);
    return testhost::HexDigest(digest);
}

// Where the program's count sits on the disk: the byte after its "BOOT ".
size_t CountOffset(const std::vector<uint8_t>& disk) {
    const char text[] = "BOOT ";
    for (size_t i = fdsimage::kProgramOffset; i + sizeof text < disk.size(); i++)
        if (!memcmp(&disk[i], text, sizeof text - 1)) return i + sizeof text - 1;
    return 0;
}

struct FdsLoad : ::testing::Test {
    romimage::Session session;

    void SetUp() override { ASSERT_TRUE(fdsimage::InstallBIOS(session.dir)); }

    GameInfo* Load(const std::vector<uint8_t>& image) { return session.Load(image, "disk.fds"); }

    void Frames(int n) {
        uint8_t* frame = nullptr;
        int32_t* sound = nullptr;
        int32_t count = 0;
        for (int i = 0; i < n; i++) ZAMOI_Emulate(&frame, &sound, &count, 0);
    }

    std::string SavePath() const {
        return session.dir + "/sav/disk." + md5_asciistr(ZAMOGameInfo->md5) + ".fds";
    }
};

TEST_F(FdsLoad, BothFormsGiveTheirSideCounts) {
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        int sides;
    };
    const Case cases[] = {
        {"raw, two sides", fdsimage::Raw(2 * kSide), 2},
        {"raw, 131000 bytes", fdsimage::Raw(131000), 2},
        {"raw, 60000 bytes", fdsimage::Raw(60000), 1},
        {"raw, nine sides", fdsimage::Raw(9 * kSide), 8},
        {"header, 2 sides", fdsimage::WithHeader(2, 2), 2},
        {"header, 0 sides", fdsimage::WithHeader(0, 1), 1},
        {"header, 9 sides", fdsimage::WithHeader(9, 9), 8},
        {"header, 3 sides claimed, 1 there", fdsimage::WithHeader(3, 1), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameInfo* gi = Load(c.image);
        ASSERT_NE(gi, nullptr);
        EXPECT_EQ(gi->kind, GIT_FDS);
        EXPECT_EQ(TotalSides, c.sides);
        const bool header = c.image[0] == 'F';
        std::vector<uint8_t> sides(c.image.begin() + (header ? 16 : 0), c.image.end());
        EXPECT_EQ(testhost::HexDigest(gi->md5), SidesDigest(sides, c.sides));
        EXPECT_EQ(testhost::messages,
                  "Loading " + session.Path("disk.fds") + "...\n\n Sides: " + std::to_string(c.sides) + "\n\n");
        EXPECT_TRUE(testhost::errors.empty());
        // A short side reads as zero behind the file's end.
        if (sides.size() < (size_t)c.sides * kSide) {
            EXPECT_EQ(diskdata[c.sides - 1][kSide - 1], 0);
        }
        ZAMOI_CloseGame();
    }
}

TEST_F(FdsLoad, RefusalsAndTheirMessages) {
    std::vector<uint8_t> notADisk = fdsimage::Raw(kSide);
    notADisk[3] = 'x';
    EXPECT_EQ(Load(notADisk), nullptr);
    EXPECT_EQ(testhost::errors, std::vector<std::string>{"An error occurred while loading the file."});

    ASSERT_TRUE(fdsimage::InstallBIOS(session.dir, 8191));
    EXPECT_EQ(Load(fdsimage::Raw(kSide)), nullptr);
    EXPECT_EQ(testhost::errors, (std::vector<std::string>{"Error reading FDS BIOS ROM image.",
                                                          "An error occurred while loading the file."}));

    unlink((session.dir + "/disksys.rom").c_str());
    EXPECT_EQ(Load(fdsimage::Raw(kSide)), nullptr);
    EXPECT_EQ(testhost::errors, (std::vector<std::string>{"FDS BIOS ROM image missing!",
                                                          "An error occurred while loading the file."}));
}

// A damaged disk save, or one with more sides than the image (whose sides
// could not be told apart from the image's), fails the load.
TEST_F(FdsLoad, UnreadableDiskSaveFailsTheLoad) {
    ASSERT_NE(Load(fdsimage::Raw(kSide)), nullptr);
    const std::string save = SavePath();
    ZAMOI_CloseGame();
    const std::vector<uint8_t> saves[] = {std::vector<uint8_t>(kSide, 0x55), fdsimage::Raw(2 * kSide)};
    for (const std::vector<uint8_t>& contents : saves) {
        ASSERT_TRUE(testhost::WriteFile(save, contents));
        EXPECT_EQ(Load(fdsimage::Raw(kSide)), nullptr);
        EXPECT_EQ(testhost::errors, (std::vector<std::string>{"Error reading auxillary FDS file.",
                                                              "An error occurred while loading the file."}));
    }
}

// A boot from power-on: our BIOS reads the program from the disk through the
// drive's IRQs and starts it; the program draws, and writes the count it
// shows, plus one, back onto the disk.
TEST_F(FdsLoad, BootRunsTheDisksProgramAndItsWriteIsKept) {
    const std::vector<uint8_t> disk = fdsimage::ProgramDisk();
    ASSERT_FALSE(disk.empty());
    ASSERT_NE(Load(disk), nullptr);
    const std::string imageDigest = testhost::HexDigest(ZAMOGameInfo->md5);
    const std::string save = SavePath();
    Frames(30);
    EXPECT_EQ(testhost::ScreenText(true), "BOOT 1\n");
    EXPECT_EQ(ppuscene::FrameCrc(), 887735595u);
    if (HasFailure()) ppuscene::WritePng(ppuscene::ArtifactPath("fds_boot.png"));
    ZAMOI_CloseGame();

    // The save is the whole side, the count its one changed byte.
    std::vector<uint8_t> expected = disk;
    const size_t countAt = CountOffset(disk);
    ASSERT_EQ(expected[countAt], '1');
    expected[countAt] = '2';
    EXPECT_EQ(testhost::ReadFile(save), expected);

    // The next load runs the written disk under the image's name and MD5.
    ASSERT_NE(Load(disk), nullptr);
    EXPECT_EQ(testhost::HexDigest(ZAMOGameInfo->md5), imageDigest);
    Frames(30);
    EXPECT_EQ(testhost::ScreenText(true), "BOOT 2\n");
    ZAMOI_CloseGame();
    expected[countAt] = '3';
    EXPECT_EQ(testhost::ReadFile(save), expected);
}

// A disk save already there is what boots; when writing the next one fails
// (here the disk is full) the failure is reported and the old save stays.
TEST_F(FdsLoad, FailedDiskSaveIsReportedAndKeepsTheOldOne) {
    std::vector<uint8_t> disk = fdsimage::ProgramDisk();
    ASSERT_NE(Load(disk), nullptr);
    const std::string save = SavePath();
    ZAMOI_CloseGame();
    std::vector<uint8_t> old = disk;
    old[CountOffset(disk)] = '7';
    ASSERT_TRUE(testhost::WriteFile(save, old));

    ASSERT_NE(Load(disk), nullptr);
    Frames(30);
    EXPECT_EQ(testhost::ScreenText(true), "BOOT 7\n");
    ASSERT_EQ(symlink("/dev/full", (save + ".tmp").c_str()), 0);
    ZAMOI_CloseGame();
    EXPECT_EQ(testhost::errors, std::vector<std::string>{"Error saving FDS image!"});
    EXPECT_EQ(testhost::ReadFile(save), old);
    struct stat st;
    EXPECT_NE(lstat((save + ".tmp").c_str(), &st), 0);
}

// Without a disk the BIOS waits and nothing is written, so no disk save is
// left; the inserted disk then boots.
TEST_F(FdsLoad, BIOSWaitsForTheDiskAndAnUnwrittenDiskLeavesNoSave) {
    const std::vector<uint8_t> disk = fdsimage::ProgramDisk();
    ASSERT_NE(Load(disk), nullptr);
    const std::string save = SavePath();
    EXPECT_EQ(ZAMOI_FDSEject(), 1);
    Frames(30);
    EXPECT_EQ(testhost::ScreenText(true), "");
    ZAMOI_CloseGame();
    struct stat st;
    EXPECT_NE(stat(save.c_str(), &st), 0);

    ASSERT_NE(Load(disk), nullptr);
    ZAMOI_FDSEject();
    Frames(10);
    EXPECT_EQ(ZAMOI_FDSInsert(), 1);
    EXPECT_STREQ(errmsg, "Disk 0 Side A Inserted");
    Frames(30);
    EXPECT_EQ(testhost::ScreenText(true), "BOOT 1\n");
}

}  // namespace
