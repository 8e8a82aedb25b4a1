// The console cheat menu driven by scripted replies: the whole text it
// prints for each transcript, and the cheats and search it leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cheatmenu.h"
#include "driver.h"
#include "testhost.h"

namespace {

// Scripted replies go through the console menu and its whole output is compared with text put
// together from the constants below. Run does one session: it feeds the replies from a temporary
// file, collects what is printed, and returns when the menu is left or the replies run out. Single
// sessions are rows of kTranscripts, while CheatMenuSearch chains several sessions on one search.
// The cheat list, the search table and the remembered filter settings are global and last from one
// Run to the next, so the fixtures clear them.
const std::string kMain = "\n1) List Cheats\n2) New Cheats...\nD) Display Menu\nX) Return to Previous\n\n";
const std::string kNew =
    "\n1) Add Cheat\n2) Reset Search\n3) Do Search\n4) Set Original to Current\n5) Unhide Excluded\n"
    "6) Show Results\n7) Add Game Genie Cheat\n8) Add PAR Cheat\nD) Display Menu\nX) Return to Previous\n\n";
const std::string kCmd = "Command> ";
// A listing asks this after a full page of 16 rows when more follow, and kLast after its final
// rows. S is offered just here because the last page has nothing left to stop.
const std::string kPage = " <'Enter' to continue, (S)top, or enter a number.> ";
const std::string kLast = " <'Enter' to make no selection or enter a number.> ";
const std::string kWhat = " <(T)oggle status, (M)odify, or (D)elete this cheat.> ";
// The choices count from 1 while the kinds of ZAMOI_CheatSearchEnd count from 0, so choice 4,
// O!=C, is the test of kind 3. O is the recorded value and C the present one.
const std::string kFilters =
    "1) O==V1 && C==V2\n2) O==V1 && |O-C|==V2\n3) |O-C|==V2\n4) O!=C\n5) Value decreased\n6) Value increased\n";
// Leaving the new-cheats menu at the end of the input, then the main menu.
const std::string kLeaveNew = kNew + kCmd + kMain + kCmd;

// kind comes before enabled here, the other way round from the arguments of ZAMOI_GetCheat. Keep
// that in mind in the brace lists below, where both are plain numbers.
struct Cheat {
    std::string name;
    uint32_t address;
    uint8_t value;
    int32_t compare, kind, enabled;
};

// Two cheats to start from: an enabled substitute with a compare value and
// a disabled periodic one without.
const std::vector<Cheat> kTwo = {{"Lives", 0x8000, 5, 0x20, 1, 1}, {"Coins", 0x0300, 9, -1, 0, 0}};
// The star marks an enabled cheat and S a substitute. Addresses are hex, but value and compare are
// three decimal digits, so 0x20 shows as 032; without a compare value the column is filled with
// spaces.
const std::string kTwoRows = " 1) * S $8000:005:032 - Lives\n 2)     $0300:009     - Coins\n";

// Expected and actual cheats both pass through this, so they can be compared as strings and a
// failure prints them in readable form.
std::string Describe(const Cheat& c) {
    char text[512];
    snprintf(text, sizeof text, "%s %04x:%d:%d k%d e%d", c.name.c_str(), (unsigned)c.address, c.value, (int)c.compare,
             (int)c.kind, (int)c.enabled);
    return text;
}

std::vector<std::string> CheatsNow() {
    std::vector<std::string> list;
    char* name;
    Cheat c;
    // The index runs upwards until ZAMOI_GetCheat returns 0, which it does one past the last
    // cheat, so no separate count is needed.
    for (uint32_t n = 0; ZAMOI_GetCheat(n, &name, &c.address, &c.value, &c.compare, &c.enabled, &c.kind); n++) {
        c.name = name;
        list.push_back(Describe(c));
    }
    return list;
}

// Cheat RAM is 1 KB at 0x6000; the list and the menu's remembered filter
// start empty.
class CheatMenu : public ::testing::Test {
protected:
    void SetUp() override {
        testhost::Clear();
        memset(wram, 0, sizeof wram);
        ZAMO_CheatResetRAM();
        ZAMO_CheatAddRAM(1, 0x6000, wram);
        // Drops any cheats and search table left over from before, without writing a file.
        ZAMO_FlushGameCheats((FILE*)nullptr, 1);
        ResetCheatMenu();
    }
    void TearDown() override {
        ZAMO_FlushGameCheats((FILE*)nullptr, 1);
        ZAMO_CheatResetRAM();
        CheatMenuStreams(nullptr, nullptr);
    }
    void Load(const std::vector<Cheat>& list) {
        for (const Cheat& c : list) {
            ASSERT_TRUE(ZAMOI_AddCheat(c.name.c_str(), c.address, c.value, c.compare, c.kind));
            // A new cheat starts enabled and goes to the end of the list, so one that should be
            // disabled is toggled at the last index.
            if (!c.enabled) ZAMOI_ToggleCheat((uint32_t)CheatsNow().size() - 1);
        }
    }
    // The menu's whole output for the replies.
    static std::string Run(const std::string& replies) {
        // The replies are written to a temporary file and rewound, so that the menu reads them
        // from the first line. An empty string gives a file that is at its end at once.
        FILE* in = tmpfile();
        fwrite(replies.data(), 1, replies.size(), in);
        rewind(in);
        char* text = nullptr;
        size_t length = 0;
        // open_memstream allocates the buffer and grows it as the menu prints, so output of any
        // length fits. text and length are final once the stream has been closed.
        FILE* out = open_memstream(&text, &length);
        CheatMenuStreams(in, out);
        DoConsoleCheatConfig();
        // The menu lets go of both streams before they are closed, so it is not left holding dead
        // ones.
        CheatMenuStreams(nullptr, nullptr);
        fclose(out);
        fclose(in);
        // Copied after the close and before the free: the close brings text and length up to date,
        // and the buffer belongs to the caller.
        std::string printed(text, length);
        free(text);
        return printed;
    }
    uint8_t wram[0x400];
};

// replies holds one reply per line, printed is the exact output for them, and before and after are
// the cheat list around the session.
struct Transcript {
    const char* what;
    std::vector<Cheat> before;
    std::string replies;
    std::string printed;
    std::vector<Cheat> after;
};

// Replies come from a file and are not echoed, so prompts answered in turn stand side by side on
// one line. Numbers are decimal except addresses, which are hex with or without the dollar sign. A
// value is cut to 8 bits, so 300 is stored as 300 - 256 = 44. In the over-long command the x
// letters lie beyond the part that is read; taken as a reply of their own they would leave the
// menu, and the 2 after them would not open the nested one.
const std::vector<Transcript> kTranscripts = {
    {"the end of the input leaves the menu", {}, "", kMain + kCmd, {}},
    {"bad commands, an empty line asks again, D redisplays, upper-case X leaves",
     {},
     "0\n-1\n3\n\nd\nX\n2\n",
     kMain + kCmd + "Invalid command.\n\n" + kCmd + "Invalid command.\n\n" + kCmd + "Invalid command.\n\n" + kCmd +
         kCmd + kMain + kCmd,
     {}},
    {"x leaves the nested menu for the main one, lines ending in CR LF",
     {},
     "2\r\nx\r\nx\r\n",
     kMain + kCmd + kNew + kCmd + kMain + kCmd,
     {}},
    {"the rest of an over-long command is dropped, not the next reply",
     {},
     "d" + std::string(30, ' ') + "xxxx\n2\n",
     kMain + kCmd + kMain + kCmd + kLeaveNew,
     {}},
    {"listing with no choice", kTwo, "1\n\n", kMain + kCmd + kTwoRows + kLast + kMain + kCmd, kTwo},
    {"a number below 1 asks again, one past the rows chooses nothing",
     kTwo,
     "1\n-1\n3\n",
     kMain + kCmd + kTwoRows + kLast + kLast + kMain + kCmd,
     kTwo},
    {"toggle", kTwo, "1\n2\nt\n1\n1\nT\n",
     kMain + kCmd + kTwoRows + kLast + kWhat + "Cheat 2 enabled.\n" + kMain + kCmd + " 1) * S $8000:005:032 - Lives\n" +
         " 2) *   $0300:009     - Coins\n" + kLast + kWhat + "Cheat 1 disabled.\n" + kMain + kCmd,
     {{"Lives", 0x8000, 5, 0x20, 1, 0}, {"Coins", 0x0300, 9, -1, 0, 1}}},
    {"delete, and an unknown letter does nothing",
     kTwo,
     "1\n1\nd\n1\n1\nq\n",
     kMain + kCmd + kTwoRows + kLast + kWhat + "Cheat has been deleted.\n" + kMain + kCmd +
         " 1)     $0300:009     - Coins\n" + kLast + kWhat + kMain + kCmd,
     {{"Coins", 0x0300, 9, -1, 0, 0}}},
    {"modify every field",
     kTwo,
     "1\n1\nm\nJump\n$8123\n300\n80\n0\nno\n",
     kMain + kCmd + kTwoRows + kLast + kWhat +
         "Name [Lives]: Address [$8000]: Value [005]: Compare [ 32]: "
         "Type(0=Old Style, 1=Read Substitute) [1]: Enable [Y]: " +
         kMain + kCmd,
     {{"Jump", 0x8123, 44, 80, 0, 0}, {"Coins", 0x0300, 9, -1, 0, 0}}},
    {"modify keeps what is empty, unparsable or out of range; Enable m keeps it on",
     kTwo,
     "1\n1\nm\n\n12345\nabc\n256\n\nmaybe\n",
     kMain + kCmd + kTwoRows + kLast + kWhat +
         "Name [Lives]: Address [$8000]: Value [005]: Compare [ 32]: "
         "Type(0=Old Style, 1=Read Substitute) [1]: Enable [Y]: " +
         kMain + kCmd,
     kTwo},
    {"modify: no compare value, any nonzero type substitutes, Enable y",
     kTwo,
     "1\n2\nm\n\n310\n\n-1\n7\ny\n",
     kMain + kCmd + kTwoRows + kLast + kWhat +
         "Name [Coins]: Address [$0300]: Value [009]: Compare [ -1]: "
         "Type(0=Old Style, 1=Read Substitute) [0]: Enable [N]: " +
         kMain + kCmd,
     {{"Lives", 0x8000, 5, 0x20, 1, 1}, {"Coins", 0x0310, 9, -1, 1, 1}}},
    {"add a cheat: the value keeps its low 8 bits",
     {},
     "2\n1\nHP\n$0310\n300\ny\n",
     kMain + kCmd + kNew + kCmd +
         "Name: Address [$0000]: Value [000]: Add cheat \"HP\" for address $0310 with value 044?(Y/N)[N]: "
         "Cheat added.\n" +
         kLeaveNew,
     {{"HP", 0x0310, 44, -1, 0, 1}}},
    {"an address past 0xFFFF keeps the default; no adds nothing",
     {},
     "2\n1\nHP\n10000\n5\nn\n",
     kMain + kCmd + kNew + kCmd +
         "Name: Address [$0000]: Value [000]: Add cheat \"HP\" for address $0000 with value 005?(Y/N)[N]: " +
         kLeaveNew,
     {}},
    {"the end of the input inside Add Cheat takes every empty reply",
     {},
     "2\n1\n",
     kMain + kCmd + kNew + kCmd +
         "Name: Address [$0000]: Value [000]: Add cheat \"\" for address $0000 with value 000?(Y/N)[N]: " + kLeaveNew,
     {}},
    {"an over-long name is cut, its rest is not the next reply",
     {},
     "2\n1\n" + std::string(300, 'N') + "\n$0310\n1\ny\n",
     kMain + kCmd + kNew + kCmd + "Name: Address [$0000]: Value [000]: Add cheat \"" + std::string(255, 'N') +
         "\" for address $0310 with value 001?(Y/N)[N]: Cheat added.\n" + kLeaveNew,
     {{std::string(255, 'N'), 0x0310, 1, -1, 0, 1}}},
    {"a Game Genie code substitutes on read",
     {},
     "2\n7\nLives\nsxiopo\ny\n",
     kMain + kCmd + kNew + kCmd + "Name: Code: Add cheat \"Lives\" for code \"sxiopo\"?(Y/N)[N]: Cheat added.\n" +
         kLeaveNew,
     {{"Lives", 0x91D9, 0xAD, -1, 1, 1}}},
    {"a code that does not decode, and a code refused",
     {},
     "2\n7\nX\nSXIOPOA\ny\n8\nY\n1234\nY\n7\nX\nSXIOPO\n\n",
     kMain + kCmd + kNew + kCmd + "Name: Code: Add cheat \"X\" for code \"SXIOPOA\"?(Y/N)[N]: Invalid Game Genie code.\n" +
         kNew + kCmd + "Name: Code: Add cheat \"Y\" for code \"1234\"?(Y/N)[N]: Invalid Game Genie code.\n" + kNew +
         kCmd + "Name: Code: Add cheat \"X\" for code \"SXIOPO\"?(Y/N)[N]: " + kLeaveNew,
     {}},
    {"a PAR code",
     {},
     "2\n8\nP\n00001234\nYes\n",
     kMain + kCmd + kNew + kCmd + "Name: Code: Add cheat \"P\" for code \"00001234\"?(Y/N)[N]: Cheat added.\n" +
         kLeaveNew,
     {{"P", 0x3491, 0, -1, 1, 1}}},
    {"filters: bad selections, D redisplays, filter 4 asks nothing and is the next default",
     {},
     "2\n2\n3\n9\n0\nd\n4\n3\n\n6\n",
     kMain + kCmd + kNew + kCmd + "Done.\n" + kNew + kCmd + "\nSearch Filter:\n" + kFilters +
         "D) Display List\n\nSelection [1]> Invalid selection.\n\nSelection [1]> Invalid selection.\n\nSelection [1]> " +
         kFilters + "D) Display List\n\nSelection [1]> Search completed.\n\n" + kNew + kCmd + "\nSearch Filter:\n" +
         kFilters + "D) Display List\n\nSelection [4]> Search completed.\n\n" + kNew + kCmd + " 0 results:\n" +
         kLeaveNew,
     {}},
};

TEST_F(CheatMenu, Transcripts) {
    for (const Transcript& t : kTranscripts) {
        SCOPED_TRACE(t.what);
        // The fixture is set up once for the whole table, so each row clears the list and the
        // remembered filter itself. Otherwise a row that picks filter 4 would change the default
        // shown in the next.
        ZAMO_FlushGameCheats((FILE*)nullptr, 1);
        ResetCheatMenu();
        Load(t.before);
        EXPECT_EQ(Run(t.replies), t.printed);
        std::vector<std::string> want;
        // The list is compared as well as the text, since a message such as Cheat added says
        // nothing about the fields that were stored.
        for (const Cheat& c : t.after) want.push_back(Describe(c));
        EXPECT_EQ(CheatsNow(), want);
    }
}

// 40 bytes of cheat RAM, 3 apart from 0x6000, went from 0 to 7 since the
// search began; the first filter with V1 0 and V2 7 leaves just them.
class CheatMenuSearch : public CheatMenu {
protected:
    // The search has to be reset before the bytes change, so that 0 is what gets recorded. In the
    // second session the empty reply takes the offered V1 of 0 and V2 is 7, and the input ends in
    // the nested menu. The filter choice and both values stay remembered for the tests that
    // follow.
    void SetUp() override {
        CheatMenu::SetUp();
        EXPECT_EQ(Run("2\n2\n"), kMain + kCmd + kNew + kCmd + "Done.\n" + kLeaveNew);
        // The last byte is at 3 * 39 = 117, or 0x6075. The step of 3 leaves bytes such as wram[1]
        // and wram[2] at 0 for later tests to use.
        for (int i = 0; i < 40; i++) wram[3 * i] = 7;
        EXPECT_EQ(Run("2\n3\n1\n\n7\n"), kMain + kCmd + kNew + kCmd + "\nSearch Filter:\n" + kFilters +
                                                "D) Display List\n\nSelection [1]> V1 [000]: V2 [000]: "
                                                "Search completed.\n\n" +
                                                kLeaveNew);
    }
    // Results first to first + count - 1 (from 0) as rows of their page.
    static std::string Rows(int first, int count) {
        std::string rows;
        for (int i = first; i < first + count; i++) {
            char row[64];
            // Row numbers start again at 1 on each page of 16. Result 23 has i = 22, so it shows
            // as 22 % 16 + 1 = 7 at 0x6000 + 66 = 0x6042.
            snprintf(row, sizeof row, "%2d) $%04x:000:007\n", i % 16 + 1, 0x6000 + 3 * i);
            rows += row;
        }
        return rows;
    }
};

TEST_F(CheatMenuSearch, PagesAndChoosesOnALaterPage) {
    // Enter shows results 17 to 32 numbered 1 to 16; 7 chooses result 23.
    EXPECT_EQ(Run("2\n6\n\n7\nGem\n\n\ny\n"),
              kMain + kCmd + kNew + kCmd + " 40 results:\n" + Rows(0, 16) + kPage + Rows(16, 16) + kPage +
                  "Name: Address [$6042]: Value [000]: Add cheat \"Gem\" for address $6042 with value 000?(Y/N)[N]: "
                  "Cheat added.\n" +
                  kLeaveNew);
    // The chosen result supplies the address alone. The value offered is 0, not the 7 found in
    // RAM, and the empty replies accept both; the cheat is a periodic one without a compare value.
    EXPECT_EQ(CheatsNow(), std::vector<std::string>{Describe({"Gem", 0x6042, 0, -1, 0, 1})});
}

TEST_F(CheatMenuSearch, StopsOrRunsToTheLastPage) {
    // S stops the listing with no final question.
    EXPECT_EQ(Run("2\n6\ns\n"), kMain + kCmd + kNew + kCmd + " 40 results:\n" + Rows(0, 16) + kPage + kLeaveNew);
    // A number past the page goes on like Enter; the last page asks at its
    // end, 8 chooses result 40, and the end of the input takes the empty
    // replies of Add Cheat.
    EXPECT_EQ(Run("2\n6\n17\n\n8\n"),
              kMain + kCmd + kNew + kCmd + " 40 results:\n" + Rows(0, 16) + kPage + Rows(16, 16) + kPage +
                  Rows(32, 8) + kLast +
                  "Name: Address [$6075]: Value [000]: Add cheat \"\" for address $6075 with value 000?(Y/N)[N]: " +
                  kLeaveNew);
    // Past the rows of the last page nothing is chosen.
    EXPECT_EQ(Run("2\n6\n\n\n9\n"), kMain + kCmd + kNew + kCmd + " 40 results:\n" + Rows(0, 16) + kPage +
                                           Rows(16, 16) + kPage + Rows(32, 8) + kLast + kLeaveNew);
    // Choosing result 40 did open Add Cheat, but the input ended there, and an empty reply to the
    // final question means no.
    EXPECT_TRUE(CheatsNow().empty());
}

TEST_F(CheatMenuSearch, FiltersRememberTheirValues) {
    // Filter 2 offers the last values; filter 3 asks V2 alone.
    EXPECT_EQ(Run("2\n3\n2\n\n\n3\n3\n\n"),
              kMain + kCmd + kNew + kCmd + "\nSearch Filter:\n" + kFilters +
                  "D) Display List\n\nSelection [1]> V1 [000]: V2 [007]: Search completed.\n\n" + kNew + kCmd +
                  "\nSearch Filter:\n" + kFilters +
                  "D) Display List\n\nSelection [2]> V2 [007]: Search completed.\n\n" + kLeaveNew);
    // Filters 2 and 3 with a V2 of 7 pass the same 40 bytes, and neither re-records them, so the
    // difference from the original 0 is still 7 for both.
    EXPECT_EQ(ZAMOI_CheatSearchGetCount(), 40);
    // V1 300 is 44 in 8 bits: no byte was 44.
    Run("2\n3\n1\n300\n\n");
    // The filter asks for a recorded 44, but 0 was recorded for all bytes, so the last candidates
    // go.
    EXPECT_EQ(ZAMOI_CheatSearchGetCount(), 0);
    // The remembered V1 is the reduced 44, not the 300 that was typed. The replies end after the
    // filter choice, so both values are taken as offered.
    EXPECT_EQ(Run("2\n3\n1\n"), kMain + kCmd + kNew + kCmd + "\nSearch Filter:\n" + kFilters +
                                      "D) Display List\n\nSelection [1]> V1 [044]: V2 [007]: Search completed.\n\n" +
                                      kLeaveNew);
}

TEST_F(CheatMenuSearch, UnhideAndSetOriginal) {
    // Unhide brings back the whole kilobyte; after Set Original to Current
    // nothing differs from its original.
    Run("2\n5\n");
    EXPECT_EQ(ZAMOI_CheatSearchGetCount(), 0x400);
    // A byte that had been 0 now differs from its original as well. Reply 4 makes the present
    // bytes the originals before filter 4 looks for differences, so neither this byte nor the 40
    // others is found.
    wram[1] = 9;
    Run("2\n4\n3\n4\n");
    EXPECT_EQ(ZAMOI_CheatSearchGetCount(), 0);
    // Value increased, then decreased.
    Run("2\n5\n");
    // The excluded bytes were brought back just before, since a filter works on the candidates
    // that are left and the last one had removed them all.
    wram[2] = 1;
    Run("2\n3\n6\n");
    EXPECT_EQ(ZAMOI_CheatSearchGetCount(), 1);
    // The byte is back at its first value, yet it counts as decreased, because the increase filter
    // recorded the 1 after its test. The result row shows that as 001:000.
    wram[2] = 0;
    Run("2\n3\n5\n");
    EXPECT_EQ(Run("2\n6\n"), kMain + kCmd + kNew + kCmd + " 1 results:\n 1) $6002:001:000\n" + kLast + kLeaveNew);
}

}  // namespace
