/*
 * Walks the argument list and, for each position, compares that argument with every named row of
 * the table, going into nested tables by recursion. A match passes the following argument to
 * Store, which converts it by the row's kind and writes it through the row's untyped target, so
 * kind and target type must agree. A value is not skipped afterwards: it is itself tried as an
 * option name next. When an option is repeated, the later value wins.
 */
#include "args.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// atoi without its undefined overflow: out-of-range values are clamped.
int32_t ReadInt(const char* text) {
    long value = strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return (int32_t)value;
}

void Store(const ArgEntry& row, const char* value) {
    // Flag rows are tested before the switch because their kind includes the mask. With kind
    // 0x8004, "0" clears bit 2 and "1" sets it, leaving the other bits alone.
    if (row.kind & ARG_FLAGS) {
        int32_t mask = row.kind & 0x7FFF;
        int32_t* flags = (int32_t*)row.target;
        *flags &= ~mask;
        if (ReadInt(value)) *flags |= mask;
        return;
    }
    switch (row.kind) {
        case ARG_INT:
            *(int32_t*)row.target = ReadInt(value);
            break;
        case ARG_TEXT: {
            char* buffer = (char*)row.target;
            strncpy(buffer, value, ARG_TEXT_SIZE - 1);
            // strncpy writes no terminator when the value has 255 characters or more.
            buffer[ARG_TEXT_SIZE - 1] = 0;
            break;
        }
        case ARG_DOUBLE:
            *(double*)row.target = strtod(value, nullptr);
            break;
        case ARG_ALLOCTEXT: {
            char** text = (char**)row.target;
            free(*text);
            *text = strdup(value);
            break;
        }
        case ARG_HANDLER:
            ((ArgHandler)row.target)(value);
            break;
        default:
            break;
    }
}

}  // namespace

void ParseEA(int32_t index, int32_t count, char* arguments[], const ArgEntry* table) {
    for (const ArgEntry* row = table; row->seen || row->target; row++) {
        if (!row->name) {
            ParseEA(index, count, arguments, (const ArgEntry*)row->seen);
            continue;
        }
        if (strcmp(arguments[index], row->name) != 0) continue;
        if (index + 1 >= count) return;  // no value follows: the option is ignored
        Store(*row, arguments[index + 1]);
        if (row->seen) *(int32_t*)row->seen = 1;
    }
}

void ParseArguments(int32_t count, char* arguments[], const ArgEntry* table) {
    for (int32_t index = 0; index < count; index++) ParseEA(index, count, arguments, table);
}
