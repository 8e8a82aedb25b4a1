// Fuzz target: an IPS patch applied to a memory image.
// Input: two bytes, least significant first, give the image's size; the rest
// is the patch.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "testhost.h"

#ifndef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    uint32_t imageSize = data[0] | (data[1] << 8);
    MemFile* image = (MemFile*)malloc(sizeof(MemFile));
    image->data = (uint8_t*)malloc(imageSize ? imageSize : 1);
    image->size = imageSize;
    image->position = 0;
    for (uint32_t i = 0; i < imageSize; i++) image->data[i] = (uint8_t)i;

    FILE* patch = fmemopen((void*)(data + 2), size - 2, "rb");
    if (!patch) abort();
    ApplyIPS(patch, image);

    // The image covers its whole size, and no more than an IPS offset reaches.
    if (image->size > (16u << 20)) abort();
    if (image->size) {
        volatile uint8_t first = image->data[0], last = image->data[image->size - 1];
        (void)first;
        (void)last;
    }
    free(image->data);
    free(image);
    testhost::Clear();
    return 0;
}
