// The frame buffer and the interface drawn over it at the end of a frame: the
// message band and its text, the slot rows, the tint and hue bars; each at
// its rows and columns, and each frame's checksum.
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

constexpr int Last = 231;  // the NTSC default last drawn line

uint8_t Pattern(int i) { return (uint8_t)(0x90 + (i * 5 + (i >> 8) * 3) % 48); }
uint8_t Dark(uint8_t p) { return (uint8_t)((p & 0x0F) | 0xC0); }

uint32_t FrameCrc() { return (uint32_t)crc32(0, XBuf, 256 * 240); }

struct Overlay : ::testing::Test {
    std::vector<uint8_t> before;
    void SetUp() override {
        ASSERT_EQ(ZAMOI_Initialize(), 1);
        ZAMOI_SetRenderedLines(8, Last, 0, 239);
        ZAMOGameInfo = (GameInfo*)calloc(1, sizeof(GameInfo));
        ZAMOGameInfo->kind = GIT_CART;
        PAL = 0;
        howlong = 0;
        dosnapsave = 0;
        controllength = 0;
        controlselect = 0;
        StateShow = 0;
        for (int i = 0; i < 256 * 256; i++) XBuf[i] = Pattern(i);
        before.assign(XBuf, XBuf + 256 * 256);
        testhost::Clear();
    }
    void TearDown() override {
        free(ZAMOGameInfo);
        ZAMOGameInfo = nullptr;
        howlong = 0;
        controllength = 0;
        controlselect = 0;
        ZAMOI_SetNTSCTH(0, 56, 72);
    }
    uint8_t At(int row, int col) const { return XBuf[row * 256 + col]; }
    uint8_t Was(int row, int col) const { return before[row * 256 + col]; }
    // Rows outside [first, last] are exactly as before.
    void ExpectRowsUntouchedOutside(int first, int last) {
        for (int row = 0; row < 256; row++) {
            if (row >= first && row <= last) continue;
            ASSERT_EQ(memcmp(XBuf + row * 256, before.data() + row * 256, 256), 0) << "row " << row;
        }
    }
    // Pixels of `colour` inside the cell of character i at (row, col) are
    // exactly the set bits of its glyph.
    void ExpectGlyph(int row, int col, char ch, uint8_t colour) {
        for (int r = 0; r < 8; r++)
            for (int k = 0; k < 8; k++) {
                bool set = fontdata2[(uint8_t)ch * 8 + r] & (1 << k);
                if (set) {
                    EXPECT_EQ(At(row + r, col + k), colour) << ch << " at " << r << "," << k;
                } else {
                    EXPECT_NE(At(row + r, col + k), colour) << ch << " at " << r << "," << k;
                }
            }
    }
};

TEST_F(Overlay, FrameBufferStartsAlignedAndFilledWith80) {
    ZAMO_KillVirtualVideo();
    ASSERT_EQ(ZAMO_InitVirtualVideo(), 1);
    EXPECT_EQ((uintptr_t)XBuf % 4, 0u);
    for (int i = 0; i < 65536; i++) ASSERT_EQ(XBuf[i], 0x80) << i;
}

TEST_F(Overlay, MessageIsCentredInARoundedDarkBand) {
    ZAMO_DispMessage("%s", "ABCDEFGHIJ");
    ZAMO_PutImage();
    ExpectRowsUntouchedOutside(Last - 16, Last - 3);
    const int insets[14] = {81, 49, 30, 17, 8, 3, 0, 0, 3, 8, 17, 30, 49, 81};
    for (int y = 0; y < 14; y++) {
        int row = Last - 16 + y;
        for (int col = 0; col < 256; col++) {
            bool inBand = col >= insets[y] && col <= 255 - insets[y];
            if (At(row, col) == 4) continue;  // text
            EXPECT_EQ(At(row, col), inBand ? Dark(Was(row, col)) : Was(row, col)) << row << "," << col;
        }
    }
    // Ten characters start at column 128 - 4 * 10 = 88 of row L - 13.
    for (int row = 0; row < 256; row++)
        for (int col = 0; col < 256; col++)
            if (At(row, col) == 4) {
                EXPECT_TRUE(row >= Last - 13 && row < Last - 5 && col >= 88 && col < 168) << row << "," << col;
            }
    for (int i = 0; i < 10; i++) ExpectGlyph(Last - 13, 88 + 8 * i, (char)('A' + i), 4);
}

TEST_F(Overlay, MessageShowsFor180FramesAndFormatsLikePrintf) {
    ZAMO_DispMessage("Disk %d Side %s Inserted", 1, "B");
    EXPECT_STREQ(errmsg, "Disk 1 Side B Inserted");
    EXPECT_EQ(howlong, 180);
    int shown = 0;
    for (int frame = 0; frame < 200; frame++) {
        for (int i = 0; i < 256 * 256; i++) XBuf[i] = before[i];
        ZAMO_PutImage();
        if (At(Last - 10, 128) == Dark(Was(Last - 10, 128))) shown++;
    }
    EXPECT_EQ(shown, 180);
    EXPECT_EQ(howlong, 0);
}

TEST_F(Overlay, LongMessageIsCutAndNeverWrapsIntoOtherRows) {
    std::string text;
    for (int i = 0; i < 80; i++) text += (char)('a' + i % 26);
    ZAMO_DispMessage("%s", text.c_str());
    EXPECT_EQ(std::string(errmsg), text.substr(0, 64));
    ZAMO_PutImage();
    ExpectRowsUntouchedOutside(Last - 16, Last - 3);
    // As many characters as a row holds, from column 0.
    for (int i = 0; i < 32; i++) ExpectGlyph(Last - 13, 8 * i, text[i], 4);
    for (int row = Last - 16; row <= Last - 3; row++)
        if (row < Last - 13 || row >= Last - 5) {
            for (int col = 0; col < 256; col++) EXPECT_NE(At(row, col), 4) << row << "," << col;
        }
}

TEST_F(Overlay, NoMessageBandAboveLastLine16ButItStillCountsDown) {
    ZAMOI_SetRenderedLines(0, 15, 0, 239);
    ZAMO_DispMessage("hidden");
    ZAMO_PutImage();
    ExpectRowsUntouchedOutside(256, 256);
    EXPECT_EQ(howlong, 179);
    ZAMO_ResetMessages();
    EXPECT_EQ(howlong, 0);
}

TEST_F(Overlay, SlotRowShowsTenBoxesWithFlagsAndCurrentFrame) {
    int32_t flags[10] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0};  // slots 0 and 1 exist
    ZAMO_DrawNumberRow(XBuf, flags, 0);
    const int top = Last - 34;
    ExpectRowsUntouchedOutside(top, top + 12);
    for (int i = 1; i <= 10; i++) {
        int slot = i % 10, left = 22 * i - 4;
        int digitPixels = 0;
        for (int r = 0; r < 13; r++)
            for (int c = 0; c < 21; c++) {
                uint8_t image = sstat[(12 * (i - 1) + r) * 21 + c];
                uint8_t want = (!flags[slot] && image == 131) ? Dark(Was(top + r, left + c)) : (uint8_t)(image - 128);
                bool outline = r == 0 || r == 12 || c == 0 || c == 20;
                if (slot == 0 && outline) want = 4;
                EXPECT_EQ(At(top + r, left + c), want) << "box " << i << " at " << r << "," << c;
                if (image == 129) digitPixels++;
                if (outline) {
                    EXPECT_EQ(image, 128) << "box outline " << i;
                }
            }
        EXPECT_GT(digitPixels, 5) << "box " << i << " shows its digit";
    }
    // Between and beside the boxes the picture stays.
    for (int r = top; r <= top + 12; r++) {
        for (int c = 0; c < 18; c++) EXPECT_EQ(At(r, c), Was(r, c));
        for (int c = 237; c < 256; c++) EXPECT_EQ(At(r, c), Was(r, c));
        EXPECT_EQ(At(r, 39), Was(r, 39));
    }
}

TEST_F(Overlay, SlotRowNeedsLastLine35) {
    int32_t flags[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    ZAMOI_SetRenderedLines(0, 34, 0, 239);
    ZAMO_DrawNumberRow(XBuf, flags, 3);
    ExpectRowsUntouchedOutside(256, 256);
}

TEST_F(Overlay, SaveStateRowIsDrawnWhileShown) {
    SaveStateStatus[4] = 1;
    CurrentState = 4;
    StateShow = 2;
    ZAMO_PutImage();
    const int top = Last - 34;
    EXPECT_EQ(At(top, 22 * 4 - 4 + 5), 4);  // framed current slot
    EXPECT_EQ(StateShow, 1);
    SaveStateStatus[4] = 0;
    StateShow = 0;
}

struct BarCase {
    int select;  // 1 hue, 2 tint
    int value;
    const char* word;
    int wordColumn;
};

TEST_F(Overlay, TintAndHueBarsAtTheirRowsAndColumns) {
    const BarCase cases[] = {{1, 72, "Hue", 116}, {2, 56, "Tint", 112}, {1, 128, "Hue", 116}, {2, 0, "Tint", 112}};
    for (const BarCase& c : cases) {
        for (int i = 0; i < 256 * 256; i++) XBuf[i] = before[i];
        ZAMOI_SetNTSCTH(1, c.select == 2 ? c.value : 56, c.select == 1 ? c.value : 72);
        if (c.select == 1) ZAMOI_NTSCSELHUE();
        else ZAMOI_NTSCSELTINT();
        ZAMO_PutImage();
        EXPECT_EQ(controllength, 359);
        ExpectRowsUntouchedOutside(180, 206);
        int n = 2 * c.value;
        for (int col = 0; col < 256; col++)
            for (int row = 188; row <= 206; row++) {
                bool bar = col % 2 == 0 && (col < n ? row >= 194 : (row >= 198 && row <= 202));
                EXPECT_EQ(At(row, col), bar ? 0x85 : Was(row, col)) << c.word << " " << row << "," << col;
            }
        for (size_t i = 0; i < strlen(c.word); i++) ExpectGlyph(180, c.wordColumn + 8 * (int)i, c.word[i], 0x85);
    }
}

TEST_F(Overlay, BarsLeaveAfter360Frames) {
    ZAMOI_SetNTSCTH(1, 56, 72);
    ZAMOI_NTSCSELHUE();
    for (int i = 0; i < 360; i++) ZAMO_PutImage();
    EXPECT_EQ(controllength, 0);
    for (int i = 0; i < 256 * 256; i++) XBuf[i] = before[i];
    ZAMO_PutImage();
    ExpectRowsUntouchedOutside(256, 256);
}

// Checksums of whole frames guard every pixel of the overlays at once.
TEST_F(Overlay, FrameChecksums) {
    struct Case {
        const char* name;
        void (*draw)();
        uint32_t crc;
    };
    const Case cases[] = {
        {"message", [] { ZAMO_DispMessage("Screen snapshot %d saved.", 12); ZAMO_PutImage(); }, 0xad2e1df0},
        {"slot row", [] { int32_t f[10] = {1, 0, 1, 0, 0, 0, 0, 1, 0, 0}; ZAMO_DrawNumberRow(XBuf, f, 7); }, 0xf46859dd},
        {"hue bar", [] { ZAMOI_SetNTSCTH(1, 56, 72); ZAMOI_NTSCSELHUE(); ZAMO_PutImage(); }, 0x3cd18249},
        {"tint bar and message",
         [] { ZAMOI_SetNTSCTH(1, 90, 72); ZAMOI_NTSCSELTINT(); ZAMO_DispMessage("-select movie-"); ZAMO_PutImage(); },
         0x2910a9d7},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 256 * 256; i++) XBuf[i] = before[i];
        howlong = 0;
        controllength = 0;
        c.draw();
        EXPECT_EQ(FrameCrc(), c.crc) << c.name << std::hex << " 0x" << FrameCrc();
    }
}

}  // namespace
