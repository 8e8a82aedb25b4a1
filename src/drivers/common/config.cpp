/*
 * Stores settings as keyed binary records by walking a tree of tables, and reads them back by
 * walking the same tree. Loading rescans the file from its start for each named row, so the order
 * of records need not match the order of rows, and records with unknown keys are stepped over. A
 * key without a usable record leaves its variable as it was.
 */
#include "config.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "utils.h"

namespace {

// The key's zero byte is written with it, so key "abc" with a 4-byte value takes 4 + 4 + 4 = 12
// bytes. The first short write ends the record.
bool WriteRecord(FILE* file, const char* key, const void* value, uint32_t length) {
    return fwrite(key, 1, strlen(key) + 1, file) == strlen(key) + 1 &&
           fwrite(&length, 1, 4, file) == 4 && fwrite(value, 1, length, file) == length;
}

// Reads a zero-terminated key of at most CONFIG_KEY_MAX characters.
bool ReadKey(FILE* file, char key[CONFIG_KEY_MAX + 1]) {
    // The bound is inclusive because the zero byte may follow 255 characters. A longer key returns
    // false, which ends the caller's scan.
    for (uint32_t i = 0; i <= CONFIG_KEY_MAX; i++) {
        int c = fgetc(file);
        if (c == EOF) return false;
        key[i] = (char)c;
        if (c == 0) return true;
    }
    return false;
}

bool Skip(FILE* file, uint32_t length) { return fseek(file, (long)length, SEEK_CUR) == 0; }

// A text value: always zero-terminated, and it replaces (and frees) the
// variable's earlier text only when it was read whole.
bool ReadText(FILE* file, char** variable, uint32_t length) {
    if (length > CONFIG_TEXT_MAX) return Skip(file, length);
    // The extra byte keeps the text terminated even when the stored value has no zero byte of its
    // own.
    char* text = (char*)malloc(length + 1);
    if (!text) return Skip(file, length);
    if (fread(text, 1, length, file) != length) {
        free(text);
        return false;
    }
    text[length] = 0;
    // The old text must come from malloc or be null, since it is released here.
    free(*variable);
    *variable = text;
    return true;
}

}  // namespace

void SaveParse(const ConfigEntry* table, FILE* file) {
    for (const ConfigEntry* row = table; row->pointer; row++) {
        if (!row->name) {
            SaveParse((const ConfigEntry*)row->pointer, file);
        } else if (row->size == 0) {
            // A null text writes no record, so loading later leaves that variable alone.
            const char* text = *(char* const*)row->pointer;
            if (text) WriteRecord(file, row->name, text, (uint32_t)strlen(text) + 1);
        } else {
            WriteRecord(file, row->name, row->pointer, (uint32_t)row->size);
        }
    }
}

// A failed write keeps the old file and says so: the settings of this run
// are lost.
void SaveZAMOConfig(const char* path, const ConfigEntry* table) {
    const bool written = ZAMO_WriteReplacing(
                             path,
                             [](FILE* file, void* context) {
                                 SaveParse((const ConfigEntry*)context, file);
                                 // SaveParse ignores the results of WriteRecord; the stream's
                                 // sticky error flag reports a failed write instead.
                                 return ferror(file) == 0;
                             },
                             (void*)table) == 1;
    if (!written) fprintf(stderr, "Error writing configuration file \"%s\"!\n", path);
}

void GetValueR(FILE* file, const char* key, void* variable, int32_t size) {
    // Rewinding also clears the end-of-file state left by the previous key's scan.
    if (fseek(file, 0, SEEK_SET) != 0) return;
    char name[CONFIG_KEY_MAX + 1];
    while (ReadKey(file, name)) {
        uint32_t length;
        if (fread(&length, 1, 4, file) != 4) return;
        bool ok;
        // A match does not end the loop, so a later record can still override this one.
        if (strcmp(name, key) != 0) {
            ok = Skip(file, length);
        } else if (size == 0) {
            ok = ReadText(file, (char**)variable, length);
        } else if (length == (uint32_t)size) {
            // Read into a copy so that a short record leaves the variable as it was.
            std::string value(length, '\0');
            ok = fread(&value[0], 1, length, file) == length;
            if (ok) memcpy(variable, value.data(), length);
        } else {
            ok = Skip(file, length);
        }
        if (!ok) return;
    }
}

void LoadParse(const ConfigEntry* table, FILE* file) {
    for (const ConfigEntry* row = table; row->pointer; row++) {
        if (!row->name) {
            LoadParse((const ConfigEntry*)row->pointer, file);
        } else {
            GetValueR(file, row->name, row->pointer, row->size);
        }
    }
}

void LoadZAMOConfig(const char* path, const ConfigEntry* table) {
    FILE* file = fopen(path, "rb");
    if (!file) return;
    LoadParse(table, file);
    fclose(file);
}
