// The option-table walker: every storing kind, nested tables, the option
// right before the file name, values that spell options, unknown options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "args.h"

namespace {

// Checks ParseArguments through tables whose entries point at the globals declared here. A test
// hands Run its words, Run builds an argv around them and walks rootTable, and the test then reads
// what landed in the globals. SetUp resets them because the tables hold their addresses for the
// whole program, so one test's values would otherwise show in the next.
int32_t number, flags, seen;
double real;
char buffer[ARG_TEXT_SIZE];
char* text;
std::vector<std::string> handled;

void Handler(const char* value) { handled.push_back(value); }

// Reached through the root entry that has no name but does have a table pointer. The entry with
// all fields null ends a table.
ArgEntry nestedTable[] = {{"-input1", nullptr, (void*)&Handler, ARG_HANDLER},
                          {"-xscale", nullptr, &real, ARG_DOUBLE},
                          {nullptr, nullptr, nullptr, 0}};
// Both flag entries share one variable, and each adds its own mask to the kind, so a test can see
// whether setting 0x20 disturbs 0x100.
ArgEntry rootTable[] = {{"-soundrate", &seen, &number, ARG_INT},
                        {"-cpalette", nullptr, &text, ARG_ALLOCTEXT},
                        {"-name", nullptr, buffer, ARG_TEXT},
                        {"-pal", nullptr, &flags, ARG_FLAGS + 0x100},
                        {"-nofs", nullptr, &flags, ARG_FLAGS + 0x20},
                        {nullptr, nestedTable, nullptr, 0},
                        {nullptr, nullptr, nullptr, 0}};

struct Options : ::testing::Test {
    void SetUp() override {
        number = flags = seen = 0;
        real = 0;
        buffer[0] = 0;
        free(text);
        text = nullptr;
        handled.clear();
    }
    void TearDown() override {
        free(text);
        text = nullptr;
    }
    // Parses like the host: the program's name and the file name left out.
    void Run(std::vector<std::string> words) {
        words.insert(words.begin(), "zamotron");
        words.push_back("game.nes");
        // The pointers are taken only after both insertions, since growing or shifting the vector
        // would leave them dangling.
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(&w[0]);
        // For "-pal 1" argv holds four words: the count passed is 2 and the pointer starts at
        // "-pal".
        ParseArguments((int32_t)argv.size() - 2, argv.data() + 1, rootTable);
    }
};

TEST_F(Options, EveryKindStoresItsValue) {
    Run({"-soundrate", "22050", "-xscale", "3.7", "-input1", "zapper", "-pal", "1", "-name", "abc", "-cpalette",
         "x.pal"});
    EXPECT_EQ(number, 22050);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(real, 3.7);
    EXPECT_EQ(handled, std::vector<std::string>{"zapper"});
    EXPECT_EQ(flags, 0x100);
    EXPECT_STREQ(buffer, "abc");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "x.pal");
}

TEST_F(Options, FlagsClearTheMaskThenSetOnNonzero) {
    struct Case {
        int32_t before;
        const char* value;
        int32_t after;
    };
    // The second case starts at 0x120 and keeps 0x100, so only the option's own mask is cleared.
    // "junk" counts as zero.
    const Case cases[] = {{0, "5", 0x20}, {0x20 | 0x100, "0", 0x100}, {0x20, "-1", 0x20}, {0x20, "junk", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        flags = c.before;
        Run({"-nofs", c.value});
        EXPECT_EQ(flags, c.after);
    }
}

TEST_F(Options, OptionRightBeforeTheFileNameIsIgnored) {
    // The count is 1 here, so "game.nes" must not be taken as the value.
    Run({"-soundrate"});
    EXPECT_EQ(number, 0);
    EXPECT_EQ(seen, 0);
    Run({"-soundrate", "11025", "-pal"});
    EXPECT_EQ(number, 11025);
    EXPECT_EQ(flags, 0);
}

TEST_F(Options, ValuesThatSpellOptionsAreTakenAsOptions) {
    // The walker moves on by one word, not by pairs, so "-soundrate" serves as the handler's value
    // and then as an option itself.
    Run({"-input1", "-soundrate", "8000"});
    EXPECT_EQ(handled, std::vector<std::string>{"-soundrate"});
    EXPECT_EQ(number, 8000);
}

TEST_F(Options, UnknownOptionsAndCaseMismatchesAreIgnored) {
    Run({"-bogus", "7", "-SOUNDRATE", "9", "-soundrate", "44100"});
    EXPECT_EQ(number, 44100);
    EXPECT_TRUE(handled.empty());
}

TEST_F(Options, AllocatedTextGivenTwiceKeepsTheLast) {
    Run({"-cpalette", "first.pal", "-cpalette", "second.pal"});
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "second.pal");  // the first copy was freed (leak check)
}

TEST_F(Options, NumbersOutsideInt32AreClampedAndTextIsCut) {
    std::string longName(ARG_TEXT_SIZE + 50, 'n');
    Run({"-soundrate", "99999999999", "-name", longName});
    // 99999999999 is above 2147483647, the largest int32_t.
    EXPECT_EQ(number, INT32_MAX);
    EXPECT_EQ(strlen(buffer), (size_t)ARG_TEXT_SIZE - 1);
}

}  // namespace
