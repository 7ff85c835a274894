// What a running program is doing, read from outside while it runs; for the
// tests of what its opens wait for.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <sys/types.h>

// Waits until the process sleeps in an open, as one that waits for a FIFO's
// reader or for a lease to be given up does: true then; false once it has
// ended without it.
bool comes_to_wait_in_an_open(pid_t pid);

// For a run's `meanwhile`: once the program comes to wait in an open, sets
// `waited` and does `then` with its process id; nothing if it ends first.
std::function<void(pid_t)> once_waiting_in_an_open(bool& waited, std::function<void(pid_t)> then);

// Opens a FIFO for reading, waiting for its writer, and reads it to its end.
std::string read_fifo(const std::filesystem::path& path);
