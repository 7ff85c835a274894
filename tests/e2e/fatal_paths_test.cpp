// The fatal paths that no program reaches by itself, through the fault
// probe: a temporary block left held, a second failure while one is being
// reported, processor exceptions, and records at and past the length limit.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include "expected_diagnostics.h"
#include "support/file_bytes.h"
#include "probe_loci.h"
#include "programs.h"
#include "support/temp_folder.h"

namespace {

struct probe_case {
    std::string name;
    int status;
    std::string diagnostic;
    std::string out = "";
    std::optional<std::string> probe_file = std::nullopt;  // probe.txt afterwards; none: not made
    run_options options = {};
};

void PrintTo(const probe_case& c, std::ostream* out) { *out << c.name; }

std::string exception_diagnostic(const std::string& name, const std::string& locus_line = "") {
    std::vector<std::string> lines = {"Exception: " + name};
    if (!locus_line.empty()) lines.push_back(locus_line);
    lines.push_back(no_traceback_line);
    return lf_lines(lines);
}

const std::string in_progress_on_probe_file =
    "At line " + std::to_string(fault_probe_locus::in_progress_line) + " of file fault_probe (Unit 1 \"probe.txt\")";

// The end-of-run check, with no statement in progress: no locus line.
const std::string block_still_held = lf_lines({no_traceback_line, "Internal Error: Temporary memory remains allocated"});

const std::vector<probe_case> probe_cases = {
    // What the statements wrote is complete.
    {"temporary_block_held", 3, block_still_held, " done\r\n", " one\r\n two\r\n"},
    // An open and a close clear the locus when they complete.
    {"block_held_after_open", 3, block_still_held, "", ""},
    {"block_held_after_close", 3, block_still_held, "", " one\r\n"},
    // The internal error flushes and closes nothing: of a unit left open the
    // file holds only what its first-record cut wrote.
    {"block_held_with_records_pending", 3, block_still_held, "", " one\r\n"},

    // Nothing of the second failure is written and no unit is closed: the
    // file holds the one record that its first-record cut wrote out.
    {"second_runtime_error", 4, "", "", " one\r\n"},
    {"second_os_error", 4, "", "", " one\r\n"},
    {"second_internal_error", 4, "", "", " one\r\n"},
    {"second_generate_error", 4, "", "", " one\r\n"},

    // The interrupted statement shows its locus, and the records still in
    // the unit's buffer reach the file.
    {"access_violation", 95, exception_diagnostic("Access Violation", in_progress_on_probe_file), "",
     " one\r\n two\r\n three\r\n"},
    // A fault while a failure is being reported is still an exception, with
    // its diagnostic and its status, not a second failure.
    {"access_violation_while_failing", 95, exception_diagnostic("Access Violation", in_progress_on_probe_file), "",
     " one\r\n two\r\n three\r\n"},
    {"integer_division", 95, exception_diagnostic("Integer division by zero")},
    // raise() sends the signal: no processor fault, so it takes its default
    // action and the handler writes nothing.
    {"raised_fpe", 128 + SIGFPE, ""},
    // With a known stack limit, so that the guard zone can be told apart.
    {"stack_overflow", 95, exception_diagnostic("Stack overflow"), "", std::nullopt,
     {.stack_limit = 8u << 20}},

    // The record that would pass the limit writes nothing; the one before it
    // is complete.
    {"record_too_long", 2,
     runtime_diagnostic("At line " + std::to_string(fault_probe_locus::long_record_line) + " of file fault_probe (Unit 6)",
                        "Writing more data than the record size (RECL)"),
     " before\r\n"},
    // A run-time error writes out the records pending on the unit.
    {"record_too_long_on_file", 2,
     runtime_diagnostic(in_progress_on_probe_file, "Writing more data than the record size (RECL)"), "",
     " one\r\n two\r\n three\r\n"},

    // Refused bytes of standard output wait in its buffer; once a record no
    // longer fits behind them, the refusal is reported.
    {"many_standard_records", 2,
     runtime_diagnostic("At line " + std::to_string(fault_probe_locus::standard_output_line) +
                            " of file fault_probe (Unit 6)",
                        "Broken pipe"),
     "", std::nullopt, {.stdout_mode = stream_mode::broken_pipe}},
};

class fatal_path : public testing::TestWithParam<probe_case> {};

TEST_P(fatal_path, writes_its_diagnostic_and_ends_with_its_status) {
    const probe_case& c = GetParam();
    temp_folder folder;
    run_options options = c.options;
    options.arguments = {c.name};
    const run_result result = run_program(program_path("fault_probe"), folder.path(), options);
    EXPECT_EQ(exit_status(result), c.status);
    EXPECT_EQ(result.err, c.diagnostic);
    EXPECT_EQ(result.out, c.out);
    // A run ended by a signal may leave a core dump, which is no file of the
    // probe's.
    std::set<std::string> names = folder_names(folder.path());
    std::erase_if(names, [](const std::string& name) { return name.starts_with("core"); });
    if (c.probe_file) {
        EXPECT_EQ(names, std::set<std::string>{"probe.txt"});
        EXPECT_EQ(read_file(folder / "probe.txt"), *c.probe_file);
    } else {
        EXPECT_TRUE(names.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(each, fatal_path, testing::ValuesIn(probe_cases),
                         [](const auto& info) { return info.param.name; });

// With a reader, the same records all arrive.
TEST(standard_output, takes_records_past_its_buffer_when_read) {
    temp_folder folder;
    const run_result result = run_program(program_path("fault_probe"), folder.path(), {.arguments = {"many_standard_records"}});
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += " " + std::string(100, 'x') + "\r\n";
    EXPECT_EQ(result.out, expected);
}

// A record may hold 1,000,000,000 characters, its first blank included.
// Takes about 3 GB while the record is built and written.
TEST(record_length_limit, a_record_of_exactly_the_limit_is_written) {
    temp_folder folder;
    const run_result result = run_program(program_path("fault_probe"), folder.path(),
                                          {.arguments = {"record_at_limit"}, .stdout_mode = stream_mode::null});
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
}

}  // namespace
