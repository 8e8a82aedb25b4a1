// The console cheat menu: a text dialogue that lists, toggles, edits and
// deletes the game's cheats, adds cheats by address, Game Genie or PAR code,
// and drives the RAM search. Every reply is one line of its input stream;
// at the end of that stream every menu is left and every other prompt takes
// the empty reply. The cheats and the search live in the core.
#pragma once
#include <cstdint>
#include <cstdio>

// One row of a menu table; a row with a null text ends the table.
struct MenuEntry {
    const char* text;
    void (*action)(void);    // kind 1: the function to call
    const MenuEntry* menu;   // kind 0: the nested menu to open
    int32_t kind;
};

extern const MenuEntry MainMenu[];
extern const MenuEntry NewCheatsMenu[];

// Runs the main menu until the user leaves it.
void DoConsoleCheatConfig(void);
// The menu loop of one table; returns when the user leaves it.
void DoMenu(const MenuEntry* menu);

// The streams the menu reads its replies from and prints to; null restores
// standard input or standard output.
void CheatMenuStreams(FILE* in, FILE* out);
// Forgets the search filter and its two values, which otherwise stay from
// one opening of the menu to the next.
void ResetCheatMenu(void);

// The paged list: 16 rows a page, each row numbered on its page, the user
// asked at each full page and at the end whether to choose one.
// ListChoice(0) asks at a full page: 0 go on, -1 stop, else a number above 0;
// ListChoice(1) asks after the last row: 0 none, else a number above 0.
int32_t ListChoice(int32_t final);
void BeginListShow(void);
// Shows one row standing for item; returns 0 when the listing is to stop.
int32_t AddToList(const char* text, int32_t item);
// Asks for the final choice when rows were not offered yet; the chosen item,
// or -1 for none.
int32_t EndListShow(void);
