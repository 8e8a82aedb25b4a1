// The public interactive controller test, played by a script: it asks for
// each button in turn on screen, and the script presses exactly that one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver.h"
#include "testhost.h"

namespace {

struct ReadJoy3 : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = testhost::StartCore("readjoy3");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        ZAMOI_CloseGame();
        ZAMOI_SetInput(0, 0, nullptr, 0);
        ZAMOI_SetInput(1, 0, nullptr, 0);
        testhost::RemoveTree(dir);
    }
};

TEST_F(ReadJoy3, ButtonsTestPassesWhenEachAskedButtonIsPressed) {
    ASSERT_NE(ZAMOI_LoadGame(ZAMO_TESTROMS "/input/read_joy3/test_buttons.nes"), nullptr);
    uint32_t pads = 0;
    ZAMOI_SetInput(0, 1, &pads, 0);
    ZAMOI_SetInput(1, 1, &pads, 0);
    uint8_t* frame;
    int32_t* sound;
    int32_t count;
    // Button names as the test prints them, in the pad's bit order.
    const char* names[8] = {"A", "B", "SELECT", "START", "UP", "DOWN", "LEFT", "RIGHT"};
    std::string asked, text;
    int held = 0, pressed = 0;
    for (int f = 0; f < 1200 && text.find("Passed") == std::string::npos && text.find("Failed") == std::string::npos;
         f++) {
        ZAMOI_Emulate(&frame, &sound, &count, 0);
        text = testhost::ScreenText(true);
        if (text.empty()) continue;
        size_t from = text.rfind('\n', text.size() - 2);
        std::string lastLine = text.substr(from == std::string::npos ? 0 : from + 1);
        lastLine.pop_back();
        for (char& c : lastLine) c = (char)toupper((unsigned char)c);
        if (lastLine != asked) {
            for (int b = 0; b < 8; b++)
                if (lastLine == names[b]) {
                    asked = lastLine;
                    pads = 1u << b;
                    held = 8;
                    pressed++;
                }
        }
        if (held && --held == 0) pads = 0;  // release before the next request
    }
    EXPECT_EQ(pressed, 8) << text;
    EXPECT_NE(text.find("Passed"), std::string::npos) << text;
}

}  // namespace
