// Replays every kept fuzz input (seeds and the inputs that once crashed)
// through the same harnesses the fuzz targets use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fds_image.h"
#include "romimage.h"
#include "testhost.h"

// Each harness source names its entry function by this macro, so defining it before the include
// gives every harness its own name within one program. It also leaves out the LLVMFuzzerInitialize
// of the disk target, whose setup the test has to do itself.
#define ZAMO_FUZZ_ENTRY FuzzIps
#include "fuzz/ips_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY FuzzContainer
#include "fuzz/container_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY FuzzFds
#include "fuzz/fds_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY

namespace {

void Replay(const std::string& target, int (*harness)(const uint8_t*, size_t)) {
    std::vector<std::string> files = testhost::CorpusFiles(target);
    // Without this an empty corpus would pass, since the loop below would run nothing.
    EXPECT_FALSE(files.empty()) << "no inputs kept for " << target;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> input = testhost::ReadFile(path);
        testhost::Clear();
        EXPECT_EQ(harness(input.data(), input.size()), 0);
    }
}

TEST(FuzzInputs, IpsPatcherSurvivesEveryKeptInput) { Replay("ips", FuzzIps); }
TEST(FuzzInputs, ContainerOpenerSurvivesEveryKeptInput) { Replay("container", FuzzContainer); }

TEST(FuzzInputs, DiskLoaderSurvivesEveryKeptInput) {
    // The session must come first: the BIOS is installed into its folder before any input runs.
    romimage::Session session;
    ASSERT_TRUE(fdsimage::InstallBIOS(session.dir));
    Replay("fds", FuzzFds);
    EXPECT_EQ(ZAMOGameInfo, nullptr);
    EXPECT_EQ(session.SaveFile(), "") << "a disk save was left behind";
}

}  // namespace
