// Drives the output units through what no program does: opens without
// records, a second open of an open name, names at the length limit, a run
// cut short right after a first record, records of chosen lengths. Started
// as "unit_probe CASE NAME...", or "unit_probe records_of_lengths NAME
// LENGTH..."
#include <string>
#include <string_view>
#include <vector>

#include "list_record.h"
#include "output_unit.h"
#include "platform.h"
#include "probe_loci.h"
#include "run_frame.h"

namespace {

using namespace unit_probe_locus;

std::vector<std::string_view> names;  // from the command line

void write_record(int64_t unit, int line, std::string_view text) {
    list_write_begin(unit, {source, line});
    list_write_text(text.data(), text.size());
    list_write_end();
}

void open_close() {
    open_output_unit(1, names.at(0), {source, open_line});
    close_output_unit(1, {source, close_line});
}

void open_twice() {
    open_output_unit(1, names.at(0), {source, open_line});
    open_output_unit(2, names.at(1), {source, second_open_line});
    close_output_unit(2, {source, close_line});
    close_output_unit(1, {source, close_line});
}

void write_one() {
    open_output_unit(1, names.at(0), {source, open_line});
    write_record(1, write_line, "written");
    close_output_unit(1, {source, close_line});
}

// One record per length, each a text of that many characters: what the
// unit's record buffer must grow to hold.
void records_of_lengths() {
    open_output_unit(1, names.at(0), {source, open_line});
    for (size_t i = 1; i < names.size(); ++i) write_record(1, write_line, std::string(std::stoul(std::string(names[i])), 'x'));
    close_output_unit(1, {source, close_line});
}

// Ends the process right after the second record, with nothing flushed: the
// file shows what the first record's cut left in it.
void first_record_cut() {
    open_output_unit(1, names.at(0), {source, open_line});
    write_record(1, write_line, "first");
    write_record(1, write_line, "second");
    platform_exit_now(0);
}

void left_open() {
    open_output_unit(1, names.at(0), {source, open_line});
    for (std::string_view text : {"one", "two", "three"}) write_record(1, write_line, text);
}

void reuse_number() {
    close_output_unit(7, {source, close_line});
    open_output_unit(1, names.at(0), {source, open_line});
    write_record(1, write_line, "first file");
    close_output_unit(1, {source, close_line});
    open_output_unit(1, names.at(1), {source, open_line});
    write_record(1, write_line, "second file");
    close_output_unit(1, {source, close_line});
    close_output_unit(1, {source, close_line});
}

void standard_output_and_file() {
    open_output_unit(1, names.at(0), {source, open_line});
    write_record(standard_output_unit, standard_output_line, "to standard output");
    write_record(1, write_line, "to the file");
    close_output_unit(1, {source, close_line});
}

// A diagnostic after a file is open: where it goes when standard error was
// closed at the start.
void file_then_diagnostic() {
    open_output_unit(1, names.at(0), {source, open_line});
    write_record(1, write_line, "to the file");
    open_output_unit(2, names.at(0), {source, second_open_line});
}

const struct {
    std::string_view name;
    void (*procedure)();
} cases[] = {
    {"open_close", open_close},
    {"open_twice", open_twice},
    {"write_one", write_one},
    {"records_of_lengths", records_of_lengths},
    {"first_record_cut", first_record_cut},
    {"left_open", left_open},
    {"reuse_number", reuse_number},
    {"standard_output_and_file", standard_output_and_file},
    {"file_then_diagnostic", file_then_diagnostic},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        names.assign(argv + 2, argv + argc);
        for (const auto& probe : cases)
            if (probe.name == argv[1]) run_main_procedure(probe.procedure);
    }
    return 64;
}
