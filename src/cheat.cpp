// Cheats and the RAM search.
#include "cheat.h"

#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "filenames.h"
#include "utils.h"

// Keeps the cheats in a linked list and applies them in two ways: kind 0 writes its value into
// cheat RAM at each periodic call, kind 1 puts SubCheatsRead in place of the address's read
// handler. Edits to the list end in ListChanged, which marks it for saving and rebuilds the
// substitution rows from it. Loading and flushing move the list between memory and a text file,
// one cheat per line. The code decoders fill in the caller's variables and leave the list alone.
// The RAM search is separate but finds memory through the same CheatRPtrs as the periodic cheats.
CheatEntry* cheats;
CheatEntry* cheatsl;
// Rows 0 to numsubcheats - 1 are in use. Each keeps the handler it displaced, the sole record from
// which that handler can be put back.
SubCheatEntry SubCheats[kSubCheatRows];
int32_t numsubcheats;
// One base per kilobyte of the 64 KB space, biased so that base + full address is the byte; null
// where there is no cheat RAM.
uint8_t* CheatRPtrs[64];
// One entry per address: the recorded byte in the low half, the CHEATC flags above it. Null until
// a search needs it, and freed on flush.
uint16_t* CheatComp;
int32_t savecheats;

static const char kNoMemory[] = "Error allocating memory for cheat data.";

// Host address of a byte of cheat RAM, or null.
static inline uint8_t* CheatByte(uint32_t address) {
    uint8_t* base = CheatRPtrs[(address >> 10) & 63];
    return base ? base + address : nullptr;
}

// ---- Core side ----

void ZAMO_CheatResetRAM(void) {
    for (uint8_t*& base : CheatRPtrs) base = nullptr;
}

void ZAMO_CheatAddRAM(int32_t kb, uint32_t address, uint8_t* buffer) {
    int32_t first = (int32_t)(address >> 10);
    // A board asking for more than the address space holds gets what fits.
    for (int32_t x = 0; x < kb && first + x < 64; x++) {
        if (first + x < 0) continue;
        // Each slot gets the same biased base, because CheatByte adds the whole address. For 2 KB
        // at 0x6000, slots 24 and 25 both hold buffer - 0x6000, and 0x6412 reaches buffer + 0x412.
        CheatRPtrs[first + x] = buffer - address;
    }
}

uint8_t SubCheatsRead(uint32_t address) {
    for (int32_t i = 0; i < numsubcheats; i++) {
        const SubCheatEntry& row = SubCheats[i];
        if (row.address != address) continue;
        // Without a compare value the displaced handler is not called, so whatever else a real
        // read would do does not happen.
        if (row.compare < 0) return row.value;
        uint8_t real = row.saved(address);
        // The compare is made against what the displaced handler returns now, so a cheat for one
        // bank stays quiet while another bank shows a different byte there.
        return real == row.compare ? row.value : real;
    }
    return X.dataBus;  // not reached: the handler sits only on addresses with a row
}

// Installs SubCheatsRead over every enabled substitute cheat; with restore set,
// the handlers of the previous rows are put back first.
static void RestoreSubCheats() {
    for (int32_t i = 0; i < numsubcheats; i++) SetReadHandler(SubCheats[i].address, SubCheats[i].address, SubCheats[i].saved);
    numsubcheats = 0;
}

static void RebuildSubCheats(bool restore) {
    // This must come before the loop: an address still holding SubCheatsRead would be skipped
    // below and end up without a row.
    if (restore) RestoreSubCheats();
    numsubcheats = 0;
    for (CheatEntry* c = cheats; c; c = c->next) {
        if (c->kind != 1 || !c->enabled) continue;
        // The first enabled cheat in list order wins an address. A second row would save
        // SubCheatsRead as its own displaced handler, and a read with a compare value could then
        // call itself without end.
        if (GetReadHandler(c->address) == SubCheatsRead) continue;
        // Once the table is full, later cheats stay in the list as enabled but have no effect.
        if (numsubcheats >= kSubCheatRows) break;
        SubCheatEntry& row = SubCheats[numsubcheats++];
        row.address = c->address;
        row.value = c->value;
        row.compare = c->compare;
        row.saved = GetReadHandler(c->address);
        SetReadHandler(c->address, c->address, SubCheatsRead);
    }
}

// Forgets the rows without putting their handlers back, so the read handlers must have been
// installed anew before this call; otherwise the old SubCheatsRead entries block their own
// addresses.
void ZAMO_PowerCheats(void) {
    numsubcheats = 0;
    RebuildSubCheats(false);
}

void ZAMO_ApplyPeriodicCheats(void) {
    for (CheatEntry* c = cheats; c; c = c->next) {
        if (c->kind != 0 || !c->enabled) continue;
        // The compare value plays no part for kind 0. Disabling such a cheat ends the writes but
        // does not bring back the earlier byte.
        if (uint8_t* byte = CheatByte(c->address)) *byte = c->value;
    }
}

// ---- The list ----

static void ListChanged() {
    // Loading a file bypasses this function, so a freshly read list does not count as changed.
    savecheats = 1;
    RebuildSubCheats(true);
}

static CheatEntry* NthCheat(uint32_t n) {
    CheatEntry* c = cheats;
    while (c && n) {
        c = c->next;
        n--;
    }
    return c;
}

static char* CopyName(const char* name) {
    if (!name) name = "";
    size_t length = strlen(name);
    char* copy = (char*)malloc(length + 1);
    if (copy) memcpy(copy, name, length + 1);
    return copy;
}

// Appends a cheat; false after reporting that memory ran out.
static bool AppendCheat(const char* name, uint32_t address, uint8_t value, int32_t compare, int32_t kind,
                        int32_t enabled) {
    CheatEntry* c = (CheatEntry*)malloc(sizeof(CheatEntry));
    // Both allocations succeed before anything is linked, so a failure leaves the list as it was.
    char* copy = c ? CopyName(name) : nullptr;
    if (!copy) {
        free(c);
        ZAMOD_PrintError(kNoMemory);
        return false;
    }
    c->next = nullptr;
    c->name = copy;
    c->address = (uint16_t)address;
    c->value = value;
    // Any negative compare is stored as -1, meaning none; others keep their low byte, so 0x1FF
    // becomes 0xFF.
    c->compare = compare < 0 ? -1 : (compare & 0xFF);
    c->kind = kind;
    c->enabled = enabled;
    // Appending at the tail keeps the order, which gives cheats their numbers and decides which
    // one wins a shared address.
    if (cheatsl)
        cheatsl->next = c;
    else
        cheats = c;
    cheatsl = c;
    return true;
}

static void FreeList() {
    while (cheats) {
        CheatEntry* next = cheats->next;
        free(cheats->name);
        free(cheats);
        cheats = next;
    }
    // The tail must be cleared as well, or the next append would write through a freed entry.
    cheatsl = nullptr;
}

int32_t ZAMOI_AddCheat(const char* name, uint32_t address, uint8_t value, int32_t compare, int32_t kind) {
    if (!AppendCheat(name, address, value, compare, kind, 1)) return 0;
    ListChanged();
    return 1;
}

int32_t ZAMOI_DelCheat(uint32_t n) {
    CheatEntry* prev = nullptr;
    CheatEntry* c = cheats;
    for (uint32_t i = 0; c && i < n; i++) {
        prev = c;
        c = c->next;
    }
    if (!c) return 0;
    if (prev)
        prev->next = c->next;
    else
        cheats = c->next;
    // Deleting the last entry moves the tail back; prev is null when the list has become empty.
    if (cheatsl == c) cheatsl = prev;
    free(c->name);
    free(c);
    // Rebuilding after the free is sound because the rows hold copies of the cheat's fields, not
    // pointers to it.
    ListChanged();
    return 1;
}

// A null name and a negative address, value or enabled leave that field alone. Compare and kind
// are replaced on each call, and a negative compare removes the condition.
int32_t ZAMOI_SetCheat(uint32_t n, const char* name, int32_t address, int32_t value, int32_t compare,
                       int32_t enabled, int32_t kind) {
    CheatEntry* c = NthCheat(n);
    if (!c) return 0;
    if (name) {
        // The copy is made before any field changes, so running out of memory leaves the cheat
        // whole.
        char* copy = CopyName(name);
        if (!copy) {
            ZAMOD_PrintError(kNoMemory);
            return 0;
        }
        free(c->name);
        c->name = copy;
    }
    if (address >= 0) c->address = (uint16_t)address;
    if (value >= 0) c->value = (uint8_t)value;
    if (enabled >= 0) c->enabled = enabled;
    c->compare = compare < 0 ? -1 : (compare & 0xFF);
    c->kind = kind;
    ListChanged();
    return 1;
}

int32_t ZAMOI_ToggleCheat(uint32_t n) {
    CheatEntry* c = NthCheat(n);
    if (!c) return -1;
    c->enabled = !c->enabled;
    ListChanged();
    return c->enabled;
}

int32_t ZAMOI_GetCheat(uint32_t n, char** name, uint32_t* address, uint8_t* value, int32_t* compare,
                       int32_t* enabled, int32_t* kind) {
    CheatEntry* c = NthCheat(n);
    if (!c) return 0;
    // The caller gets the list's own string, which is valid until the cheat is renamed or removed.
    if (name) *name = c->name;
    if (address) *address = c->address;
    if (value) *value = c->value;
    if (compare) *compare = c->compare;
    if (enabled) *enabled = c->enabled;
    if (kind) *kind = c->kind;
    return 1;
}

void ZAMOI_ListCheats(CheatListCallback callback, void* data) {
    for (CheatEntry* c = cheats; c; c = c->next)
        if (!callback(c->name, c->address, c->value, c->compare, c->enabled, c->kind, data)) break;
}

// ---- The cheat file ----

constexpr int kLineMax = 2048;  // a piece of a line holds at most 2047 characters

// Parses one line of a cheat file and appends its cheat; lines that do not
// scan, or whose numbers are out of range, are skipped.
static void ReadCheatLine(const char* line) {
    // The prefixes are optional but their order is fixed: S, C, then a colon for disabled.
    // "SC:8000:05:10:Lives" is a disabled substitute cheat at 0x8000 with value 0x05 and compare
    // 0x10.
    size_t length = strlen(line);
    size_t at = 0;
    int32_t kind = 0, enabled = 1;
    bool hasCompare = false;
    if (line[at] == 'S') {
        kind = 1;
        at++;
    }
    if (line[at] == 'C') {
        hasCompare = true;
        at++;
    }
    if (line[at] == ':') {
        enabled = 0;
        at++;
    }
    unsigned address = 0, value = 0, compare = 0;
    size_t nameAt;
    if (hasCompare) {
        if (sscanf(line + at, "%04x%*[:]%02x%*[:]%02x", &address, &value, &compare) != 3) return;
        // Four address digits, two value digits, two compare digits and three colons make 11
        // characters before the name; without a compare it is 8.
        nameAt = at + 11;
    } else {
        if (sscanf(line + at, "%04x%*[:]%02x", &address, &value) != 2) return;
        nameAt = at + 8;
    }
    // Signs let the scan produce numbers the fields cannot hold.
    if (address > 0xFFFF || value > 0xFF || compare > 0xFF) return;
    // A line may end before its name: "0010:05" has 7 characters while the name would begin at 8,
    // so the name becomes empty.
    if (nameAt > length) nameAt = length;

    char name[kLineMax];
    size_t n = 0;
    for (const char* p = line + nameAt; *p && *p != '\r' && *p != '\n'; p++)
        name[n++] = (unsigned char)*p < 32 ? ' ' : *p;
    name[n] = 0;
    AppendCheat(name, address, (uint8_t)value, hasCompare ? (int32_t)compare : -1, kind, enabled);
}

static void ReadCheatList(FILE* fp) {
    char line[kLineMax];
    bool continuation = false;
    while (fgets(line, sizeof line, fp)) {
        bool complete = strchr(line, '\n') != nullptr;
        // The rest of an overlong line is not a cheat of its own.
        if (!continuation) ReadCheatLine(line);
        // A piece without a newline means that the next fgets returns more of the same line.
        continuation = !complete;
    }
}

void ZAMO_LoadGameCheats(const char* path) {
    savecheats = 0;
    // Rows left from a list read before would keep their handlers installed.
    RestoreSubCheats();
    char* own = nullptr;
    if (!path) {
        own = ZAMO_MakeFName(ZAMOMKF_CHEAT, 0, nullptr);
        if (!own) return;
        path = own;
    }
    FILE* fp = ZAMOD_UTF8fopen(path, "rb");
    free(own);
    if (!fp) return;
    ReadCheatList(fp);
    // The old rows were already put back before reading, so no restore is needed here.
    RebuildSubCheats(false);
    fclose(fp);
}

static bool WriteCheatList(FILE* fp, void*) {
    for (CheatEntry* c = cheats; c; c = c->next) {
        if (c->kind == 1) fputc('S', fp);
        if (c->compare >= 0) fputc('C', fp);
        if (!c->enabled) fputc(':', fp);
        if (c->compare >= 0)
            fprintf(fp, "%04x:%02x:%02x:", c->address, c->value, c->compare);
        else
            fprintf(fp, "%04x:%02x:", c->address, c->value);
        // Control characters would split the line; they read back as spaces.
        for (const char* p = c->name; *p; p++) fputc((unsigned char)*p < 32 ? ' ' : *p, fp);
        fputc('\n', fp);
    }
    // The stream's error flag stays set once a write fails, so one test at the end covers the
    // earlier writes.
    return ferror(fp) == 0;
}

void ZAMO_FlushGameCheats(FILE* file, int32_t nosave) {
    free(CheatComp);
    CheatComp = nullptr;
    // A given file is written whatever savecheats and nosave say; those two govern just the game's
    // own cheat file.
    if (file) {
        WriteCheatList(file, nullptr);
    } else if (savecheats && !nosave) {
        char* path = ZAMO_MakeFName(ZAMOMKF_CHEAT, 0, nullptr);
        // An emptied list deletes the file, so that removed cheats do not return at the next load.
        if (cheats) {
            if (!path || ZAMO_WriteReplacing(path, WriteCheatList, nullptr) != 1)
                ZAMOD_PrintError("Error saving cheats.");
        } else if (path) {
            remove(path);
        }
        free(path);
    }
    FreeList();
    savecheats = 0;
    // The list is empty by now, so this just puts the displaced handlers back.
    RebuildSubCheats(true);
}

void ZAMO_FlushGameCheats(const char* path) {
    if (!path) {
        ZAMO_FlushGameCheats((FILE*)nullptr, 0);
        return;
    }
    if (ZAMO_WriteReplacing(path, WriteCheatList, nullptr) != 1) ZAMOD_PrintError("Error saving cheats.");
    // Passing nosave keeps the game's own cheat file untouched, as the list has gone to the given
    // path.
    ZAMO_FlushGameCheats((FILE*)nullptr, 1);
}

// ---- Codes ----

int32_t ZAMOI_DecodeGG(const char* code, uint16_t* address, uint8_t* value, int32_t* compare) {
    // A letter's position is its four-bit value, A being 0 and N 15. Other characters count as 0
    // and are not rejected.
    static const char kLetters[] = "APZLGITYEOXUKSVN";
    size_t length = strlen(code);
    if (length != 6 && length != 8) return 0;
    uint32_t t[8] = {};
    for (size_t i = 0; i < length; i++) {
        char ch = code[i];
        if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 'a' + 'A');
        const char* at = ch ? strchr(kLetters, ch) : nullptr;
        t[i] = at ? (uint32_t)(at - kLetters) : 0;
    }
    // Each letter's bit 3 and low three bits go to different places. SXIOPO gives 13, 10, 5, 9, 1,
    // 9, which yields address 0x91D9 and value 0xAD with no compare. Bit 15 is preset, so the
    // address is at least 0x8000.
    uint32_t a = 0x8000, v = 0, c = 0;
    v |= (t[0] & 8) << 4 | (t[0] & 7);
    a |= (t[1] & 8) << 4;
    v |= (t[1] & 7) << 4;
    a |= (t[2] & 7) << 4;
    a |= (t[3] & 8) | (t[3] & 7) << 12;
    a |= (t[4] & 8) << 8 | (t[4] & 7);
    a |= (t[5] & 7) << 8;
    // Bit 3 of the sixth letter completes the value in a short code. In a long one it belongs to
    // the compare, and the eighth letter supplies the value's bit 3.
    if (length == 6) {
        v |= t[5] & 8;
        *compare = -1;
    } else {
        c |= t[5] & 8;
        c |= (t[6] & 8) << 4 | (t[6] & 7);
        v |= t[7] & 8;
        c |= (t[7] & 7) << 4;
        *compare = (int32_t)c;
    }
    *address = (uint16_t)a;
    *value = (uint8_t)v;
    return 1;
}

static uint32_t HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return (uint32_t)(ch - '0');
    if (ch >= 'a' && ch <= 'f') return (uint32_t)(ch - 'a' + 10);
    if (ch >= 'A' && ch <= 'F') return (uint32_t)(ch - 'A' + 10);
    return 0;  // not a hexadecimal digit
}

int32_t ZAMOI_DecodePAR(const char* code, uint16_t* address, uint8_t* value, int32_t* compare, int32_t* kind) {
    if (strlen(code) != 8) return 0;
    uint32_t b[4];
    for (int i = 0; i < 4; i++) b[i] = HexDigit(code[i * 2]) << 4 | HexDigit(code[i * 2 + 1]);
    uint32_t a = ((b[2] + 0x7F) | (b[3] << 8)) & 0xFFFF;
    *address = (uint16_t)a;
    *value = 0;
    *compare = -1;
    *kind = a > 0xFF ? 1 : 0;
    return 1;
}

// ---- The RAM search ----

// Creates the table with nothing to show; false after reporting no memory.
static bool EnsureSearchTable() {
    if (CheatComp) return true;
    CheatComp = (uint16_t*)malloc(0x10000 * sizeof(uint16_t));
    if (!CheatComp) {
        ZAMOD_PrintError(kNoMemory);
        return false;
    }
    // With everything hidden, a search step taken before ZAMOI_CheatSearchBegin runs normally and
    // finds no candidates.
    for (uint32_t a = 0; a < 0x10000; a++) CheatComp[a] = CHEATC_NOSHOW;
    return true;
}

static inline bool IsCandidate(uint32_t a) { return !(CheatComp[a] & (CHEATC_EXCLUDED | CHEATC_NOSHOW)); }

// The present byte of a candidate; a kilobyte that stopped being cheat RAM
// takes its addresses out of the search.
static inline bool PresentByte(uint32_t a, uint8_t* out) {
    const uint8_t* byte = CheatByte(a);
    if (!byte) {
        // This overwrites the recorded byte too, so the address comes back only with a new
        // ZAMOI_CheatSearchBegin.
        CheatComp[a] = CHEATC_NOSHOW;
        return false;
    }
    *out = *byte;
    return true;
}

void ZAMOI_CheatSearchBegin(void) {
    if (!EnsureSearchTable()) return;
    for (uint32_t a = 0; a < 0x10000; a++) {
        const uint8_t* byte = CheatByte(a);
        // Plain assignment also drops the flags, so addresses excluded by an earlier search become
        // candidates again.
        CheatComp[a] = byte ? *byte : CHEATC_NOSHOW;
    }
}

static bool KeepsCandidate(int32_t kind, uint8_t r, uint8_t p, uint8_t v1, uint8_t v2) {
    // The distance is taken in full integers and does not wrap: recorded 250 and present 2 differ
    // by 248, not 8.
    int32_t difference = abs((int32_t)r - (int32_t)p);
    switch (kind) {
        case 0: return r == v1 && p == v2;
        case 1: return r == v1 && difference == v2;
        case 2: return difference == v2;
        case 3: return p != r;
        case 4: return p < r;
        case 5: return p > r;
        default: return true;
    }
}

void ZAMOI_CheatSearchEnd(int32_t kind, uint8_t v1, uint8_t v2) {
    if (!EnsureSearchTable()) return;
    if (kind < 0) return;
    // From kind 5 up, survivors take the present byte as their new record, so the next search
    // compares with this moment. Lower kinds keep the older record. Kinds above 5 exclude nothing
    // and thus merely record again.
    bool rerecord = kind >= 5;
    for (uint32_t a = 0; a < 0x10000; a++) {
        if (!IsCandidate(a)) continue;
        uint8_t present;
        if (!PresentByte(a, &present)) continue;
        uint8_t recorded = (uint8_t)CheatComp[a];
        if (!KeepsCandidate(kind, recorded, present, v1, v2))
            CheatComp[a] |= CHEATC_EXCLUDED;
        else if (rerecord)
            CheatComp[a] = present;
    }
}

void ZAMOI_CheatSearchGet(CheatSearchCallback callback, void* data) {
    if (!EnsureSearchTable()) return;
    for (uint32_t a = 0; a < 0x10000; a++) {
        if (!IsCandidate(a)) continue;
        uint8_t present;
        if (!PresentByte(a, &present)) continue;
        if (!callback(a, (uint8_t)CheatComp[a], present, data)) break;
    }
}

void ZAMOI_CheatSearchGetRange(uint32_t first, uint32_t last, CheatRangeCallback callback) {
    if (!EnsureSearchTable()) return;
    uint32_t number = 0;
    // Numbers count candidates from 0 and both ends are included: first 10 and last 19 pass over
    // ten candidates and report up to ten.
    for (uint32_t a = 0; a < 0x10000 && number <= last; a++) {
        if (!IsCandidate(a)) continue;
        uint8_t present;
        if (!PresentByte(a, &present)) continue;
        if (number++ < first) continue;
        if (!callback(a, (uint8_t)CheatComp[a], present)) break;
    }
}

int32_t ZAMOI_CheatSearchGetCount(void) {
    // Counting does not create the table. It looks at flags alone, so an address whose memory has
    // gone is counted until another step drops it.
    if (!CheatComp) return 0;
    int32_t count = 0;
    for (uint32_t a = 0; a < 0x10000; a++)
        if (IsCandidate(a)) count++;
    return count;
}

void ZAMOI_CheatSearchSetCurrentAsOriginal(void) {
    if (!CheatComp) return;
    for (uint32_t a = 0; a < 0x10000; a++) {
        if (!IsCandidate(a)) continue;
        uint8_t present;
        // Excluded addresses keep their old record, which is what they show if they are brought
        // back later.
        if (PresentByte(a, &present)) CheatComp[a] = present;
    }
}

void ZAMOI_CheatSearchShowExcluded(void) {
    if (!CheatComp) return;
    // Hidden addresses keep their own flag and stay out; the excluded ones return with the byte
    // they had on record.
    for (uint32_t a = 0; a < 0x10000; a++) CheatComp[a] &= (uint16_t)~CHEATC_EXCLUDED;
}
