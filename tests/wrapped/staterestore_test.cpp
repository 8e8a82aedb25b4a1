// The order in which reading and writing a state call the picture and sound
// units and the game's restore, watched through linker-wrapped calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"
#include "testhost.h"

namespace {

// Saves and loads states through temporary files and checks the order in which the core reaches
// the two units, the hooks and the restore callback. Linker wrappers and plain callbacks append to
// this one list; the wrappers then run the real function, so the state work still happens. A test
// clears the list just before the call it judges and compares it whole, so an extra, missing or
// misplaced call fails.
std::vector<std::string> calls;

void GameRestore(int32_t version) { calls.push_back("GameStateRestore(" + std::to_string(version) + ")"); }

uint8_t field;
void PreSave() { calls.push_back("pre"); }
void PostSave() { calls.push_back("post"); }

std::vector<uint8_t> Save() {
    testhost::Clear();
    FILE* fp = tmpfile();
    EXPECT_TRUE(fp);
    EXPECT_EQ(ZAMOSS_SaveFP(fp), 1);
    fseek(fp, 0, SEEK_END);
    std::vector<uint8_t> data((size_t)ftell(fp));
    rewind(fp);
    EXPECT_EQ(fread(data.data(), 1, data.size(), fp), data.size());
    fclose(fp);
    return data;
}

int32_t Load(const std::vector<uint8_t>& data) {
    FILE* fp = tmpfile();
    fwrite(data.data(), 1, data.size(), fp);
    rewind(fp);
    int32_t result = ZAMOSS_LoadFP(fp);
    fclose(fp);
    return result;
}

}  // namespace

// Under the linker's --wrap option, undefined references to a symbol go to its __wrap_ name, and
// __real_ reaches the original. The mangled string must match the signature, such as the closing i
// for an int32_t parameter. Wrappers need external linkage, so they stay outside the unnamed
// namespace.
#define WRAPPED(ret, name, mangled, params)             \
    ret real_##name params __asm__("__real_" mangled); \
    ret wrap_##name params __asm__("__wrap_" mangled); \
    ret wrap_##name params
WRAPPED(void, ZAMOPPU_SaveState, "_Z17ZAMOPPU_SaveStatev", (void)) {
    calls.push_back("ZAMOPPU_SaveState");
    real_ZAMOPPU_SaveState();
}
WRAPPED(void, ZAMOSND_SaveState, "_Z17ZAMOSND_SaveStatev", (void)) {
    calls.push_back("ZAMOSND_SaveState");
    real_ZAMOSND_SaveState();
}
WRAPPED(void, ZAMOPPU_LoadState, "_Z17ZAMOPPU_LoadStatei", (int32_t version)) {
    calls.push_back("ZAMOPPU_LoadState(" + std::to_string(version) + ")");
    real_ZAMOPPU_LoadState(version);
}
WRAPPED(void, ZAMOSND_LoadState, "_Z17ZAMOSND_LoadStatei", (int32_t version)) {
    calls.push_back("ZAMOSND_LoadState(" + std::to_string(version) + ")");
    real_ZAMOSND_LoadState(version);
}

namespace {

using Calls = std::vector<std::string>;

TEST(StateRestoreOrder, SaveCopiesUnitsFirstAndHooksSurroundTheRegistry) {
    ResetExState(PreSave, PostSave);
    AddExState(&field, 1, 0, "FLD");
    calls.clear();
    Save();
    EXPECT_EQ(calls, (Calls{"ZAMOPPU_SaveState", "ZAMOSND_SaveState", "pre", "post"}));
    ResetExState(nullptr, nullptr);
}

TEST(StateRestoreOrder, GameRestoreThenPictureThenSoundWithTheFileVersion) {
    ResetExState(nullptr, nullptr);
    GameStateRestore = GameRestore;
    std::vector<uint8_t> state = Save();
    // Save has just logged its own two unit calls, which would otherwise stand ahead of the
    // restore calls.
    calls.clear();
    ASSERT_EQ(Load(state), 1);
    EXPECT_EQ(calls, (Calls{"GameStateRestore(9812)", "ZAMOPPU_LoadState(9812)",
                            "ZAMOSND_LoadState(9812)"}));

    state[3] = 2;  // an old header: version 200
    calls.clear();
    ASSERT_EQ(Load(state), 1);
    EXPECT_EQ(calls, (Calls{"GameStateRestore(200)", "ZAMOPPU_LoadState(200)",
                            "ZAMOSND_LoadState(200)"}));
    GameStateRestore = nullptr;
}

TEST(StateRestoreOrder, DamagedStateRunsNoRestoreAtAll) {
    ResetExState(nullptr, nullptr);
    GameStateRestore = GameRestore;
    std::vector<uint8_t> state = Save();
    // One byte short, the state is refused with 0, and the empty list shows that neither the game
    // nor a unit was called first.
    state.pop_back();
    calls.clear();
    EXPECT_EQ(Load(state), 0);
    EXPECT_TRUE(calls.empty());
    GameStateRestore = nullptr;
}

}  // namespace
