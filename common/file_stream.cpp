#include "file_stream.h"

#include <cstring>

#include "fatal_error.h"
#include "heap_block.h"

namespace {

void release_separate_block(file_stream& stream) {
    if (stream.buffer && stream.buffer != stream.own_buffer) free_mem(stream.buffer);
    stream.buffer = nullptr;
}

// Only a move the platform refuses fails. A stream that only appends moves
// its handle only after such a refusal: its bytes go out in order, and the
// handle stands at the first pending byte. So a pipe or a terminal, which
// refuses every move, is never asked for one.
bool move_handle(file_stream& stream, int64_t offset) {
    const bool moved = platform_seek(stream.handle, offset) >= 0;
    stream.handle_position = moved ? offset : -1;
    return moved;
}

}  // namespace

void stream_append(file_stream& stream, const char* bytes, size_t count) {
    if (!stream.buffer || stream.write_position < stream.buffer_origin ||
        stream.write_position + int64_t(count) > stream.buffer_origin + int64_t(stream.buffer_length)) {
        if (!stream_write_out(stream)) generate_error(1);
        release_separate_block(stream);
        if (count <= stream_buffer_size) {
            stream.buffer = stream.own_buffer;
            stream.buffer_length = stream_buffer_size;
        } else {
            stream.buffer = static_cast<char*>(get_mem(count));
            stream.buffer_length = count;
        }
        stream.buffer_origin = stream.write_position;
    }
    if (stream.pending_count == 0) stream.pending_offset = stream.write_position;
    std::memcpy(stream.buffer + (stream.write_position - stream.buffer_origin), bytes, count);
    stream.pending_count += count;
    stream.write_position += int64_t(count);
    if (stream.write_through || stream.buffer != stream.own_buffer) stream_write_out(stream);
}

bool stream_write_out(file_stream& stream) {
    if (stream.pending_count == 0) return true;
    if (stream.handle_position != stream.pending_offset && !move_handle(stream, stream.pending_offset)) return false;
    // Bytes the platform took are no longer pending, even when it refuses
    // the rest: passing them again would write them twice.
    const char* rest = stream.buffer + (stream.pending_offset - stream.buffer_origin);
    while (stream.pending_count > 0) {
        const int64_t taken = platform_write(stream.handle, rest, stream.pending_count);
        if (taken <= 0) return false;
        rest += taken;
        stream.pending_count -= size_t(taken);
        stream.pending_offset += taken;
        stream.handle_position += taken;
    }
    return true;
}

bool stream_cut(file_stream& stream) {
    return !stream.positioned || platform_set_end(stream.handle, stream.write_position);
}

bool stream_flush_release(file_stream& stream) {
    // A failed write-out keeps the buffer: its pending bytes are still to
    // be tried again by the close that the fatal path makes.
    if (!stream_write_out(stream)) return false;
    release_separate_block(stream);
    return true;
}

void stream_release(file_stream& stream) { release_separate_block(stream); }
