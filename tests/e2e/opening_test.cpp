// What an open waits for, and what decides how it opens: a file that another
// process holds a lease on is opened once the lease is given up, never
// refused; and a name that changes between the program's look at it and its
// open, between two opens, or before the open reads a link found there, ends
// as what it has become: a FIFO is written to its reader, a name gone or a
// link whose end is missing is created, a read-only file put back takes no
// record. The name is changed in those moments by the preloaded write spy,
// which does not work under the sanitizers.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "expected_diagnostics.h"
#include "failure_rows.h"
#include "process_watch.h"
#include "programs.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string old_bytes = " old record\r\n";

// A read lease on a file, held by a process of its own, as a file server
// holds one, until it is told to give it up. The signal that asks it to give
// the lease up goes to that process, which keeps the signal blocked: the test
// process stays as it was.
class lease_holder {
public:
    explicit lease_holder(const fs::path& path) {
        int ready[2], release[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        const std::string name = path.string();
        pid_ = fork();
        if (pid_ == 0) {
            close(release[1]);
            sigset_t io;
            sigemptyset(&io);
            sigaddset(&io, SIGIO);
            sigprocmask(SIG_BLOCK, &io, nullptr);
            const int fd = open(name.c_str(), O_RDONLY);
            const int error = fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 0 : errno;
            (void)!write(ready[1], &error, sizeof error);
            char byte;
            (void)!read(release[0], &byte, 1);  // until told, or the test is gone
            _exit(0);                           // the lease goes with the file's close
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        if (pid_ < 0 || read(ready[0], &error_, sizeof error_) != ssize_t(sizeof error_)) error_ = ECHILD;
        close(ready[0]);
    }
    ~lease_holder() {
        give_up();
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    int error() const { return error_; }
    void give_up() {
        if (release_ >= 0) close(release_);
        release_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    int error_ = 0;
};

// The open waits until the lease is given up, then writes the file whole.
TEST(leased_file, is_opened_once_the_lease_is_given_up) {
    temp_folder folder;
    write_file(folder / "slopedraw.txt", old_bytes);
    lease_holder holder(folder / "slopedraw.txt");
    if (holder.error() != 0) GTEST_SKIP() << "no lease can be taken here: " << strerror(holder.error());
    process_watch watch;
    const run_result result =
        run_program(program_path("slopedraw"), folder.path(),
                    {.meanwhile = once_waiting_in_an_open(watch, [&](pid_t) { holder.give_up(); })});
    SKIP_WHERE_HIDDEN(watch);
    EXPECT_TRUE(watch.waited) << "slopedraw never waited for the lease";
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(folder_files(folder.path()) == reference_run("slopedraw").files);
}

// Another process changes the name between the program's look at it and
// its open, or between two opens: the write spy's list of changes.
run_options name_changed_before_the_open(const std::string& change) {
    return write_spy({{"WRITE_SPY_BEFORE_OPEN", change}});
}

// The same, in a run that an open going round for ever must not hang: it is
// killed after ten seconds. Such a run takes a few milliseconds here, ten
// at the most, so the bound leaves a loaded machine a thousandfold margin.
run_options name_changed_before_the_open_bounded(const std::string& change) {
    run_options options = name_changed_before_the_open(change);
    options.send = sent_signal{SIGKILL, std::chrono::seconds(10)};
    return options;
}

// A file made a FIFO before the open is opened for writing only: the program
// waits for a reader, who gets every record, and is never its own reader.
TEST(name_changed_before_the_open, to_a_fifo_is_written_to_its_reader) {
    temp_folder folder;
    write_file(folder / "slopedraw.txt", old_bytes);
    run_options options = name_changed_before_the_open("fifo");
    process_watch watch;
    std::string carried;
    // Where the wait is hidden this comes at once: the reader must not read
    // the old file before the name is a FIFO.
    options.meanwhile = once_waiting_in_an_open(watch, [&](pid_t pid) {
        if (comes_true_while_running(pid, [&] { return fs::is_fifo(folder / "slopedraw.txt"); }))
            carried = read_fifo(folder / "slopedraw.txt");
    });
    const run_result result = run_program(program_path("slopedraw"), folder.path(), options);
    SKIP_WHERE_HIDDEN(watch);
    EXPECT_TRUE(watch.waited) << "slopedraw never waited for a reader";
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(carried == reference_run("slopedraw").files.at("slopedraw.txt"));
    EXPECT_TRUE(fs::is_fifo(folder / "slopedraw.txt"));
}

// A FIFO removed before the open: the file is created, as a missing one is.
TEST(name_changed_before_the_open, to_nothing_is_created) {
    temp_folder folder;
    ASSERT_EQ(mkfifo((folder / "slopedraw.txt").c_str(), 0666), 0);
    const run_result result = run_program(program_path("slopedraw"), folder.path(), name_changed_before_the_open("gone"));
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(folder_files(folder.path()) == reference_run("slopedraw").files);
}

// A file found read-only and removed before the open: the open creates it,
// and a unit on a file that its own open made takes records as any other.
TEST(name_changed_before_the_open, from_read_only_to_nothing_is_created_and_written) {
    temp_folder folder;
    ASSERT_NO_FATAL_FAILURE(make_name(folder.path(), {"slopedraw.txt", made::read_only}));
    const run_result result = run_program(program_path("slopedraw"), folder.path(), name_changed_before_the_open("gone"));
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(folder_files(folder.path()) == reference_run("slopedraw").files);
}

// A read-only file removed before the open and put back, read-only, before
// the open's create: the file that came back is never written to, even by
// root, who could open it for writing. The create must be exclusive, and
// must not give up when it finds the name taken.
TEST(name_changed_before_the_open, from_read_only_to_nothing_and_back_is_left_as_it_came_back) {
    expect_failure({"put_back", "slopedraw", {{"slopedraw.txt", made::read_only}},
                    name_changed_before_the_open_bounded("gone,read-only"), 2,
                    runtime_diagnostic("At line 20 of file slopedraw (Unit 1 \"slopedraw.txt\")",
                                       "Cannot write to file opened for READ"),
                    {{"slopedraw.txt", left::put_back}}});
}

// A read-only file made a link to a missing name before the open: created
// through the link and written whole, as when the look already finds the
// link. An exclusive create finds the link's name taken; the open must not
// go round on it for ever.
TEST(name_changed_before_the_open, from_read_only_to_a_dangling_link_is_created_through_it) {
    temp_folder folder;
    ASSERT_NO_FATAL_FAILURE(make_name(folder.path(), {"slopedraw.txt", made::read_only}));
    const run_result result =
        run_program(program_path("slopedraw"), folder.path(), name_changed_before_the_open_bounded("dangling"));
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::is_symlink(folder / "slopedraw.txt"));
    EXPECT_EQ(fs::read_symlink(folder / "slopedraw.txt"), "link_end.txt");
    EXPECT_TRUE(read_file(folder / "link_end.txt") == reference_run("slopedraw").files.at("slopedraw.txt"));
}

// The same link taken away by another process between the create's finding
// the name taken and the open's read of the link: the name is judged again,
// as nothing now, and the file is created at it.
TEST(name_changed_before_the_open, from_read_only_to_a_link_gone_before_its_read_is_created) {
    temp_folder folder;
    ASSERT_NO_FATAL_FAILURE(make_name(folder.path(), {"slopedraw.txt", made::read_only}));
    run_options options = name_changed_before_the_open_bounded("dangling");
    options.environment.push_back({"WRITE_SPY_BEFORE_LINK_READ", "gone"});
    const run_result result = run_program(program_path("slopedraw"), folder.path(), options);
    EXPECT_EQ(exit_status(result), 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(folder_names(folder.path()), std::set<std::string>{"slopedraw.txt"});
    EXPECT_FALSE(fs::is_symlink(folder / "slopedraw.txt"));
    EXPECT_TRUE(read_file(folder / "slopedraw.txt") == reference_run("slopedraw").files.at("slopedraw.txt"));
}

}  // namespace
