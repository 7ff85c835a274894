// bellpile_floor: the least a program can do to write bellpile's file. The
// same 1,000,000 values from bell_deviate, each formatted by std::to_chars
// into one buffer that reaches the file in a single write: no list records,
// no output unit, no digit generation of our own (but for the few exact ties,
// below). bellpile is timed against
// it; the file it writes must be byte for byte bellpile's.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bell_deviate.h"
#include "real_text.h"
#include "run_frame.h"

namespace {

constexpr int32_t count = 1000000;
constexpr size_t longest_record = 1 + 17 + 2;  // blank, longest text, CR LF

// to_chars' shortest scientific form, "d.ddde-nn", taken apart.
struct shortest_form {
    bool negative;
    char digit[9];
    int count;
    int exponent;
};

shortest_form shortest_of(float value) {
    char scientific[32];
    const char* end = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    shortest_form form = {};
    const char* p = scientific;
    if (*p == '-') form.negative = true, ++p;
    for (; *p != 'e'; ++p)
        if (*p != '.') form.digit[form.count++] = *p;
    ++p;
    const bool negative_exponent = *p++ == '-';
    for (; p < end; ++p) form.exponent = 10 * form.exponent + (*p - '0');
    if (negative_exponent) form.exponent = -form.exponent;
    return form;
}

// to_chars breaks an exact tie between two shortest digit strings to even,
// real_text to the larger magnitude. A tie needs the exact value to have one
// digit more than the shortest string, so ten at most, which makes it a
// multiple of 2^-14 (5^15 alone has eleven digits); for those values the
// exact expansion, short then, is read. A tie takes real_text's text
// instead: 14 of bellpile's values are ties, 1.70703125 the first, and for 6
// of them to_chars' text differs.
bool is_exact_tie(float value, int shortest_count) {
    const float scaled = value * 16384.0f;
    if (scaled != std::trunc(scaled)) return false;
    char exact[64];
    const char* end = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::fixed, 14).ptr;
    const char* first = exact;
    while (first < end && (*first < '1' || *first > '9')) ++first;
    const char* last = end - 1;
    while (last > first && (*last == '0' || *last == '.')) --last;
    int significant = 0;
    for (const char* p = first; p <= last; ++p) significant += *p != '.';
    return significant == shortest_count + 1 && *last == '5';
}

// The list-record text of a value: fixed notation for decimal exponents -6 to
// 6 (an integer keeps its point), "1.2345E+7" otherwise. Returns the end.
char* record_text(float value, char* out) {
    const shortest_form form = shortest_of(value);
    if (is_exact_tie(value, form.count)) return out + real_text(value, out);
    const int n = form.exponent, k = form.count;
    if (form.negative) *out++ = '-';
    if (n >= -6 && n <= -1) {
        *out++ = '0';
        *out++ = '.';
        for (int z = 0; z < -n - 1; ++z) *out++ = '0';
        for (int d = 0; d < k; ++d) *out++ = form.digit[d];
    } else if (n >= 0 && n <= 6) {
        for (int d = 0; d <= n; ++d) *out++ = d < k ? form.digit[d] : '0';
        *out++ = '.';
        for (int d = n + 1; d < k; ++d) *out++ = form.digit[d];
    } else {
        *out++ = form.digit[0];
        *out++ = '.';
        for (int d = 1; d < k; ++d) *out++ = form.digit[d];
        *out++ = 'E';
        *out++ = n < 0 ? '-' : '+';
        out = std::to_chars(out, out + 3, n < 0 ? -n : n).ptr;
    }
    return out;
}

void bellpile_floor() {
    char* buffer = static_cast<char*>(std::malloc(count * longest_record));
    char* out = buffer;
    for (int32_t i = 0; i < count; ++i) {
        const float value = static_cast<float>(bell_deviate() + 1.0L);
        *out++ = ' ';
        out = record_text(value, out);
        *out++ = '\r';
        *out++ = '\n';
    }
    const int file = open("bellpile.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const size_t length = size_t(out - buffer);
    if (file < 0 || write(file, buffer, length) != ssize_t(length)) {
        std::perror("bellpile.txt");
        std::exit(2);
    }
    close(file);
    std::free(buffer);
}

}  // namespace

int main() { run_main_procedure(bellpile_floor); }
