// The log that write_spy.cpp keeps of a program's writes, read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct logged_write {
    int fd;
    int64_t requested;
    int64_t taken;  // -1: refused
    std::string bytes;  // the bytes taken
};

std::vector<logged_write> read_write_log(const std::filesystem::path& path);

// Adjacent writes to one descriptor joined into one, refused ones left out:
// the order in which the bytes reached each descriptor, whatever the pieces.
std::vector<logged_write> joined_writes(const std::vector<logged_write>& writes);
