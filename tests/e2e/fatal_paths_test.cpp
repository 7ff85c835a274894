// The fatal paths that no program reaches by itself, through the fault
// probe: a temporary block left held, a second failure while one is being
// reported, processor exceptions, and records at and past the length limit.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <optional>

#include "expected_diagnostics.h"
#include "support/file_bytes.h"
#include "probe_loci.h"
#include "programs.h"
#include "sanitizer_build.h"
#include "support/temp_folder.h"

namespace {

struct probe_case {
    std::string name;
    int status;
    std::string diagnostic;
    std::string out = "";
    std::optional<std::string> probe_file = std::nullopt;  // probe.txt afterwards; none: not made
    run_options options = {};
    std::map<std::string, std::string> other_files = {};  // every other file afterwards
    std::string variant = "";  // tells apart the rows of one probe case
};

std::string row_name(const probe_case& c) { return c.variant.empty() ? c.name : c.name + "_" + c.variant; }

void PrintTo(const probe_case& c, std::ostream* out) { *out << row_name(c); }

// Started as a parent may start it: these fault signals blocked.
run_options blocking(int signal) { return {.blocked_signals = {signal}}; }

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
    // file holds only its first record, which is written out at once.
    {"block_held_with_records_pending", 3, block_still_held, "", " one\r\n"},

    // Nothing of the second failure is written and no unit is closed: the
    // file holds the first record, which was written out at once.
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
    {"breakpoint", 95, exception_diagnostic("Breakpoint", in_progress_on_probe_file), "", " one\r\n two\r\n three\r\n"},
    {"illegal_instruction", 95, exception_diagnostic("Illegal instruction")},
    {"page_error", 95, exception_diagnostic("Page error")},

    // A fault signal that the parent left blocked is a fault all the same:
    // blocked, the system would end the run by it, silently.
    {"access_violation", 95, exception_diagnostic("Access Violation", in_progress_on_probe_file), "",
     " one\r\n two\r\n three\r\n", blocking(SIGSEGV), {}, "blocked"},
    {"breakpoint", 95, exception_diagnostic("Breakpoint", in_progress_on_probe_file), "", " one\r\n two\r\n three\r\n",
     blocking(SIGTRAP), {}, "blocked"},
    {"illegal_instruction", 95, exception_diagnostic("Illegal instruction"), "", std::nullopt, blocking(SIGILL), {},
     "blocked"},
    {"integer_division", 95, exception_diagnostic("Integer division by zero"), "", std::nullopt, blocking(SIGFPE), {},
     "blocked"},
    {"page_error", 95, exception_diagnostic("Page error"), "", std::nullopt, blocking(SIGBUS), {}, "blocked"},

    // The heap may be damaged: the units are written out and their handles
    // closed, but no block is released, so unit 2's records come out too.
    {"fault_after_a_stray_store", 95, exception_diagnostic("Access Violation", in_progress_on_probe_file), "",
     " one\r\n two\r\n three\r\n", {}, {{"second.txt", " first\r\n second\r\n"}}},
    // raise() sends the signal: no processor fault, so it takes its default
    // action and the handler writes nothing.
    {"raised_fpe", 128 + SIGFPE, ""},
    // With a known stack limit, so that the guard zone can be told apart.
    {"stack_overflow", 95, exception_diagnostic("Stack overflow"), "", std::nullopt,
     {.stack_limit = 8u << 20}},
    // No stack limit, as after `ulimit -s unlimited`: the stack grows until
    // the address space runs out (`ulimit -v`), and that is an overflow too.
    {"stack_overflow", 95, exception_diagnostic("Stack overflow"), "", std::nullopt,
     {.stack_limit = RLIM_INFINITY, .address_space_limit = 256u << 20}, {}, "unlimited"},

    // Under AddressSanitizer's use-after-return check the locals of a
    // function live on the heap: the top of the stack is not taken from one.
    {"stack_overflow", 95, exception_diagnostic("Stack overflow"), "", std::nullopt,
     {.stack_limit = 8u << 20, .environment = {asan_options("detect_stack_use_after_return=1")}}, {}, "fake_stack"},
    // Faults on stack pages that are mapped are no overflow, at any depth.
    {"call_into_the_stack", 95, exception_diagnostic("Access Violation")},
    {"call_into_the_stack_deep", 95, exception_diagnostic("Access Violation")},
    {"store_to_a_read_only_stack_page", 95, exception_diagnostic("Access Violation")},
    {"store_to_a_read_only_stack_page_deep", 95, exception_diagnostic("Access Violation")},
    // Nor is a fault above the stack's top, on a page as unmapped as a
    // guard page.
    {"store_above_the_stack", 95, exception_diagnostic("Access Violation")},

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
    if (sanitizer_build && c.options.address_space_limit)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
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
    std::map<std::string, std::string> expected = c.other_files;
    if (c.probe_file) expected["probe.txt"] = *c.probe_file;
    std::set<std::string> expected_names;
    for (const auto& [name, bytes] : expected) expected_names.insert(name);
    EXPECT_EQ(names, expected_names);
    for (const auto& [name, bytes] : expected) {
        if (names.contains(name)) {
            EXPECT_EQ(read_file(folder / name), bytes) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(each, fatal_path, testing::ValuesIn(probe_cases),
                         [](const auto& info) { return row_name(info.param); });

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
