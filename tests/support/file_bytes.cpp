/*
 * Reads and writes whole files as raw bytes, lists the direct entries of a folder, and splits CR
 * LF records. Opening or writing failures throw runtime_error naming the path, so a test stops at
 * the file that failed.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Checked after the write, so both a failed open and a short write throw.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::set<std::string> folder_names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::map<std::string, std::string> folder_files(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    // Subfolders and other non-regular entries are skipped; each file is read whole by read_file,
    // so an unreadable one throws.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

std::optional<std::vector<std::string>> split_records(std::string_view bytes) {
    std::vector<std::string> records;
    while (!bytes.empty()) {
        const size_t end = bytes.find_first_of("\r\n");
        // A lone CR or LF, or a tail with no line end, rejects everything: "a\r\nb" gives nothing,
        // while "a\r\n\r\n" gives "a" and an empty record.
        if (end == std::string_view::npos || bytes.substr(end, 2) != "\r\n") return std::nullopt;
        records.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 2);
    }
    return records;
}

std::string lf_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}
