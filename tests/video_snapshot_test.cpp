// Screen snapshots: the PNG layout, read back by this test, by pngcheck and
// by a separate Python decoder; numbering that continues and never
// overwrites; both name styles; and the moment in the frame they are taken.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "testhost.h"

namespace {

uint32_t BE32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

bool Exists(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f) fclose(f);
    return f != nullptr;
}

struct Snapshot : ::testing::Test {
    std::string dir;
    void SetUp() override {
        ASSERT_EQ(ZAMOI_Initialize(), 1);
        dir = testhost::MakeTempDir("snap");
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(system(("mkdir -p '" + dir + "/snaps'").c_str()), 0);
        ZAMOI_SetBaseDirectory(dir.c_str());
        GetFileBase("/games/smb.nes");
        ZAMOI_SetSnapName(0);
        PAL = 0;
        ZAMOI_SetRenderedLines(8, 231, 0, 239);
        ZAMOGameInfo = (GameInfo*)calloc(1, sizeof(GameInfo));
        ZAMOGameInfo->kind = GIT_CART;
        lastu = 0;
        howlong = 0;
        dosnapsave = 0;
        StateShow = 0;
        ZAMO_ResetPalette();
        for (int i = 0; i < 256 * 256; i++) XBuf[i] = (uint8_t)(0x80 + (i * 13 + (i >> 8) * 7) % 64);
        testhost::Clear();
    }
    void TearDown() override {
        free(ZAMOGameInfo);
        ZAMOGameInfo = nullptr;
        ZAMOI_SetSnapName(0);
        howlong = 0;
        lastu = 0;
        testhost::RemoveTree(dir);
    }
    // Requests a snapshot and ends a frame; returns the rows XBuf held before
    // the frame's overlays.
    std::vector<uint8_t> Take(int first, int last) {
        std::vector<uint8_t> rows(XBuf + first * 256, XBuf + (last + 1) * 256);
        ZAMOI_SaveSnapshot();
        ZAMO_PutImage();
        EXPECT_EQ(dosnapsave, 0);
        return rows;
    }
    // Checks the file byte by byte and decodes its picture with zlib.
    void ExpectPng(const std::string& path, const std::vector<uint8_t>& rows) {
        std::vector<uint8_t> png = testhost::ReadFile(path);
        uint32_t height = (uint32_t)rows.size() / 256;
        ASSERT_GT(png.size(), 837u);
        const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        EXPECT_EQ(memcmp(png.data(), signature, 8), 0);
        struct Chunk {
            const char* type;
            size_t offset;
        };
        uint32_t m = BE32(&png[813]);
        const Chunk chunks[] = {{"IHDR", 8}, {"PLTE", 33}, {"IDAT", 813}, {"IEND", 825 + m}};
        const uint32_t lengths[] = {13, 768, m, 0};
        for (int i = 0; i < 4; i++) {
            const uint8_t* c = &png[chunks[i].offset];
            ASSERT_EQ(BE32(c), lengths[i]) << chunks[i].type;
            ASSERT_EQ(memcmp(c + 4, chunks[i].type, 4), 0) << chunks[i].type;
            uint32_t crc = (uint32_t)crc32(0, c + 4, 4 + lengths[i]);
            EXPECT_EQ(BE32(c + 8 + lengths[i]), crc) << chunks[i].type;
        }
        EXPECT_EQ(png.size(), 837u + m);
        const uint8_t* ihdr = &png[16];
        EXPECT_EQ(BE32(ihdr), 256u);
        EXPECT_EQ(BE32(ihdr + 4), height);
        const uint8_t fields[5] = {8, 3, 0, 0, 0};
        EXPECT_EQ(memcmp(ihdr + 8, fields, 5), 0);
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(memcmp(&png[41 + 3 * i], testhost::palette[i], 3), 0) << "palette entry " << i;
        std::vector<uint8_t> raw(height * 257);
        uLongf rawLength = raw.size();
        ASSERT_EQ(uncompress(raw.data(), &rawLength, &png[821], m), Z_OK);
        ASSERT_EQ(rawLength, raw.size());
        for (uint32_t y = 0; y < height; y++) {
            ASSERT_EQ(raw[y * 257], 0) << "filter of row " << y;
            ASSERT_EQ(memcmp(&raw[y * 257 + 1], &rows[y * 256], 256), 0) << "row " << y;
        }
    }
    // The same file through two readers that share nothing with this code.
    void ExpectIndependentReadersAgree(const std::string& path, const std::vector<uint8_t>& rows) {
        EXPECT_EQ(system(("pngcheck -q '" + path + "' >/dev/null").c_str()), 0) << "pngcheck " << path;
        std::string pixels = dir + "/pixels.raw", colours = dir + "/palette.raw";
        std::vector<uint8_t> pal(768);
        memcpy(pal.data(), testhost::palette, 768);
        ASSERT_TRUE(testhost::WriteFile(pixels, rows));
        ASSERT_TRUE(testhost::WriteFile(colours, pal));
        std::string script = std::string(ZAMO_TESTS_DIR) + "/video_pngdecode.py";
        std::string cmd = "python3 '" + script + "' '" + path + "' '" + pixels + "' '" + colours + "'";
        EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    }
};

TEST_F(Snapshot, NtscSnapshotIs256By224WithExactLayout) {
    std::vector<uint8_t> rows = Take(8, 231);
    std::string path = dir + "/snaps/0.png";
    ExpectPng(path, rows);
    ExpectIndependentReadersAgree(path, rows);
    EXPECT_STREQ(errmsg, "Screen snapshot 0 saved.");
    EXPECT_EQ(howlong, 179);  // shown from this very frame on
}

TEST_F(Snapshot, PalSnapshotIs256By240) {
    PAL = 1;
    ZAMOI_SetRenderedLines(8, 231, 0, 239);
    std::vector<uint8_t> rows = Take(0, 239);
    ExpectPng(dir + "/snaps/0.png", rows);
    ExpectIndependentReadersAgree(dir + "/snaps/0.png", rows);
}

TEST_F(Snapshot, NumbersContinueAndNeverOverwrite) {
    Take(8, 231);
    Take(8, 231);
    EXPECT_TRUE(Exists(dir + "/snaps/0.png"));
    EXPECT_TRUE(Exists(dir + "/snaps/1.png"));
    EXPECT_STREQ(errmsg, "Screen snapshot 1 saved.");

    // A fresh run finds 0 to 4 taken and writes 5; the old files stay as they were.
    lastu = 0;
    ASSERT_TRUE(testhost::WriteFile(dir + "/snaps/2.png", {'o', 'l', 'd'}));
    ASSERT_TRUE(testhost::WriteFile(dir + "/snaps/3.png", {'o', 'l', 'd'}));
    ASSERT_TRUE(testhost::WriteFile(dir + "/snaps/4.png", {'o', 'l', 'd'}));
    std::vector<uint8_t> rows = Take(8, 231);
    EXPECT_STREQ(errmsg, "Screen snapshot 5 saved.");
    ExpectPng(dir + "/snaps/5.png", rows);
    EXPECT_EQ(testhost::ReadFile(dir + "/snaps/4.png"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(Snapshot, LastNumberTakenFailsWithoutOverwriting) {
    lastu = 99998;
    ASSERT_TRUE(testhost::WriteFile(dir + "/snaps/99998.png", {'k', 'e', 'e', 'p'}));
    Take(8, 231);
    EXPECT_STREQ(errmsg, "Error saving screen snapshot.");
    EXPECT_EQ(testhost::ReadFile(dir + "/snaps/99998.png"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(Exists(dir + "/snaps/99999.png"));
}

TEST_F(Snapshot, UnwritableFolderReportsFailure) {
    testhost::RemoveTree(dir + "/snaps");
    Take(8, 231);
    EXPECT_STREQ(errmsg, "Error saving screen snapshot.");
}

TEST_F(Snapshot, NamesCarryTheGameWhenAsked) {
    ZAMOI_SetSnapName(1);
    std::vector<uint8_t> rows = Take(8, 231);
    ExpectPng(dir + "/snaps/smb-0.png", rows);
    EXPECT_FALSE(Exists(dir + "/snaps/0.png"));
}

TEST_F(Snapshot, CartridgeSnapshotShowsNoOverlays) {
    ZAMO_DispMessage("a message on screen");
    SaveStateStatus[1] = 1;
    StateShow = 10;
    std::vector<uint8_t> rows = Take(8, 231);
    ExpectPng(dir + "/snaps/0.png", rows);
    // The frame itself does carry them, after the snapshot.
    EXPECT_NE(memcmp(XBuf + 8 * 256, rows.data(), rows.size()), 0);
    StateShow = 0;
    SaveStateStatus[1] = 0;
}

}  // namespace
