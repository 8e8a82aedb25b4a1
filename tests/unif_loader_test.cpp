// The UNIF loader: recognition, every chunk and the lines it prints, pieces
// as numbered chips, the digest, the board search, mirroring, battery saves,
// and malformed images that must fail cleanly.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cart.h"
#include "driver.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "loaders.h"
#include "md5.h"
#include "ppu.h"
#include "romimage.h"
#include "state.h"
#include "testhost.h"
#include "unif.h"
#include "unif_image.h"
#include "zamo.h"

namespace {

using unifimage::Game;
using unifimage::Image;

// Fixture that loads an in-memory UNIF image through a session made anew for each test. The checks
// read the emulator's global state afterwards, so after a second load in the same test they see
// the second game.
struct UnifLoader : ::testing::Test {
    romimage::Session session;

    GameInfo* Load(const Image& image) { return session.Load(image.bytes, "game.unf"); }
    // What the loader printed: the messages after the life cycle's own first line.
    std::string Printed() const {
        // Drops everything up to and including three dots and two newlines, five characters in
        // all. Without that marker the whole text comes back, so a failed comparison still shows
        // what was printed.
        const std::string& m = testhost::messages;
        const size_t start = m.find("...\n\n");
        return start == std::string::npos ? m : m.substr(start + 5);
    }
    // The first printed lines, as long as the text they are compared with.
    std::string PrintedStart(const std::string& expected) const { return Printed().substr(0, expected.size()); }
    // Checks a failed load from three sides: the null result, the exact list of errors, and the
    // chip pointers. The given errors come first and the general loading error is appended here,
    // so an empty list means that the loader itself reported nothing.
    void ExpectRefused(const Image& image, const std::vector<std::string>& errors) {
        EXPECT_EQ(Load(image), nullptr);
        std::vector<std::string> expected = errors;
        expected.push_back("An error occurred while loading the file.");
        EXPECT_EQ(testhost::errors, expected);
        // A refused image may already have had pieces read into chips before the error, so the
        // whole chip table is checked, not just the numbers the image used.
        for (int i = 0; i < MAX_CHIPS; i++) {
            EXPECT_EQ(PRGptr[i], nullptr) << "chip " << i << " left pointing at freed memory";
            EXPECT_EQ(CHRptr[i], nullptr) << "chip " << i << " left pointing at freed memory";
        }
    }
};

TEST_F(UnifLoader, EveryChunkPrintsItsLineInFileOrder) {
    // The block is 204 bytes: 100 for the dumper, one each for day and month, two for the year
    // with the low byte first (0xD4, 0x07 is 0x07D4, 2004), and 100 for the tool. The zero fill
    // ends both texts.
    std::vector<uint8_t> dinf(204, 0);
    const std::string dumper = "Some Dumper", tool = "A Tool";
    std::copy(dumper.begin(), dumper.end(), dinf.begin());
    dinf[100] = 17;   // day
    dinf[101] = 3;    // month
    dinf[102] = 0xD4;  // 2004
    dinf[103] = 0x07;
    std::copy(tool.begin(), tool.end(), dinf.begin() + 104);
    Image image;
    // CTRL and the unknown WHAT chunk have no line in the text expected below. CTRL still acts, as
    // the port checks show, and WHAT has to be skipped by its length for PRG0 to be found.
    image.Mapr("NES-NROM-256")
        .Text("NAME", "Test Game")
        .Chunk("DINF", dinf)
        .Byte("TVCI", 1)
        .Byte("CTRL", 3)
        .Byte("BATR", 0)
        .Byte("MIRR", 1)
        .Chunk("WHAT", {1, 2, 3, 4, 5})
        .Prg(0, 24576)
        .Chr(0, 8192);
    GameInfo* game = Load(image);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(testhost::errors.empty());
    // The whole output is compared, not just its start, so an extra line or a changed order fails
    // too. The digest comes from the loaded game because its value is not the subject here.
    EXPECT_EQ(Printed(),
              " Board name: NES-NROM-256\n"
              " Name: Test Game\n"
              " Dumped by: Some Dumper\n"
              " Dumped with: A Tool\n"
              " Dumped on: March 17, 2004\n"
              " TV Standard Compatibility: PAL\n"
              " Battery-backed.\n"
              " Name/Attribute Table Mirroring: Vertical\n"
              " PRG ROM 0 size: 24576\n"
              " CHR ROM 0 size: 8192\n"
              " ROM MD5:  0x" +
                  testhost::HexDigest(game->md5) + "\n");
    EXPECT_STREQ(game->title, "Test Game");
    EXPECT_EQ(game->videoSystem, GIV_PAL);
    // CTRL 3 has both bits set: bit 0 gives device 1 in the first port and bit 1 gives device 2 in
    // the second.
    EXPECT_EQ(game->portDevice[0], 1);
    EXPECT_EQ(game->portDevice[1], 2);
    EXPECT_EQ(UNIFCart.battery, 1);
    EXPECT_EQ(romimage::Mirroring(), "0101");
    EXPECT_EQ(GameInterface, UNIFGI);
}

// The digest covers every piece's whole rounded buffer, PRG0-15 then CHR0-15,
// whatever order the file gives them in.
TEST_F(UnifLoader, DigestCoversPaddedPiecesInSlotOrder) {
    // 24576 bytes are no power of two, so the buffer grows to 32768 and the last 8192 bytes are
    // 0xFF. The fixed digest includes that fill; hashing just the bytes in the file would give
    // another value.
    GameInfo* game = Load(Game("NROM", 24576, 0));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(testhost::HexDigest(game->md5), "cbe104e561013b13477828d1c39c914f");
    EXPECT_EQ(testhost::HexDigest(UNIFCart.MD5), "cbe104e561013b13477828d1c39c914f");
    // The printed size is the chunk's own length, 24576, while PRGsize holds the rounded 32768.
    EXPECT_NE(Printed().find(" PRG ROM 0 size: 24576\n ROM MD5:  0xcbe104e561013b13477828d1c39c914f\n"),
              std::string::npos);
    ASSERT_EQ(PRGsize[0], 32768u);
    for (uint32_t i = 24576; i < 32768; i++) ASSERT_EQ(PRGptr[0][i], 0xFF) << i;

    Image shuffled;
    // CHR0 and PRG1 come before PRG0 in the file. The expected digest still takes PRG0, PRG1 and
    // then CHR0, so hashing pieces as they are read would fail here.
    shuffled.Chr(0, 8192).Chunk("PRG1", {0x11, 0x11}).Mapr("NROM").Prg(0, 16384);
    game = Load(shuffled);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(testhost::HexDigest(game->md5), "d8068486a85b3c8a5cf8f05bb139f610");
    // Two bytes from the file become a 2048-byte buffer: index 0 is still file data and index 2 is
    // the first byte of the fill.
    EXPECT_EQ(PRGsize[1], 2048u) << "pieces are at least 2 KB";
    EXPECT_EQ(PRGptr[1][0], 0x11);
    EXPECT_EQ(PRGptr[1][2], 0xFF);
}

TEST_F(UnifLoader, PiecesBecomeChipsOfTheirOwnNumber) {
    Image image;
    image.Mapr("NROM");
    // The piece number is the last id character minus '0', so after '9' come ':', ';', '<', '=',
    // '>' and '?' for 10 to 15, not hex letters. Counting down makes file order the reverse of
    // slot order, and the distinct fill bytes show which chunk ended up in which chip.
    for (int n = 15; n >= 0; n--) {
        image.Chunk(std::string("PRG") + (char)('0' + n), std::vector<uint8_t>(100, (uint8_t)(0x40 + n)));
        image.Chunk(std::string("CHR") + (char)('0' + n), std::vector<uint8_t>(100, (uint8_t)(0x80 + n)));
    }
    // The replacement differs in size as well as content: 5000 bytes round up to 8192, where the
    // first PRG3 had a 2048-byte buffer. Both the pointer and the size must therefore change.
    image.Chunk("PRG3", std::vector<uint8_t>(5000, 0x33));  // a second PRG3 replaces the first
    ASSERT_NE(Load(image), nullptr);
    EXPECT_TRUE(testhost::errors.empty());
    for (int n = 0; n < 16; n++) {
        // These must be assertions that stop the test, since the next lines read through the
        // pointers.
        ASSERT_NE(PRGptr[n], nullptr) << n;
        ASSERT_NE(CHRptr[n], nullptr) << n;
        EXPECT_EQ(PRGptr[n][0], n == 3 ? 0x33 : 0x40 + n) << n;
        EXPECT_EQ(PRGsize[n], n == 3 ? 8192u : 2048u) << n;
        EXPECT_EQ(CHRptr[n][0], 0x80 + n) << n;
        EXPECT_EQ(CHRsize[n], 8192u) << "CHR pieces are at least 8 KB";
        EXPECT_EQ(PRGram[n], 0);
        EXPECT_EQ(CHRram[n], 0);
    }
    // Piece numbers are printed in decimal, and the lines follow the file, which starts with piece
    // 15.
    EXPECT_NE(Printed().find(" PRG ROM 15 size: 100\n CHR ROM 15 size: 100\n PRG ROM 14 size: 100\n"),
              std::string::npos);
    // The replacing PRG3 is the last chunk, so its line stands directly before the digest.
    EXPECT_NE(Printed().find(" PRG ROM 3 size: 5000\n ROM MD5:"), std::string::npos);

    // Builds the expected digest independently by joining the chip buffers in slot order at their
    // rounded sizes. This happens after the load, so it contains the second PRG3 and not the
    // first.
    std::vector<uint8_t> all;
    for (int n = 0; n < 16; n++) all.insert(all.end(), PRGptr[n], PRGptr[n] + PRGsize[n]);
    for (int n = 0; n < 16; n++) all.insert(all.end(), CHRptr[n], CHRptr[n] + CHRsize[n]);
    md5_context ctx;
    uint8_t digest[16];
    md5_starts(&ctx);
    md5_update(&ctx, all.data(), (uint32_t)all.size());
    md5_finish(&ctx, digest);
    EXPECT_EQ(testhost::HexDigest(ZAMOGameInfo->md5), testhost::HexDigest(digest));
}

TEST_F(UnifLoader, TvStandardChunk) {
    struct Case {
        uint8_t value;
        int32_t system;
        const char* line;
    };
    // Values 0 to 2 have a line each. Higher ones print nothing and leave the choice to the user,
    // the same system setting as value 2.
    const Case cases[] = {
        {0, GIV_NTSC, " TV Standard Compatibility: NTSC\n"},
        {1, GIV_PAL, " TV Standard Compatibility: PAL\n"},
        {2, GIV_USER, " TV Standard Compatibility: NTSC and PAL\n"},
        {3, GIV_USER, ""},
        {0xFF, GIV_USER, ""},
    };
    for (const Case& c : cases) {
        Image image;
        // TVCI goes before MAPR so that its line is the first one printed, which PrintedStart
        // relies on.
        image.Byte("TVCI", c.value).Mapr("NROM").Prg(0, 32768);
        GameInfo* game = Load(image);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->videoSystem, c.system) << (int)c.value;
        EXPECT_EQ(PrintedStart(c.line), c.line) << (int)c.value;
        // An empty expected line makes PrintedStart compare zero characters, which matches
        // whatever was printed. The absence of the line needs this search of its own.
        if (!*c.line) {
            EXPECT_EQ(Printed().find("TV Standard"), std::string::npos);
        }
    }
}

TEST_F(UnifLoader, ControllerChunkChoosesPortDevices) {
    // The rows are indexed by the chunk value. Value 2, for example, has just bit 1 set, giving
    // nothing in port 0 and device 2 in port 1.
    const int expected[4][2] = {{0, 0}, {1, 1}, {0, 2}, {1, 2}};
    for (uint8_t value = 0; value < 4; value++) {
        Image image;
        image.Byte("CTRL", value).Mapr("NROM").Prg(0, 32768);
        GameInfo* game = Load(image);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->portDevice[0], expected[value][0]) << (int)value;
        EXPECT_EQ(game->portDevice[1], expected[value][1]) << (int)value;
    }
    // A missing chunk differs from a chunk with value 0: the former leaves -1 in both ports, the
    // latter sets both to 0.
    ASSERT_NE(Load(Game("NROM", 32768, 8192)), nullptr);
    EXPECT_EQ(ZAMOGameInfo->portDevice[0], -1) << "no CTRL chunk leaves the user's choice";
    EXPECT_EQ(ZAMOGameInfo->portDevice[1], -1);
}

TEST_F(UnifLoader, NameChunks) {
    Image image;
    image.Text("NAME", "First").Text("NAME", "Second").Mapr("NROM").Prg(0, 32768);
    GameInfo* game = Load(image);
    ASSERT_NE(game, nullptr);
    // Both names are printed, but the title stays with the first one.
    const std::string names = " Name: First\n Name: Second\n Board name: NROM\n";
    EXPECT_EQ(PrintedStart(names), names);
    EXPECT_STREQ(game->title, "First");

    // A long name keeps 99 characters; one without a zero byte ends with its
    // chunk and does not swallow the next chunk's id.
    Image longName;
    // The second name is written without its closing zero byte. The MAPR chunk follows it
    // directly, so reading on past the chunk's length would show up in the printed name.
    longName.Text("NAME", std::string(150, 'x')).Text("NAME", "Open", false).Mapr("NROM").Prg(0, 32768);
    game = Load(longName);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(std::string(game->title), std::string(99, 'x'));
    EXPECT_NE(Printed().find(" Name: Open\n Board name: NROM\n"), std::string::npos);
}

TEST_F(UnifLoader, DumperInfoMonths) {
    struct Case {
        uint8_t month;
        const char* name;
    };
    // The month is reduced as (month - 1) modulo 12, with 0 handled apart. For 13 that is 12 mod
    // 12 = 0, January; for 255 it is 254 mod 12 = 2, March.
    const Case cases[] = {{1, "January"}, {12, "December"}, {13, "January"}, {255, "March"}, {0, "Unknown month"}};
    for (const Case& c : cases) {
        std::vector<uint8_t> dinf(204, 0);
        // The dumper field fills its 100 bytes to the end with no room for a zero. The tool field
        // stays zero, which gives the empty \"Dumped with\" text.
        std::fill(dinf.begin(), dinf.begin() + 100, 'd');  // no zero: cut to 99 characters
        dinf[100] = 1;
        dinf[101] = c.month;
        dinf[102] = 0xCF;  // 1999
        dinf[103] = 0x07;
        Image image;
        image.Chunk("DINF", dinf).Mapr("NROM").Prg(0, 32768);
        ASSERT_NE(Load(image), nullptr);
        const std::string lines = " Dumped by: " + std::string(99, 'd') + "\n Dumped with: \n";
        EXPECT_EQ(PrintedStart(lines), lines) << (int)c.month;
        EXPECT_NE(Printed().find(std::string(" Dumped on: ") + c.name + " 1, 1999\n"), std::string::npos)
            << (int)c.month;
    }
}

TEST_F(UnifLoader, BoardNamePrefixes) {
    // A known prefix is skipped before the board search, but the printed line keeps the name as
    // the file gives it.
    const char* accepted[] = {"UNROM", "NES-UNROM", "UNL-UNROM", "HVC-UNROM", "BTL-UNROM", "BMC-UNROM"};
    for (const char* name : accepted) {
        ASSERT_NE(Load(Game(name, 65536, 0)), nullptr) << name;
        const std::string line = std::string(" Board name: ") + name + "\n";
        EXPECT_EQ(PrintedStart(line), line);
        EXPECT_TRUE(testhost::errors.empty()) << name;
    }
    // The match is exact: case counts in the prefix and the name, a trailing space counts, and one
    // prefix at most is removed. An empty name is still a name, so it yields the unsupported board
    // error, unlike an image with no MAPR chunk.
    const char* refused[] = {"nes-UNROM", "unrom", "UNROM ", "NES-NES-UNROM", "", "Unknown board"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        ExpectRefused(Game(name, 65536, 0), {"Board type not supported."});
    }
}

// Boards whose logic is not built yet are refused like unknown ones.
TEST_F(UnifLoader, BoardsNotBuiltAreNotSupported) {
    // Rows without an init function must be refused with the same error as a name that is not in
    // the table. The count after the loop expects no such row, so adding one makes this test fail
    // even if it is refused properly.
    int absent = 0;
    for (const UNIFBoard& row : UNIFbmap) {
        if (row.init) continue;
        absent++;
        SCOPED_TRACE(row.name);
        ExpectRefused(Game(row.name, 32768, 8192), {"Board type not supported."});
    }
    EXPECT_EQ(absent, 0);
}

TEST_F(UnifLoader, ImageWithoutBoardNameFailsQuietly) {
    Image image;
    image.Text("NAME", "Nameless").Prg(0, 32768);
    // The empty list stands for no error from the loader itself; just the general loading error
    // remains.
    ExpectRefused(image, {});
    EXPECT_NE(Printed().find(" ROM MD5:  0x"), std::string::npos) << "the digest is printed before the search";
    EXPECT_EQ(ZAMOGameInfo, nullptr);
}

TEST_F(UnifLoader, RecognitionNeedsTheMagic) {
    Image image = Game("NROM", 32768, 8192);
    // One wrong byte in the four-letter magic at the start is enough to make the file something
    // other than UNIF.
    image.bytes[3] = 'G';
    GameFile* file = nullptr;
    testhost::WriteFile(session.Path("x.unf"), image.bytes);
    file = ZAMO_fopen(session.Path("x.unf").c_str(), nullptr, "rb", nullptr);
    ASSERT_NE(file, nullptr);
    // Opening the file is not what is tested, so messages are cleared here and the check below
    // sees just those of UNIFLoad, which is called directly to get its own return value.
    testhost::Clear();
    EXPECT_EQ(UNIFLoad("x.unf", file), 0);
    EXPECT_EQ(testhost::messages, "");
    // A loader that does not recognise a file has to leave it at the start, so that another one
    // can read it from the beginning.
    EXPECT_EQ(ZAMO_ftell(file), 0u);
    ZAMO_fclose(file);

    // Shorter than the header: a UNIF image without chunks, so without a board.
    Image tiny;
    tiny.bytes.resize(20);
    ExpectRefused(tiny, {});
}

// MIRR 0-4 and a missing chunk are hard-wired; 5 and above leave the board in
// charge, starting horizontal.
TEST_F(UnifLoader, MirroringChunk) {
    struct Case {
        int value;  // -1: no chunk
        const char* line;
        const char* slots;
        bool hard;
    };
    // The slots text has one digit for each name table, $2000, $2400, $2800 and $2C00, giving the
    // 1 KB page it shows. \"0011\" is horizontal mirroring: the first two share page 0, the last
    // two page 1. Value 4 needs extra memory and is tested separately below.
    const Case cases[] = {
        {-1, nullptr, "0011", true},
        {0, "Horizontal", "0011", true},
        {1, "Vertical", "0101", true},
        {2, "$2000", "0000", true},
        {3, "$2400", "1111", true},
        {5, "Controlled by Mapper Hardware", "0011", false},
        {6, nullptr, "0011", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Image image;
        // The chunk goes in first so that its line opens the output, as PrintedStart needs.
        if (c.value >= 0) image.Byte("MIRR", (uint8_t)c.value);
        image.Mapr("NROM").Prg(0, 32768);
        ASSERT_NE(Load(image), nullptr);
        EXPECT_EQ(romimage::Mirroring(), c.slots);
        EXPECT_EQ(mirrorhard, c.hard ? 1 : 0);
        if (c.line) {
            const std::string line = std::string(" Name/Attribute Table Mirroring: ") + c.line + "\n";
            EXPECT_EQ(PrintedStart(line), line);
        } else {
            EXPECT_EQ(Printed().find("Mirroring"), std::string::npos);
        }
        // EXNR is the saved copy of the extra four-screen name tables, so it must be absent from
        // the state in these modes.
        EXPECT_EQ(romimage::GameFields(romimage::SaveState()).count("EXNR"), 0u);
    }
}

// One MMC1 control write selecting vertical mirroring (mode 2).
void Mmc1Vertical() {
    // The MMC1 takes a register value one bit at a time, lowest first, and acts on the fifth
    // write. 0x0E goes out as 0, 1, 1, 1, 0. Its low two bits are 2, vertical mirroring.
    for (int i = 0; i < 5; i++) {
        // The MMC1 ignores a write in the cycle right after another one, so time has to advance
        // between the bits.
        timestamp += 2;
        romimage::Write(0x8000, (0x0E >> i) & 1);
    }
}

TEST_F(UnifLoader, HardWiredMirroringIgnoresTheBoard) {
    ASSERT_NE(Load(Game("SLROM", 131072, 131072)), nullptr);
    Mmc1Vertical();
    EXPECT_EQ(romimage::Mirroring(), "0011") << "no MIRR chunk: horizontal whatever the game writes";

    Image image = Game("SLROM", 131072, 131072);
    image.Byte("MIRR", 5);
    ASSERT_NE(Load(image), nullptr);
    Mmc1Vertical();
    EXPECT_EQ(romimage::Mirroring(), "0101") << "MIRR 5: the game's writes take effect";
}

// True if the first two name tables are the console's own 2 KB and the other two lie next to each
// other in different memory. With ordinary mirroring slot 2 points back into NTARAM and this is
// false.
bool FourScreen() {
    return vnapage[0] == NTARAM && vnapage[1] == NTARAM + 0x400 && vnapage[2] != NTARAM &&
           vnapage[2] != NTARAM + 0x400 && vnapage[3] == vnapage[2] + 0x400;
}

TEST_F(UnifLoader, FourScreenFromChunkOrBoard) {
    Image image = Game("NROM", 32768, 8192);
    image.Byte("MIRR", 4);
    ASSERT_NE(Load(image), nullptr);
    EXPECT_NE(Printed().find(" Name/Attribute Table Mirroring: \"Four-screen\"\n"), std::string::npos);
    EXPECT_TRUE(FourScreen());
    // Two extra name tables of 1 KB each make the 2048 bytes in the state.
    EXPECT_EQ(romimage::GameFields(romimage::SaveState())["EXNR"], 2048u);
    EXPECT_EQ(UNIFCart.mirror, 2);

    // These images have no MIRR chunk, which would otherwise mean hard-wired horizontal; here the
    // board itself asks for four screens.
    for (const char* board : {"TVROM", "TR1ROM"}) {
        SCOPED_TRACE(board);
        ASSERT_NE(Load(Game(board, 65536, 65536)), nullptr);
        EXPECT_TRUE(FourScreen());
        romimage::Write(0xA000, 1);  // the MMC3's mirroring register changes nothing
        EXPECT_TRUE(FourScreen());
        EXPECT_EQ(romimage::GameFields(romimage::SaveState())["EXNR"], 2048u);
    }
}

// Battery chunk: the board's battery-backed RAM is written to the save at
// close and read again at the next load.
TEST_F(UnifLoader, BatteryBackedRamSurvivesReload) {
    Image image = Game("SKROM", 131072, 65536);
    image.Byte("BATR", 1);
    ASSERT_NE(Load(image), nullptr);
    EXPECT_EQ(UNIFCart.SaveGameLen[0], 8192u);
    // The first and last address of the 8 KB window are written, which must become the first and
    // last byte of the save.
    romimage::Write(0x6000, 0x42);
    romimage::Write(0x7FFF, 0x24);
    // The save is written on closing, so the file can be read back only after this call.
    ZAMOI_CloseGame();
    const std::vector<uint8_t> save = testhost::ReadFile(session.SaveFile());
    ASSERT_EQ(save.size(), 8192u);
    EXPECT_EQ(save[0], 0x42);
    EXPECT_EQ(save[8191], 0x24);

    ASSERT_NE(Load(image), nullptr);
    EXPECT_EQ(romimage::Read(0x6000), 0x42);
    EXPECT_EQ(romimage::Read(0x7FFF), 0x24);

    // Without the chunk there is no battery and no save.
    ZAMOI_CloseGame();
    // The close before this has written the save again. It must go, or the final check would find
    // the old file instead of proving that no new one was made.
    remove(session.SaveFile().c_str());
    ASSERT_NE(Load(Game("SKROM", 131072, 65536)), nullptr);
    EXPECT_EQ(UNIFCart.battery, 0);
    ZAMOI_CloseGame();
    EXPECT_EQ(session.SaveFile(), "");
}

// Chunks shorter than their handler reads stay within themselves; longer
// ones are skipped to their end.
TEST_F(UnifLoader, OddChunkLengthsKeepTheReaderInStep) {
    Image image;
    // An empty MIRR counts as value 0, horizontal. BATR and TVCI use their first byte and skip the
    // rest. The two-byte DINF reads as zero beyond \"ab\", hence month 0 and year 0 below. One
    // wrong skip would lose the chunks that follow.
    image.Chunk("MIRR", {}).Chunk("BATR", {1, 2, 3, 4}).Chunk("TVCI", {1, 9, 9}).Chunk("DINF", {'a', 'b'});
    image.Mapr("NROM").Prg(0, 32768);
    GameInfo* game = Load(image);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(testhost::errors.empty());
    const std::string lines =
        " Name/Attribute Table Mirroring: Horizontal\n"
        " Battery-backed.\n"
        " TV Standard Compatibility: PAL\n"
        " Dumped by: ab\n"
        " Dumped with: \n";
    EXPECT_EQ(PrintedStart(lines), lines);
    EXPECT_NE(Printed().find(" Dumped on: Unknown month 0, 0\n Board name: NROM\n PRG ROM 0 size: 32768\n"),
              std::string::npos);
}

TEST_F(UnifLoader, MalformedImagesFailWithAnError) {
    struct Case {
        const char* what;
        Image image;
        std::vector<std::string> errors;
        const char* printedEnd;  // what the load printed last
    };
    // The base is taken by value, so each case changes its own copy and the shared image stays as
    // it was.
    auto with = [](Image base, auto add) {
        add(base);
        return base;
    };
    Image named;
    named.Mapr("NROM");
    // The third argument of Chunk is the length written in the header, which may exceed the data
    // that follows. A piece's size is printed before its data is read, so that line is still the
    // last output, and 0xFFFFFFFF appears as -1. The bad piece letters sit around the valid range:
    // '@' is 16, '/' is -1 and 'A' is 17.
    std::vector<Case> cases = {
        {"chunk header cut short", with(named, [](Image& i) { i.bytes.insert(i.bytes.end(), {'P', 'R', 'G'}); }),
         {"Read Error!"}, " Board name: NROM\n"},
        {"piece cut short", with(named, [](Image& i) { i.Chunk("PRG0", std::vector<uint8_t>(100), 32768); }),
         {"Read Error!"}, " PRG ROM 0 size: 32768\n"},
        {"piece length past 4 GB", with(named, [](Image& i) { i.Chunk("CHR0", {1, 2, 3}, 0xFFFFFFFFu); }),
         {"Read Error!"}, " CHR ROM 0 size: -1\n"},
        {"piece number above 15", with(named, [](Image& i) { i.Chunk("PRG@", std::vector<uint8_t>(16)); }),
         {"PRG piece number out of range."}, " Board name: NROM\n"},
        {"piece number below 0", with(named, [](Image& i) { i.Chunk("CHR/", std::vector<uint8_t>(16)); }),
         {"CHR piece number out of range."}, " Board name: NROM\n"},
        {"hex piece letter", with(named, [](Image& i) { i.Chunk("PRGA", std::vector<uint8_t>(16)); }),
         {"PRG piece number out of range."}, " Board name: NROM\n"},
        {"board name past the end", with(Image(), [](Image& i) { i.Chunk("MAPR", {'N', 'R'}, 0x7FFFFFF0); }),
         {"Read Error!"}, ""},
        {"name past the end", with(named, [](Image& i) { i.Chunk("NAME", {'a'}, 0xFFFFFFFFu); }),
         {"Read Error!"}, " Board name: NROM\n"},
        {"unknown chunk past the end", with(named, [](Image& i) { i.Chunk("JUNK", {1}, 1000); }),
         {"Read Error!"}, " Board name: NROM\n"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c.image, c.errors);
        const std::string printed = Printed();
        const std::string end = c.printedEnd;
        // Compares the tail of the output. If less was printed than expected, the start is clamped
        // to 0, so the check fails normally instead of substr throwing.
        EXPECT_EQ(printed.substr(printed.size() >= end.size() ? printed.size() - end.size() : 0), end);
        EXPECT_EQ(ZAMOGameInfo, nullptr);
    }
}

// A valid image with random bytes changed, cut or extended: every load either
// succeeds or fails, never reads or writes out of bounds (checked under the
// sanitizers), and a success runs a frame.
TEST_F(UnifLoader, DamagedImagesNeverCrash) {
    Image base;
    base.Text("NAME", "Fuzz").Byte("MIRR", 1).Byte("TVCI", 0).Mapr("NES-UNROM").Prg(0, 4096).Chr(0, 1024);
    // A fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 rng(20261221);
    int loaded = 0;
    for (int round = 0; round < 300; round++) {
        std::vector<uint8_t> bytes = base.bytes;
        const int edits = 1 + (int)(rng() % 4);
        for (int e = 0; e < edits; e++) {
            const uint32_t kind = rng() % 4;
            // Positions start at 32, leaving the header intact so that the damage reaches the
            // chunk reader instead of being turned away at recognition.
            const size_t at = 32 + rng() % (bytes.size() - 32);
            if (kind == 0) bytes[at] = (uint8_t)rng();
            if (kind == 1) bytes.resize(at);
            if (kind == 2) bytes.insert(bytes.begin() + at, (uint8_t)rng());
            if (kind == 3 && at + 3 < bytes.size()) bytes[at + 3] = 0xFF;  // a huge length's top byte
            // With 32 bytes left the modulus above would be zero, so a round ends once hardly
            // anything follows the header.
            if (bytes.size() <= 33) break;
        }
        if (session.Load(bytes, "fuzz.unf")) {
            loaded++;
            uint8_t* frame;
            int32_t* sound;
            int32_t count;
            ZAMOI_Emulate(&frame, &sound, &count, 0);
        }
    }
    // Guards the test itself: if no damaged image loaded, the frame above would never have run.
    EXPECT_GT(loaded, 0);
}

}  // namespace
