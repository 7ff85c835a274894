#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
    stream->handle = platform_open(name.c_str(), false).handle;
    return stream;
}

void append(file_stream& stream, const std::string& piece) { stream_append(stream, piece.data(), piece.size()); }

uintmax_t file_size(const std::string& name) { return std::filesystem::file_size(name); }

// Pieces appended to a fresh stream, and the file's size right after them:
// what the platform has been asked to write so far.
struct buffering_case {
    const char* name;
    std::vector<size_t> pieces;
    uintmax_t written;
};

void PrintTo(const buffering_case& c, std::ostream* out) { *out << c.name; }

// The buffer is 16,384 bytes: pieces that fill it exactly stay in it, and
// one byte more writes out the full buffer first. A piece longer than the
// buffer has a block of its own and is written at once, after what was
// pending before it.
const buffering_case buffering_cases[] = {
    {"one_piece_fills_the_buffer", {16384}, 0},
    {"two_pieces_fill_the_buffer", {16000, 384}, 0},
    {"one_byte_more", {16000, 384, 1}, 16384},
    {"one_piece_longer_than_the_buffer", {16385}, 16385},
    {"a_longer_piece_after_pending_bytes", {4, 16385}, 16389},
    {"pending_bytes_after_a_longer_piece", {16385, 4}, 16385},
};

class buffering : public testing::TestWithParam<buffering_case> {};

TEST_P(buffering, writes_only_when_a_piece_does_not_fit) {
    temp_folder dir;
    const std::string name = (dir / "buffered.txt").string();
    const auto stream = open_stream(name);
    std::string expected;
    char fill = 'a';
    for (size_t size : GetParam().pieces) {
        const std::string piece(size, fill++);
        append(*stream, piece);
        expected += piece;
    }
    EXPECT_EQ(file_size(name), GetParam().written);
    EXPECT_TRUE(stream_flush_release(*stream));
    EXPECT_EQ(read_file(name), expected);
    platform_close(stream->handle);
}

INSTANTIATE_TEST_SUITE_P(each, buffering, testing::ValuesIn(buffering_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Before a write-out the handle goes to the first pending byte, wherever it
// stands: the stream may not know (-1, after a failed move), or know that it
// stands elsewhere. The old file's bytes show where the pending ones landed.
struct handle_case {
    const char* name;
    int64_t believed;  // the stream's handle position
    off_t actual;      // where the handle stands
};

void PrintTo(const handle_case& c, std::ostream* out) { *out << c.name; }

class handle_away : public testing::TestWithParam<handle_case> {};

TEST_P(handle_away, is_moved_to_the_first_pending_byte) {
    temp_folder dir;
    const std::string name = (dir / "moved.txt").string();
    write_file(name, "0123456789");
    const auto stream = open_stream(name);
    append(*stream, "ab");
    stream->handle_position = GetParam().believed;
    ASSERT_EQ(lseek(stream->handle, GetParam().actual, SEEK_SET), GetParam().actual);
    EXPECT_TRUE(stream_write_out(*stream));
    EXPECT_EQ(read_file(name), "ab23456789");
    append(*stream, "cd");
    EXPECT_TRUE(stream_write_out(*stream));
    EXPECT_EQ(read_file(name), "abcd456789");
    platform_close(stream->handle);
}

INSTANTIATE_TEST_SUITE_P(each, handle_away,
                         testing::Values(handle_case{"unknown", -1, 7}, handle_case{"elsewhere", 7, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

void set_file_size_limit(rlim_t bytes) {
    rlimit limit = {bytes, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The cut over an old file of 100 bytes, then a first record under a
// file-size limit: the old bytes are gone before any new one is written,
// the write-out gets 5 bytes in and is refused the rest, and once the limit
// is lifted the rest follow them. Exits 0 when all holds, 1 when the cut
// left old bytes, 2 when the refused write-out left other bytes than the 5,
// 3 when the later write-out did.
[[noreturn]] void cut_then_a_refused_write_out(const std::string& name) {
    write_file(name, std::string(100, 'x'));
    const auto stream = open_stream(name);
    if (!stream_cut(*stream) || read_file(name) != "") _exit(1);
    set_file_size_limit(5);
    append(*stream, " first");
    append(*stream, "\r\n");
    if (stream_write_out(*stream) || read_file(name) != " firs") _exit(2);
    set_file_size_limit(RLIM_INFINITY);
    _exit(stream_write_out(*stream) && read_file(name) == " first\r\n" ? 0 : 3);
}

TEST(FileStreamDeathTest, CutEmptiesTheFileAndARefusedWriteOutLeavesAPrefix) {
    temp_folder dir;
    EXPECT_EXIT(cut_then_a_refused_write_out((dir / "limited.txt").string()), testing::ExitedWithCode(0), "");
}

}  // namespace
