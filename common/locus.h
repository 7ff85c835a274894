// Where the statement in progress stands: what a fatal diagnostic names first.
#pragma once

#include <cstdint>
#include <string_view>

// What each output statement of a main procedure hands the shared layer.
struct source_locus {
    const char* source;  // the program's name
    int32_t line;        // the statement's source line
};

// The views point at text the locus does not own. unit_name lies in the
// unit's own block, which closing the unit frees: a fatal path that closes the
// units before it shows the locus must copy the name first. opening_name is
// the text the open was handed.
struct locus_state {
    const char* source = nullptr;
    int32_t line = 0;               // 0 while no statement is in progress
    bool has_unit = false;          // the statement has found its unit
    int64_t unit_number = 0;
    std::string_view unit_name;     // empty for a standard connection; null while there is no unit
    std::string_view opening_name;  // the file an open is trying to connect
};

extern locus_state locus;

void locus_begin(source_locus at);
void locus_set_unit(int64_t number, std::string_view name);
void locus_set_opening(std::string_view name);
void locus_clear();

// The locus line, when a statement is in progress, then the no-traceback line.
void show_locus(const locus_state& at);
inline void show_locus() { show_locus(locus); }
