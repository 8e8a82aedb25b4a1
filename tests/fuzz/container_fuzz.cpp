// Fuzz target: a game image opened through ZAMO_fopen (plain, gzip, zip, with
// or without an IPS patch) and read in every way a loader reads.
// Input: a flags byte (bit 0: a patch follows the image, bit 1: ask for the
// extension ".bin"); with a patch, two bytes (least significant first) give
// the image's length, then the image, then the patch; otherwise the image is
// the rest.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "testhost.h"

#ifndef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace container_fuzz {

bool Write(const std::string& path, const uint8_t* data, size_t size) {
    FILE* fp = fopen(path.c_str(), "wb");
    if (!fp) return false;
    bool ok = fwrite(data, 1, size, fp) == size;
    return fclose(fp) == 0 && ok;
}

// The lowest free descriptor: it moves when a descriptor is left open.
int LowestFreeDescriptor() {
    int fd = dup(2);
    if (fd >= 0) close(fd);
    return fd;
}

}  // namespace container_fuzz

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    using namespace container_fuzz;
    if (size < 1) return 0;
    uint8_t flags = data[0];
    data++;
    size--;
    size_t imageSize = size;
    if (flags & 1) {
        if (size < 2) return 0;
        imageSize = data[0] | (data[1] << 8);
        data += 2;
        size -= 2;
        if (imageSize > size) imageSize = size;
    }

    const char* tmp = getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/zamo-fuzz-" + std::to_string(getpid());
    std::string imagePath = base + ".img", patchPath = base + ".img.ips";
    if (!Write(imagePath, data, imageSize)) abort();
    if (flags & 1) {
        if (!Write(patchPath, data + imageSize, size - imageSize)) abort();
    } else {
        remove(patchPath.c_str());
    }

    int freeBefore = LowestFreeDescriptor();
    GameFile* file = ZAMO_fopen(imagePath.c_str(), patchPath.c_str(), "rb", (flags & 2) ? ".bin" : nullptr);
    if (file) {
        uint64_t total = ZAMO_fgetsize(file);
        uint8_t buffer[4096];
        uint64_t got = 0, n;
        while ((n = ZAMO_fread(buffer, 1, sizeof buffer, file)) > 0) got += n;
        if (got != total) abort();
        if (ZAMO_fgetc(file) != -1) abort();
        ZAMO_rewind(file);
        uint32_t value32;
        uint16_t value16;
        ZAMO_read32le(&value32, file);
        ZAMO_read16le(&value16, file);
        ZAMO_fseek(file, (int64_t)(total / 2), SEEK_SET);
        ZAMO_fseek(file, 3, SEEK_CUR);
        ZAMO_fseek(file, -5, SEEK_CUR);
        ZAMO_fgetc(file);
        ZAMO_fclose(file);
    }
    if (LowestFreeDescriptor() != freeBefore) abort();
    remove(imagePath.c_str());
    remove(patchPath.c_str());
    testhost::Clear();
    return 0;
}
