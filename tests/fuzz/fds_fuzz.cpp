// Fuzz target: a disk-system image, and sometimes a disk save beside it,
// offered to the loader from memory; when accepted the console powers on,
// the drive and sound registers take writes, reads and cycles from the input,
// the disk commands run, a state is saved and read back, and the game closes
// (fdsfuzz.h).
#include <cstdint>
#include <string>
#include <vector>

#include "driver.h"
#include "fdsfuzz.h"
#include "testhost.h"

#ifndef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY LLVMFuzzerTestOneInput

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The BIOS's contents do not matter here: nothing runs it.
    const std::string& base = testhost::StartFuzzCore("fdsfuzz");
    testhost::WriteFile(base + "/disksys.rom", std::vector<uint8_t>(8192, 0xEA));
    return 0;
}
#endif

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    fdsfuzz::RunOne(data, size);
    testhost::Clear();
    return 0;
}
