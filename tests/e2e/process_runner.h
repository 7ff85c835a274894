// Runs one program as a child process in a given folder and collects what it
// leaves behind on its standard streams, with the ways of starting it that
// the failure tests need: a closed or broken standard output, a file-size
// limit, a preloaded library, extra environment, a signal from outside, an
// unprivileged user.
//
// The child starts as from a user's shell: every signal at its default
// action and none blocked, whatever the test process has set for itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

enum class stream_mode {
    capture,      // a pipe read by the runner
    closed,       // the descriptor is not open when the program starts
    broken_pipe,  // a pipe whose reading end is already closed
    null,         // /dev/null
    // A non-blocking pipe, already full when the program starts; the runner
    // starts reading it only once `meanwhile` has returned. What it held
    // before the program wrote comes first in what is captured.
    full_nonblocking_pipe,
};

// A signal that another process sends to the running program.
struct sent_signal {
    int signal;
    std::chrono::microseconds after;  // from the start of the child
};

struct run_options {
    std::vector<std::string> arguments;
    stream_mode stdout_mode = stream_mode::capture;
    stream_mode stderr_mode = stream_mode::capture;
    // RLIMIT_FSIZE in the child, in bytes, as `ulimit -f` sets it.
    std::optional<uint64_t> file_size_limit;
    std::optional<uint64_t> stack_limit;  // RLIMIT_STACK in the child (RLIM_INFINITY: unlimited)
    std::optional<uint64_t> address_space_limit;  // RLIMIT_AS in the child, as `ulimit -v` sets it
    std::vector<int> blocked_signals;  // blocked when the program starts, as a parent may leave them
    std::vector<std::string> preload;     // libraries for LD_PRELOAD, in order
    std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
    std::optional<sent_signal> send;
    // Runs on a thread of its own while the program runs, given its process
    // id. The runner reaps the program only once it has returned, so that
    // the id stays the program's, a zombie's at the worst.
    std::function<void(pid_t)> meanwhile;
    // As user and group 65534 ("nobody"), with no supplementary groups, when
    // the runner is root, who may write to any file; a runner that is not
    // root is unprivileged already and runs the program as itself. The folder
    // is opened to every user for the run.
    bool unprivileged = false;
};

struct run_result {
    bool exited = false;  // false: ended by a signal
    int status = -1;      // the exit status, when exited
    int signal = 0;       // the signal, when not
    std::string out;      // captured standard output
    std::string err;      // captured standard error
    // Why the program could not be started (dropping privileges, entering
    // the folder, or the exec), the status then being 126 or 127; empty when
    // it was started.
    std::string not_started;
};

run_result run_program(const std::string& program, const std::filesystem::path& folder,
                       const run_options& options = {});

// The exit status, or 128 plus the signal that ended the run, as a shell
// shows it: one number for a test to compare.
inline int exit_status(const run_result& result) { return result.exited ? result.status : 128 + result.signal; }
