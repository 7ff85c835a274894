// What a running program is doing, read from outside while it runs; for the
// tests of what its opens and writes wait for.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

// What a watch of a run saw.
struct process_watch {
    bool waited = false;  // the program was seen asleep in the call watched for
    // Why it could not be seen, where the system hides what a process waits
    // in (a program that is not dumpable, ptrace restrictions, a sandbox's
    // /proc); empty where it shows it.
    std::string hidden;
};

// For a run's `meanwhile`: once the program comes to sleep in one of these
// system calls, sets `watch.waited` and does `then` with its process id;
// nothing if it ends first. Where the system hides the wait, says why in
// `watch.hidden` and does `then` at once, so that a run that waits for it
// can still end.
std::function<void(pid_t)> once_waiting_in(process_watch& watch, std::vector<long> calls,
                                           std::function<void(pid_t)> then);
// The open of a FIFO with no reader, or of a file under a lease.
std::function<void(pid_t)> once_waiting_in_an_open(process_watch& watch, std::function<void(pid_t)> then);
// A write to a full non-blocking pipe, which waits in poll.
std::function<void(pid_t)> once_waiting_to_write(process_watch& watch, std::function<void(pid_t)> then);

// Whether the process has ended; it is not reaped. Only for the runner's own
// child, as `meanwhile` gets it.
bool has_ended(pid_t pid);

// Looks every millisecond until `holds` does (true) or the process has
// ended (false).
bool comes_true_while_running(pid_t pid, const std::function<bool()>& holds);

// Opens a FIFO for reading, waiting for its writer, and reads it to its end.
std::string read_fifo(const std::filesystem::path& path);

// In a test body, once the run is done: a test that could not see what it
// watches for skips, saying why.
#define SKIP_WHERE_HIDDEN(watch)                                                        \
    if (!(watch).hidden.empty())                                                        \
    GTEST_SKIP() << "the system hides what a process waits in: " << (watch).hidden
