// Fuzz target: an iNES image offered to the loader from memory; when accepted
// the console powers on, the board takes register writes and picture-unit
// addresses from the image, a state is saved and read back, and the game
// closes (inesfuzz.h).
#include <cstdint>

#include "driver.h"
#include "inesfuzz.h"
#include "testhost.h"

#ifndef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY LLVMFuzzerTestOneInput

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    testhost::StartFuzzCore("inesfuzz");
    return 0;
}
#endif

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    inesfuzz::RunOne(data, size);
    testhost::Clear();
    return 0;
}
