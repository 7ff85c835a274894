/*
 * Writes fatal-diagnostic pieces straight to standard error through platform_write. The number
 * writers build their digits backward into a stack buffer and hand the finished text to
 * diag_write.
 */
#include "diagnostic.h"

#include "platform.h"

void diag_write(std::string_view text) {
    const char* rest = text.data();
    size_t count = text.size();
    while (count > 0) {
        const int64_t taken = platform_write(platform_stderr, rest, count);
        // A failed or empty write drops the rest without retrying.
        if (taken <= 0) return;  // nowhere left to report to
        rest += taken;
        count -= size_t(taken);
    }
}

void diag_write_decimal(int64_t value) {
    char text[24];
    char* end = text + sizeof text;
    char* first = end;
    // 0 - uint64_t(value) gives the magnitude even for INT64_MIN, where -value would overflow. Its
    // 19 digits plus a sign fit in 24 chars.
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    // The do-while writes "0" for zero.
    do {
        *--first = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--first = '-';
    diag_write({first, size_t(end - first)});
}

void diag_write_hex(uint32_t value) {
    // Eight chars hold the eight hex digits of 32 bits.
    char text[8];
    char* end = text + sizeof text;
    char* first = end;
    do {
        *--first = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    diag_write({first, size_t(end - first)});
}
