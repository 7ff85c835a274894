// Numbered connections to named text files, and to the standard streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "file_stream.h"
#include "locus.h"

constexpr size_t max_unit_name = 259;              // longer names never reach the platform
constexpr int64_t record_length_limit = 1000000000;  // characters, the terminator not counted

struct output_unit {
    int64_t number = 0;
    output_unit* next = nullptr;       // the unit table: a list ordered by number
    std::string_view name;             // trailing blanks removed; empty for a standard stream
    bool standard = false;             // its handle is a standard stream's and is never closed
    bool read_only = false;
    bool first_record_pending = false;
    char* record = nullptr;            // the record buffer of the list record writer
    size_t record_capacity = 0;
    file_stream stream;
};

// Connects the number to the file, creating it when missing and never
// emptying it. Ends the run when the file cannot be opened.
void open_output_unit(int64_t number, std::string_view name, source_locus at);

// Writes the pending bytes and closes the file; a number that is not open is
// ignored. Ends the run when the pending bytes cannot be written.
void close_output_unit(int64_t number, source_locus at);

// Closes every unit, the standard connections included (flushed, their
// handles left open). Reports nothing; false when the pending bytes of some
// file could not be written.
bool close_all_units();

// For a processor fault, after which the heap may be damaged: writes out
// every unit's pending bytes, then closes every file's handle. Releases no
// memory and leaves the table as it is; the process must end at once.
void close_all_handles();

// Puts the standard streams in the table as units 5, 6 and 0.
void connect_standard_units();

output_unit* find_unit(int64_t number);

// Appends one finished record and its terminator to the unit's file. The
// first record since the open first cuts the file's old content away, and
// is written out at once.
void write_unit_record(output_unit& unit, const char* record, size_t length);
