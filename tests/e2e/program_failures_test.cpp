// The real programs in a hostile world: refused standard output, old files
// longer than the new ones, read-only files and sockets, also as an
// unprivileged user, directories where files should be, a full device, a
// file-size limit and a small stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <unistd.h>

#include "expected_diagnostics.h"
#include "failure_rows.h"
#include "support/file_bytes.h"
#include "programs.h"
#include "support/temp_folder.h"

namespace {

// --- standard output refused -------------------------------------------

struct refused_output_case {
    std::string program;
    stream_mode mode;
};

void PrintTo(const refused_output_case& c, std::ostream* out) {
    *out << c.program << (c.mode == stream_mode::closed ? " closed" : " broken pipe");
}

class refused_output : public testing::TestWithParam<refused_output_case> {};

// A refused write on standard output is no failure: nothing on standard
// error, status 0, and no file in its place.
TEST_P(refused_output, ends_normally_and_silently) {
    temp_folder folder;
    const run_result result =
        run_program(program_path(GetParam().program), folder.path(), {.stdout_mode = GetParam().mode});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(folder_names(folder.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(each, refused_output,
                         testing::Values(refused_output_case{"drawdemo", stream_mode::closed},
                                         refused_output_case{"drawdemo", stream_mode::broken_pipe},
                                         refused_output_case{"diskhits", stream_mode::broken_pipe}));

// --- old files longer than the new output -------------------------------

struct longer_file_case {
    std::string program;
    std::string file;
    size_t old_size;
};

void PrintTo(const longer_file_case& c, std::ostream* out) { *out << c.file; }

class longer_old_file : public testing::TestWithParam<longer_file_case> {};

TEST_P(longer_old_file, is_cut_to_exactly_the_new_bytes) {
    const longer_file_case& c = GetParam();
    temp_folder folder;
    std::string old_bytes;
    while (old_bytes.size() < c.old_size) old_bytes += " old record that must go\r\n";
    write_file(folder / c.file, old_bytes);

    const run_result result = run_program(program_path(c.program), folder.path());
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    const std::map<std::string, std::string>& expected = reference_run(c.program).files;
    ASSERT_GT(old_bytes.size(), expected.at(c.file).size());
    EXPECT_EQ(folder_files(folder.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(each, longer_old_file,
                         testing::Values(longer_file_case{"bellpile", "bellpile.txt", 12500000},
                                         longer_file_case{"beamload", "beamload_grid.txt", 10000},
                                         longer_file_case{"slopedraw", "slopedraw.txt", 10000}),
                         [](const auto& info) { return info.param.program; });

// --- files that are a device ----------------------------------------------

// A file linked to /dev/null takes every record like any file: a device has
// no end to set, and setting none is no failure.
TEST(files_on_a_device, are_written_like_any_file) {
    for (const std::string program : {"bellpile", "beamload"}) {
        SCOPED_TRACE(program);
        temp_folder folder;
        std::set<std::string> names;
        for (const auto& [name, bytes] : reference_run(program).files) {
            std::filesystem::create_symlink("/dev/null", folder / name);
            names.insert(name);
        }
        const run_result result = run_program(program_path(program), folder.path());
        EXPECT_EQ(exit_status(result), 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(folder_names(folder.path()), names);
        for (const std::string& name : names) EXPECT_EQ(std::filesystem::read_symlink(folder / name), "/dev/null");
    }
}

// --- fatal input and output failures ------------------------------------

// Every open, record and close statement of the four programs that write
// files, reached by a directory or a socket bearing the file's name (its
// open), a read-only file (its first record), a full device (the first write-out
// that can report) or a file-size limit. The limit holds for every file of a
// run: one byte short of a file fails its close only when no earlier file is
// larger. Files closed before the failure are whole; a file cut short holds
// a prefix of the normal run's bytes; later files are never made.
const std::string limit_reached = "File too large";
const std::string device_full = "No space left on device";
const std::string read_only_unit = "Cannot write to file opened for READ";
const std::string is_directory = "Is a directory";
const std::string no_such_device = "No such device or address";
const std::string permission_denied = "Permission denied";
// What an open for writing of a socket of mode 0444 tells the runner. Its
// permission check comes first: root passes it, and the socket, which no
// open takes, is refused then; any other user is refused by it.
const std::string read_only_socket_refused = geteuid() == 0 ? no_such_device : permission_denied;

// No open for writing takes a socket, whatever its mode: found read-only, it
// fails at its open with the message given.
failure_row read_only_socket_row(const std::string& message) {
    return {"slopedraw_open_read_only_socket", "slopedraw", {{"slopedraw.txt", made::read_only_socket}}, {}, 2,
            runtime_diagnostic("At line 8 of file slopedraw file: \"slopedraw.txt\"", message),
            {{"slopedraw.txt", left::socket}}};
}

const std::vector<failure_row> fatal_rows = {
    // bellpile
    {"bellpile_open", "bellpile", {{"bellpile.txt", made::directory}}, {}, 2,
     runtime_diagnostic("At line 8 of file bellpile file: \"bellpile.txt\"", is_directory),
     {{"bellpile.txt", left::empty_folder}}},
    {"bellpile_record_read_only", "bellpile", {{"bellpile.txt", made::read_only}}, {}, 2,
     runtime_diagnostic("At line 18 of file bellpile (Unit 1 \"bellpile.txt\")", read_only_unit),
     {{"bellpile.txt", left::old_read_only}}},
    // The buffer fills and cannot be written out: reported at the record.
    {"bellpile_record_full_device", "bellpile", {{"bellpile.txt", made::full_device}}, {}, 2,
     runtime_diagnostic("At line 18 of file bellpile (Unit 1 \"bellpile.txt\")", device_full),
     {{"bellpile.txt", left::full_device}}},
    // The file grows to the limit and keeps what it got.
    {"bellpile_record_size_limit", "bellpile", {}, {.file_size_limit = 1000000}, 2,
     runtime_diagnostic("At line 18 of file bellpile (Unit 1 \"bellpile.txt\")", limit_reached),
     {{"bellpile.txt", left::first_bytes, 1000000}}},
    // One byte short: every write-out but the close's fits.
    {"bellpile_close_size_limit", "bellpile", {}, {.file_size_limit = 12301587}, 2,
     runtime_diagnostic("At line 21 of file bellpile (Unit 1 \"bellpile.txt\")", limit_reached),
     {{"bellpile.txt", left::first_bytes, 12301587}}},

    // beamload: background file (unit 1), beam file (unit 2), grid (unit 3)
    {"beamload_back_open", "beamload", {{"beamload_backdata.txt", made::directory}}, {}, 2,
     runtime_diagnostic("At line 19 of file beamload file: \"beamload_backdata.txt\"", is_directory),
     {{"beamload_backdata.txt", left::empty_folder}}},
    {"beamload_back_record", "beamload", {{"beamload_backdata.txt", made::read_only}}, {}, 2,
     runtime_diagnostic("At line 33 of file beamload (Unit 1 \"beamload_backdata.txt\")", read_only_unit),
     {{"beamload_backdata.txt", left::old_read_only}}},
    // The background file is the largest: one byte short fails its close.
    {"beamload_back_close", "beamload", {}, {.file_size_limit = 373011}, 2,
     runtime_diagnostic("At line 36 of file beamload (Unit 1 \"beamload_backdata.txt\")", limit_reached),
     {{"beamload_backdata.txt", left::first_bytes, 373011}}},
    {"beamload_beam_open", "beamload", {{"beamload_beamdata.txt", made::directory}}, {}, 2,
     runtime_diagnostic("At line 42 of file beamload file: \"beamload_beamdata.txt\"", is_directory),
     {{"beamload_backdata.txt", left::whole}, {"beamload_beamdata.txt", left::empty_folder}}},
    {"beamload_beam_record", "beamload", {{"beamload_beamdata.txt", made::read_only}}, {}, 2,
     runtime_diagnostic("At line 56 of file beamload (Unit 2 \"beamload_beamdata.txt\")", read_only_unit),
     {{"beamload_backdata.txt", left::whole}, {"beamload_beamdata.txt", left::old_read_only}}},
    // The beam file's close (line 59) needs a refused write: injected_faults_test.
    {"beamload_grid_open", "beamload", {{"beamload_grid.txt", made::directory}}, {}, 2,
     runtime_diagnostic("At line 108 of file beamload file: \"beamload_grid.txt\"", is_directory),
     {{"beamload_backdata.txt", left::whole}, {"beamload_beamdata.txt", left::whole},
      {"beamload_grid.txt", left::empty_folder}}},
    // Whatever its mode: a read-only name is judged by what its open finds.
    {"beamload_grid_open_read_only_directory", "beamload", {{"beamload_grid.txt", made::read_only_directory}}, {}, 2,
     runtime_diagnostic("At line 108 of file beamload file: \"beamload_grid.txt\"", is_directory),
     {{"beamload_backdata.txt", left::whole}, {"beamload_beamdata.txt", left::whole},
      {"beamload_grid.txt", left::empty_folder}}},
    {"beamload_grid_record", "beamload", {{"beamload_grid.txt", made::read_only}}, {}, 2,
     runtime_diagnostic("At line 113 of file beamload (Unit 3 \"beamload_grid.txt\")", read_only_unit),
     {{"beamload_backdata.txt", left::whole}, {"beamload_beamdata.txt", left::whole},
      {"beamload_grid.txt", left::old_read_only}}},
    // 2,442 bytes never fill the buffer: the first record's write-out fails
    // silently and the close is the first write-out that can report.
    {"beamload_grid_close", "beamload", {{"beamload_grid.txt", made::full_device}}, {}, 2,
     runtime_diagnostic("At line 116 of file beamload (Unit 3 \"beamload_grid.txt\")", device_full),
     {{"beamload_backdata.txt", left::whole}, {"beamload_beamdata.txt", left::whole},
      {"beamload_grid.txt", left::full_device}}},

    // slopedraw
    {"slopedraw_open", "slopedraw", {{"slopedraw.txt", made::directory}}, {}, 2,
     runtime_diagnostic("At line 8 of file slopedraw file: \"slopedraw.txt\"", is_directory),
     {{"slopedraw.txt", left::empty_folder}}},
    {"slopedraw_open_read_only_directory", "slopedraw", {{"slopedraw.txt", made::read_only_directory}}, {}, 2,
     runtime_diagnostic("At line 8 of file slopedraw file: \"slopedraw.txt\"", is_directory),
     {{"slopedraw.txt", left::empty_folder}}},
    // The look and the open both follow the link.
    {"slopedraw_open_link_to_read_only_directory", "slopedraw", {{"slopedraw.txt", made::link_to_read_only_directory}},
     {}, 2, runtime_diagnostic("At line 8 of file slopedraw file: \"slopedraw.txt\"", is_directory),
     {{"slopedraw.txt", left::empty_folder}, {"read_only_folder", left::empty_folder}}},
    read_only_socket_row(read_only_socket_refused),
    {"slopedraw_record", "slopedraw", {{"slopedraw.txt", made::read_only}}, {}, 2,
     runtime_diagnostic("At line 20 of file slopedraw (Unit 1 \"slopedraw.txt\")", read_only_unit),
     {{"slopedraw.txt", left::old_read_only}}},
    {"slopedraw_close_full_device", "slopedraw", {{"slopedraw.txt", made::full_device}}, {}, 2,
     runtime_diagnostic("At line 23 of file slopedraw (Unit 1 \"slopedraw.txt\")", device_full),
     {{"slopedraw.txt", left::full_device}}},
    // As in a shell after `ulimit -f 1`: a diagnostic, not death by SIGXFSZ.
    {"slopedraw_close_ulimit_512", "slopedraw", {}, {.file_size_limit = 512}, 2,
     runtime_diagnostic("At line 23 of file slopedraw (Unit 1 \"slopedraw.txt\")", limit_reached),
     {{"slopedraw.txt", left::first_bytes, 512}}},

    // slopebins
    {"slopebins_open", "slopebins", {{"slopebins.txt", made::directory}}, {}, 2,
     runtime_diagnostic("At line 10 of file slopebins file: \"slopebins.txt\"", is_directory),
     {{"slopebins.txt", left::empty_folder}}},
    // All 400,000 positions are drawn first; the first record then ends the run.
    {"slopebins_record", "slopebins", {{"slopebins.txt", made::read_only}}, {}, 2,
     runtime_diagnostic("At line 44 of file slopebins (Unit 1 \"slopebins.txt\")", read_only_unit),
     {{"slopebins.txt", left::old_read_only}}},
    {"slopebins_close", "slopebins", {}, {.file_size_limit = 129}, 2,
     runtime_diagnostic("At line 47 of file slopebins (Unit 1 \"slopebins.txt\")", limit_reached),
     {{"slopebins.txt", left::first_bytes, 129}}},

    // beamload keeps three arrays of 16,384 reals on the stack: under
    // `ulimit -s 100` they do not fit, before anything is opened.
    {"beamload_stack_limit", "beamload", {}, {.stack_limit = 100 << 10}, 95,
     lf_lines({"Exception: Stack overflow", no_traceback_line}), {}},
};

// The open of a read-only name costs the stack hardly more than a writable
// name's: under `ulimit -s 16`, where a writable name's run ends well,
// slopedraw gets to its first record, which fails as a read-only file's
// does. A start that finds too little room beside the environment and the
// path ends by signal 11, without a word, before the program is set up:
// such a run shows nothing of the open and is not counted.
TEST(small_stack, a_read_only_name_gets_to_its_first_record) {
    const std::string expected =
        runtime_diagnostic("At line 20 of file slopedraw (Unit 1 \"slopedraw.txt\")", read_only_unit);
    int counted = 0;
    for (int run = 1; run <= 20; ++run) {
        temp_folder folder;
        ASSERT_NO_FATAL_FAILURE(make_name(folder.path(), {"slopedraw.txt", made::read_only}));
        const run_result result = run_program(program_path("slopedraw"), folder.path(), {.stack_limit = 16 << 10});
        if (!result.exited && result.signal == SIGSEGV && result.err.empty()) continue;
        ++counted;
        EXPECT_EQ(exit_status(result), 2) << "run " << run;
        EXPECT_EQ(result.err, expected) << "run " << run;
        EXPECT_EQ(read_file(folder / "slopedraw.txt"), old_content) << "run " << run;
    }
    if (counted == 0) GTEST_SKIP() << "no run got past its start under a 16 KiB stack here";
}

class fatal_failure : public testing::TestWithParam<failure_row> {};

TEST_P(fatal_failure, names_its_statement_and_leaves_what_was_written) { expect_failure(GetParam()); }

INSTANTIATE_TEST_SUITE_P(each, fatal_failure, testing::ValuesIn(fatal_rows),
                         [](const auto& info) { return info.param.name; });

// The rows of read-only files and sockets once more as an unprivileged user.
// Root may open a file of mode 0444 for writing, so a run as root cannot show
// that a read-only file is opened for reading only; another user's open for
// writing fails. Nor can it show that a read-only socket fails as that
// user's open for writing does.
std::vector<failure_row> read_only_rows_unprivileged() {
    std::vector<failure_row> rows;
    for (failure_row row : fatal_rows)
        if (std::ranges::any_of(row.before, [](const made_name& m) { return m.what == made::read_only; }))
            rows.push_back(row);
    rows.push_back(read_only_socket_row(permission_denied));
    for (failure_row& row : rows) row.options.unprivileged = true;
    return rows;
}

INSTANTIATE_TEST_SUITE_P(unprivileged, fatal_failure, testing::ValuesIn(read_only_rows_unprivileged()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
