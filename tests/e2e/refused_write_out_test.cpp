// The real programs when the platform refuses the write-outs of a file's
// unit: after the first record, at the close, or at both, as a full disk
// or a file-size limit does. Whatever is refused, the file holds an exact
// prefix of the normal run's bytes, and the whole of them when a later try
// succeeds.
#include <gtest/gtest.h>

#include "expected_diagnostics.h"
#include "failure_rows.h"
#include "programs.h"

namespace {

const std::string slopedraw_close = "At line 23 of file slopedraw (Unit 1 \"slopedraw.txt\")";
const std::string slopebins_close = "At line 47 of file slopebins (Unit 1 \"slopebins.txt\")";

// slopedraw's 2,921 bytes and slopebins' 130 never fill the buffer: the
// first record's write-out and the close's are the only ones, calls 1 and 2.
const std::vector<failure_row> rows = {
    // A full disk: the first record's write-out passes over its refusal,
    // the close reports its own, and the file holds the nothing that
    // reached it, the old content being cut away before.
    {"slopedraw_full_disk", "slopedraw", {}, write_refused("1-"), 2,
     runtime_diagnostic(slopedraw_close, "No space left on device"), {{"slopedraw.txt", left::first_bytes, 0}}},
    {"slopebins_full_disk", "slopebins", {}, write_refused("1-"), 2,
     runtime_diagnostic(slopebins_close, "No space left on device"), {{"slopebins.txt", left::first_bytes, 0}}},
    {"slopedraw_full_disk_over_an_old_file", "slopedraw", {{"slopedraw.txt", made::old_file}}, write_refused("1-"), 2,
     runtime_diagnostic(slopedraw_close, "No space left on device"), {{"slopedraw.txt", left::first_bytes, 0}}},

    // Only the first record's write-out refused: its bytes stay pending and
    // the close writes them where they belong.
    {"slopedraw_first_write_out_refused", "slopedraw", {{"slopedraw.txt", made::old_file}}, write_refused("1"), 0, "",
     {{"slopedraw.txt", left::whole}}},

    // Only the close refused: the unit stays open for the fatal path's
    // close, whose try succeeds.
    {"slopedraw_close_refused", "slopedraw", {}, write_refused("2"), 2,
     runtime_diagnostic(slopedraw_close, "No space left on device"), {{"slopedraw.txt", left::whole}}},

    // A real limit: the first record's write-out gets 5 bytes in and is
    // refused the rest. The old bytes behind them are gone, since shrinking
    // a file is allowed under the limit.
    {"slopedraw_file_size_limit", "slopedraw", {{"slopedraw.txt", made::old_file}}, {.file_size_limit = 5}, 2,
     runtime_diagnostic(slopedraw_close, "File too large"), {{"slopedraw.txt", left::first_bytes, 5}}},
};

class refused_write_out : public testing::TestWithParam<failure_row> {};

TEST_P(refused_write_out, leaves_an_exact_prefix_of_the_good_file) { expect_failure(GetParam()); }

INSTANTIATE_TEST_SUITE_P(each, refused_write_out, testing::ValuesIn(rows),
                         [](const auto& info) { return info.param.name; });

}  // namespace
