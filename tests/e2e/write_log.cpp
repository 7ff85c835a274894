/*
 * Parses the spy's log into entries, each a header line followed by exactly TAKEN raw bytes, then
 * merges runs of writes to one descriptor, so tests compare what reached each descriptor however
 * the writes were split.
 */
#include "write_log.h"

#include <sstream>
#include <stdexcept>

#include "support/file_bytes.h"

std::vector<logged_write> read_write_log(const std::filesystem::path& path) {
    // A missing log reads as no writes.
    const std::string text = std::filesystem::exists(path) ? read_file(path) : std::string();
    std::vector<logged_write> writes;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) throw std::runtime_error("write log: unfinished entry");
        logged_write entry;
        std::istringstream line(text.substr(at, end - at));
        if (!(line >> entry.fd >> entry.requested >> entry.taken)) throw std::runtime_error("write log: bad entry");
        at = end + 1;
        // The bytes may hold newlines, so they are taken by count, not by line; a refused (-1) or
        // empty entry has none.
        if (entry.taken > 0) {
            entry.bytes = text.substr(at, size_t(entry.taken));
            at += size_t(entry.taken);
        }
        writes.push_back(std::move(entry));
    }
    return writes;
}

std::vector<logged_write> joined_writes(const std::vector<logged_write>& writes) {
    std::vector<logged_write> joined;
    for (const logged_write& entry : writes) {
        // Skipping refused writes lets their neighbours join: fd 3 taking 4, a refusal, then fd 3
        // taking 2 gives one entry of 6.
        if (entry.taken < 0) continue;
        if (!joined.empty() && joined.back().fd == entry.fd) {
            joined.back().requested += entry.requested;
            joined.back().taken += entry.taken;
            joined.back().bytes += entry.bytes;
        } else {
            joined.push_back(entry);
        }
    }
    return joined;
}
