// Replays every kept input of the state reader's fuzz target through the
// same harness, so its past findings stay fixed.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testhost.h"

#define ZAMO_FUZZ_ENTRY FuzzState
#include "fuzz/state_fuzz.cpp"
#undef ZAMO_FUZZ_ENTRY

namespace {

TEST(FuzzInputs, StateReaderSurvivesEveryKeptInput) {
    const std::string here = __FILE__;
    const std::string folder = here.substr(0, here.rfind('/') + 1) + "fuzz/corpus/state";
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty()) << "no inputs kept in " << folder;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> input = testhost::ReadFile(path);
        EXPECT_EQ(FuzzState(input.data(), input.size()), 0);
    }
}

}  // namespace
