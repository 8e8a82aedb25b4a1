// The WAV recorder, checked byte for byte and by an independent reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound_fixture.h"
#include "testhost.h"

using namespace soundtest;

namespace {

// The top byte is widened to unsigned before the shift, since a byte of 0x80 or more moved up 24
// bits would reach the sign bit of an int. There is no bounds check, so at + 3 must lie inside b.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}
uint16_t LE16(const std::vector<uint8_t>& b, size_t at) { return (uint16_t)(b[at] | (b[at + 1] << 8)); }

// Only standard output is collected and the exit status is dropped. A command that fails to run
// therefore shows up as an empty or short string in the caller's comparison.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    return out;
}

struct WaveRecorder : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = testhost::MakeTempDir("wave");
        testhost::Clear();
    }
    // Recording ends before the folder goes, so a test that stopped at a failed ASSERT leaves no
    // file open for the next one.
    void TearDown() override {
        ZAMOI_EndWaveRecord();
        testhost::RemoveTree(dir);
        Quiet();
    }
};

// dataBytes counts bytes, twice the number of samples. A failed ASSERT here returns from this
// helper only, and the calling test goes on.
void CheckHeader(const std::vector<uint8_t>& b, uint32_t rate, uint32_t dataBytes) {
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8 leading bytes, so a file of 44 bytes holds 36 here.
    EXPECT_EQ(LE32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(LE32(b, 16), 16u);
    EXPECT_EQ(LE16(b, 20), 1);
    EXPECT_EQ(LE16(b, 22), 1);
    EXPECT_EQ(LE32(b, 24), rate);
    // Bytes per second are rate times one channel times two bytes: 48000 gives 96000.
    EXPECT_EQ(LE32(b, 28), rate * 2);
    EXPECT_EQ(LE16(b, 32), 2);
    EXPECT_EQ(LE16(b, 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(LE32(b, 40), dataBytes);
    EXPECT_EQ(b.size(), 44u + dataBytes);
}

TEST_F(WaveRecorder, FramesAreAppendedAndReadBackByPython) {
    PowerOn(48000);
    Write(0x4015, 0x01);
    Write(0x4000, 0xBF);
    Write(0x4002, 0xFD);
    Write(0x4003, 0x08);
    std::string path = dir + "/out.wav";
    ASSERT_EQ(ZAMOI_BeginWaveRecord(path.c_str()), 1);
    std::vector<int16_t> expected;
    for (int f = 0; f < 5; f++) {
        timestamp = f == 2 ? 0 : 29781;  // a frame without CPU time adds nothing
        // WaveFinal is copied after each flush, so that the expected samples of all frames build
        // up in file order.
        int32_t n = FlushEmulateSound();
        for (int i = 0; i < n; i++) expected.push_back((int16_t)WaveFinal[i]);
    }
    timestamp = 0;
    ASSERT_EQ(ZAMOI_EndWaveRecord(), 1);
    EXPECT_EQ(ZAMOI_EndWaveRecord(), 0);  // ending twice touches nothing

    std::vector<uint8_t> bytes = testhost::ReadFile(path);
    CheckHeader(bytes, 48000, (uint32_t)expected.size() * 2);
    // Sample i starts at 44 + 2 * i, so sample 3 is bytes 50 and 51. The cast brings back the sign
    // that LE16 drops.
    for (size_t i = 0; i < expected.size(); i++)
        ASSERT_EQ((int16_t)LE16(bytes, 44 + 2 * i), expected[i]) << i;

    // With -c, Python puts the path in sys.argv[1]. The shell sees it unquoted, so the temporary
    // path must hold no spaces.
    std::string report = RunCommand(
        "python3 -c \"import wave,struct,sys; w=wave.open(sys.argv[1]); n=w.getnframes(); "
        "d=struct.unpack('<%dh' % n, w.readframes(n)); "
        "print(w.getframerate(), w.getnchannels(), w.getsampwidth(), n, sum(d), min(d), max(d))\" " +
        path);
    // lo and hi start at the opposite ends of the range, so the first sample replaces both.
    int64_t sum = 0;
    int16_t lo = 32767, hi = -32768;
    for (int16_t v : expected) {
        sum += v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(report, "48000 1 2 " + std::to_string(expected.size()) + " " + std::to_string(sum) + " " +
                          std::to_string(lo) + " " + std::to_string(hi) + "\n");
}

TEST_F(WaveRecorder, EmptyRecordingIsA44ByteFile) {
    // No PowerOn is needed here: the rate in the header follows FSettings.soundRate alone.
    FSettings.soundRate = 44100;
    std::string path = dir + "/empty.wav";
    ASSERT_EQ(ZAMOI_BeginWaveRecord(path.c_str()), 1);
    ASSERT_EQ(ZAMOI_EndWaveRecord(), 1);
    std::vector<uint8_t> bytes = testhost::ReadFile(path);
    CheckHeader(bytes, 44100, 0);
    EXPECT_EQ(LE32(bytes, 4), 36u);
    std::string report = RunCommand(
        "python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); print(w.getframerate(), w.getnframes())\" " +
        path);
    EXPECT_EQ(report, "44100 0\n");
}

TEST_F(WaveRecorder, RecordingWithSoundOffIsRefusedAndCreatesNoFile) {
    PowerOn(0);
    std::string path = dir + "/off.wav";
    EXPECT_EQ(ZAMOI_BeginWaveRecord(path.c_str()), 0);
    // Comparing the whole list also proves that just one message was given.
    EXPECT_EQ(testhost::errors, std::vector<std::string>{"Sound is off, so \"" + path + "\" is not recorded."});
    EXPECT_EQ(ZAMOI_EndWaveRecord(), 0);
    // Mode "rb" never creates a file, so a null result shows that the refused call left none
    // behind.
    FILE* fp = fopen(path.c_str(), "rb");
    EXPECT_EQ(fp, nullptr);
    if (fp) fclose(fp);
}

TEST_F(WaveRecorder, SecondBeginFinishesTheOpenFile) {
    PowerOn(48000);
    std::string first = dir + "/first.wav", second = dir + "/second.wav";
    ASSERT_EQ(ZAMOI_BeginWaveRecord(first.c_str()), 1);
    timestamp = 29781;
    int32_t n = FlushEmulateSound();
    timestamp = 0;
    // No end call comes between the two begins, so the sizes in the first header must be filled in
    // and on disk by the time this one returns.
    ASSERT_EQ(ZAMOI_BeginWaveRecord(second.c_str()), 1);
    CheckHeader(testhost::ReadFile(first), 48000, (uint32_t)n * 2);
    ASSERT_EQ(ZAMOI_EndWaveRecord(), 1);
    CheckHeader(testhost::ReadFile(second), 48000, 0);
}

TEST_F(WaveRecorder, FailuresAreReported) {
    FSettings.soundRate = 48000;
    EXPECT_EQ(ZAMOI_BeginWaveRecord((dir + "/missing/x.wav").c_str()), 0);
    EXPECT_EQ(ZAMOI_EndWaveRecord(), 0);
    // A device that takes no bytes fails the header.
    EXPECT_EQ(ZAMOI_BeginWaveRecord("/dev/full"), 0);
    // Two begins failed but one message is listed, so the missing folder adds nothing to
    // testhost::errors.
    ASSERT_EQ(testhost::errors.size(), 1u);
    EXPECT_EQ(testhost::errors[0], "Error writing the WAV header of \"/dev/full\".");
    EXPECT_EQ(ZAMOI_EndWaveRecord(), 0);
}

}  // namespace
