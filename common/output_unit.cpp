#include "output_unit.h"

#include <cstring>
#include <new>

#include "fatal_error.h"
#include "heap_block.h"
#include "platform.h"

namespace {

output_unit* unit_table = nullptr;

output_unit* make_unit(int64_t number, std::string_view name) {
    // The unit and a NUL-terminated copy of its name, in one block.
    char* block = static_cast<char*>(get_mem(sizeof(output_unit) + name.size() + 1));
    auto* unit = new (block) output_unit;
    char* name_copy = block + sizeof(output_unit);
    if (!name.empty()) std::memcpy(name_copy, name.data(), name.size());
    unit->number = number;
    unit->name = {name_copy, name.size()};
    return unit;
}

void insert_unit(output_unit* unit) {
    output_unit** link = &unit_table;
    while (*link && (*link)->number < unit->number) link = &(*link)->next;
    unit->next = *link;
    *link = unit;
}

void release_unit(output_unit* unit) {
    output_unit** link = &unit_table;
    while (*link != unit) link = &(*link)->next;
    *link = unit->next;
    if (!unit->standard) platform_close(unit->stream.handle);
    stream_release(unit->stream);
    free_mem(unit->record);
    free_mem(unit);
}

std::string_view without_trailing_blanks(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

}  // namespace

output_unit* find_unit(int64_t number) {
    for (output_unit* unit = unit_table; unit && unit->number <= number; unit = unit->next)
        if (unit->number == number) return unit;
    return nullptr;
}

void connect_standard_units() {
    const struct { int64_t number; platform_handle handle; } standard[] = {
        {5, platform_stdin}, {6, platform_stdout}, {0, platform_stderr}};
    for (const auto& connection : standard) {
        output_unit* unit = make_unit(connection.number, {});
        unit->standard = true;
        unit->stream.handle = connection.handle;
        unit->stream.write_through = true;
        unit->stream.positioned = false;
        insert_unit(unit);
    }
}

void open_output_unit(int64_t number, std::string_view name, source_locus at) {
    locus_begin(at);
    name = without_trailing_blanks(name);

    // Names compare over their trimmed lengths: trailing blanks never count.
    for (output_unit* unit = unit_table; unit; unit = unit->next)
        if (!unit->standard && unit->name == name) generate_error(203);

    // A number still connected to another file is closed from it first.
    // A failed write-out there is reported as any failed write-out, under
    // this open's locus, with no unit and no file being opened; the old unit
    // stays in the table, so the fatal path's close tries its bytes again.
    if (output_unit* old = find_unit(number)) {
        if (!stream_flush_release(old->stream)) generate_error(1);
        release_unit(old);
    }

    locus_set_opening(name);
    if (name.size() > max_unit_name) {
        platform_record_not_found();
        generate_error(1);
    }
    output_unit* unit = make_unit(number, name);
    const char* path = unit->name.data();
    const platform_file file = platform_open(path, platform_file_is_read_only(path));
    if (file.handle < 0) {
        free_mem(unit);
        generate_error(1);
    }
    unit->stream.handle = file.handle;
    unit->read_only = file.read_only;
    unit->stream.positioned = platform_has_positions(unit->stream.handle);
    unit->first_record_pending = true;
    insert_unit(unit);
    locus_clear();
}

void write_unit_record(output_unit& unit, const char* record, size_t length) {
    // The old content goes before the first byte of the new: at every
    // instant the file is then either the old file untouched or an exact
    // prefix of the new one, whenever the run ends. A refused cut ends the
    // run before the record is appended, with the old file untouched: the
    // fatal path's close finds nothing pending to write over it.
    const bool first_record = unit.first_record_pending;
    if (first_record) {
        unit.first_record_pending = false;
        if (!stream_cut(unit.stream)) generate_error(1);
    }
    stream_append(unit.stream, record, length);
    stream_append(unit.stream, "\r\n", 2);
    // Right after the first record the file holds exactly that record. A
    // refused write-out here is not reported: its bytes stay pending for the
    // next write-out, which reports a refusal of its own.
    if (first_record) stream_write_out(unit.stream);
}

void close_output_unit(int64_t number, source_locus at) {
    locus_begin(at);
    if (output_unit* unit = find_unit(number)) {
        locus_set_unit(unit->number, unit->name);
        // A failed write-out here is reported. A file that never fills the
        // buffer is written out only after its first record, which passes
        // over its failure, and here: without this report a full disk would
        // end the run with status 0 and an empty file. The unit stays in the
        // table with its pending bytes: the fatal path's own close tries
        // them once more, then releases it.
        if (!stream_flush_release(unit->stream)) generate_error(1);
        release_unit(unit);
    }
    locus_clear();
}

void close_all_handles() {
    for (output_unit* unit = unit_table; unit; unit = unit->next) stream_write_out(unit->stream);
    for (output_unit* unit = unit_table; unit; unit = unit->next)
        if (!unit->standard) platform_close(unit->stream.handle);
}

bool close_all_units() {
    bool all_written = true;
    while (output_unit* unit = unit_table) {
        const bool written = stream_flush_release(unit->stream);
        // A refused write on a standard stream is not reported at the end of
        // a run. During the run its refused bytes stay pending and the run
        // goes on. The buffer starts over when a piece would pass its 16,384
        // bytes, counted from where it last started, bytes written out
        // included, and its pending bytes are written out first: a refusal
        // there ends the run (status 2) at that record. No program writes
        // that much to standard output.
        if (!unit->standard) all_written = all_written && written;
        release_unit(unit);
    }
    return all_written;
}
