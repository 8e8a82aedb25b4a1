// Fuzz target: a save state read into a game's registered fields.
// Input: the state file. A state the reader refuses must leave every field of
// every list exactly as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "driver.h"
#include "testhost.h"

#ifndef ZAMO_FUZZ_ENTRY
#define ZAMO_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace statefuzz {

// A game's fields: a buffer, a flagged value, and nested lists two deep.
uint8_t wram[0x2000];
uint16_t word;
uint32_t dword;
uint8_t inner[5];
uint64_t wide;
StateField nested[] = {{inner, 5, "INR"}, {&wide, 8 | SFMULTI, "WIDE"}, {nullptr, 0, nullptr}};
StateField outer[] = {{nested, SFNESTED, nullptr}, {&dword, 4 | SFMULTI, "DW"}, {nullptr, 0, nullptr}};

void Collect(const StateField* list, std::vector<uint8_t>& out) {
    for (const StateField* f = list; f->data; f++) {
        if (f->size == SFNESTED) {
            Collect((const StateField*)f->data, out);
            continue;
        }
        const uint8_t* p = (const uint8_t*)f->data;
        out.insert(out.end(), p, p + (f->size & ~SFMULTI));
    }
}

std::vector<uint8_t> Machine() {
    std::vector<uint8_t> out;
    for (const StateField* list :
         {(const StateField*)SFCPU, (const StateField*)SFCPUC, (const StateField*)ZAMOPPU_STATEINFO,
          (const StateField*)ZAMOCTRL_STATEINFO, (const StateField*)ZAMOSND_STATEINFO,
          (const StateField*)outer})
        Collect(list, out);
    out.insert(out.end(), wram, wram + sizeof wram);
    out.push_back((uint8_t)word);
    out.push_back((uint8_t)(word >> 8));
    out.push_back(X.prevP);
    return out;
}

}  // namespace statefuzz

extern "C" int ZAMO_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    using namespace statefuzz;
    if (size == 0) return 0;
    ResetExState(nullptr, nullptr);
    AddExState(wram, sizeof wram, 0, "WRAM");
    AddExState(&word, 2, 1, "W");
    AddExState(outer, SFNESTED, 0, nullptr);
    GameStateRestore = nullptr;

    const std::vector<uint8_t> before = Machine();
    FILE* fp = fmemopen((void*)data, size, "rb");
    if (!fp) abort();
    const int32_t loaded = ZAMOSS_LoadFP(fp);
    fclose(fp);
    if (!loaded && Machine() != before) abort();

    ResetExState(nullptr, nullptr);
    testhost::Clear();
    return 0;
}
