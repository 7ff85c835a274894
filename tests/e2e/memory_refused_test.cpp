// A heap that refuses a program's temporary block: the memory diagnostic,
// status 1, and the program's files neither made nor changed, since the
// block is taken before the first statement.
#include <gtest/gtest.h>

#include "expected_diagnostics.h"
#include "support/file_bytes.h"
#include "probe_loci.h"
#include "programs.h"
#include "support/temp_folder.h"

namespace {

struct refusal_case {
    std::string program;
    size_t block;  // the temporary block the program takes first
    std::vector<std::string> files;
};

void PrintTo(const refusal_case& c, std::ostream* out) { *out << c.program; }

run_options refusing_from(size_t size) {
    return {.preload = refuse_alloc_library(), .environment = {{"REFUSE_ALLOC_FROM", std::to_string(size)}}};
}

class memory_refused : public testing::TestWithParam<refusal_case> {};

TEST_P(memory_refused, ends_with_status_1_and_touches_no_file) {
    const refusal_case& c = GetParam();
    for (const bool files_exist : {false, true}) {
        SCOPED_TRACE(files_exist ? "files there before" : "no files before");
        temp_folder folder;
        std::map<std::string, std::string> before;
        if (files_exist)
            for (const std::string& name : c.files) write_file(folder / name, before[name] = " old " + name + "\r\n");

        const run_result result = run_program(program_path(c.program), folder.path(), refusing_from(c.block));
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, memory_refused_diagnostic());
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(folder_files(folder.path()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(each, memory_refused,
                         testing::Values(refusal_case{"bellpile", 4000000, {"bellpile.txt"}},
                                         refusal_case{"beamload", 65536,
                                                      {"beamload_backdata.txt", "beamload_beamdata.txt", "beamload_grid.txt"}},
                                         refusal_case{"slopebins", 800000, {"slopebins.txt"}}),
                         [](const auto& info) { return info.param.program; });

// The library itself changes nothing while the blocks stay below its limit:
// the refusals above come from the sizes alone.
TEST(memory_refused_control, blocks_below_the_limit_are_served) {
    temp_folder folder;
    const run_result result = run_program(program_path("slopebins"), folder.path(), refusing_from(1000000));
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(folder_files(folder.path()), reference_run("slopebins").files);
}

// Refused in the middle of a statement, when a record buffer must grow: the
// locus still names the unit and its file, although the units are closed
// before it is written, and the unit's earlier records are in its file.
TEST(memory_refused_in_a_statement, names_the_statement_and_its_unit) {
    temp_folder folder;
    run_options options = refusing_from(50000);
    options.arguments = {"long_record_on_file"};
    const run_result result = run_program(program_path("fault_probe"), folder.path(), options);
    EXPECT_EQ(exit_status(result), 1);
    EXPECT_EQ(result.err, "At line " + std::to_string(fault_probe_locus::in_progress_line) +
                              " of file fault_probe (Unit 1 \"probe.txt\")\n" + memory_refused_diagnostic());
    EXPECT_EQ(folder_files(folder.path()), (std::map<std::string, std::string>{{"probe.txt", " one\r\n"}}));
}

}  // namespace
