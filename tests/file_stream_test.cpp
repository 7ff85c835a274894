#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "file_stream.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

// A stream on a real file, as an open leaves it: nothing pending, the handle
// at offset 0. Large for the stack, so on the heap.
std::unique_ptr<file_stream> open_stream(const std::string& name) {
    auto stream = std::make_unique<file_stream>();
    stream->handle = platform_open(name.c_str(), false);
    return stream;
}

void append(file_stream& stream, const std::string& piece) { stream_append(stream, piece.data(), piece.size()); }

void set_file_size_limit(rlim_t bytes) {
    rlimit limit = {bytes, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The first record's cut under a file-size limit over an old file of 100
// bytes: the write-out gets 5 bytes in and is refused the rest. The cut
// leaves exactly those 5 bytes; once the limit is lifted the rest follow
// them. Exits 0 when both hold, 1 when the cut left other bytes, 2 when the
// later write-out did.
[[noreturn]] void cut_under_a_size_limit(const std::string& name) {
    write_file(name, std::string(100, 'x'));
    const auto stream = open_stream(name);
    set_file_size_limit(5);
    append(*stream, " first");
    append(*stream, "\r\n");
    stream_cut(*stream);
    if (read_file(name) != " firs") _exit(1);
    set_file_size_limit(RLIM_INFINITY);
    _exit(stream_write_out(*stream) && read_file(name) == " first\r\n" ? 0 : 2);
}

TEST(FileStreamDeathTest, CutLeavesWhatReachedTheFileAndTheRestFollows) {
    temp_folder dir;
    EXPECT_EXIT(cut_under_a_size_limit((dir / "limited.txt").string()), testing::ExitedWithCode(0), "");
}

}  // namespace
