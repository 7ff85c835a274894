// What a running program is doing, read from outside while it runs; for the
// tests of what its opens wait for.
#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

// Waits until the process sleeps in an open, as one that waits for a FIFO's
// reader or for a lease to be given up does: true then; false once it has
// ended without it.
bool comes_to_wait_in_an_open(pid_t pid);

// Opens a FIFO for reading, waiting for its writer, and reads it to its end.
std::string read_fifo(const std::filesystem::path& path);
