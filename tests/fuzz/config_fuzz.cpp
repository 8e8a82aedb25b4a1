// Fuzz target: the configuration reader on any file contents.
// Input: the whole file. The table holds every kind of row the host uses
// (numbers, a double, arrays, a text, a nested table); each variable is its
// own global, so a write past one is caught, and texts must come back
// zero-terminated and bounded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY LLVMFuzzerTestOneInput
// The host's reader needs no media layer, so its source comes along.
#include "../../src/drivers/common/config.cpp"
#else
#include "config.h"
#endif

namespace {

int32_t rate;
double scale;
int32_t lines[2];
uint8_t bindings[20 * 12];
char* text;
char* secondText;
ConfigEntry nested[] = {{"bindings", bindings, sizeof bindings}, {"_xscale", &scale, 8}, {nullptr, nullptr, 0}};
ConfigEntry table[] = {{"soundrate", &rate, 4}, {"cpalette", &text, 0}, {"srendlinev", lines, 8},
                       {nullptr, nested, 0},    {"other", &secondText, 0}, {nullptr, nullptr, 0}};

void CheckText(const char* t) {
    if (t && strnlen(t, CONFIG_TEXT_MAX + 1) > CONFIG_TEXT_MAX) abort();
}

}  // namespace

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    FILE* file = size ? fmemopen((void*)data, size, "rb") : tmpfile();
    if (!file) abort();
    text = strdup("default");  // replaced (and freed) or kept
    LoadParse(table, file);
    fclose(file);
    CheckText(text);
    CheckText(secondText);
    free(text);
    free(secondText);
    text = secondText = nullptr;
    return 0;
}
