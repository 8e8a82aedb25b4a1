#include "cheatmenu.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdlib>

#include "cheat.h"

namespace {

FILE* menuIn;   // null: standard input
FILE* menuOut;  // null: standard output

FILE* In() { return menuIn ? menuIn : stdin; }
FILE* Out() { return menuOut ? menuOut : stdout; }

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(Out(), format, args);
    va_end(args);
}

// Reply buffers: commands, numbers and single letters keep 31 characters,
// names and codes 255.
constexpr size_t kShortReply = 32;
constexpr size_t kLongReply = 256;

// Reads one line of reply into buffer without its line end ("\n" or
// "\r\n"). What does not fit is read and dropped up to the line's end, so
// that the rest of an over-long line never becomes the next reply. At the end
// of the input the buffer holds the empty reply and the result is false.
bool ReadReply(char* buffer, size_t size) {
    fflush(Out());
    size_t length = 0;
    bool cut = false, any = false;
    int c;
    while ((c = fgetc(In())) != EOF) {
        any = true;
        if (c == '\n') break;
        if (length + 1 < size)
            buffer[length++] = (char)c;
        else
            cut = true;
    }
    if (c == '\n' && !cut && length && buffer[length - 1] == '\r') length--;
    buffer[length] = 0;
    return any;
}

// The number the text begins with (after blanks, with an optional sign);
// false when it begins with none. Numbers beyond the range of long are
// clamped to it, which every caller's range check refuses.
bool LeadingNumber(const char* text, int base, long* number) {
    char* end;
    long value = strtol(text, &end, base);
    if (end == text) return false;
    *number = value;
    return true;
}

// A decimal number from low to high; an empty or unparsable reply, or one
// out of range, keeps the shown value.
long AskNumber(long shown, long low, long high) {
    char reply[kShortReply];
    ReadReply(reply, sizeof reply);
    long number;
    if (!LeadingNumber(reply, 10, &number) || number < low || number > high) return shown;
    return number;
}

// A hexadecimal CPU address, "$" before it allowed.
uint32_t AskAddress(uint32_t shown) {
    char reply[kShortReply];
    ReadReply(reply, sizeof reply);
    const char* digits = reply[0] == '$' ? reply + 1 : reply;
    long number;
    if (!LeadingNumber(digits, 16, &number) || number < 0 || number > 0xFFFF) return shown;
    return (uint32_t)number;
}

// A decimal byte: the low 8 bits of the number given.
uint8_t AskByte(uint8_t shown) { return (uint8_t)(AskNumber(shown, LONG_MIN, LONG_MAX) & 0xFF); }

bool AskYesNo() {
    Print("(Y/N)[%s]: ", "N");
    char reply[kShortReply];
    ReadReply(reply, sizeof reply);
    return reply[0] == 'y' || reply[0] == 'Y';
}

// ---- The paged list ----

constexpr int32_t kPageRows = 16;
int32_t listcount;           // rows on the current page
int32_t listids[kPageRows];  // the item behind each row of the page
int32_t listsel;             // the chosen item, -1 none
int32_t mordoe;              // rows are shown that were not offered for choice yet
int32_t lid;                 // index of the next cheat while listing

// ---- The actions ----

void AddCheatParam(uint32_t address, uint8_t value) {
    char name[kLongReply];
    Print("Name: ");
    ReadReply(name, sizeof name);
    Print("Address [$%04x]: ", (unsigned)address);
    address = AskAddress(address);
    Print("Value [%03d]: ", value);
    value = AskByte(value);
    Print("Add cheat \"%s\" for address $%04x with value %03d?", name, (unsigned)address, value);
    if (!AskYesNo()) return;
    // Written into RAM every frame.
    Print("%s\n", ZAMOI_AddCheat(name, address, value, -1, 0) ? "Cheat added." : "Error adding cheat.");
}

void AddCheat(void) { AddCheatParam(0, 0); }

void AddCheatGGPAR(bool isPar) {
    char name[kLongReply], code[kLongReply];
    Print("Name: ");
    ReadReply(name, sizeof name);
    Print("Code: ");
    ReadReply(code, sizeof code);
    Print("Add cheat \"%s\" for code \"%s\"?", name, code);
    if (!AskYesNo()) return;
    uint16_t address;
    uint8_t value;
    int32_t compare, kind = 1;  // a Game Genie code substitutes on read
    const int32_t decoded = isPar ? ZAMOI_DecodePAR(code, &address, &value, &compare, &kind)
                                  : ZAMOI_DecodeGG(code, &address, &value, &compare);
    if (!decoded) {
        Print("Invalid Game Genie code.\n");
        return;
    }
    Print("%s\n", ZAMOI_AddCheat(name, address, value, compare, kind) ? "Cheat added." : "Error adding cheat.");
}

void AddCheatGG(void) { AddCheatGGPAR(false); }
void AddCheatPAR(void) { AddCheatGGPAR(true); }

int32_t clistcallb(char* name, uint32_t address, uint8_t value, int32_t compare, int32_t enabled, int32_t kind,
                   void*) {
    char row[kLongReply + 32];
    const char* status = enabled ? "*" : " ";
    if (compare >= 0)
        snprintf(row, sizeof row, "%s   $%04x:%03d:%03d - %s", status, (unsigned)address, value, (int)compare, name);
    else
        snprintf(row, sizeof row, "%s   $%04x:%03d     - %s", status, (unsigned)address, value, name);
    if (kind == 1) row[2] = 'S';
    return AddToList(row, lid++);
}

void ModifyCheat(uint32_t n) {
    char* name;
    uint32_t address;
    uint8_t value;
    int32_t compare, enabled, kind;
    if (!ZAMOI_GetCheat(n, &name, &address, &value, &compare, &enabled, &kind)) return;
    char newName[kLongReply];
    Print("Name [%s]: ", name);
    ReadReply(newName, sizeof newName);
    Print("Address [$%04x]: ", (unsigned)address);
    address = AskAddress(address);
    Print("Value [%03d]: ", value);
    value = AskByte(value);
    Print("Compare [%3d]: ", (int)compare);
    compare = (int32_t)AskNumber(compare, -1, 0xFF);
    Print("Type(0=Old Style, 1=Read Substitute) [%1d]: ", (int)kind);
    kind = AskNumber(kind, LONG_MIN, LONG_MAX) != 0;
    Print("Enable [%s]: ", enabled ? "Y" : "N");
    char reply[kShortReply];
    ReadReply(reply, sizeof reply);
    if (reply[0] == 'Y' || reply[0] == 'y') enabled = 1;
    if (reply[0] == 'N' || reply[0] == 'n') enabled = 0;
    // An empty name keeps the old one.
    ZAMOI_SetCheat(n, newName[0] ? newName : nullptr, (int32_t)address, value, compare, enabled, kind);
}

void ListCheats(void) {
    lid = 0;
    BeginListShow();
    ZAMOI_ListCheats(clistcallb, nullptr);
    const int32_t which = EndListShow();
    if (which < 0) return;
    Print(" <(T)oggle status, (M)odify, or (D)elete this cheat.> ");
    char reply[kShortReply];
    ReadReply(reply, sizeof reply);
    switch (tolower((unsigned char)reply[0])) {
        case 't':
            Print("Cheat %d %sabled.\n", (int)which + 1, ZAMOI_ToggleCheat((uint32_t)which) == 1 ? "en" : "dis");
            break;
        case 'd':
            Print("%s\n", ZAMOI_DelCheat((uint32_t)which) ? "Cheat has been deleted." : "Error deleting cheat!");
            break;
        case 'm':
            ModifyCheat((uint32_t)which);
            break;
        default:
            break;
    }
}

void ResetSearch(void) {
    ZAMOI_CheatSearchBegin();
    Print("Done.\n");
}

void SetOC(void) { ZAMOI_CheatSearchSetCurrentAsOriginal(); }
void UnhideEx(void) { ZAMOI_CheatSearchShowExcluded(); }

// The search filter and its two values, kept from one search to the next.
int32_t method;
uint8_t v1, v2;

constexpr int32_t kFilterCount = 6;
constexpr const char* kFilters[kFilterCount] = {
    "O==V1 && C==V2", "O==V1 && |O-C|==V2", "|O-C|==V2", "O!=C", "Value decreased", "Value increased",
};

// Asks for a filter; an empty reply keeps the last one.
void ChooseFilter() {
    char reply[kShortReply];
    for (;;) {
        for (int32_t i = 0; i < kFilterCount; i++) Print("%d) %s\n", (int)i + 1, kFilters[i]);
        const char* message = "D) Display List";
        for (;;) {
            Print("%s\n\nSelection [%d]> ", message, (int)method + 1);
            ReadReply(reply, sizeof reply);
            if (!reply[0]) return;
            long number;
            if (LeadingNumber(reply, 10, &number) && number >= 1 && number <= kFilterCount) {
                method = (int32_t)number - 1;
                return;
            }
            if (tolower((unsigned char)reply[0]) == 'd') break;
            message = "Invalid selection.";
        }
    }
}

void DoSearch(void) {
    Print("\nSearch Filter:\n");
    ChooseFilter();
    if (method <= 1) {
        Print("V1 [%03d]: ", v1);
        v1 = AskByte(v1);
    }
    if (method <= 2) {
        Print("V2 [%03d]: ", v2);
        v2 = AskByte(v2);
    }
    ZAMOI_CheatSearchEnd(method, v1, v2);
    Print("Search completed.\n\n");
}

int32_t srescallb(uint32_t address, uint8_t last, uint8_t current, void*) {
    char row[32];
    snprintf(row, sizeof row, "$%04x:%03d:%03d", (unsigned)address, last, current);
    return AddToList(row, (int32_t)address);
}

void ShowRes(void) {
    const int32_t count = ZAMOI_CheatSearchGetCount();
    Print(" %d results:\n", (int)count);
    if (!count) return;
    BeginListShow();
    ZAMOI_CheatSearchGet(srescallb, nullptr);
    const int32_t which = EndListShow();
    if (which >= 0) AddCheatParam((uint32_t)which, 0);
}

}  // namespace

const MenuEntry NewCheatsMenu[] = {
    {"Add Cheat", AddCheat, nullptr, 1},
    {"Reset Search", ResetSearch, nullptr, 1},
    {"Do Search", DoSearch, nullptr, 1},
    {"Set Original to Current", SetOC, nullptr, 1},
    {"Unhide Excluded", UnhideEx, nullptr, 1},
    {"Show Results", ShowRes, nullptr, 1},
    {"Add Game Genie Cheat", AddCheatGG, nullptr, 1},
    {"Add PAR Cheat", AddCheatPAR, nullptr, 1},
    {nullptr, nullptr, nullptr, 0},
};

const MenuEntry MainMenu[] = {
    {"List Cheats", ListCheats, nullptr, 1},
    {"New Cheats...", nullptr, NewCheatsMenu, 0},
    {nullptr, nullptr, nullptr, 0},
};

void CheatMenuStreams(FILE* in, FILE* out) {
    menuIn = in;
    menuOut = out;
}

void ResetCheatMenu(void) {
    method = 0;
    v1 = v2 = 0;
    BeginListShow();
}

void DoMenu(const MenuEntry* menu) {
    int32_t rows = 0;
    while (menu[rows].text) rows++;
    char reply[kShortReply];
    for (;;) {
        Print("\n");
        for (int32_t i = 0; i < rows; i++) Print("%d) %s\n", (int)i + 1, menu[i].text);
        Print("D) Display Menu\nX) Return to Previous\n\n");
        for (;;) {
            Print("Command> ");
            // The end of the input leaves the menu as "x" does.
            if (!ReadReply(reply, sizeof reply)) return;
            if (!reply[0]) continue;
            const int c = tolower((unsigned char)reply[0]);
            if (c == 'd') break;
            if (c == 'x') return;
            long number;
            if (LeadingNumber(reply, 10, &number) && number >= 1 && number <= rows) {
                const MenuEntry& row = menu[number - 1];
                if (row.kind == 1)
                    row.action();
                else
                    DoMenu(row.menu);
                break;
            }
            Print("Invalid command.\n\n");
        }
    }
}

void DoConsoleCheatConfig(void) {
    // An end of input met at an earlier opening (Ctrl-D on a terminal) is
    // forgotten, so that a terminal can answer again.
    clearerr(In());
    DoMenu(MainMenu);
    fflush(Out());
}

int32_t ListChoice(int32_t final) {
    char reply[kShortReply];
    for (;;) {
        Print("%s", final ? " <'Enter' to make no selection or enter a number.> "
                          : " <'Enter' to continue, (S)top, or enter a number.> ");
        ReadReply(reply, sizeof reply);
        if (!reply[0]) return 0;
        if (!final && (reply[0] == 'S' || reply[0] == 's')) return -1;
        long number;
        if (!LeadingNumber(reply, 10, &number)) return 0;
        if (number < 1) continue;
        return number > INT32_MAX ? INT32_MAX : (int32_t)number;
    }
}

void BeginListShow(void) {
    listcount = 0;
    listsel = -1;
    mordoe = 0;
}

int32_t AddToList(const char* text, int32_t item) {
    if (listcount == kPageRows) {
        const int32_t choice = ListChoice(0);
        mordoe = 0;
        if (choice == -1) return 0;
        if (choice >= 1 && choice <= listcount) {
            listsel = listids[choice - 1];
            return 0;
        }
        listcount = 0;
    }
    mordoe = 1;
    listids[listcount] = item;
    Print("%2d) %s\n", (int)listcount + 1, text);
    listcount++;
    return 1;
}

int32_t EndListShow(void) {
    if (mordoe) {
        const int32_t choice = ListChoice(1);
        if (choice >= 1 && choice <= listcount) listsel = listids[choice - 1];
    }
    return listsel;
}
