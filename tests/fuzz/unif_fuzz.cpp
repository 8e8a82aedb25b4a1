// Fuzz target: a UNIF image offered to the loader from memory: chunk lengths,
// pieces and board names from the input; an accepted image powers on, takes
// register writes and picture-unit addresses from its bytes, saves and reads
// back a state and closes (inesfuzz.h).
#include <cstdint>

#include "driver.h"
#include "inesfuzz.h"
#include "testhost.h"
#include "unif.h"

#ifndef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY LLVMFuzzerTestOneInput

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    testhost::StartFuzzCore("uniffuzz");
    return 0;
}
#endif

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    inesfuzz::RunLoader(UNIFLoad, "fuzz.unf", data, size);
    testhost::Clear();
    return 0;
}
