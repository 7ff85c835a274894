// The output units through the unit probe: opens without records, a second
// open of an open name, names that end in white space other than blanks,
// names at the length limit, a failed open's locus, the first record's cut,
// units left open, numbers used again, and closed standard descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "expected_diagnostics.h"
#include "support/file_bytes.h"
#include "probe_loci.h"
#include "programs.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

run_result run_probe(const temp_folder& folder, std::vector<std::string> arguments, run_options options = {}) {
    options.arguments = std::move(arguments);
    return run_program(program_path("unit_probe"), folder.path(), options);
}

std::string locus_line(int line, const std::string& rest = "") {
    return "At line " + std::to_string(line) + " of file unit_probe" + rest;
}

void expect_normal_end(const run_result& result) {
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
}

TEST(unit_without_records, leaves_an_existing_file_as_it_was) {
    temp_folder folder;
    std::string old_bytes;
    while (old_bytes.size() < 20000) old_bytes += " old record\r\n";
    write_file(folder / "kept.txt", old_bytes);
    expect_normal_end(run_probe(folder, {"open_close", "kept.txt"}));
    EXPECT_EQ(read_file(folder / "kept.txt"), old_bytes);
}

TEST(unit_without_records, creates_a_missing_file_empty) {
    temp_folder folder;
    expect_normal_end(run_probe(folder, {"open_close", "made.txt"}));
    EXPECT_EQ(folder_names(folder.path()), std::set<std::string>{"made.txt"});
    EXPECT_EQ(read_file(folder / "made.txt"), "");
}

struct second_open_case {
    std::string first, second;
    bool refused;
};

void PrintTo(const second_open_case& c, std::ostream* out) { *out << '"' << c.first << "\" then \"" << c.second << '"'; }

class second_open : public testing::TestWithParam<second_open_case> {};

// Names are equal when they differ in trailing blanks only; letter case and
// the path spelling count.
TEST_P(second_open, of_an_open_name_is_refused) {
    const second_open_case& c = GetParam();
    temp_folder folder;
    const run_result result = run_probe(folder, {"open_twice", c.first, c.second});
    EXPECT_EQ(result.out, "");
    if (c.refused) {
        EXPECT_EQ(exit_status(result), 2);
        EXPECT_EQ(result.err, runtime_diagnostic(locus_line(unit_probe_locus::second_open_line),
                                                 "File already opened in another unit"));
        EXPECT_EQ(folder_names(folder.path()), std::set<std::string>{"twice.txt"});
    } else {
        expect_normal_end(result);
    }
}

INSTANTIATE_TEST_SUITE_P(each, second_open,
                         testing::Values(second_open_case{"twice.txt", "twice.txt", true},
                                         second_open_case{"twice.txt", "twice.txt   ", true},
                                         second_open_case{"twice.txt  ", "twice.txt", true},
                                         second_open_case{"twice.txt", "TWICE.txt", false},
                                         second_open_case{"twice.txt", "./twice.txt", false}));

struct file_name_case {
    std::string given;  // the name the open is handed
    std::string made;   // the name of the file it makes
};

void PrintTo(const file_name_case& c, std::ostream* out) { *out << testing::PrintToString(c.given); }

class file_name : public testing::TestWithParam<file_name_case> {};

// Trailing blanks are cut from a name, and nothing else: a tab or another
// white-space character at its end, or a blank at its start, is part of it.
TEST_P(file_name, loses_only_its_trailing_blanks) {
    const file_name_case& c = GetParam();
    temp_folder folder;
    expect_normal_end(run_probe(folder, {"write_one", c.given}));
    EXPECT_EQ(folder_files(folder.path()), (std::map<std::string, std::string>{{c.made, " written\r\n"}}));
}

INSTANTIATE_TEST_SUITE_P(each, file_name,
                         testing::Values(file_name_case{"tab.txt\t", "tab.txt\t"},
                                         file_name_case{"tab.txt\t  ", "tab.txt\t"},
                                         file_name_case{"tab.txt \t", "tab.txt \t"},
                                         file_name_case{"cr.txt\r", "cr.txt\r"},
                                         file_name_case{"lf.txt\n", "lf.txt\n"},
                                         file_name_case{"vt.txt\v", "vt.txt\v"},
                                         file_name_case{"ff.txt\f", "ff.txt\f"},
                                         file_name_case{" lead.txt", " lead.txt"}));

// A name inside a folder, so that the whole name can pass 255 bytes while
// each part stays a valid file name.
const std::string long_folder(200, 'd');

std::string name_of_length(size_t length) { return long_folder + "/" + std::string(length - long_folder.size() - 1, 'f'); }

TEST(long_names, a_name_of_259_bytes_reaches_the_system) {
    temp_folder folder;
    fs::create_directory(folder / long_folder);
    const std::string name = name_of_length(259);
    expect_normal_end(run_probe(folder, {"write_one", name}));
    EXPECT_EQ(read_file(folder / name), " written\r\n");
}

TEST(long_names, trailing_blanks_do_not_count_against_the_limit) {
    temp_folder folder;
    fs::create_directory(folder / long_folder);
    const std::string name = name_of_length(259);
    expect_normal_end(run_probe(folder, {"write_one", name + "    "}));
    EXPECT_EQ(folder_names(folder / long_folder), std::set<std::string>{name.substr(long_folder.size() + 1)});
    EXPECT_EQ(read_file(folder / name), " written\r\n");
}

TEST(long_names, a_name_of_260_bytes_fails_as_not_found) {
    temp_folder folder;
    fs::create_directory(folder / long_folder);
    const std::string name = name_of_length(260);
    const run_result result = run_probe(folder, {"write_one", name});
    EXPECT_EQ(exit_status(result), 2);
    EXPECT_EQ(result.err, runtime_diagnostic(locus_line(unit_probe_locus::open_line, " file: \"" + name + "\""),
                                             "No such file or directory"));
    EXPECT_TRUE(fs::is_empty(folder / long_folder));
    // The system itself would have opened it.
    const int fd = open((folder / name).c_str(), O_RDWR | O_CREAT, 0666);
    EXPECT_GE(fd, 0);
    close(fd);
}

// The locus names the file as the open tried it, without the blanks.
TEST(failed_open, names_the_file_without_its_trailing_blanks) {
    temp_folder folder;
    const run_result result = run_probe(folder, {"write_one", "missing/x.txt   "});
    EXPECT_EQ(exit_status(result), 2);
    EXPECT_EQ(result.err, runtime_diagnostic(locus_line(unit_probe_locus::open_line, " file: \"missing/x.txt\""),
                                             "No such file or directory"));
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// Right after the first record the old tail is gone, although the second
// record still waits in the buffer.
TEST(first_record, cuts_the_old_content_behind_itself) {
    temp_folder folder;
    write_file(folder / "cut.txt", std::string(20000, 'x'));
    expect_normal_end(run_probe(folder, {"first_record_cut", "cut.txt"}));
    EXPECT_EQ(read_file(folder / "cut.txt"), " first\r\n");
}

TEST(unit_left_open, has_all_its_records_after_the_end_of_the_run) {
    temp_folder folder;
    expect_normal_end(run_probe(folder, {"left_open", "open.txt"}));
    EXPECT_EQ(read_file(folder / "open.txt"), " one\r\n two\r\n three\r\n");
}

// The end of the run closes the unit; a write-out that fails there is
// reported, with no locus, since no statement is in progress.
TEST(unit_left_open, on_a_full_device_fails_at_the_end_of_the_run) {
    temp_folder folder;
    fs::create_symlink("/dev/full", folder / "open.txt");
    const run_result result = run_probe(folder, {"left_open", "open.txt"});
    EXPECT_EQ(exit_status(result), 2);
    EXPECT_EQ(result.err, lf_lines({no_traceback_line, "Calcon runtime error: No space left on device"}));
}

// Closing a number that is not open does nothing; a closed number serves
// another file.
TEST(unit_numbers, are_free_again_after_their_close) {
    temp_folder folder;
    expect_normal_end(run_probe(folder, {"reuse_number", "first.txt", "second.txt"}));
    EXPECT_EQ(folder_files(folder.path()),
              (std::map<std::string, std::string>{{"first.txt", " first file\r\n"}, {"second.txt", " second file\r\n"}}));
}

// A standard descriptor closed at the start gets /dev/null, so that no file
// opened later takes its number and receives what belongs to the stream.
TEST(closed_standard_descriptor, standard_output_never_reaches_a_file) {
    temp_folder folder;
    const run_result result =
        run_probe(folder, {"standard_output_and_file", "file.txt"}, {.stdout_mode = stream_mode::closed});
    expect_normal_end(result);
    EXPECT_EQ(read_file(folder / "file.txt"), " to the file\r\n");

    temp_folder open_folder;
    const run_result open_result = run_probe(open_folder, {"standard_output_and_file", "file.txt"});
    EXPECT_EQ(open_result.out, " to standard output\r\n");
    EXPECT_EQ(read_file(open_folder / "file.txt"), " to the file\r\n");
}

TEST(closed_standard_descriptor, a_diagnostic_never_reaches_a_file) {
    temp_folder folder;
    const run_result result =
        run_probe(folder, {"file_then_diagnostic", "file.txt"}, {.stderr_mode = stream_mode::closed});
    EXPECT_EQ(exit_status(result), 2);
    EXPECT_EQ(read_file(folder / "file.txt"), " to the file\r\n");
}

}  // namespace
