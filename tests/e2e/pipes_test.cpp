// Files that have no positions, and a standard output that another process
// left non-blocking: a file name that leads to a pipe, a FIFO or standard
// output takes its records in order, whole; an open of a FIFO waits for its
// reader, as any program's does, and a signal ends a run that waits; a
// read-only FIFO is never opened; a full non-blocking standard output is
// waited for, not given up.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "expected_diagnostics.h"
#include "process_watch.h"
#include "programs.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The program's files in the order it writes them.
const std::map<std::string, std::vector<std::string>> files_in_order = {
    {"bellpile", {"bellpile.txt"}},
    {"beamload", {"beamload_backdata.txt", "beamload_beamdata.txt", "beamload_grid.txt"}},
    {"slopedraw", {"slopedraw.txt"}},
    {"slopebins", {"slopebins.txt"}},
};

class files_on_standard_output : public testing::TestWithParam<std::string> {};

// As `ln -s /dev/stdout slopedraw.txt; slopedraw | wc`: every file's
// records arrive on the pipe, file after file.
TEST_P(files_on_standard_output, arrive_whole_and_in_order) {
    const std::string& program = GetParam();
    temp_folder folder;
    std::string expected;
    for (const std::string& name : files_in_order.at(program)) {
        fs::create_symlink("/dev/stdout", folder / name);
        expected += reference_run(program).files.at(name);
    }
    const run_result result = run_program(program_path(program), folder.path());
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.size(), expected.size());
    EXPECT_TRUE(result.out == expected);
}

INSTANTIATE_TEST_SUITE_P(each, files_on_standard_output,
                         testing::Values("bellpile", "beamload", "slopedraw", "slopebins"),
                         [](const auto& info) { return info.param; });

// The reader opens the FIFO as the program starts and waits there for it:
// every byte is taken.
TEST(file_on_a_fifo, with_a_reader_takes_every_record) {
    temp_folder folder;
    ASSERT_EQ(mkfifo((folder / "bellpile.txt").c_str(), 0666), 0);
    std::string carried;
    const run_result result = run_program(program_path("bellpile"), folder.path(),
                                          {.meanwhile = [&](pid_t) { carried = read_fifo(folder / "bellpile.txt"); }});
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(carried.size(), reference_run("bellpile").files.at("bellpile.txt").size());
    EXPECT_TRUE(carried == reference_run("bellpile").files.at("bellpile.txt"));
}

class fifo_with_a_late_reader : public testing::TestWithParam<std::string> {};

// As `mkfifo slopedraw.txt; slopedraw & cat slopedraw.txt`: the reader comes
// once the program waits in its open, and takes every record.
TEST_P(fifo_with_a_late_reader, takes_every_record) {
    const std::string& program = GetParam();
    const std::string name = files_in_order.at(program).front();
    temp_folder folder;
    ASSERT_EQ(mkfifo((folder / name).c_str(), 0666), 0);
    process_watch watch;
    std::string carried;
    const run_result result =
        run_program(program_path(program), folder.path(),
                    {.meanwhile = once_waiting_in_an_open(watch, [&](pid_t) { carried = read_fifo(folder / name); })});
    SKIP_WHERE_HIDDEN(watch);
    EXPECT_TRUE(watch.waited) << program << " never waited for its reader";
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(carried.size(), reference_run(program).files.at(name).size());
    EXPECT_TRUE(carried == reference_run(program).files.at(name));
}

INSTANTIATE_TEST_SUITE_P(each, fifo_with_a_late_reader, testing::Values("bellpile", "slopedraw"),
                         [](const auto& info) { return info.param; });

class fifo_without_a_reader : public testing::TestWithParam<int> {};

// With no reader the run waits in its open until a Ctrl-C or a kill ends it
// by the signal: no diagnostic, nothing written, no later file made.
TEST_P(fifo_without_a_reader, waits_until_a_signal_ends_the_run) {
    const int signal = GetParam();
    temp_folder folder;
    ASSERT_EQ(mkfifo((folder / "beamload_backdata.txt").c_str(), 0666), 0);
    process_watch watch;
    const run_result result =
        run_program(program_path("beamload"), folder.path(),
                    {.meanwhile = once_waiting_in_an_open(watch, [&](pid_t pid) { kill(pid, signal); })});
    SKIP_WHERE_HIDDEN(watch);
    EXPECT_TRUE(watch.waited) << "beamload never waited for a reader";
    EXPECT_EQ(exit_status(result), 128 + signal);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(folder_names(folder.path()), std::set<std::string>{"beamload_backdata.txt"});
    EXPECT_TRUE(fs::is_fifo(folder / "beamload_backdata.txt"));
}

INSTANTIATE_TEST_SUITE_P(each, fifo_without_a_reader, testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return sigabbrev_np(info.param); });

// A read-only FIFO is never opened: the program takes no record on it, so
// it neither waits for a writer nor becomes the FIFO's reader, and its first
// record fails at once. While the run lasts, a writer that finds a reader
// (the open would take none without one) shows that it was opened, and lets
// a program that waits go on.
TEST(read_only_fifo, fails_at_its_first_record_without_being_opened) {
    temp_folder folder;
    const fs::path fifo = folder / "slopedraw.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0444), 0);
    ASSERT_EQ(chmod(fifo.c_str(), 0444), 0);
    bool opened = false;
    const run_result result = run_program(program_path("slopedraw"), folder.path(), {.meanwhile = [&](pid_t pid) {
        opened = comes_true_while_running(pid, [&] {
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) close(writer);
            return writer >= 0;
        });
    }});
    EXPECT_FALSE(opened) << "slopedraw opened its read-only FIFO for reading";
    EXPECT_EQ(exit_status(result), 2);
    EXPECT_EQ(result.err, runtime_diagnostic("At line 20 of file slopedraw (Unit 1 \"slopedraw.txt\")",
                                             "Cannot write to file opened for READ"));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

class nonblocking_standard_output : public testing::TestWithParam<std::string> {};

// A pipe that another process set non-blocking and that is full when the
// program starts; its reader starts draining it once the program is seen
// waiting for room. Every record arrives behind what the pipe held.
TEST_P(nonblocking_standard_output, takes_every_record_once_the_pipe_drains) {
    const std::string& program = GetParam();
    temp_folder folder;
    process_watch watch;
    const run_result result = run_program(program_path(program), folder.path(),
                                          {.stdout_mode = stream_mode::full_nonblocking_pipe,
                                           .meanwhile = once_waiting_to_write(watch, [](pid_t) {})});
    SKIP_WHERE_HIDDEN(watch);
    EXPECT_TRUE(watch.waited) << program << " never waited for the full pipe";
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    const std::string& expected = reference_run(program).result.out;
    ASSERT_GE(result.out.size(), expected.size());
    EXPECT_EQ(result.out.substr(result.out.size() - expected.size()), expected);
    EXPECT_EQ(result.out.find_first_not_of('f'), result.out.size() - expected.size());
}

INSTANTIATE_TEST_SUITE_P(each, nonblocking_standard_output, testing::Values("drawdemo", "diskhits"),
                         [](const auto& info) { return info.param; });

}  // namespace
