// The configuration-key tables and the routines that read and write them in
// the binary configuration file: one record per key, the key's characters
// and a zero byte, a 4-byte length, then the value's bytes as they lie in
// memory (all in the host's byte order), records back to back.
#pragma once
#include <cstdint>
#include <cstdio>

// One row of a key table. A row with a null name stands for the nested table
// held in pointer; a row with a null pointer ends a table. Size 0 marks a
// variable that is a char* to an allocated, zero-terminated text (or null).
struct ConfigEntry {
    const char* name;
    void* pointer;
    int32_t size;
};

constexpr uint32_t CONFIG_KEY_MAX = 255;      // longest key the reader accepts
constexpr uint32_t CONFIG_TEXT_MAX = 4096;    // longest text value, zero byte included

// Writes the table tree to path through a temporary file that replaces the
// old one only when it was written whole; nothing happens when it cannot be
// written.
void SaveZAMOConfig(const char* path, const ConfigEntry* table);
// Reads every key of the table tree from path; nothing happens when the file
// cannot be opened.
void LoadZAMOConfig(const char* path, const ConfigEntry* table);

void SaveParse(const ConfigEntry* table, FILE* file);
void LoadParse(const ConfigEntry* table, FILE* file);
// Scans the whole file for key; the last record that fits the variable wins.
void GetValueR(FILE* file, const char* key, void* variable, int32_t size);
