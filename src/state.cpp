// Save-state files: the field registry of the loaded game, the writer and the
// reader of the tagged-chunk format, and the ten slots of a game.
//
// A state is read whole into memory and its structure checked (every chunk
// inside the total, every record inside its chunk) before any field is
// touched, so a damaged or truncated file changes nothing of the machine.
#include "state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver.h"
#include "netplay.h"

int32_t CurrentState;
int32_t SaveStateStatus[10];
int32_t StateShow;

namespace {

constexpr uint32_t SIZE_BITS = ~SFMULTI;
constexpr int MAX_EX_ROWS = 63;  // the 64th row always ends the list
constexpr int MAX_NESTING = 16;
// No state of this system comes near this; a larger total is damage.
constexpr uint32_t MAX_STATE_BYTES = 64u << 20;
constexpr bool HOST_BIG_ENDIAN = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

StateField SFMDATA[MAX_EX_ROWS + 1];
char SFMTAGS[MAX_EX_ROWS][5];  // the registry's own copies of the tags
int32_t SFEXINDEX;
void (*SPreSave)(void);
void (*SPostSave)(void);

StateField* ListOfChunk(uint8_t type) {
    switch (type) {
        case 1: return SFCPU;
        case 2: return SFCPUC;
        case 3: return ZAMOPPU_STATEINFO;
        case 4: return ZAMOCTRL_STATEINFO;
        case 5: return ZAMOSND_STATEINFO;
        case 0x10: return SFMDATA;
        default: return nullptr;
    }
}

void TagBytes(const char* tag, uint8_t out[4]) {
    memset(out, 0, 4);
    for (int i = 0; tag && i < 4 && tag[i]; i++) out[i] = (uint8_t)tag[i];
}

bool IsNested(const StateField& f) { return f.size == SFNESTED; }
const StateField* NestedList(const StateField& f) { return (const StateField*)f.data; }

// Byte length of a list's records, nested lists included.
uint64_t ListLength(const StateField* list, int depth) {
    uint64_t length = 0;
    if (depth > MAX_NESTING) return length;
    for (const StateField* f = list; f->data; f++) {
        if (IsNested(*f))
            length += ListLength(NestedList(*f), depth + 1);
        else
            length += 8 + (f->size & SIZE_BITS);
    }
    return length;
}

// Writes to a file and remembers whether every byte went out.
struct Writer {
    FILE* fp;
    bool ok = true;

    void Bytes(const void* data, size_t length) {
        if (ok && length && fwrite(data, 1, length, fp) != length) ok = false;
    }
    void U32(uint32_t value) {
        if (ok && write32le(value, fp) != 4) ok = false;
    }
};

void WriteList(Writer& out, const StateField* list, int depth) {
    if (depth > MAX_NESTING) return;
    for (const StateField* f = list; f->data; f++) {
        if (IsNested(*f)) {
            WriteList(out, NestedList(*f), depth + 1);
            continue;
        }
        uint8_t tag[4];
        TagBytes(f->tag, tag);
        const uint32_t size = f->size & SIZE_BITS;
        out.Bytes(tag, 4);
        out.U32(size);
        uint8_t* data = (uint8_t*)f->data;
        const bool flip = HOST_BIG_ENDIAN && (f->size & SFMULTI);
        if (flip) FlipByteOrder(data, size);
        out.Bytes(data, size);
        if (flip) FlipByteOrder(data, size);
    }
}

void WriteChunk(Writer& out, uint8_t type, const StateField* list, uint64_t& total) {
    const uint64_t length = ListLength(list, 0);
    if (length > SIZE_BITS) {
        out.ok = false;
        return;
    }
    out.Bytes(&type, 1);
    out.U32((uint32_t)length);
    WriteList(out, list, 0);
    total += 5 + length;
}

// One field record of a checked state, pointing into the file's bytes.
struct Record {
    const uint8_t* tag;
    uint32_t size;
    const uint8_t* data;
};

struct Chunk {
    uint8_t type;
    std::vector<Record> records;
};

uint32_t Le32(const uint8_t* p) { return ZAMO_de32lsb(p); }

// Splits the bytes after the header into chunks and the chunks of known types
// into records; false when anything lies outside its container or a chunk
// does not end exactly with its last record.
bool ParseChunks(const std::vector<uint8_t>& body, std::vector<Chunk>& chunks) {
    size_t at = 0;
    while (at < body.size()) {
        if (body.size() - at < 5) return false;
        Chunk chunk;
        chunk.type = body[at];
        const uint32_t length = Le32(&body[at + 1]);
        at += 5;
        if (length > body.size() - at) return false;
        const size_t end = at + length;
        if (!ListOfChunk(chunk.type)) {
            at = end;  // a chunk this system does not know is skipped whole
            continue;
        }
        while (at < end) {
            if (end - at < 8) return false;
            Record record;
            record.tag = &body[at];
            record.size = Le32(&body[at + 4]);
            at += 8;
            if (record.size > end - at) return false;
            record.data = &body[at];
            at += record.size;
            chunk.records.push_back(record);
        }
        chunks.push_back(std::move(chunk));
    }
    return true;
}

// The destination of a record: the first plain row with the record's tag,
// when its size matches too; a nested list is searched in place of its row.
const StateField* FindField(const StateField* list, const uint8_t* tag, uint32_t size, int depth) {
    if (depth > MAX_NESTING) return nullptr;
    for (const StateField* f = list; f->data; f++) {
        if (IsNested(*f)) {
            if (const StateField* found = FindField(NestedList(*f), tag, size, depth + 1))
                return found;
            continue;
        }
        uint8_t rowTag[4];
        TagBytes(f->tag, rowTag);
        if (memcmp(rowTag, tag, 4) == 0) return (f->size & SIZE_BITS) == size ? f : nullptr;
    }
    return nullptr;
}

void ApplyChunk(const Chunk& chunk) {
    const StateField* list = ListOfChunk(chunk.type);
    for (const Record& record : chunk.records) {
        const StateField* field = FindField(list, record.tag, record.size, 0);
        if (!field) continue;
        uint8_t* data = (uint8_t*)field->data;
        if (record.size) memcpy(data, record.data, record.size);
        if (HOST_BIG_ENDIAN && (field->size & SFMULTI)) FlipByteOrder(data, record.size);
    }
}

// Reads exactly length bytes, in pieces, so that a total claimed by a short
// file costs no more memory than the file holds.
bool ReadBody(FILE* fp, uint32_t length, std::vector<uint8_t>& body) {
    constexpr size_t PIECE = 1 << 16;
    while (body.size() < length) {
        const size_t want = std::min<size_t>(PIECE, length - body.size());
        const size_t at = body.size();
        body.resize(at + want);
        if (fread(&body[at], 1, want, fp) != want) return false;
    }
    return true;
}

bool SlotInRange(int32_t slot) { return slot >= 0 && slot <= 9; }

void SetSlotFlag(int32_t value) {
    if (SlotInRange(CurrentState)) SaveStateStatus[CurrentState] = value;
}

bool WriteState(FILE* fp, void*) { return ZAMOSS_SaveFP(fp) != 0; }

// The slot is replaced only once every byte is out; any failure keeps the
// old one.
bool WriteStateFile(const char* path) { return ZAMO_WriteReplacing(path, WriteState, nullptr) == 1; }

}  // namespace

void AddExState(void* data, uint32_t size, int32_t multiByte, const char* tag) {
    // A row without data would end the list early and hide every later row.
    if (!data || SFEXINDEX >= MAX_EX_ROWS) return;
    StateField& row = SFMDATA[SFEXINDEX];
    char* copy = SFMTAGS[SFEXINDEX];
    memset(copy, 0, 5);
    if (tag) strncpy(copy, tag, 4);
    row.data = data;
    row.size = size;
    if (multiByte && size != SFNESTED) row.size |= SFMULTI;
    row.tag = copy;
    SFEXINDEX++;
    SFMDATA[SFEXINDEX] = StateField{nullptr, 0, nullptr};
}

void ResetExState(void (*preSave)(void), void (*postSave)(void)) {
    for (int i = 0; i <= MAX_EX_ROWS; i++) SFMDATA[i] = StateField{nullptr, 0, nullptr};
    memset(SFMTAGS, 0, sizeof SFMTAGS);
    SFEXINDEX = 0;
    SPreSave = preSave;
    SPostSave = postSave;
}

int32_t ZAMOSS_SaveFP(FILE* fp) {
    if (!fp) return 0;
    const long start = ftell(fp);
    if (start < 0) return 0;
    uint8_t header[16] = {'Z', 'M', 'S', 0xFF};
    ZAMO_en32lsb(header + 8, ZMS_VERSION);
    Writer out{fp};
    out.Bytes(header, sizeof header);

    ZAMOPPU_SaveState();
    ZAMOSND_SaveState();
    uint64_t total = 0;
    for (uint8_t type = 1; type <= 5; type++) WriteChunk(out, type, ListOfChunk(type), total);
    if (SPreSave) SPreSave();
    WriteChunk(out, 0x10, SFMDATA, total);
    if (SPostSave) SPostSave();

    if (total > SIZE_BITS) out.ok = false;
    if (out.ok && fseek(fp, start + 4, SEEK_SET) != 0) out.ok = false;
    out.U32((uint32_t)total);
    return out.ok ? 1 : 0;
}

int32_t ZAMOSS_LoadFP(FILE* fp) {
    uint8_t header[16];
    if (!fp || fread(header, 1, sizeof header, fp) != sizeof header) return 0;
    if (memcmp(header, "ZMS", 3) != 0) return 0;
    const int32_t version = header[3] == 0xFF ? (int32_t)Le32(header + 8) : header[3] * 100;
    const uint32_t total = Le32(header + 4);
    if (total > MAX_STATE_BYTES) return 0;

    std::vector<uint8_t> body;
    std::vector<Chunk> chunks;
    if (!ReadBody(fp, total, body) || !ParseChunks(body, chunks)) return 0;

    ZAMOSND_PreLoadState();
    for (const Chunk& chunk : chunks) {
        ApplyChunk(chunk);
        if (chunk.type == 2) X.prevP = X.P;
    }
    if (version <= 9499) X.interrupts = 0;
    X6502_StateLoaded();
    if (GameStateRestore) GameStateRestore(version);
    ZAMOPPU_LoadState(version);
    ZAMOSND_LoadState(version);
    return 1;
}

void ZAMOSS_Save(const char* path) {
    if (geniestage == 1) {
        ZAMO_DispMessage("Cannot save ZMS in GG screen.");
        return;
    }
    char* slotPath = path ? nullptr : ZAMO_MakeFName(ZAMOMKF_STATE, CurrentState, nullptr);
    const char* target = path ? path : slotPath;
    const bool ok = target && WriteStateFile(target);
    free(slotPath);
    if (!ok) {
        ZAMO_DispMessage("State %d save error.", CurrentState);
        return;
    }
    SetSlotFlag(1);
    ZAMO_DispMessage("State %d saved.", CurrentState);
}

int32_t ZAMOSS_Load(const char* path) {
    if (geniestage == 1) {
        ZAMO_DispMessage("Cannot load ZMS in GG screen.");
        return 0;
    }
    char* slotPath = path ? nullptr : ZAMO_MakeFName(ZAMOMKF_STATE, CurrentState, nullptr);
    const char* target = path ? path : slotPath;
    FILE* fp = target ? ZAMOD_UTF8fopen(target, "rb") : nullptr;
    free(slotPath);
    if (!fp) {
        SetSlotFlag(0);
        ZAMO_DispMessage("State %d load error.", CurrentState);
        return 0;
    }
    const int32_t loaded = ZAMOSS_LoadFP(fp);
    fclose(fp);
    // The file exists either way; a damaged one has changed nothing.
    SetSlotFlag(1);
    if (!loaded) {
        ZAMO_DispMessage("State %d load error.", CurrentState);
        return 0;
    }
    ZAMO_DispMessage("State %d loaded.", CurrentState);
    return 1;
}

void ZAMOSS_CheckStates(void) {
    for (int32_t slot = 0; slot < 10; slot++) {
        char* path = ZAMO_MakeFName(ZAMOMKF_STATE, slot, nullptr);
        FILE* fp = path ? ZAMOD_UTF8fopen(path, "rb") : nullptr;
        SaveStateStatus[slot] = fp ? 1 : 0;
        if (fp) fclose(fp);
        free(path);
    }
    CurrentState = 0;
    StateShow = 0;
}

void ZAMOI_SaveState(const char* path) {
    StateShow = 0;
    ZAMOSS_Save(path);
}

void ZAMOI_LoadState(const char* path) {
    StateShow = 0;
    ZAMOMOV_Stop();
    if (ZAMOSS_Load(path) && ZAMOnetplay) ZAMONET_SendState();
}

void ZAMOI_SelectState(int32_t slot) {
    if (slot == -1) {
        StateShow = 0;
        return;
    }
    if (!SlotInRange(slot)) return;
    ZAMOI_SelectMovie(-1);
    CurrentState = slot;
    StateShow = 180;
    ZAMO_DispMessage("-select state-");
}

void ZAMO_DrawSaveStates(uint8_t* frame) {
    if (StateShow <= 0) return;
    ZAMO_DrawNumberRow(frame, SaveStateStatus, CurrentState);
    StateShow--;
}
