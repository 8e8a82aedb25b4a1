// Game files: plain, gzip, zip entries, IPS patches and the memory copy's
// reads and seeks.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"
#include "testhost.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The tests write plain, gzip and zip images, with or without an IPS patch beside them, into a
// temporary folder, open them through ZAMO_fopen and compare what the readers return with the
// bytes written. The kind field tells how a file is held: 0 plain, 1 gzip stream, 2 zip entry, 3
// memory copy. A patch takes part when name.ips exists beside the image, so a test turns patching
// on by writing that file before Open. The fixture compares the count of open descriptors before
// and after each test, so a test must close what it opened. Loader messages gather in
// testhost::messages, which is cleared where a test checks them a second time.
Bytes Pattern(size_t length, uint8_t seed = 1) {
    Bytes data(length);
    // The i >> 8 term keeps blocks of 256 bytes apart: 7 * 256 is a multiple of 256, so without it
    // byte 256 would equal byte 0 and a read from the wrong block could pass unnoticed.
    for (size_t i = 0; i < length; i++) data[i] = (uint8_t)(seed + i * 7 + (i >> 8));
    return data;
}

bool WriteGzip(const std::string& path, const Bytes& data) {
    gzFile gz = gzopen(path.c_str(), "wb");
    if (!gz) return false;
    bool ok = data.empty() || gzwrite(gz, data.data(), (unsigned)data.size()) == (int)data.size();
    // gzclose stands first so that the handle is released even after a failed write; it also
    // flushes, so its result counts as part of the write.
    return gzclose(gz) == Z_OK && ok;
}

bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const auto& entry : entries) {
        // Once a step fails, ok short-circuits the remaining calls for this and later entries,
        // while zipClose below still runs and releases the archive.
        ok = ok && zipOpenNewFileInZip(zip, entry.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.second.data(), (unsigned)entry.second.size()) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Sets the uncompressed size that a one-entry archive declares, in both the
// local header and the central directory.
void SetZipDeclaredSize(Bytes& zip, uint32_t size) {
    // Writes size least significant byte first, as zip headers store numbers: 4010 (0x0FAA)
    // becomes AA 0F 00 00.
    auto put32 = [&](size_t at) {
        for (int i = 0; i < 4; i++) zip[at + i] = (uint8_t)(size >> (8 * i));
    };
    for (size_t at = 0; at + 4 <= zip.size(); at++) {
        if (zip[at] != 'P' || zip[at + 1] != 'K') continue;
        // PK 3 4 starts a local header, whose uncompressed size lies 22 bytes in; PK 1 2 below
        // starts a central directory record, where it lies at 24. Both must change, or the two
        // declarations would disagree with each other.
        if (zip[at + 2] == 3 && zip[at + 3] == 4) put32(at + 22);
        if (zip[at + 2] == 1 && zip[at + 3] == 2) put32(at + 24);
    }
}

// An IPS patch built record by record.
struct Ips {
    Bytes bytes;
    // The header goes in on construction, so a test that wants a patch without one replaces bytes
    // afterwards.
    Ips() { Put('P', 'A', 'T', 'C', 'H'); }
    // Three offset bytes, two size bytes, high byte first, then the data: Normal(2, {0xAA, 0xBB})
    // gives 00 00 02 00 02 AA BB. The data must hold 1 to 65535 bytes, since a size of zero marks
    // a run.
    Ips& Normal(uint32_t offset, const Bytes& data) {
        Put(offset >> 16, offset >> 8, offset);
        Put(data.size() >> 8, data.size());
        for (uint8_t b : data) Put(b);
        return *this;
    }
    // A size of zero marks the run, followed by a two-byte count and the value: Run(10, 3, 0x77)
    // gives 00 00 0A 00 00 00 03 77, eight bytes in all.
    Ips& Run(uint32_t offset, uint32_t count, uint8_t value) {
        Put(offset >> 16, offset >> 8, offset);
        Put(0, 0);
        Put(count >> 8, count, value);
        return *this;
    }
    // Optional, so that a patch can be left without its end marker; the truncation test depends on
    // that.
    Ips& End() {
        Put('E', 'O', 'F');
        return *this;
    }
    // Casts each argument to one byte, which is why callers pass shifted numbers without masking
    // them. The comma fold appends from left to right, so the argument order is the byte order.
    template <typename... T>
    void Put(T... values) {
        (bytes.push_back((uint8_t)values), ...);
    }
};

// The count includes the dot entries and the descriptor opendir itself holds. Both are there on
// each call, so only the difference between two counts means anything.
int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) count++;
        closedir(dir);
    }
    return count;
}

class GameFiles : public ::testing::Test {
protected:
    void SetUp() override {
        testhost::Clear();
        dir = testhost::MakeTempDir("files");
        descriptors = OpenDescriptors();
    }
    void TearDown() override {
        // This also covers the tests where Open returns null: a patch or image left open on the
        // failure path shows up here as a higher count.
        EXPECT_EQ(OpenDescriptors(), descriptors) << "a file was left open";
        testhost::RemoveTree(dir);
    }
    std::string Path(const std::string& name) { return dir + "/" + name; }

    // Opens name with name.ips as its patch, as a load does.
    GameFile* Open(const std::string& name, const char* ext = nullptr) {
        // The patch path is passed whether or not the file exists; without one the image opens
        // unpatched.
        return ZAMO_fopen(Path(name).c_str(), Path(name + ".ips").c_str(), "rb", ext);
    }
    // Expects a file still at its start, because it asks for the full size from the current
    // position. The -1 afterwards shows that nothing follows the reported size.
    Bytes ReadAll(GameFile* file) {
        Bytes data((size_t)ZAMO_fgetsize(file));
        EXPECT_EQ(ZAMO_fread(data.data(), 1, data.size(), file), data.size());
        EXPECT_EQ(ZAMO_fgetc(file), -1);
        return data;
    }
    // Reuses the same two file names, so a test may call it repeatedly, each call replacing image
    // and patch. Kind 3 is expected even when the patch changes nothing. A failed open gives an
    // empty result, which the caller's comparison then reports.
    Bytes Patched(const Bytes& image, const Ips& ips) {
        EXPECT_TRUE(testhost::WriteFile(Path("p.nes"), image));
        EXPECT_TRUE(testhost::WriteFile(Path("p.nes.ips"), ips.bytes));
        GameFile* file = Open("p.nes");
        if (!file) return {};
        EXPECT_EQ(file->kind, 3);
        Bytes data = ReadAll(file);
        ZAMO_fclose(file);
        return data;
    }

    std::string dir;
    int descriptors = 0;
};

// Every reader behaves alike on each kind of file.
void CheckReads(GameFile* file, const Bytes& image) {
    ASSERT_GE(image.size(), 16u);
    EXPECT_EQ(ZAMO_fgetsize(file), image.size());
    EXPECT_EQ(ZAMO_ftell(file), 0u);
    // The position runs 0 to 1 here, to 5 after the 32-bit read and to 7 after the 16-bit one;
    // skipping 3 then makes image[10] the next byte.
    EXPECT_EQ(ZAMO_fgetc(file), image[0]);
    uint32_t value32 = 0;
    ASSERT_EQ(ZAMO_read32le(&value32, file), 1);
    EXPECT_EQ(value32, ZAMO_de32lsb(&image[1]));
    uint16_t value16 = 0;
    ASSERT_EQ(ZAMO_read16le(&value16, file), 1);
    EXPECT_EQ(value16, image[5] | (image[6] << 8));
    EXPECT_EQ(ZAMO_fgetsize(file), image.size());  // the position stays
    EXPECT_EQ(ZAMO_ftell(file), 7u);
    EXPECT_EQ(ZAMO_fseek(file, 3, SEEK_CUR), 0);
    EXPECT_EQ(ZAMO_fgetc(file), image[10]);
    EXPECT_EQ(ZAMO_fseek(file, 2, SEEK_SET), 0);
    uint8_t buffer[4];
    // Two elements of two bytes: the result counts elements, not bytes, and the data is image[2]
    // to image[5].
    EXPECT_EQ(ZAMO_fread(buffer, 2, 2, file), 2u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(image.begin() + 2, image.begin() + 6));
    ZAMO_rewind(file);
    // Eight bytes more than the image holds, so the read has to stop at the end and report the
    // shorter count.
    Bytes all(image.size() + 8);
    EXPECT_EQ(ZAMO_fread(all.data(), 1, all.size(), file), image.size());
    all.resize(image.size());
    EXPECT_EQ(all, image);
    EXPECT_EQ(ZAMO_fgetc(file), -1);
    EXPECT_EQ(ZAMO_read32le(&value32, file), 0);
}

TEST_F(GameFiles, PlainFile) {
    Bytes image = Pattern(300);
    ASSERT_TRUE(testhost::WriteFile(Path("game.nes"), image));
    GameFile* file = Open("game.nes");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->kind, 0);
    EXPECT_EQ(ZAMO_fisarchive(file), 0);
    CheckReads(file, image);
    EXPECT_EQ(ZAMO_fclose(file), 1);
    EXPECT_EQ(testhost::messages, "");  // no patch beside it
}

TEST_F(GameFiles, GzipIsKnownByItsSignatureWhateverTheName) {
    Bytes image = Pattern(5000);
    ASSERT_TRUE(WriteGzip(Path("game.bin"), image));
    GameFile* file = Open("game.bin");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->kind, 1);
    CheckReads(file, image);
    ZAMO_fclose(file);

    // 1F 8B with another method byte is an ordinary file.
    Bytes notGzip = Pattern(40);
    notGzip[0] = 0x1F;
    notGzip[1] = 0x8B;
    // Deflate is method 8, so 9 fails the signature on its third byte although the first two match
    // and the name ends in .gz.
    notGzip[2] = 0x09;
    ASSERT_TRUE(testhost::WriteFile(Path("odd.gz"), notGzip));
    file = Open("odd.gz");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->kind, 0);
    EXPECT_EQ(ReadAll(file), notGzip);
    ZAMO_fclose(file);
}

TEST_F(GameFiles, ZipOpensTheFirstGameEntryElseTheFirstEntry) {
    struct Case {
        std::vector<std::string> names;
        const char* ext;
        // Index in names of the entry that must be opened. The ".BIN" row shows that letter case
        // is ignored. With ".bin" given, a.nes loses to b.bin, and in the next row even to b.unif.
        size_t chosen;
    } cases[] = {
        {{"readme.txt", "Game.NES"}, nullptr, 1},
        {{"a.txt", "b.bin"}, nullptr, 0},
        {{"notes.doc", "x.unif"}, nullptr, 1},
        {{"a.txt", "disk.FDS", "b.nes"}, nullptr, 1},
        {{"a.nsf", "b.unf", "c.nez"}, nullptr, 0},
        {{"docs/", "sub/tune.nez"}, nullptr, 1},
        {{"a.txt", "b.bin"}, ".BIN", 1},
        {{"a.nes", "b.bin"}, ".bin", 1},
        {{"a.nes", "b.unif"}, ".bin", 1},
        {{"nes", "unif"}, nullptr, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, Bytes>> entries;
        // Length and seed both depend on the index (entry 1 has 65 bytes and starts with 40), so
        // the contents alone tell which entry was opened.
        for (size_t i = 0; i < c.names.size(); i++) entries.push_back({c.names[i], Pattern(64 + i, (uint8_t)(i * 40))});
        ASSERT_TRUE(WriteZip(Path("set.zip"), entries));
        GameFile* file = Open("set.zip", c.ext);
        ASSERT_NE(file, nullptr) << c.names[0];
        EXPECT_EQ(file->kind, 2);
        EXPECT_EQ(ZAMO_fisarchive(file), 1);
        EXPECT_EQ(ReadAll(file), entries[c.chosen].second) << c.names[c.chosen];
        ZAMO_fclose(file);
    }
}

TEST_F(GameFiles, ImageCarryingAnArchiveInItsDataOpensAsItself) {
    ASSERT_TRUE(WriteZip(Path("inner.zip"), {{"message.txt", Pattern(95)}}));
    // The header declares one 16 KiB PRG bank and one 8 KiB CHR bank, so the archive lands at
    // offset 16400, where the CHR data begins.
    Bytes image = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes prg = Pattern(16384);
    image.insert(image.end(), prg.begin(), prg.end());
    Bytes inner = testhost::ReadFile(Path("inner.zip"));
    image.insert(image.end(), inner.begin(), inner.end());
    // Pads the CHR bank with zeros to the size the header declares, 24592 bytes in all. A zip
    // directory is looked up from the end of a file, so the archive inside could be found that
    // way; kind 0 shows that it is not used.
    image.resize(16 + 16384 + 8192, 0);
    ASSERT_TRUE(testhost::WriteFile(Path("carrier.nes"), image));
    GameFile* file = Open("carrier.nes");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->kind, 0);
    EXPECT_EQ(ReadAll(file), image);
    ZAMO_fclose(file);
}

TEST_F(GameFiles, ZipEntryReads) {
    Bytes image = Pattern(1000);
    ASSERT_TRUE(WriteZip(Path("one.zip"), {{"one.nes", image}}));
    GameFile* file = Open("one.zip");
    ASSERT_NE(file, nullptr);
    CheckReads(file, image);
    ZAMO_fclose(file);
}

TEST_F(GameFiles, ZipEntryThatDoesNotMatchItsDeclaredSizeFailsTheOpen) {
    Bytes image = Pattern(4000);
    ASSERT_TRUE(WriteZip(Path("one.zip"), {{"one.nes", image}}));
    Bytes zip = testhost::ReadFile(Path("one.zip"));
    // The entry really holds 4000 bytes: the first two sizes are ten too many and ten too few, the
    // others far beyond it, up to the largest 32-bit value.
    for (uint32_t declared : {4010u, 3990u, 0x7FFFFFFFu, 0xFFFFFFFFu, 65u << 20}) {
        Bytes damaged = zip;
        SetZipDeclaredSize(damaged, declared);
        ASSERT_TRUE(testhost::WriteFile(Path("bad.zip"), damaged));
        // An empty patch would still print the "Applying IPS" line, so the empty messages below
        // prove that the open failed before patching.
        ASSERT_TRUE(testhost::WriteFile(Path("bad.zip.ips"), Ips().End().bytes));
        EXPECT_EQ(Open("bad.zip"), nullptr) << declared;
    }
    EXPECT_EQ(testhost::messages, "");  // the patch was never applied
}

// A patched gzip image is copied to memory; one that inflates past any game's
// size is refused instead of allocated.
TEST_F(GameFiles, OversizedGzipCopyFailsTheOpen) {
    gzFile gz = gzopen(Path("big.nes").c_str(), "wb1");
    ASSERT_NE(gz, nullptr);
    Bytes zeros(1 << 20, 0);
    // 64 writes of 1 MiB and one more byte give 67108865 bytes, one past 64 MiB, while the
    // compressed file stays small.
    for (int i = 0; i < 64; i++) ASSERT_EQ(gzwrite(gz, zeros.data(), (unsigned)zeros.size()), (int)zeros.size());
    ASSERT_EQ(gzwrite(gz, zeros.data(), 1), 1);
    ASSERT_EQ(gzclose(gz), Z_OK);
    // The patch has no records; its presence alone forces the copy to memory.
    ASSERT_TRUE(testhost::WriteFile(Path("big.nes.ips"), Ips().End().bytes));
    EXPECT_EQ(Open("big.nes"), nullptr);

    // Without a patch the stream is read as it goes and opens.
    ASSERT_EQ(remove(Path("big.nes.ips").c_str()), 0);
    GameFile* file = Open("big.nes");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->kind, 1);
    EXPECT_EQ(ZAMO_fgetsize(file), (64u << 20) + 1);
    ZAMO_fclose(file);
}

// The closing of the patch is checked by the descriptor count in TearDown, not here. The second
// open shows that a null patch path is accepted.
TEST_F(GameFiles, MissingImageFailsAndClosesThePatch) {
    ASSERT_TRUE(testhost::WriteFile(Path("none.nes.ips"), Ips().End().bytes));
    EXPECT_EQ(Open("none.nes"), nullptr);
    EXPECT_EQ(ZAMO_fopen(Path("none.nes").c_str(), nullptr, "rb", nullptr), nullptr);
}

TEST_F(GameFiles, AnythingButARegularFileIsRefusedUnread) {
    // A FIFO with a writer and bytes waiting: opening it would not block, but
    // a loader reading it would wait for more forever.
    ASSERT_EQ(mkfifo(Path("pipe.nes").c_str(), 0600), 0);
    // O_RDWR makes this one descriptor both ends of the pipe; a write-only, non-blocking open
    // would fail while nobody reads.
    const int writer = open(Path("pipe.nes").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "NES\x1a", 4), 4);
    EXPECT_EQ(Open("pipe.nes"), nullptr);
    close(writer);

    ASSERT_EQ(mkdir(Path("folder.nes").c_str(), 0700), 0);
    // On Linux, fopen can open a folder for reading and only the reads fail, so a successful open
    // alone does not show that there is an image.
    EXPECT_EQ(Open("folder.nes"), nullptr);
}

TEST_F(GameFiles, MemoryCopyReadsAndSeeks) {
    Bytes image = Pattern(100);
    ASSERT_TRUE(testhost::WriteFile(Path("m.nes"), image));
    ASSERT_TRUE(testhost::WriteFile(Path("m.nes.ips"), Ips().End().bytes));
    GameFile* file = Open("m.nes");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->kind, 3);
    CheckReads(file, image);

    // SEEK_SET accepts positions below the size, so 99 works and 100 does not, whereas SEEK_CUR
    // below may land on the end itself.
    EXPECT_EQ(ZAMO_fseek(file, 100, SEEK_SET), -1);
    EXPECT_EQ(ZAMO_fseek(file, -1, SEEK_SET), -1);
    EXPECT_EQ(ZAMO_fseek(file, 99, SEEK_SET), 0);
    EXPECT_EQ(ZAMO_fgetc(file), image[99]);
    EXPECT_EQ(ZAMO_fseek(file, 90, SEEK_SET), 0);
    // 90 + 11 would be 101, past the end; a refused seek leaves the position at 90.
    EXPECT_EQ(ZAMO_fseek(file, 11, SEEK_CUR), -1);
    EXPECT_EQ(ZAMO_ftell(file), 90u);
    EXPECT_EQ(ZAMO_fseek(file, 10, SEEK_CUR), 0);  // the exact end
    EXPECT_EQ(ZAMO_ftell(file), 100u);
    EXPECT_EQ(ZAMO_fseek(file, -101, SEEK_CUR), -1);
    EXPECT_EQ(ZAMO_fseek(file, -100, SEEK_CUR), 0);
    EXPECT_EQ(ZAMO_fseek(file, 5, SEEK_END), -1);  // an unknown origin fails
    EXPECT_EQ(ZAMO_fseek(file, 0, 7), -1);
    EXPECT_EQ(ZAMO_ftell(file), 0u);

    // 20 bytes left: two elements of 16 copy the 20 and count one.
    ZAMO_fseek(file, 80, SEEK_SET);
    uint8_t buffer[32] = {};
    EXPECT_EQ(ZAMO_fread(buffer, 16, 2, file), 1u);
    EXPECT_EQ(Bytes(buffer, buffer + 20), Bytes(image.begin() + 80, image.end()));
    EXPECT_EQ(ZAMO_ftell(file), 100u);
    EXPECT_EQ(ZAMO_fread(buffer, 1, 1, file), 0u);

    // Too few bytes for a number leaves the position.
    ZAMO_fseek(file, 97, SEEK_SET);
    // A marker value: it must survive the failed read, which shows that the output is left alone
    // too.
    uint32_t value32 = 0x55;
    EXPECT_EQ(ZAMO_read32le(&value32, file), 0);
    EXPECT_EQ(value32, 0x55u);
    EXPECT_EQ(ZAMO_ftell(file), 97u);
    uint16_t value16 = 0;
    // Three bytes are left at 97, enough for one 16-bit number; the second attempt finds a single
    // byte and stays at 99.
    EXPECT_EQ(ZAMO_read16le(&value16, file), 1);
    EXPECT_EQ(ZAMO_read16le(&value16, file), 0);
    EXPECT_EQ(ZAMO_ftell(file), 99u);
    EXPECT_EQ(ZAMO_fwrite(buffer, 1, 1, file), 0u);
    ZAMO_fclose(file);
}

TEST_F(GameFiles, IpsRecordsPatchTheImage) {
    Bytes image = Pattern(64);
    // The last record hits byte 63, the final one of 64, so the image must not grow.
    Bytes patched = Patched(image, Ips().Normal(2, {0xAA, 0xBB}).Run(10, 3, 0x77).Normal(63, {0x01}).End());
    Bytes expected = image;
    expected[2] = 0xAA;
    expected[3] = 0xBB;
    expected[10] = expected[11] = expected[12] = 0x77;
    expected[63] = 0x01;
    EXPECT_EQ(patched, expected);
    EXPECT_EQ(testhost::messages, " Applying IPS...\n IPS EOF:  Did 3 patches\n\n");
}

TEST_F(GameFiles, IpsGrowthIsZeroFilled) {
    Bytes image = Pattern(16);
    // The record ends at 22, so the 16-byte image grows by six: bytes 16 to 19 are the zero gap,
    // 20 and 21 the data.
    Bytes patched = Patched(image, Ips().Normal(20, {9, 8}).End());
    Bytes expected = image;
    expected.resize(22, 0);
    expected[20] = 9;
    expected[21] = 8;
    EXPECT_EQ(patched, expected);

    patched = Patched(image, Ips().Run(30, 2, 0x44).End());
    expected = image;
    expected.resize(32, 0);
    expected[30] = expected[31] = 0x44;
    EXPECT_EQ(patched, expected);
}

TEST_F(GameFiles, IpsRunCountZeroWrites65536Bytes) {
    Bytes patched = Patched(Pattern(16), Ips().Run(4, 0, 0xE5).End());
    // The run starts at 4 and is 65536 long, so it replaces the last 12 image bytes and grows the
    // rest.
    ASSERT_EQ(patched.size(), 4u + 65536u);
    EXPECT_EQ(patched[3], Pattern(16)[3]);
    for (size_t i = 4; i < patched.size(); i++) ASSERT_EQ(patched[i], 0xE5) << i;
}

TEST_F(GameFiles, IpsWithoutHeaderLeavesTheImageButInMemory) {
    Bytes image = Pattern(32);
    Ips notPatch;
    // After the wrong fifth letter comes a well-formed record that would set byte 0 to 5, so an
    // unchanged image shows that the header is checked.
    notPatch.bytes = {'P', 'A', 'T', 'C', 'X', 0, 0, 0, 0, 1, 5, 'E', 'O', 'F'};
    EXPECT_EQ(Patched(image, notPatch), image);
    EXPECT_EQ(testhost::messages, " Applying IPS...\n");

    testhost::Clear();
    notPatch.bytes = {'P', 'A'};
    EXPECT_EQ(Patched(image, notPatch), image);
    EXPECT_EQ(testhost::messages, " Applying IPS...\n");
}

TEST_F(GameFiles, TruncatedIpsKeepsTheRecordsBeforeAndSaysHardEnd) {
    Bytes image = Pattern(32);
    Ips good = Ips().Normal(0, {0x10}).Run(1, 2, 0x20);
    Bytes expected = image;
    expected[0] = 0x10;
    expected[1] = expected[2] = 0x20;
    // Cut inside the next record's offset, size, data, run count and value.
    Ips full = good;
    full.Normal(8, {1, 2, 3});
    size_t start = good.bytes.size();
    // Counted from the start of the eight-byte record: 0 leaves out only the end marker, 2 cuts
    // the offset, 4 the size, and 6 leaves one data byte. As 6 comes last, changing expected there
    // does not disturb the other cuts.
    for (size_t cut : {0, 2, 4, 6}) {
        testhost::Clear();
        Ips truncated;
        truncated.bytes.assign(full.bytes.begin(), full.bytes.begin() + start + cut);
        Bytes patched = Patched(image, truncated);
        if (cut == 6) expected[8] = 1;  // the part of the data that was there
        EXPECT_EQ(patched, expected) << cut;
        EXPECT_EQ(testhost::messages, " Applying IPS...\n Hard IPS end!\n") << cut;
    }
    // The run is also eight bytes: 3 ends after the offset, 4 inside the size, 5 before the count,
    // 6 inside it and 7 before the value.
    for (size_t cut : {3, 4, 5, 6, 7}) {
        Ips run = good;
        run.Run(20, 2, 0x99);
        testhost::Clear();
        Ips truncated;
        truncated.bytes.assign(run.bytes.begin(), run.bytes.begin() + start + cut);
        Patched(image, truncated);
        EXPECT_EQ(testhost::messages, " Applying IPS...\n Hard IPS end!\n") << cut;
    }
}

TEST_F(GameFiles, IpsCannotGrowTheImagePast16MiB) {
    Bytes image = Pattern(16);
    // 0xFFFFFF + 2 is one byte past 16 MiB. The record before it stays applied and the one after
    // it is not reached, so byte 2 keeps its value. Messages number records from zero, hence
    // "patch 1".
    Bytes patched = Patched(image, Ips().Normal(1, {5}).Normal(0xFFFFFF, {1, 2}).Normal(2, {6}).End());
    Bytes expected = image;
    expected[1] = 5;
    EXPECT_EQ(patched, expected);
    EXPECT_EQ(testhost::messages,
              " Applying IPS...\n  Oops.  IPS patch 1(type normal) goes beyond end of file.  Could not allocate "
              "memory.\n");

    testhost::Clear();
    patched = Patched(image, Ips().Run(0xFFFFFF, 2, 3).End());
    EXPECT_EQ(patched, image);
    EXPECT_EQ(testhost::messages,
              " Applying IPS...\n  Oops.  IPS patch 0(type RLE) goes beyond end of file.  Could not allocate memory.\n");

    // Exactly 16 MiB is still allowed.
    testhost::Clear();
    // 0xFF0000 plus the 65536 bytes of a zero count is exactly 0x1000000.
    patched = Patched(image, Ips().Run(0xFF0000, 0, 1).End());
    EXPECT_EQ(patched.size(), 16u << 20);
    EXPECT_EQ(testhost::messages, " Applying IPS...\n IPS EOF:  Did 1 patches\n\n");
}

TEST_F(GameFiles, GzipAndZipImagesArePatchedToo) {
    Bytes image = Pattern(40);
    Ips ips = Ips().Normal(0, {0xEE}).Normal(50, {0xDD}).End();
    Bytes expected = image;
    expected[0] = 0xEE;
    expected.resize(51, 0);
    expected[50] = 0xDD;

    ASSERT_TRUE(WriteGzip(Path("g.nes"), image));
    ASSERT_TRUE(testhost::WriteFile(Path("g.nes.ips"), ips.bytes));
    GameFile* file = Open("g.nes");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->kind, 3);
    EXPECT_EQ(ReadAll(file), expected);
    ZAMO_fclose(file);

    ASSERT_TRUE(WriteZip(Path("z.zip"), {{"z.nes", image}}));
    ASSERT_TRUE(testhost::WriteFile(Path("z.zip.ips"), ips.bytes));
    file = Open("z.zip");
    ASSERT_NE(file, nullptr);
    // Unlike gzip, a patched zip entry keeps kind 2, so kind alone does not tell whether a patch
    // was applied. The patch is named after the archive, not after the entry.
    EXPECT_EQ(file->kind, 2);
    EXPECT_EQ(ReadAll(file), expected);
    ZAMO_fclose(file);
}

TEST_F(GameFiles, PatchIsOnlyOpenedForReading) {
    ASSERT_TRUE(testhost::WriteFile(Path("w.nes"), Pattern(16)));
    ASSERT_TRUE(testhost::WriteFile(Path("w.nes.ips"), Ips().Normal(0, {1}).End().bytes));
    // The patch would change byte 0 if it were used; with an append mode the file stays kind 0 and
    // no message appears.
    GameFile* file = ZAMO_fopen(Path("w.nes").c_str(), Path("w.nes.ips").c_str(), "ab", nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->kind, 0);
    ZAMO_fclose(file);
    EXPECT_EQ(testhost::messages, "");
}

}  // namespace
