// The first record over an old file, on the real programs that write
// files: a signal whose default action ends the run right after the
// record's write-out (Ctrl-C, a terminating kill, a hang-up, SIGKILL), and
// a file whose end cannot be set. Whenever a run ends, each file is the
// old one untouched or an exact prefix of the new one.
#include <gtest/gtest.h>

#include <csignal>

#include "expected_diagnostics.h"
#include "failure_rows.h"
#include "programs.h"

namespace {

// Write call `call` is the first write-out of the file that the row names
// (calls count over every descriptor but standard error): the program then
// sends itself the signal.
run_options signal_after_write(int call, int signal) {
    return write_spy({{"WRITE_SPY_SIGNAL", std::to_string(call) + ":" + std::to_string(signal)}});
}

const std::vector<made_name> old_beamload_files = {{"beamload_backdata.txt", made::old_file},
                                                   {"beamload_beamdata.txt", made::old_file},
                                                   {"beamload_grid.txt", made::old_file}};

// The file holds its first record and nothing of the old file behind it;
// files closed before it are whole, and files not yet opened are as they
// were. beamload's writes: 1 to 24 its background file, 25 to 47 its beam
// file, 48 and 49 its grid.
const std::vector<failure_row> interrupted_rows = {
    {"bellpile_sigint", "bellpile", {{"bellpile.txt", made::old_file}}, signal_after_write(1, SIGINT),
     128 + SIGINT, "", {{"bellpile.txt", left::first_record}}},
    {"beamload_background_sigterm", "beamload", old_beamload_files, signal_after_write(1, SIGTERM), 128 + SIGTERM,
     "",
     {{"beamload_backdata.txt", left::first_record}, {"beamload_beamdata.txt", left::old_file},
      {"beamload_grid.txt", left::old_file}}},
    {"beamload_beam_sighup", "beamload", old_beamload_files, signal_after_write(25, SIGHUP), 128 + SIGHUP, "",
     {{"beamload_backdata.txt", left::whole}, {"beamload_beamdata.txt", left::first_record},
      {"beamload_grid.txt", left::old_file}}},
    // No handler can help against SIGKILL: only the order of cut and write.
    {"beamload_grid_sigkill", "beamload", old_beamload_files, signal_after_write(48, SIGKILL), 128 + SIGKILL, "",
     {{"beamload_backdata.txt", left::whole}, {"beamload_beamdata.txt", left::whole},
      {"beamload_grid.txt", left::first_record}}},
    {"slopedraw_sigint", "slopedraw", {{"slopedraw.txt", made::old_file}}, signal_after_write(1, SIGINT),
     128 + SIGINT, "", {{"slopedraw.txt", left::first_record}}},
    {"slopebins_sigterm", "slopebins", {{"slopebins.txt", made::old_file}}, signal_after_write(1, SIGTERM),
     128 + SIGTERM, "", {{"slopebins.txt", left::first_record}}},
};

class interrupted_after_the_first_record : public testing::TestWithParam<failure_row> {};

TEST_P(interrupted_after_the_first_record, leaves_no_old_byte_behind_it) { expect_failure(GetParam()); }

INSTANTIATE_TEST_SUITE_P(each, interrupted_after_the_first_record, testing::ValuesIn(interrupted_rows),
                         [](const auto& info) { return info.param.name; });

// The file's end cannot be set (ftruncate calls refused with EIO, counted
// from 1; each file has one, at its first record): a failed write-out of
// the first record's statement, and the old file untouched, since nothing
// of the new one has been written yet.
run_options cut_refused(int call) { return write_spy({{"WRITE_SPY_REFUSE_CUT", std::to_string(call)}}); }

const std::string io_error = "Input/output error";

const std::vector<failure_row> refused_cut_rows = {
    {"bellpile", "bellpile", {{"bellpile.txt", made::old_file}}, cut_refused(1), 2,
     runtime_diagnostic("At line 18 of file bellpile (Unit 1 \"bellpile.txt\")", io_error),
     {{"bellpile.txt", left::old_file}}},
    {"beamload_grid", "beamload", {{"beamload_grid.txt", made::old_file}}, cut_refused(3), 2,
     runtime_diagnostic("At line 113 of file beamload (Unit 3 \"beamload_grid.txt\")", io_error),
     {{"beamload_backdata.txt", left::whole}, {"beamload_beamdata.txt", left::whole},
      {"beamload_grid.txt", left::old_file}}},
    {"slopebins", "slopebins", {{"slopebins.txt", made::old_file}}, cut_refused(1), 2,
     runtime_diagnostic("At line 44 of file slopebins (Unit 1 \"slopebins.txt\")", io_error),
     {{"slopebins.txt", left::old_file}}},
};

class refused_cut : public testing::TestWithParam<failure_row> {};

TEST_P(refused_cut, fails_the_first_record_and_leaves_the_old_file) { expect_failure(GetParam()); }

INSTANTIATE_TEST_SUITE_P(each, refused_cut, testing::ValuesIn(refused_cut_rows),
                         [](const auto& info) { return info.param.name; });

}  // namespace
