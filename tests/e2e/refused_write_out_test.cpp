// The real programs when the platform refuses the write-outs of a file's
// unit: at the first record's cut, at the close, or at both, as a full disk
// or a file-size limit does. Whatever is refused, the file holds an exact
// prefix of the normal run's bytes, and the whole of them when a later try
// succeeds.
#include <gtest/gtest.h>

#include <limits>

#include "expected_diagnostics.h"
#include "support/file_bytes.h"
#include "programs.h"
#include "support/temp_folder.h"

namespace {

constexpr size_t whole = std::numeric_limits<size_t>::max();

struct refusal_case {
    std::string name;
    std::string program;
    std::string file;
    std::string refused;    // WRITE_SPY_REFUSE; empty: no spy
    std::string old_bytes;  // the file before the run; empty: none
    run_options options;
    int status;
    std::string diagnostic;
    size_t kept;            // bytes of the normal run's file the run leaves
};

void PrintTo(const refusal_case& c, std::ostream* out) { *out << c.name; }

const std::string slopedraw_close = "At line 23 of file slopedraw (Unit 1 \"slopedraw.txt\")";
const std::string slopebins_close = "At line 47 of file slopebins (Unit 1 \"slopebins.txt\")";

// slopedraw's 2,921 bytes and slopebins' 130 never fill the buffer: the
// first record's cut and the close are the only write-outs, calls 1 and 2.
const refusal_case cases[] = {
    // A full disk: the cut passes over its refusal, the close reports its
    // own, and the file is cut to the nothing that reached it.
    {"slopedraw_full_disk", "slopedraw", "slopedraw.txt", "1-", "", {}, 2,
     runtime_diagnostic(slopedraw_close, "No space left on device"), 0},
    {"slopebins_full_disk", "slopebins", "slopebins.txt", "1-", "", {}, 2,
     runtime_diagnostic(slopebins_close, "No space left on device"), 0},
    {"slopedraw_full_disk_over_an_old_file", "slopedraw", "slopedraw.txt", "1-", std::string(100, 'x'), {}, 2,
     runtime_diagnostic(slopedraw_close, "No space left on device"), 0},

    // Only the cut refused: its bytes stay pending and the close writes
    // them where they belong.
    {"slopedraw_cut_refused", "slopedraw", "slopedraw.txt", "1", std::string(100, 'x'), {}, 0, "", whole},

    // Only the close refused: the unit stays open for the fatal path's
    // close, whose try succeeds.
    {"slopedraw_close_refused", "slopedraw", "slopedraw.txt", "2", "", {}, 2,
     runtime_diagnostic(slopedraw_close, "No space left on device"), whole},

    // A real limit: the cut's write-out gets 5 bytes in and is refused the
    // rest. The old bytes behind them must go, since shrinking a file is
    // allowed under the limit.
    {"slopedraw_file_size_limit", "slopedraw", "slopedraw.txt", "", std::string(100, 'x'), {.file_size_limit = 5}, 2,
     runtime_diagnostic(slopedraw_close, "File too large"), 5},
};

class refused_write_out : public testing::TestWithParam<refusal_case> {};

TEST_P(refused_write_out, leaves_an_exact_prefix_of_the_good_file) {
    const refusal_case& c = GetParam();
    temp_folder folder;
    if (!c.old_bytes.empty()) write_file(folder / c.file, c.old_bytes);
    run_options options = c.options;
    if (!c.refused.empty()) {
        options.preload = write_spy_library();
        options.environment.emplace_back("WRITE_SPY_REFUSE", c.refused);
    }
    const run_result result = run_program(program_path(c.program), folder.path(), options);
    EXPECT_EQ(exit_status(result), c.status);
    EXPECT_EQ(result.err, c.diagnostic);
    const std::string& good = reference_run(c.program).files.at(c.file);
    EXPECT_EQ(folder_names(folder.path()), std::set<std::string>{c.file});
    EXPECT_EQ(read_file(folder / c.file), good.substr(0, c.kept));
}

INSTANTIATE_TEST_SUITE_P(each, refused_write_out, testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
