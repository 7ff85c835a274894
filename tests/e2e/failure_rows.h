// One fatal failure of a real program as a row of a table: what the folder
// holds before the run, how the program is started, and what the run must
// leave: its exit status, its exact diagnostic, its standard output and every
// name in its folder.
#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "programs.h"
#include "support/temp_folder.h"

// What a row puts in the folder before the run.
enum class made {
    directory,    // an empty directory bearing the file's name
    read_only_directory,  // the same, mode 0555
    read_only_socket,     // a UNIX socket bound at the name, mode 0444
    // A link to a read-only directory, the empty "read_only_folder" beside it
    link_to_read_only_directory,
    read_only,    // a file of old_content, mode 0444
    full_device,  // a symlink to /dev/full
    old_file,     // a writable file of old_file_bytes, longer than a first record
};

// What a name in the folder must be after the run.
enum class left {
    whole,          // the file of the normal run, every byte
    first_bytes,    // the first `bytes` bytes of the normal run's file
    first_record,   // the first record of the normal run's file, CR LF included
    old_file,       // old_file_bytes, untouched
    old_read_only,  // old_content, mode 0444 still
    put_back,       // put_back_content, mode 0444 still
    empty_folder,   // the directory, still empty
    socket,         // still the socket
    full_device,    // still the symlink to /dev/full
};

struct made_name {
    std::string name;
    made what;
};

struct left_name {
    std::string name;
    left what;
    size_t bytes = 0;  // for first_bytes
};

struct failure_row {
    std::string name;
    std::string program;
    std::vector<made_name> before;
    run_options options;
    int status;
    std::string diagnostic;
    std::vector<left_name> after;  // every name in the folder; none: the folder stays empty
    std::string out = "";
};

// A run whose write() calls are refused as by a full disk (write_spy.cpp):
// "2" the second, "3-" the third and every later one.
inline run_options write_refused(const std::string& calls) { return write_spy({{"WRITE_SPY_REFUSE", calls}}); }

inline void PrintTo(const failure_row& row, std::ostream* out) { *out << row.name; }

inline const std::string old_content = " old content\r\n";
inline const std::string old_file_bytes(100, 'x');
// What the write spy's "read-only" change puts at a name.
inline const std::string put_back_content = " put back\r\n";

inline mode_t mode_bits(const std::filesystem::path& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

inline void make_name(const std::filesystem::path& folder, const made_name& m) {
    namespace fs = std::filesystem;
    const fs::path path = folder / m.name;
    switch (m.what) {
    case made::directory: fs::create_directory(path); break;
    case made::read_only_directory:
        fs::create_directory(path);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        break;
    case made::link_to_read_only_directory:
        ASSERT_NO_FATAL_FAILURE(make_name(folder, {"read_only_folder", made::read_only_directory}));
        fs::create_directory_symlink("read_only_folder", path);
        break;
    case made::read_only_socket: {
        // Bound from inside the folder: a socket's path has room for 107
        // bytes, and the folder's own path may be longer.
        const fs::path here = fs::current_path();
        fs::current_path(folder);
        const int socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        m.name.copy(address.sun_path, sizeof address.sun_path - 1);
        const bool bound = bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(socket_fd);
        fs::current_path(here);
        ASSERT_TRUE(bound) << "cannot bind a socket at " << path;
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
    }
    case made::read_only:
        write_file(path, old_content);
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
    case made::full_device: fs::create_symlink("/dev/full", path); break;
    case made::old_file: write_file(path, old_file_bytes); break;
    }
}

// Whole files are compared by their size and first differing byte: a
// failure message that quoted megabytes would say less.
inline void expect_bytes(const std::string& bytes, const std::string& expected) {
    EXPECT_EQ(bytes.size(), expected.size());
    const size_t common = std::min(bytes.size(), expected.size());
    const size_t first_difference = size_t(std::mismatch(bytes.begin(), bytes.begin() + common, expected.begin()).first - bytes.begin());
    EXPECT_TRUE(bytes == expected) << "first difference at byte " << first_difference;
}

inline void expect_left(const std::filesystem::path& folder, const std::string& program, const left_name& l) {
    namespace fs = std::filesystem;
    SCOPED_TRACE(l.name);
    const fs::path path = folder / l.name;
    switch (l.what) {
    case left::whole: expect_bytes(read_file(path), reference_run(program).files.at(l.name)); break;
    case left::first_bytes: {
        const std::string& good = reference_run(program).files.at(l.name);
        ASSERT_LT(l.bytes, good.size());  // 0: the file is empty
        expect_bytes(read_file(path), good.substr(0, l.bytes));
        break;
    }
    case left::first_record: {
        const std::string& good = reference_run(program).files.at(l.name);
        expect_bytes(read_file(path), good.substr(0, good.find('\n') + 1));
        break;
    }
    case left::old_file: expect_bytes(read_file(path), old_file_bytes); break;
    case left::old_read_only:
        EXPECT_EQ(read_file(path), old_content);
        EXPECT_EQ(mode_bits(path), mode_t(0444));
        break;
    case left::put_back:
        EXPECT_EQ(read_file(path), put_back_content);
        EXPECT_EQ(mode_bits(path), mode_t(0444));
        break;
    case left::empty_folder:
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_TRUE(fs::is_empty(path));
        break;
    case left::socket: EXPECT_TRUE(fs::is_socket(path)); break;
    case left::full_device:
        EXPECT_TRUE(fs::is_symlink(path));
        EXPECT_EQ(fs::read_symlink(path), "/dev/full");
        break;
    }
}

inline void expect_failure(const failure_row& row) {
    temp_folder folder;
    for (const made_name& m : row.before) ASSERT_NO_FATAL_FAILURE(make_name(folder.path(), m));
    const run_result result = run_program(program_path(row.program), folder.path(), row.options);
    if (!result.not_started.empty()) {
        if (row.options.unprivileged)
            GTEST_SKIP() << row.program << " cannot be run as an unprivileged user here: " << result.not_started;
        FAIL() << row.program << " could not be started: " << result.not_started;
    }
    // A status above 128 is a signal's, as a shell shows it.
    EXPECT_EQ(result.exited, row.status < 128) << "ended by signal " << result.signal;
    EXPECT_EQ(exit_status(result), row.status);
    EXPECT_EQ(result.err, row.diagnostic);
    EXPECT_EQ(result.out, row.out);
    std::set<std::string> expected_names;
    for (const left_name& l : row.after) expected_names.insert(l.name);
    const std::set<std::string> names = folder_names(folder.path());
    EXPECT_EQ(names, expected_names);
    for (const left_name& l : row.after)
        if (names.contains(l.name)) expect_left(folder.path(), row.program, l);
}
