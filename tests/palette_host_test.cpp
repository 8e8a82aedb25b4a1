// The host palette: its 256-entry layout, emphasis, the built-in, VS, user,
// game-file and NTSC palettes, the order one is chosen in, and exactly which
// entries each change writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "testhost.h"

namespace {

// Checks the host palette by changing the core's globals or calling its interface, then reading
// what reached the test host. The host keeps both the colours, compared through Rgb, and the
// ordered list of entries written, compared with lists built by Range and Concat. Tests that poke
// globals directly must call ZAMO_ResetPalette before the colours follow, while the interface
// calls for tint, hue and user palette take effect at once. The fixture puts the shared globals
// back around each test and clears the record before the body starts.
struct Rgb {
    int r, g, b;
};
bool operator==(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

Rgb Host(int index) {
    return {testhost::palette[index][0], testhost::palette[index][1], testhost::palette[index][2]};
}

// Splits 0xRRGGBB: 0x24188C gives 36, 24, 140.
Rgb Hex(uint32_t rgb) { return {(int)(rgb >> 16), (int)((rgb >> 8) & 0xFF), (int)(rgb & 0xFF)}; }

// The console's own colours, written out once more independently of the code.
const uint32_t BuiltIn[64] = {
    0x747474, 0x24188C, 0x0000A8, 0x44009C, 0x8C0074, 0xA80010, 0xA40000, 0x7C0800,
    0x402C00, 0x004400, 0x005000, 0x003C14, 0x183C5C, 0x000000, 0x000000, 0x000000,
    0xBCBCBC, 0x0070EC, 0x2038EC, 0x8000F0, 0xBC00BC, 0xE40058, 0xD82800, 0xC84C0C,
    0x887000, 0x009400, 0x00A800, 0x009038, 0x008088, 0x000000, 0x000000, 0x000000,
    0xFCFCFC, 0x3CBCFC, 0x5C94FC, 0x4088FC, 0xF478FC, 0xFC74B4, 0xFC7460, 0xFC9838,
    0xF0BC3C, 0x80D010, 0x4CDC48, 0x58F898, 0x00E8D8, 0x787878, 0x000000, 0x000000,
    0xFCFCFC, 0xA8E4FC, 0xC4D4FC, 0xD4C8FC, 0xFCC4FC, 0xFCC4D8, 0xFCBCB0, 0xFCD8A8,
    0xFCE4A0, 0xE0FCA0, 0xA8F0BC, 0xB0FCCC, 0x9CFCF0, 0xC4C4C4, 0x000000, 0x000000,
};

// Both ends are included, so Range(0x80, 0xBF) has 64 entries.
std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; i++) v.push_back(i);
    return v;
}

// The first list is taken by value, so appending to it leaves the caller's list alone.
std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A loaded game without a loader: the palette only reads the game's record.
struct HostPalette : ::testing::Test {
    std::string dir;
    void SetUp() override {
        ASSERT_EQ(ZAMOI_Initialize(), 1);
        ZAMOI_SetNTSCTH(0, 56, 72);
        ZAMOI_SetPaletteArray(nullptr);
        dir = testhost::MakeTempDir("palette");
        ASSERT_FALSE(dir.empty());
        ZAMOI_SetBaseDirectory(dir.c_str());
        // Sets the base name "game", which is why WriteGamePalette stores its file as
        // gameinfo/game.pal.
        GetFileBase("/games/game.nes");
        // These globals outlive a test. A leftover lastd, for one, would add entries 0x40-0x7F to
        // the next reset's writes.
        PAL = 0;
        pale = 0;
        lastd = 0;
        ipalette = 0;
        controlselect = 0;
        controllength = 0;
        // Zeroed, so the fields not set here start at 0. The fixture owns the record and frees it
        // in TearDown.
        ZAMOGameInfo = (GameInfo*)calloc(1, sizeof(GameInfo));
        ZAMOGameInfo->kind = GIT_CART;
        // Comes last so that palette writes and messages from the set-up calls are not counted
        // against the test.
        testhost::Clear();
    }
    void TearDown() override {
        free(ZAMOGameInfo);
        ZAMOGameInfo = nullptr;
        ZAMOI_SetNTSCTH(0, 56, 72);
        ipalette = 0;
        lastd = 0;
        pale = 0;
        PAL = 0;
        controlselect = 0;
        controllength = 0;
        testhost::RemoveTree(dir);
    }
    void WriteGamePalette(size_t length, uint8_t seed) {
        std::string folder = dir + "/gameinfo";
        ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
        std::vector<uint8_t> data(length);
        // The sum wraps at 256. With seed 3, byte 15 is 3 + 105 = 108.
        for (size_t i = 0; i < length; i++) data[i] = (uint8_t)(seed + i * 7);
        ASSERT_TRUE(testhost::WriteFile(folder + "/game.pal", data));
    }
};

TEST_F(HostPalette, ResetWritesInterfacePlainAndThreeQuarterEntriesOnly) {
    ZAMO_ResetPalette();
    // Comparing the whole list checks the order too, and that no entry is written twice. Entries
    // 0x40-0x7F are absent because lastd is 0.
    EXPECT_EQ(testhost::paletteWrites, Concat(Concat(Range(0, 6), Range(0x80, 0xBF)), Range(0xC0, 0xFF)));
    const Rgb ui[7] = {{0, 0, 0}, {252, 252, 208}, {0, 0, 0}, {116, 116, 144}, {190, 0, 0}, {51, 255, 51}, {49, 14, 200}};
    for (int i = 0; i < 7; i++) EXPECT_EQ(Host(i), ui[i]) << i;
    for (int k = 0; k < 64; k++) {
        Rgb c = Hex(BuiltIn[k]);
        EXPECT_EQ(Host(0x80 + k), c) << k;
        // Integer division rounds down: 0x74 is 116, and 116 * 3 / 4 is 87.
        EXPECT_EQ(Host(0xC0 + k), (Rgb{c.r * 3 / 4, c.g * 3 / 4, c.b * 3 / 4})) << k;
    }
}

TEST_F(HostPalette, EmphasisScalesColoursIntoEntries40To7F) {
    ZAMO_ResetPalette();
    // Multipliers of emphasis 1-7, red, green, blue, 32768 = 1.0.
    const int mul[7][3] = {{40599, 29982, 24346}, {26017, 35586, 28901}, {33390, 32112, 21397},
                           {29655, 33619, 41844}, {33521, 29753, 32079}, {24281, 32342, 3309},
                           {24576, 24576, 24576}};
    for (int d = 1; d <= 7; d++) {
        // Cleared on each pass so that the list holds the writes of this one emphasis change.
        testhost::Clear();
        SetNESDeemph(d, 0);
        EXPECT_EQ(testhost::paletteWrites, Range(0x40, 0x7F)) << d;
        EXPECT_EQ(lastd, d);
        for (int k : {0x00, 0x16, 0x20, 0x21}) {
            Rgb c = Hex(BuiltIn[k]);
            // Fixed point with 15 fraction bits: red 116 under emphasis 1 is 116 * 40599 >> 15 =
            // 143. Results above 255 are capped.
            auto scale = [](int v, int m) { return std::min(255, (v * m) >> 15); };
            EXPECT_EQ(Host(0x40 + k), (Rgb{scale(c.r, mul[d - 1][0]), scale(c.g, mul[d - 1][1]), scale(c.b, mul[d - 1][2])}))
                << "emphasis " << d << " colour " << k;
        }
    }
    // Capped: 0xFC red under emphasis 1 would be 312.
    SetNESDeemph(1, 0);
    EXPECT_EQ(Host(0x60).r, 255);
}

TEST_F(HostPalette, UnchangedOrZeroEmphasisWritesNothing) {
    ZAMO_ResetPalette();
    SetNESDeemph(3, 0);
    Rgb before = Host(0x41);
    testhost::Clear();
    SetNESDeemph(3, 0);  // same as last time
    SetNESDeemph(0, 0);  // no pixel uses 0x40-0x7F in such a frame
    SetNESDeemph(3, 0);  // 0 did not change what the entries hold
    // Checked once after all three calls, so a write by any one of them fails the test.
    EXPECT_TRUE(testhost::paletteWrites.empty());
    // The zero call must leave lastd at 3. Were it stored as 0, the next call with 3 would look
    // like a change and write the entries again.
    EXPECT_EQ(lastd, 3);
    EXPECT_EQ(Host(0x41), before);
    // A full rewrite restores the emphasised colours last.
    ZAMO_ResetPalette();
    EXPECT_EQ(testhost::paletteWrites,
              Concat(Concat(Concat(Range(0, 6), Range(0x80, 0xBF)), Range(0xC0, 0xFF)), Range(0x40, 0x7F)));
}

TEST_F(HostPalette, NsfGameWritesOnlyInterfaceColours) {
    ZAMOGameInfo->kind = GIT_NSF;
    // A nonzero emphasis would make a reset of a cartridge game write 0x40-0x7F as well, so this
    // shows that the NSF case skips them too.
    lastd = 2;
    ZAMO_ResetPalette();
    EXPECT_EQ(testhost::paletteWrites, Range(0, 6));
    EXPECT_EQ(palo, nullptr);
    testhost::Clear();
    // 4 differs from lastd, so it is the missing palette, not an unchanged emphasis, that has to
    // stop the writes.
    SetNESDeemph(4, 0);
    EXPECT_TRUE(testhost::paletteWrites.empty());
}

TEST_F(HostPalette, VsChipsReorderTheBuiltInColours) {
    ZAMOGameInfo->kind = GIT_VSUNI;
    ZAMOI_SetNTSCTH(1, 56, 72);  // NTSC colour never applies to VS games
    struct Case {
        int chip, entry, builtIn;
    };
    // Read {1, 9, 0} as: with chip 1, entry 9 shows built-in colour 0, 0x747474.
    const Case cases[] = {{1, 0, 53}, {1, 9, 0},   {1, 63, 13}, {1, 20, 60}, {2, 0, 13},  {2, 4, 58},
                          {2, 42, 0}, {2, 63, 0},  {3, 0, 3},   {3, 31, 53}, {3, 63, 12}, {4, 0, 24},
                          {4, 30, 58}, {4, 55, 60}, {4, 63, 9}};
    for (const Case& c : cases) {
        // Setting the chip number alone changes nothing on the host; the reset after it picks the
        // palette again.
        pale = (uint8_t)c.chip;
        ZAMO_ResetPalette();
        EXPECT_EQ(Host(0x80 + c.entry), Hex(BuiltIn[c.builtIn])) << "chip " << c.chip << " entry " << c.entry;
    }
}

TEST_F(HostPalette, NtscPaletteFollowsTintAndHue) {
    struct Case {
        int tint, hue, entry;
        Rgb colour;
    };
    // Values of the colour decoder, worked out apart from this code.
    const Case cases[] = {
        {56, 72, 0x00, {128, 128, 128}}, {56, 72, 0x01, {8, 90, 164}},    {56, 72, 0x06, {176, 30, 28}},
        {56, 72, 0x16, {217, 71, 69}},   {56, 72, 0x2A, {96, 245, 121}},  {56, 72, 0x3C, {128, 255, 255}},
        {56, 72, 0x0D, {0, 0, 0}},       {56, 72, 0x1D, {61, 61, 61}},    {56, 72, 0x3D, {197, 197, 197}},
        {56, 72, 0x0E, {0, 0, 0}},       {56, 72, 0x20, {255, 255, 255}}, {56, 72, 0x1C, {12, 158, 160}},
        {128, 0, 0x01, {74, 25, 255}},   {128, 0, 0x06, {202, 50, 0}},    {128, 0, 0x2A, {0, 255, 186}},
        {100, 33, 0x01, {17, 66, 255}},  {100, 33, 0x1C, {0, 163, 252}},  {100, 33, 0x3C, {85, 255, 255}},
    };
    for (const Case& c : cases) {
        // No reset follows, so this call itself has to decode the colours and write them to the
        // host.
        ZAMOI_SetNTSCTH(1, c.tint, c.hue);
        EXPECT_EQ(Host(0x80 + c.entry), c.colour) << c.tint << "/" << c.hue << " entry " << c.entry;
        EXPECT_EQ(palo, paletten);
    }
    // The getter must report the last case's pair, 100 and 33. The zeros make sure the values come
    // from the call.
    int32_t tint = 0, hue = 0;
    ZAMOI_GetNTSCTH(&tint, &hue);
    EXPECT_EQ(tint, 100);
    EXPECT_EQ(hue, 33);
}

TEST_F(HostPalette, ChoiceOrderIsGameFileThenVsThenNtscThenBuiltIn) {
    WriteGamePalette(192, 3);
    struct Case {
        const char* name;
        int32_t kind;
        uint8_t pal;
        int32_t ntsc;
        uint8_t chip;
        bool gameFile;
        const PaletteEntry* expected;
    };
    // Neighbouring rows set rival sources against each other. The third and fourth rows differ
    // only in the game file, which shows that the VS chip takes over once the file is gone.
    const Case cases[] = {
        {"file beats NTSC", GIT_CART, 0, 1, 0, true, palettei},
        {"file beats PAL", GIT_CART, 1, 0, 0, true, palettei},
        {"file beats VS chip", GIT_VSUNI, 0, 1, 2, true, palettei},
        {"VS chip beats NTSC", GIT_VSUNI, 0, 1, 2, false, rp2c04002},
        {"NTSC on a cartridge", GIT_CART, 0, 1, 0, false, paletten},
        {"NTSC on a disk game", GIT_FDS, 0, 1, 0, false, paletten},
        {"PAL has no NTSC colour", GIT_CART, 1, 1, 0, false, palette},
        {"NTSC colour off", GIT_CART, 0, 0, 0, false, palette},
    };
    for (const Case& c : cases) {
        ZAMOGameInfo->kind = c.kind;
        PAL = c.pal;
        pale = c.chip;
        ntsccol = c.ntsc;
        // The flag carries over from one row to the next, so rows without a file must drop it or
        // palettei would stay in force.
        if (c.gameFile)
            ZAMO_LoadGamePalette();
        else
            ipalette = 0;
        ZAMO_ResetPalette();
        // The pointer shows which table was chosen; the entries below show that its colours also
        // reached the host, at the start, inside and at the end.
        EXPECT_EQ(palo, c.expected) << c.name;
        for (int k : {0, 17, 63})
            EXPECT_EQ(Host(0x80 + k), (Rgb{c.expected[k].r, c.expected[k].g, c.expected[k].b})) << c.name;
    }
    // The file's bytes are the 64 colours, red, green, blue.
    ZAMOGameInfo->kind = GIT_CART;
    // Loaded again because the last row of the table cleared ipalette.
    ZAMO_LoadGamePalette();
    ASSERT_EQ(ipalette, 1);
    ZAMO_ResetPalette();
    // Colour 5 starts at byte 5 * 3 = 15, so the three values are 108, 115 and 122.
    EXPECT_EQ(Host(0x80 + 5), (Rgb{(uint8_t)(3 + 15 * 7), (uint8_t)(3 + 16 * 7), (uint8_t)(3 + 17 * 7)}));
    EXPECT_TRUE(testhost::errors.empty());
}

TEST_F(HostPalette, ShortGamePaletteFileIsRefused) {
    // One byte short of 64 colours of three bytes.
    WriteGamePalette(191, 9);
    ZAMO_LoadGamePalette();
    EXPECT_EQ(ipalette, 0);
    ASSERT_EQ(testhost::errors.size(), 1u);
    EXPECT_NE(testhost::errors[0].find("191 of its 192 bytes"), std::string::npos) << testhost::errors[0];
    ZAMO_ResetPalette();
    // A refused file leaves the game on the built-in colours, with no part of the file used.
    EXPECT_EQ(Host(0x80 + 1), Hex(BuiltIn[1]));
}

TEST_F(HostPalette, MissingGamePaletteFileLeavesNoneLoadedSilently) {
    // Stands for a palette left from an earlier game: the load must drop it even when there is no
    // file to replace it.
    ipalette = 1;
    ZAMO_LoadGamePalette();
    EXPECT_EQ(ipalette, 0);
    EXPECT_TRUE(testhost::errors.empty());
    EXPECT_TRUE(testhost::messages.empty());
}

TEST_F(HostPalette, UserPaletteReplacesBuiltInUntilCleared) {
    uint8_t rgb[192];
    for (int i = 0; i < 192; i++) rgb[i] = (uint8_t)(255 - i);
    ZAMOI_SetPaletteArray(rgb);
    // Colour 2 uses bytes 6 to 8, giving 249, 248 and 247. No reset is needed after the call.
    EXPECT_EQ(Host(0x80 + 2), (Rgb{255 - 6, 255 - 7, 255 - 8}));
    pale = 3;  // a VS chip's palette still wins over the user's
    ZAMOGameInfo->kind = GIT_VSUNI;
    ZAMO_ResetPalette();
    EXPECT_EQ(Host(0x80), Hex(BuiltIn[3]));
    // The chip has to go first: while pale is 3 its palette would hide whether the built-in
    // colours came back.
    pale = 0;
    ZAMOI_SetPaletteArray(nullptr);
    EXPECT_EQ(Host(0x80 + 2), Hex(BuiltIn[2]));
}

TEST_F(HostPalette, TintAndHueKeysNeedApplicableNtscColour) {
    // NTSC colour is switched on below, but a PAL game cannot use it, so the keys must leave the
    // selection, the bar's time and the hue alone.
    PAL = 1;
    ZAMOI_SetNTSCTH(1, 56, 72);
    ZAMOI_NTSCSELHUE();
    ZAMOI_NTSCINC();
    EXPECT_EQ(controlselect, 0);
    EXPECT_EQ(controllength, 0);
    EXPECT_EQ(ntschue, 72);
    PAL = 0;
    ZAMOI_NTSCINC();  // nothing selected yet
    EXPECT_EQ(controllength, 0);
    ZAMOI_NTSCSELTINT();
    EXPECT_EQ(controlselect, 2);
    EXPECT_EQ(controllength, 360);
}

TEST_F(HostPalette, IncreaseAndDecreaseStepTheShownValue) {
    ZAMOI_SetNTSCTH(1, 56, 72);
    ZAMOI_NTSCSELHUE();
    // Nonzero, so the bar still counts as shown and the press steps the value. It is also well
    // below 360, so the renewed time can be seen.
    controllength = 5;
    testhost::Clear();
    ZAMOI_NTSCINC();
    EXPECT_EQ(ntschue, 73);
    EXPECT_EQ(controllength, 360);
    // One step rewrites the full palette in the same order as a reset, again without 0x40-0x7F
    // because no emphasis is set.
    EXPECT_EQ(testhost::paletteWrites, Concat(Concat(Range(0, 6), Range(0x80, 0xBF)), Range(0xC0, 0xFF)));
    ZAMOI_NTSCDEC();
    ZAMOI_NTSCDEC();
    // 73 less two steps. The presses above renewed the bar's time, so neither is spent on showing
    // it.
    EXPECT_EQ(ntschue, 71);

    // The first press while the bar is hidden only shows it again.
    controllength = 0;
    ZAMOI_NTSCINC();
    EXPECT_EQ(ntschue, 71);
    EXPECT_EQ(controllength, 360);

    // Puts tint at its lower end and hue at its upper end, so one step outwards on each tests the
    // limits.
    ZAMOI_SetNTSCTH(1, 0, 128);
    ZAMOI_NTSCSELHUE();
    controllength = 1;
    ZAMOI_NTSCINC();
    EXPECT_EQ(ntschue, 128);
    // A press that cannot move the value still renews the bar's time.
    EXPECT_EQ(controllength, 360);
    ZAMOI_NTSCSELTINT();
    // Selecting tint has just shown the bar, so this press is a real step down from 0, not one
    // that only shows it.
    ZAMOI_NTSCDEC();
    EXPECT_EQ(ntsctint, 0);
}

TEST_F(HostPalette, TintChangeLeavesGamePaletteInForce) {
    WriteGamePalette(192, 40);
    ZAMOI_SetNTSCTH(1, 56, 72);
    ZAMO_LoadGamePalette();
    // Loading only fills palettei and sets its flag; the reset puts the file's colours on the
    // host, where the next line reads them.
    ZAMO_ResetPalette();
    Rgb fileColour = Host(0x81);
    ZAMOI_NTSCSELTINT();
    ZAMOI_NTSCINC();
    // The setting itself still moves from 56 to 57, although the colours shown stay those of the
    // file.
    EXPECT_EQ(ntsctint, 57);
    EXPECT_EQ(Host(0x81), fileColour);
    EXPECT_EQ(palo, palettei);
}

}  // namespace
