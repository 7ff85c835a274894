// A buffered connection to an open file or standard stream. Appended bytes
// wait in the buffer and go to the platform in as few writes as possible; a
// write-through stream passes them on after every piece instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform.h"

constexpr uint32_t stream_buffer_size = 16384;

struct file_stream {
    platform_handle handle = -1;
    bool write_through = false;
    // A regular file, whose end can be set. A pipe, a FIFO, a terminal or
    // another device has none, nor has a standard stream here: it takes its
    // bytes in the order written.
    bool positioned = true;
    char* buffer = nullptr;        // own_buffer, a separate block, or none yet
    size_t buffer_length = 0;
    int64_t buffer_origin = 0;     // file offset of buffer[0]
    size_t pending_count = 0;      // appended, not yet written
    int64_t pending_offset = 0;    // file offset of the first pending byte
    int64_t write_position = 0;    // where the next appended byte goes
    // Where the platform handle stands; -1 after a failed move, when its
    // place is unknown. No pending offset is -1, so the next write-out then
    // moves the handle before it writes.
    int64_t handle_position = 0;
    char own_buffer[stream_buffer_size];
};

// Appends one piece. A write-out needed to make room that fails ends the run
// (code 1); a failing write-out after a write-through or oversized piece
// leaves the bytes pending for the next one.
void stream_append(file_stream& stream, const char* bytes, size_t count);

// Writes every pending byte; false when the platform refused some, which then
// stay pending.
bool stream_write_out(file_stream& stream);

// Sets the file's end at the write position, with nothing pending: what the
// file holds behind it goes before the next appended byte can reach the
// file. The handle stays where it is. False when the platform refused.
bool stream_cut(file_stream& stream);

// Writes the pending bytes and releases a separate block; false when the
// write-out failed, and then the buffer and its pending bytes are kept for
// another try. The handle is the caller's to close.
bool stream_flush_release(file_stream& stream);

// Gives the stream up: a separate block still held is released, with any
// bytes still pending in it.
void stream_release(file_stream& stream);
