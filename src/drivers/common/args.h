// The command-line option tables and the routine that walks them.
#pragma once
#include <cstdint>

// How an option stores the argument that follows it.
enum : int32_t {
    ARG_INT = 0,             // int32_t, read as a decimal integer
    ARG_TEXT = 1,            // copied into a char[ARG_TEXT_SIZE] buffer, cut to fit
    ARG_DOUBLE = 2,          // double, read as a real number
    ARG_HANDLER = 0x2000,    // ArgHandler called with the argument
    ARG_ALLOCTEXT = 0x4001,  // char*: the old allocation freed, a new copy made
    ARG_FLAGS = 0x8000,      // ARG_FLAGS + mask: the mask's bits of an int32_t
};
constexpr int32_t ARG_TEXT_SIZE = 256;

using ArgHandler = void (*)(const char* value);

// One row of an option table. A row with a null name stands for the nested
// table held in seen; a row whose seen and target are both null ends a table.
struct ArgEntry {
    const char* name;
    void* seen;    // int32_t* set to 1 when the option is applied, or null
    void* target;  // the variable, or the ArgHandler
    int32_t kind;
};

// Matches argument index of the count arguments against the table and its
// nested tables and applies the rows that match.
void ParseEA(int32_t index, int32_t count, char* arguments[], const ArgEntry* table);
// Examines each of the count arguments in turn.
void ParseArguments(int32_t count, char* arguments[], const ArgEntry* table);
