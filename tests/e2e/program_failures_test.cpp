// The real programs in a hostile world: refused standard output, old files
// longer than the new ones, read-only files, directories where files should
// be, a full device and a file-size limit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "expected_diagnostics.h"
#include "support/file_bytes.h"
#include "programs.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

mode_t mode_bits(const fs::path& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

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

// --- fatal input and output failures ------------------------------------

const std::string old_content = " old content\r\n";

struct fatal_case {
    std::string name;
    std::string program;
    std::function<void(const fs::path&)> prepare;
    std::string diagnostic;
    std::function<void(const fs::path&)> check;  // the folder after the run
    run_options options = {};
};

void PrintTo(const fatal_case& c, std::ostream* out) { *out << c.name; }

void make_read_only(const fs::path& file) {
    write_file(file, old_content);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void expect_read_only_untouched(const fs::path& folder, const std::string& name) {
    EXPECT_EQ(folder_names(folder), std::set<std::string>{name});
    EXPECT_EQ(read_file(folder / name), old_content);
    EXPECT_EQ(mode_bits(folder / name), mode_t(0444));
}

const std::vector<fatal_case> fatal_cases = {
    {"bellpile_read_only", "bellpile", [](const fs::path& folder) { make_read_only(folder / "bellpile.txt"); },
     runtime_diagnostic("At line 18 of file bellpile (Unit 1 \"bellpile.txt\")", "Cannot write to file opened for READ"),
     [](const fs::path& folder) { expect_read_only_untouched(folder, "bellpile.txt"); }},

    // All 400,000 positions are drawn first; the first record then ends the run.
    {"slopebins_read_only", "slopebins", [](const fs::path& folder) { make_read_only(folder / "slopebins.txt"); },
     runtime_diagnostic("At line 44 of file slopebins (Unit 1 \"slopebins.txt\")", "Cannot write to file opened for READ"),
     [](const fs::path& folder) { expect_read_only_untouched(folder, "slopebins.txt"); }},

    {"bellpile_directory", "bellpile", [](const fs::path& folder) { fs::create_directory(folder / "bellpile.txt"); },
     runtime_diagnostic("At line 8 of file bellpile file: \"bellpile.txt\"", "Is a directory"),
     [](const fs::path& folder) {
         EXPECT_EQ(folder_names(folder), std::set<std::string>{"bellpile.txt"});
         EXPECT_TRUE(fs::is_empty(folder / "bellpile.txt"));
     }},

    // The grid's open fails after both particle files are complete and closed.
    {"beamload_grid_directory", "beamload",
     [](const fs::path& folder) { fs::create_directory(folder / "beamload_grid.txt"); },
     runtime_diagnostic("At line 108 of file beamload file: \"beamload_grid.txt\"", "Is a directory"),
     [](const fs::path& folder) {
         std::map<std::string, std::string> expected = reference_run("beamload").files;
         expected.erase("beamload_grid.txt");
         EXPECT_EQ(folder_files(folder), expected);
         EXPECT_TRUE(fs::is_empty(folder / "beamload_grid.txt"));
     }},

    // The buffer fills and cannot be written out: reported at the record.
    {"bellpile_full_device", "bellpile",
     [](const fs::path& folder) { fs::create_symlink("/dev/full", folder / "bellpile.txt"); },
     runtime_diagnostic("At line 18 of file bellpile (Unit 1 \"bellpile.txt\")", "No space left on device"),
     [](const fs::path& folder) {
         EXPECT_EQ(folder_names(folder), std::set<std::string>{"bellpile.txt"});
         EXPECT_EQ(fs::read_symlink(folder / "bellpile.txt"), "/dev/full");
     }},

    // 2,921 bytes never fill the buffer: the close is the first write-out
    // that can report, the first record's cut failing silently.
    {"slopedraw_full_device", "slopedraw",
     [](const fs::path& folder) { fs::create_symlink("/dev/full", folder / "slopedraw.txt"); },
     runtime_diagnostic("At line 23 of file slopedraw (Unit 1 \"slopedraw.txt\")", "No space left on device"),
     [](const fs::path& folder) { EXPECT_EQ(folder_names(folder), std::set<std::string>{"slopedraw.txt"}); }},

    // The file grows to the limit and keeps what it got: a prefix of the
    // normal run's bytes.
    {"bellpile_file_size_limit", "bellpile", [](const fs::path&) {},
     runtime_diagnostic("At line 18 of file bellpile (Unit 1 \"bellpile.txt\")", "File too large"),
     [](const fs::path& folder) {
         EXPECT_EQ(folder_names(folder), std::set<std::string>{"bellpile.txt"});
         const std::string bytes = read_file(folder / "bellpile.txt");
         EXPECT_EQ(bytes.size(), 1000000u);
         EXPECT_TRUE(reference_run("bellpile").files.at("bellpile.txt").starts_with(bytes));
     },
     {.file_size_limit = 1000000}},
};

class fatal_failure : public testing::TestWithParam<fatal_case> {};

TEST_P(fatal_failure, reports_its_statement_and_ends_with_status_2) {
    const fatal_case& c = GetParam();
    temp_folder folder;
    c.prepare(folder.path());
    const run_result result = run_program(program_path(c.program), folder.path(), c.options);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.diagnostic);
    EXPECT_EQ(result.out, "");
    c.check(folder.path());
}

INSTANTIATE_TEST_SUITE_P(each, fatal_failure, testing::ValuesIn(fatal_cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
