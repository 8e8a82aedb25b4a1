// Save states: the file layout byte for byte, the reader's rules, damaged
// files, the registry, the slots, and determinism of a running 6502 program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "testhost.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Shifting makes the output independent of the host's byte order: 0x12345678 becomes 78 56 34 12.
void Put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(v >> (8 * i)));
}
// The caller must make sure that at + 3 is inside the buffer. The last byte is cast so that its
// top bit never lands in the sign of an int.
uint32_t Get32(const Bytes& in, size_t at) {
    return in[at] | in[at + 1] << 8 | in[at + 2] << 16 | (uint32_t)in[at + 3] << 24;
}

// A record is a four-byte tag, a 32-bit size and the data, 8 bytes plus the data in all. Short
// tags are padded with zeros and long ones cut, so "LONGTAG" is stored as "LONG".
Bytes Record(const char* tag, const Bytes& data) {
    Bytes out(4, 0);
    for (int i = 0; i < 4 && tag[i]; i++) out[i] = (uint8_t)tag[i];
    Put32(out, (uint32_t)data.size());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The length after the type byte counts the records but not the 5-byte chunk header. With no
// records the result is the type and four zero bytes.
Bytes Chunk(uint8_t type, const std::vector<Bytes>& records) {
    Bytes body;
    for (const Bytes& r : records) body.insert(body.end(), r.begin(), r.end());
    Bytes out{type};
    Put32(out, (uint32_t)body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Builds a state by hand, so reader tests do not depend on the writer. The header is 16 bytes, and
// the total in it counts only what follows them. byte3 of 0xFF makes the reader use the version
// word.
Bytes StateFile(const std::vector<Bytes>& chunks, uint8_t byte3 = 0xFF, uint32_t version = 9812) {
    Bytes body;
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes out{'Z', 'M', 'S', byte3};
    Put32(out, (uint32_t)body.size());
    Put32(out, version);
    Put32(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Runs the reader over bytes held in memory.
int32_t LoadBytes(const Bytes& data) {
    FILE* fp = tmpfile();
    // -1 stands apart from the reader's own results 0 and 1, so a missing temporary file fails
    // either expectation.
    if (!fp) return -1;
    if (!data.empty()) fwrite(data.data(), 1, data.size(), fp);
    rewind(fp);
    int32_t result = ZAMOSS_LoadFP(fp);
    fclose(fp);
    return result;
}

// The writer does not leave the file at its end, so the size is taken after an explicit seek
// there.
Bytes SaveBytes() {
    FILE* fp = tmpfile();
    EXPECT_TRUE(fp);
    if (!fp) return {};
    EXPECT_EQ(ZAMOSS_SaveFP(fp), 1);
    fseek(fp, 0, SEEK_END);
    long size = ftell(fp);
    rewind(fp);
    Bytes data((size_t)size);
    EXPECT_EQ(fread(data.data(), 1, data.size(), fp), data.size());
    fclose(fp);
    return data;
}

// Every byte a state can reach: the fields of all six lists, and prevP.
void CollectList(const StateField* list, Bytes& out) {
    for (const StateField* f = list; f->data; f++) {
        // A nested row carries a pointer to another list in data, so it must be followed and not
        // copied as bytes.
        if (f->size == SFNESTED) {
            CollectList((const StateField*)f->data, out);
            continue;
        }
        const uint8_t* p = (const uint8_t*)f->data;
        // The size field also carries the SFMULTI flag, which has to be masked off to get the byte
        // count: 4 | SFMULTI copies 4 bytes.
        out.insert(out.end(), p, p + (f->size & ~SFMULTI));
    }
}

// Where two machine images first differ, for readable failures.
size_t FirstDifference(const Bytes& a, const Bytes& b) {
    // If one image is the start of the other, or both are equal, the result is the shorter length.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
    return i;
}

int restoreCalls;
int32_t restoreVersion;
void CountRestore(int32_t version) {
    restoreCalls++;
    restoreVersion = version;
}

// Fields a test game registers: a flagged 16-bit value, a buffer with a long
// tag, and a nested list with a flagged 32-bit value.
uint16_t word16;
uint8_t triple[3];
uint8_t nestedByte;
uint32_t nestedWord;
StateField nestedList[] = {
    {&nestedByte, 1, "NB"},
    {&nestedWord, 4 | SFMULTI, "NU"},
    {nullptr, 0, nullptr},
};

// The registry, its hooks and GameStateRestore are globals, so the fixture clears them on both
// sides of a test.
class SaveState : public ::testing::Test {
protected:
    void SetUp() override {
        ResetExState(nullptr, nullptr);
        GameStateRestore = nullptr;
        restoreCalls = 0;
        // No version is -1, so a restore that never ran cannot pass for one that did.
        restoreVersion = -1;
        geniestage = 0;
    }
    void TearDown() override {
        // Tests register addresses of their own local variables. The registry must be emptied here
        // so that no later save or load follows a dead pointer.
        ResetExState(nullptr, nullptr);
        GameStateRestore = nullptr;
    }

    // Puts one row of each kind in the registry. The nested row has no tag because only the rows
    // inside it become records.
    void RegisterGame() {
        AddExState(&word16, 2, 1, "W16");
        AddExState(triple, 3, 0, "LONGTAG");
        AddExState(nestedList, SFNESTED, 0, nullptr);
    }

    // withUnits: also the picture, input and sound fields, whose own restores
    // may rebuild some of them after a successful load.
    Bytes Machine(bool withUnits = true) {
        Bytes out;
        CollectList(SFCPU, out);
        CollectList(SFCPUC, out);
        if (withUnits)
            for (StateField* list : {ZAMOPPU_STATEINFO, ZAMOCTRL_STATEINFO, ZAMOSND_STATEINFO})
                CollectList(list, out);
        CollectList(nestedList, out);
        out.push_back(X.prevP);
        out.insert(out.end(), (uint8_t*)&word16, (uint8_t*)&word16 + 2);
        out.insert(out.end(), triple, triple + 3);
        return out;
    }
};

// The length of a list's records as the file must give it.
uint32_t RecordLength(const StateField* list) {
    uint32_t length = 0;
    // Each plain row costs 8 header bytes plus its data, and a nested row adds only what its own
    // rows cost. nestedList gives 9 + 12 = 21.
    for (const StateField* f = list; f->data; f++)
        length += f->size == SFNESTED ? RecordLength((const StateField*)f->data)
                                      : 8 + (f->size & ~SFMULTI);
    return length;
}

TEST_F(SaveState, FileLayoutByteForByte) {
    RegisterGame();
    // The multi-byte values have bytes that differ from one another, so a swapped byte order shows
    // in the comparison.
    X.PC = 0x1234;
    X.A = 0xA1;
    X.P = 0x65;
    X.X = 0x58;
    X.Y = 0x59;
    X.S = 0xFB;
    X.interrupts = 0x00000201;
    timestampbase = 0x0102030405060708ull;
    word16 = 0xBEEF;
    triple[0] = 1, triple[1] = 2, triple[2] = 3;
    nestedByte = 0x44;
    nestedWord = 0xCAFEF00D;

    Bytes file = SaveBytes();
    ASSERT_GE(file.size(), 16u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'Z', 'M', 'S', 0xFF}));
    EXPECT_EQ(Get32(file, 4), file.size() - 16);
    EXPECT_EQ(Get32(file, 8), 9812u);
    EXPECT_EQ(Get32(file, 12), 0u);

    // Chunks in order, each as long as its list's records.
    const std::vector<std::pair<uint8_t, const StateField*>> order = {
        {1, SFCPU}, {2, SFCPUC}, {3, ZAMOPPU_STATEINFO}, {4, ZAMOCTRL_STATEINFO},
        {5, ZAMOSND_STATEINFO}};
    size_t at = 16;
    std::vector<size_t> starts;
    for (auto [type, list] : order) {
        // A whole 5-byte chunk header must still fit at this point, or the reads of type and
        // length would run past the end.
        ASSERT_LT(at + 5, file.size() + 1);
        EXPECT_EQ(file[at], type);
        EXPECT_EQ(Get32(file, at + 1), RecordLength(list)) << "chunk " << int(type);
        starts.push_back(at + 5);
        // The stored length leads to the next chunk, so a wrong one would also put every later
        // check out of step.
        at += 5 + Get32(file, at + 1);
    }

    // Chunk 1 starts with "PC" padded with zero bytes, its value LSB first.
    const Bytes cpu(file.begin() + starts[0], file.begin() + starts[0] + 10 + 9 * 5);
    EXPECT_EQ(Bytes(cpu.begin(), cpu.begin() + 10), (Bytes{'P', 'C', 0, 0, 2, 0, 0, 0, 0x34, 0x12}));
    EXPECT_EQ(Bytes(cpu.begin() + 10, cpu.begin() + 19), (Bytes{'A', 0, 0, 0, 1, 0, 0, 0, 0xA1}));
    // Chunk 2 ends with the 64-bit time base, LSB first.
    const size_t tsbs = starts[1] + RecordLength(SFCPUC) - 16;
    EXPECT_EQ(Bytes(file.begin() + tsbs, file.begin() + tsbs + 16),
              (Bytes{'T', 'S', 'B', 'S', 8, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}));

    // The registry chunk comes last; the nested list stands in its row's place.
    const Bytes expected = Chunk(0x10, {Record("W16", {0xEF, 0xBE}), Record("LONG", {1, 2, 3}),
                                        Record("NB", {0x44}), Record("NU", {0x0D, 0xF0, 0xFE, 0xCA})});
    ASSERT_EQ(file.size(), at + expected.size());
    EXPECT_EQ(Bytes(file.begin() + at, file.end()), expected);
}

TEST_F(SaveState, EmptyRegistryWritesChunkOfLengthZeroCountedInTotal) {
    Bytes file = SaveBytes();
    // The smallest possible tail is 16 header bytes plus 5 for the registry chunk, which is
    // written even when nothing is registered.
    ASSERT_GE(file.size(), 21u);
    EXPECT_EQ(Bytes(file.end() - 5, file.end()), (Bytes{0x10, 0, 0, 0, 0}));
    EXPECT_EQ(Get32(file, 4), file.size() - 16);
}

TEST_F(SaveState, WriterLeavesFileJustAfterTheTotalField) {
    FILE* fp = tmpfile();
    ASSERT_TRUE(fp);
    fputs("lead", fp);  // a state need not start at offset 0
    ASSERT_EQ(ZAMOSS_SaveFP(fp), 1);
    // The 4 bytes of "lead" plus 8 of the state header. Whoever appends data after a save has to
    // seek to the end first, or it would overwrite the state from its version word on.
    EXPECT_EQ(ftell(fp), 4 + 8);
    fclose(fp);
}

TEST_F(SaveState, ReaderStopsRightAfterTheState) {
    // A movie's records follow its leading state in the same file.
    FILE* fp = tmpfile();
    ASSERT_TRUE(fp);
    ASSERT_EQ(ZAMOSS_SaveFP(fp), 1);
    fseek(fp, 0, SEEK_END);
    const long end = ftell(fp);
    fputs("MOVIE", fp);
    rewind(fp);
    ASSERT_EQ(ZAMOSS_LoadFP(fp), 1);
    // The reader must stop by the total in the header and not by the end of the file, since 5 more
    // bytes follow.
    EXPECT_EQ(ftell(fp), end);
    char rest[6] = {};
    EXPECT_EQ(fread(rest, 1, 5, fp), 5u);
    EXPECT_STREQ(rest, "MOVIE");
    fclose(fp);
}

TEST_F(SaveState, FailedWriteIsReported) {
    FILE* fp = fopen("/dev/full", "wb");
    if (!fp) GTEST_SKIP() << "no /dev/full";
    // A write to this device may fail only once buffered bytes are flushed, so the writer has to
    // notice the error before it returns, not leave it to fclose.
    EXPECT_EQ(ZAMOSS_SaveFP(fp), 0);
    fclose(fp);
}

TEST_F(SaveState, RoundTripRestoresEveryFieldThenRunsRestores) {
    RegisterGame();
    GameStateRestore = CountRestore;
    X.PC = 0xC123;
    // prevP is not stored and takes the value of P on loading, so the two must be equal here for
    // the images before and after to match.
    X.P = X.prevP = 0x24;
    X.interrupts = ZAMO_IQFCOUNT;
    for (int i = 0; i < 0x800; i++) RAM[i] = (uint8_t)(i * 7);
    word16 = 0x1357;
    nestedWord = 0x2468ACE0;
    nestedByte = 9;
    const Bytes before = Machine(false);
    const Bytes file = SaveBytes();

    // Everything set above gets a different value, so a field that the load leaves out shows up in
    // the comparison.
    X.PC = 0;
    X.P = 0xFF;
    X.prevP = 0;
    X.interrupts = 0;
    memset(RAM, 0xEE, sizeof RAM);
    word16 = nestedWord = nestedByte = 0;
    EXPECT_EQ(LoadBytes(file), 1);
    const Bytes after = Machine(false);  // prevP too: not saved, but set from P
    EXPECT_EQ(after, before) << "first difference at " << FirstDifference(after, before);
    EXPECT_EQ(restoreCalls, 1);
    EXPECT_EQ(restoreVersion, 9812);
    EXPECT_EQ(X.interrupts, (uint32_t)ZAMO_IQFCOUNT);
}

TEST_F(SaveState, PrevPTakesPOnlyWhenChunk2IsRead) {
    const Bytes p = Record("P", {0xA5});
    X.prevP = 0x11;
    ASSERT_EQ(LoadBytes(StateFile({Chunk(1, {p})})), 1);
    EXPECT_EQ(X.P, 0xA5);
    EXPECT_EQ(X.prevP, 0x11);
    // An empty chunk 2 is enough: it is the presence of the chunk that copies P to prevP, not a
    // record in it.
    ASSERT_EQ(LoadBytes(StateFile({Chunk(1, {p}), Chunk(2, {})})), 1);
    EXPECT_EQ(X.prevP, 0xA5);
}

// A third header byte other than 0xFF is the version in hundreds, so 2 gives 200 and 94 gives
// 9400, whatever the word says. With 0xFF the word counts. Versions below 9500 clear the
// interrupts, and 9499 and 9500 test both sides of that limit.
TEST_F(SaveState, VersionComesFromByte3AndOldStatesClearInterrupts) {
    struct Case {
        uint8_t byte3;
        uint32_t word;
        int32_t version;
        bool cleared;
    };
    const Case cases[] = {
        {2, 9812, 200, true},       {94, 0, 9400, true},        {0xFF, 9499, 9499, true},
        {0xFF, 9500, 9500, false},  {0xFF, 9812, 9812, false},
    };
    GameStateRestore = CountRestore;
    for (const Case& c : cases) {
        // Set again for each case, because the case before may have cleared it.
        X.interrupts = ZAMO_IQEXT | ZAMO_IQNMI;
        ASSERT_EQ(LoadBytes(StateFile({Chunk(1, {})}, c.byte3, c.word)), 1);
        EXPECT_EQ(restoreVersion, c.version) << int(c.byte3);
        EXPECT_EQ(X.interrupts, c.cleared ? 0u : (uint32_t)(ZAMO_IQEXT | ZAMO_IQNMI)) << int(c.byte3);
    }
}

TEST_F(SaveState, RecordsMatchByTagAndSizeAndUnknownChunksAreSkipped) {
    uint8_t one = 0x10, twoA[2] = {0x20, 0x21}, oneB = 0x30, inner[2] = {0x40, 0x41}, after = 0x50;
    // "DUP" twice: the walk ends at the first row with the tag, size or not.
    AddExState(twoA, 2, 0, "DUP");
    AddExState(&oneB, 1, 0, "DUP");
    // Inside a nested list a size mismatch lets the walk go on after it.
    StateField nested[] = {{inner, 2, "IN"}, {nullptr, 0, nullptr}};
    AddExState(nested, SFNESTED, 0, nullptr);
    AddExState(&after, 1, 0, "IN");
    AddExState(&one, 1, 0, "ONE");

    // DUP with one byte meets the two-byte row first and is dropped, so oneB stays. IN with one
    // byte passes over the nested two-byte row and lands in after. ONE has two bytes for a
    // one-byte row, and NEW has no row at all.
    const Bytes file = StateFile({
        Chunk(6, {Record("ONE", {0x99})}),  // unknown type: skipped whole
        Chunk(0x10, {Record("DUP", {0x77}), Record("IN", {0x88}), Record("ONE", {0x11, 0x12}),
                     Record("NEW", {1, 2, 3})}),
    });
    // Records without a fitting row are skipped by their size and do not make the load fail.
    ASSERT_EQ(LoadBytes(file), 1);
    EXPECT_EQ(twoA[0], 0x20);
    EXPECT_EQ(oneB, 0x30);
    EXPECT_EQ(inner[0], 0x40);
    EXPECT_EQ(after, 0x88);
    EXPECT_EQ(one, 0x10);
}

TEST_F(SaveState, NotAStateChangesNothing) {
    RegisterGame();
    GameStateRestore = CountRestore;
    const Bytes before = Machine();
    Bytes file = StateFile({Chunk(1, {Record("A", {0x42})})});
    // Only the first letter is wrong and the rest would load, so the refusal can come from nothing
    // but the signature.
    file[0] = 'X';
    EXPECT_EQ(LoadBytes(file), 0);
    EXPECT_EQ(LoadBytes(Bytes{'Z', 'M', 'S'}), 0);
    EXPECT_EQ(LoadBytes(Bytes{}), 0);
    EXPECT_EQ(Machine(), before);
    EXPECT_EQ(restoreCalls, 0);
}

TEST_F(SaveState, TruncatedFileAtAnyLengthChangesNothing) {
    RegisterGame();
    GameStateRestore = CountRestore;
    for (int i = 0; i < 0x800; i++) RAM[i] = (uint8_t)i;
    word16 = 0x5555;
    const Bytes file = SaveBytes();
    memset(RAM, 0xA5, sizeof RAM);
    word16 = 0x6666;
    const Bytes before = Machine();
    // The lengths run from 0 to one byte short, so cuts fall in the header, in chunk headers, in
    // record headers and in data. A reader that applied records while reading would change the
    // machine before it met the cut.
    for (size_t length = 0; length < file.size(); length++) {
        ASSERT_EQ(LoadBytes(Bytes(file.begin(), file.begin() + length)), 0) << length;
        ASSERT_EQ(Machine(), before) << length;
    }
    EXPECT_EQ(restoreCalls, 0);
    // The uncut file loads, which shows that the refusals above came from the missing bytes.
    EXPECT_EQ(LoadBytes(file), 1);
    EXPECT_EQ(word16, 0x5555);
}

TEST_F(SaveState, DamagedSizesAreRejectedBeforeAnythingIsApplied) {
    RegisterGame();
    GameStateRestore = CountRestore;
    const Bytes good = StateFile({Chunk(1, {Record("A", {0x42}), Record("X", {0x43})}),
                                  Chunk(0x10, {Record("W16", {1, 2})})});
    // 16 for the header, 5 and two 9-byte records for the first chunk, 5 and one 10-byte record
    // for the second: 54 in all. The offsets in the table below rest on this layout.
    ASSERT_EQ(good.size(), 16u + 5 + 18 + 5 + 10);
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Offset 4 is the total, 17 the length of the first chunk, 25 the size of its first record and
    // 48 the size of the last record. A size of 2 at offset 25 swallows the "X" of the next tag,
    // after which the following header reads as size 0x43000000. The size 0xFFFFFFF8 plus the 8
    // header bytes wraps to 0 in 32 bits, so a plain sum would pass it.
    const Damage cases[] = {
        {"total beyond the file", 4, (uint32_t)good.size()},
        {"total of 4 GB", 4, 0xFFFFFFFF},
        {"total short of the last chunk", 4, (uint32_t)good.size() - 16 - 1},
        {"total inside a chunk header", 4, 5 + 18 + 3},
        {"chunk beyond the total", 17, 0x7FFFFFFF},
        {"chunk ends inside a record", 17, 17},
        {"chunk ends inside a record header", 17, 13},
        {"record beyond its chunk", 16 + 5 + 4, 2},
        {"record size with bit 31", 16 + 5 + 4, 0x80000001},
        {"record size wrapping", 16 + 5 + 4, 0xFFFFFFF8},
        {"last record beyond its chunk", 16 + 5 + 18 + 5 + 4, 3},
    };
    // These differ from the values in the file, so even one applied record would be seen.
    X.A = 0x11;
    X.X = 0x12;
    word16 = 0x0F0F;
    const Bytes before = Machine();
    for (const Damage& d : cases) {
        // Each case starts from the good file, so only one field is wrong at a time.
        Bytes bad = good;
        for (int i = 0; i < 4; i++) bad[d.at + i] = (uint8_t)(d.value >> (8 * i));
        EXPECT_EQ(LoadBytes(bad), 0) << d.what;
        EXPECT_EQ(Machine(), before) << d.what;
    }
    EXPECT_EQ(restoreCalls, 0);
    ASSERT_EQ(LoadBytes(good), 1);
    EXPECT_EQ(X.A, 0x42);
    EXPECT_EQ(word16, 0x0201);
}

TEST_F(SaveState, RegistryHoldsAtMost63Entries) {
    static uint8_t fields[64];
    char tag[8];
    for (int i = 0; i < 64; i++) {
        snprintf(tag, sizeof tag, "F%d", i);
        AddExState(&fields[i], 1, 0, tag);  // the tag is copied
    }
    Bytes file = SaveBytes();
    // Chunks are walked by their lengths, because a search for the byte 0x10 could hit field data.
    size_t at = 16;
    while (file[at] != 0x10) at += 5 + Get32(file, at + 1);
    // One-byte fields take 9 bytes each, so 63 of them make 567. The last tag in the file is F62,
    // so the 64th entry, F63, was dropped without disturbing the others.
    EXPECT_EQ(Get32(file, at + 1), 63u * 9);
    EXPECT_EQ(Bytes(file.end() - 9, file.end() - 5), (Bytes{'F', '6', '2', 0}));

    ResetExState(nullptr, nullptr);
    file = SaveBytes();
    EXPECT_EQ(Bytes(file.end() - 5, file.end()), (Bytes{0x10, 0, 0, 0, 0}));
}

uint8_t hooked;
std::string hookOrder;
// The value changes only between the two hooks, so finding 0x77 in the file proves that the data
// was read after this one and before PostSave.
void PreSave() {
    hookOrder += "pre;";
    hooked = 0x77;
}
void PostSave() {
    hookOrder += "post;";
    hooked = 0x01;
}

TEST_F(SaveState, HooksRunAroundTheRegistryChunk) {
    // ResetExState empties the registry as well as setting the hooks, so it has to come before
    // AddExState.
    ResetExState(PreSave, PostSave);
    AddExState(&hooked, 1, 0, "HOOK");
    hooked = 0x01;
    hookOrder.clear();
    const Bytes file = SaveBytes();
    EXPECT_EQ(hookOrder, "pre;post;");
    // The registry chunk is last and holds a single one-byte record, so the final byte of the file
    // is the saved value.
    EXPECT_EQ(file.back(), 0x77);
    EXPECT_EQ(hooked, 0x01);
    ResetExState(nullptr, nullptr);
    hookOrder.clear();
    SaveBytes();
    EXPECT_EQ(hookOrder, "");
}

// A loaded game with its base folder in a temporary directory.
class StateSlots : public SaveState {
protected:
    GameInfo info{};
    std::string dir;
    void SetUp() override {
        SaveState::SetUp();
        dir = testhost::MakeTempDir("state");
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(mkdir((dir + "/zms").c_str(), 0700), 0);
        ZAMOI_SetBaseDirectory(dir.c_str());
        GetFileBase("/games/Slot Game.nes");
        for (int i = 0; i < 16; i++) info.md5[i] = (uint8_t)(0x10 + i);
        // The global points into this fixture, so TearDown sets it to null before the object goes
        // away.
        ZAMOGameInfo = &info;
        // Runs after the folder and the file base are set, since it looks for slot files under
        // those names.
        ZAMOSS_CheckStates();
        errmsg[0] = 0;
    }
    void TearDown() override {
        ZAMOGameInfo = nullptr;
        testhost::RemoveTree(dir);
        SaveState::TearDown();
    }
    // The name comes back as memory that the caller must free, so it is copied into a string
    // first. A null result becomes an empty path.
    std::string SlotPath(int slot) {
        char* p = ZAMO_MakeFName(ZAMOMKF_STATE, slot, nullptr);
        std::string s = p ? p : "";
        free(p);
        return s;
    }
};

TEST_F(StateSlots, SelectSaveAndLoadASlot) {
    AddExState(&word16, 2, 1, "W16");
    ZAMOI_SelectState(3);
    EXPECT_STREQ(errmsg, "-select state-");
    EXPECT_EQ(CurrentState, 3);
    EXPECT_EQ(StateShow, 180);

    word16 = 0x4321;
    ZAMOI_SaveState(nullptr);
    EXPECT_STREQ(errmsg, "State 3 saved.");
    EXPECT_EQ(StateShow, 0);
    EXPECT_EQ(SaveStateStatus[3], 1);
    EXPECT_EQ(testhost::ReadFile(SlotPath(3)).size() > 16, true);
    // ReadFile gives no bytes for a file that is not there, so this checks that a finished save
    // leaves no temporary file.
    EXPECT_TRUE(testhost::ReadFile(SlotPath(3) + ".tmp").empty());

    word16 = 0;
    // Selecting again turns the slot row back on, so the zero expected below is the work of the
    // load and not left over from the save.
    ZAMOI_SelectState(3);
    ZAMOI_LoadState(nullptr);
    EXPECT_STREQ(errmsg, "State 3 loaded.");
    EXPECT_EQ(StateShow, 0);
    EXPECT_EQ(word16, 0x4321);

    // The scan takes the slot flags from the files on disk and goes back to slot 0, so only slot 3
    // is marked.
    ZAMOSS_CheckStates();
    EXPECT_EQ(CurrentState, 0);
    for (int i = 0; i < 10; i++) EXPECT_EQ(SaveStateStatus[i], i == 3 ? 1 : 0) << i;
}

TEST_F(StateSlots, SlotOutsideZeroToNineIsIgnored) {
    ZAMOI_SelectState(4);
    errmsg[0] = 0;
    // INT32_MIN is included because negating it or subtracting from it overflows, which a range
    // check must not rely on.
    for (int32_t slot : {10, 11, -2, 1000, INT32_MIN}) {
        ZAMOI_SelectState(slot);
        EXPECT_EQ(CurrentState, 4) << slot;
        EXPECT_STREQ(errmsg, "") << slot;
    }
    // -1 is a request of its own: it hides the slot row and keeps the current slot.
    ZAMOI_SelectState(-1);
    EXPECT_EQ(StateShow, 0);
    EXPECT_EQ(CurrentState, 4);
}

TEST_F(StateSlots, MissingAndDamagedFilesReportLoadError) {
    AddExState(&word16, 2, 1, "W16");
    ZAMOI_SelectState(5);
    // The flag is set although no file exists, so that the failed load has something to correct.
    SaveStateStatus[5] = 1;
    EXPECT_EQ(ZAMOSS_Load(nullptr), 0);
    EXPECT_STREQ(errmsg, "State 5 load error.");
    EXPECT_EQ(SaveStateStatus[5], 0);

    word16 = 0x2222;
    ZAMOSS_Save(nullptr);
    std::vector<uint8_t> file = testhost::ReadFile(SlotPath(5));
    file.resize(file.size() - 1);
    ASSERT_TRUE(testhost::WriteFile(SlotPath(5), file));
    word16 = 0x3333;
    EXPECT_EQ(ZAMOSS_Load(nullptr), 0);
    EXPECT_STREQ(errmsg, "State 5 load error.");
    EXPECT_EQ(word16, 0x3333);
    // A damaged file still exists, so its slot stays marked, unlike the missing file above.
    EXPECT_EQ(SaveStateStatus[5], 1);
}

TEST_F(StateSlots, FailedSaveKeepsTheOldFile) {
    ZAMOI_SelectState(2);
    const std::string path = SlotPath(2);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    ASSERT_TRUE(testhost::WriteFile(path, old));
    // The temporary file cannot be created where a folder stands.
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0);
    SaveStateStatus[2] = 0;
    ZAMOSS_Save(nullptr);
    EXPECT_STREQ(errmsg, "State 2 save error.");
    // The new state goes to the temporary name first, so a failure there leaves the old file as it
    // was.
    EXPECT_EQ(testhost::ReadFile(path), old);
    EXPECT_EQ(SaveStateStatus[2], 0);
}

TEST_F(StateSlots, GivenPathIsUsedWithTheCurrentSlotInMessages) {
    ZAMOI_SelectState(7);
    const std::string path = dir + "/elsewhere.zms";
    ZAMOSS_Save(path.c_str());
    EXPECT_STREQ(errmsg, "State 7 saved.");
    EXPECT_FALSE(testhost::ReadFile(path).empty());
    EXPECT_EQ(ZAMOSS_Load(path.c_str()), 1);
    EXPECT_STREQ(errmsg, "State 7 loaded.");
}

TEST_F(StateSlots, NothingIsSavedOrLoadedInTheGameGenieScreen) {
    ZAMOI_SelectState(1);
    // Any slot file would be reported as missing here, so the messages show that this check comes
    // before the file is opened.
    geniestage = 1;
    ZAMOSS_Save(nullptr);
    EXPECT_STREQ(errmsg, "Cannot save ZMS in GG screen.");
    EXPECT_TRUE(testhost::ReadFile(SlotPath(1)).empty());
    EXPECT_EQ(ZAMOSS_Load(nullptr), 0);
    EXPECT_STREQ(errmsg, "Cannot load ZMS in GG screen.");
    geniestage = 0;
}

TEST_F(StateSlots, SlotRowCountsDownWhileShown) {
    // The row is drawn into a picture of one byte per pixel, 256 by 240, so the buffer must have
    // that full size.
    std::vector<uint8_t> frame(256 * 240, 0);
    ZAMOI_SelectState(6);
    ZAMO_DrawSaveStates(frame.data());
    EXPECT_EQ(StateShow, 179);
    // At zero the counter has to stay put; one more step down would make it negative.
    StateShow = 0;
    ZAMO_DrawSaveStates(frame.data());
    EXPECT_EQ(StateShow, 0);
}

// A real program over work RAM and cartridge RAM: a state saved between two
// frames and loaded again replays the following frames exactly.
class StateDeterminism : public SaveState {
protected:
    // The cartridge mapping points straight into image and wram, so both must live until TearDown
    // has reset it.
    Bytes image;
    uint8_t wram[0x2000];

    void SetUp() override {
        SaveState::SetUp();
        image = testhost::ReadFile(std::string(ZAMO_ASM_DIR) + "/statechurn.bin");
        // A 16-byte header, 0x4000 bytes of program and 0x2000 more. A wrong size stops the setup
        // before the mapping could point past the data.
        ASSERT_EQ(image.size(), 16u + 0x4000 + 0x2000);
        X6502_Init();
        PAL = 0;
        MapIRQHook = nullptr;
        ZAMO_ResetMemoryMap();
        // The processor calls the sound unit after every instruction.
        SetSoundVariables();
        ZAMOSND_Power();
        ResetCartMapping();
        // The first 16 bytes are the file header and are stepped over. The last argument is 0 for
        // the program and 1 for the work RAM, which the program writes to.
        SetupCartPRGMapping(0, image.data() + 16, 0x4000, 0);
        SetupCartPRGMapping(1, wram, sizeof wram, 1);
        // The same 16 KB bank fills both halves, so the 6502 vectors at 0xFFFA to 0xFFFF come from
        // the end of that bank.
        setprg16(0x8000, 0);
        setprg16(0xC000, 0);
        setprg8r(1, 0x6000, 0);
        SetReadHandler(0x6000, 0xFFFF, CartBR);
        SetWriteHandler(0x6000, 0x7FFF, CartBW);
        // Cartridge RAM is not part of the processor's own lists, so without this row it would be
        // missing from the saved state.
        AddExState(wram, sizeof wram, 0, "WRAM");
        memset(wram, 0, sizeof wram);
        memset(RAM, 0, sizeof RAM);
        timestampbase = 0;
        // Comes after the mapping and the handlers, because a 6502 takes its start address from
        // 0xFFFC in the cartridge.
        X6502_Power();
    }
    void TearDown() override {
        ResetCartMapping();
        ZAMO_ResetMemoryMap();
        SaveState::TearDown();
    }

    // Frames of odd lengths, so that budgets end in mid-instruction.
    void RunFrames(int count) {
        for (int i = 0; i < count; i++) {
            // The budget is 89342 for even i and 89341 for odd i. i starts at 0 in each call, so
            // two calls with the same count run the same budgets, which the replay depends on.
            X6502_Run(341 * 262 - (i & 1));
            // The cycles of the frame move to the base and the counter restarts, so a state saved
            // between calls has its whole time in timestampbase.
            timestampbase += (uint32_t)timestamp;
            timestamp = 0;
        }
    }

    Bytes Snapshot() {
        Bytes out(RAM, RAM + sizeof RAM);
        out.insert(out.end(), wram, wram + sizeof wram);
        for (uint8_t v : {X.A, X.X, X.Y, X.S, X.P, X.prevP, X.jammed, (uint8_t)(X.PC & 0xFF),
                          (uint8_t)(X.PC >> 8)})
            out.push_back(v);
        for (int shift = 0; shift < 64; shift += 8) out.push_back((uint8_t)(timestampbase >> shift));
        // budget and pendingCycles hold what a frame left over in mid-instruction. If they were
        // lost on loading, the next frame would end at a different point.
        Put32(out, (uint32_t)X.budget);
        Put32(out, (uint32_t)X.pendingCycles);
        Put32(out, X.interrupts);
        return out;
    }
};

TEST_F(StateDeterminism, LoadedStateReplaysTheSameFrames) {
    RunFrames(3);
    // A jammed processor would stand still, and the replay would then match without proving
    // anything.
    ASSERT_EQ(X.jammed, 0);
    FILE* fp = tmpfile();
    ASSERT_TRUE(fp);
    ASSERT_EQ(ZAMOSS_SaveFP(fp), 1);
    const Bytes atSave = Snapshot();

    RunFrames(5);
    const Bytes first = Snapshot();
    ASSERT_NE(first, atSave);  // the program did change memory
    // Eight frames of about 29780 cycles have run by now, some 238000, so this rules out frames
    // that did next to nothing.
    ASSERT_GT(timestampbase, 8u * 29000);

    // Scramble what the state holds before loading it back.
    memset(RAM, 0x3C, sizeof RAM);
    memset(wram, 0xC3, sizeof wram);
    X.PC = 0x8000;
    // Needed because the writer leaves the file just after the total field, not at its start.
    rewind(fp);
    ASSERT_EQ(ZAMOSS_LoadFP(fp), 1);
    fclose(fp);
    // Checked before the replay, so a fault in loading can be told from one that appears only
    // while running.
    EXPECT_EQ(Snapshot(), atSave);
    RunFrames(5);
    EXPECT_EQ(Snapshot(), first);
}

}  // namespace
