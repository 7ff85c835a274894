// Reading and making the files a run leaves in its folder, and splitting
// their bytes into records and lines.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The names in a folder, not descending into subfolders.
std::set<std::string> folder_names(const std::filesystem::path& folder);
// Every regular file of a folder with its bytes.
std::map<std::string, std::string> folder_files(const std::filesystem::path& folder);

// The records of list-record output, each without its CR LF; nothing when a
// record lacks the CR LF or holds a stray CR or LF.
std::optional<std::vector<std::string>> split_records(std::string_view bytes);

// Lines joined with LF, each ended by it: how a diagnostic is expected.
std::string lf_lines(const std::vector<std::string>& lines);
