// Checks real_text on every 32-bit pattern, or on every stride-th one:
//
//     real_text_sweep [stride [threads]]
//
// The reference is std::to_chars(float), which gives the shortest digits that
// read back but breaks exact ties to even. Where the two differ, the value
// must be proved, in exact integer arithmetic, to lie halfway between two
// digit strings of the same length, of which ours is the larger. Any other
// difference fails and prints the bits.
//
// A strided run also checks the edges of every binade (the three smallest and
// three largest fractions of each exponent and sign), where the lower gap
// narrows and the exponent changes.
#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform.h"
#include "real_text.h"

namespace {

constexpr size_t longest_text = 16;  // "-0.00000" and eight digits; no single needs nine there

struct decimal {
    char digit[20];
    int count = 0;
    int exponent = 0;  // of the first digit
};

// The text of a sign and digits, written out here afresh so that a fault in
// real_text's own placement cannot hide.
size_t place(bool negative, const decimal& d, char* out) {
    char* p = out;
    if (negative) *p++ = '-';
    const int n = d.exponent;
    if (n < -6 || n > 6) {
        *p++ = d.digit[0];
        *p++ = '.';
        std::memcpy(p, d.digit + 1, size_t(d.count - 1));
        p += d.count - 1;
        *p++ = 'E';
        *p++ = n < 0 ? '-' : '+';
        p = std::to_chars(p, p + 4, n < 0 ? -n : n).ptr;
    } else if (n < 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = 1; i < -n; ++i) *p++ = '0';
        std::memcpy(p, d.digit, size_t(d.count));
        p += d.count;
    } else {
        for (int i = 0; i <= n; ++i) *p++ = i < d.count ? d.digit[i] : '0';
        *p++ = '.';
        for (int i = n + 1; i < d.count; ++i) *p++ = d.digit[i];
    }
    return size_t(p - out);
}

// The digits and exponent of to_chars' scientific form, "d.ddde+nn".
decimal reference_digits(float magnitude) {
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
    decimal d;
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p != '.') d.digit[d.count++] = *p;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, d.exponent);
    return d;
}

// The digits and exponent read back from one of our texts; false when the
// text is not a plain number.
bool parse_ours(std::string_view text, decimal& d) {
    size_t i = text.starts_with('-') ? 1 : 0;
    int point = -1, first = -1, position = 0;
    for (; i < text.size() && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') {
            point = position;
            continue;
        }
        if (c < '0' || c > '9' || d.count == int(sizeof d.digit)) return false;
        if (first < 0 && c != '0') first = position;
        if (first >= 0) d.digit[d.count++] = c;
        ++position;
    }
    if (point < 0 || first < 0) return false;
    while (d.count > 1 && d.digit[d.count - 1] == '0') --d.count;
    d.exponent = point - 1 - first;
    if (i < text.size()) {
        if (i + 1 == text.size()) return false;
        int e = 0;
        const char* start = text.data() + i + 1 + (text[i + 1] == '+');
        if (std::from_chars(start, text.data() + text.size(), e).ec != std::errc{}) return false;
        d.exponent += e;
    }
    return true;
}

// Just enough of an unsigned big integer for the tie proof.
struct big {
    std::vector<uint32_t> limb;  // least significant first

    explicit big(uint64_t v) {
        for (; v; v >>= 32) limb.push_back(uint32_t(v));
    }
    void multiply(uint32_t factor) {
        uint64_t carry = 0;
        for (auto& l : limb) {
            carry += uint64_t(l) * factor;
            l = uint32_t(carry);
            carry >>= 32;
        }
        if (carry) limb.push_back(uint32_t(carry));
    }
    void multiply_power(uint32_t base, int exponent) {
        for (int i = 0; i < exponent; ++i) multiply(base);
    }
    bool operator==(const big&) const = default;
};

uint64_t digits_value(const decimal& d) {
    uint64_t v = 0;
    for (int i = 0; i < d.count; ++i) v = v * 10 + uint64_t(d.digit[i] - '0');
    return v;
}

// True when ours and the reference have the same length and exponent, ours is
// one unit in the last place above, and the magnitude m x 2^q is exactly
// their midpoint: 2 m 2^q = (2a + 1) 10^p, p the place of the last digit.
bool proved_tie_up(uint32_t bits, const decimal& reference, const decimal& ours) {
    if (ours.count != reference.count || ours.exponent != reference.exponent) return false;
    const uint64_t a = digits_value(reference);
    if (digits_value(ours) != a + 1) return false;

    const uint32_t e = bits >> 23 & 0xFF, t = bits & 0x7FFFFF;
    const uint64_t m = e == 0 ? t : t | 1u << 23;
    const int q = e == 0 ? -149 : int(e) - 150;
    const int p = reference.exponent - reference.count + 1;

    // m 2^(q+1) = (2a+1) 2^p 5^p, each power moved to the side where it is whole.
    big left(m), right(2 * a + 1);
    const int twos = p - (q + 1);
    (twos >= 0 ? right : left).multiply_power(2, twos >= 0 ? twos : -twos);
    (p >= 0 ? right : left).multiply_power(5, p >= 0 ? p : -p);
    return left == right;
}

struct tally {
    uint64_t checked = 0, ties = 0, failures = 0;
};

std::mutex report_mutex;

void fail(uint32_t bits, std::string_view ours, std::string_view expected, const char* why) {
    const std::lock_guard lock(report_mutex);
    std::printf("FAIL bits 0x%08X: \"%.*s\", expected \"%.*s\" (%s)\n", unsigned(bits), int(ours.size()),
                ours.data(), int(expected.size()), expected.data(), why);
}

void check(uint32_t bits, tally& t) {
    ++t.checked;
    char text[32];
    std::memset(text, '#', sizeof text);
    const size_t length = real_text(std::bit_cast<float>(bits), text);
    const std::string_view ours(text, length);
    const bool negative = bits >> 31;
    const uint32_t magnitude = bits & 0x7FFFFFFF;

    char expected_text[64];
    std::string_view expected;
    decimal reference;
    if (magnitude > 0x7F800000)
        expected = "NaN";
    else if (magnitude == 0x7F800000)
        expected = negative ? "-Inf" : "+Inf";
    else if (magnitude == 0)
        expected = negative ? "-0." : "0.";
    else {
        reference = reference_digits(std::bit_cast<float>(magnitude));
        expected = std::string_view(expected_text, place(negative, reference, expected_text));
    }

    if (length > longest_text || std::any_of(text + length, text + sizeof text, [](char c) { return c != '#'; })) {
        ++t.failures;
        fail(bits, std::string_view(text, std::min(length, sizeof text)), expected, "too long, or written past its end");
        return;
    }
    if (ours == expected) return;

    decimal parsed;
    char replaced[64];
    if (reference.count > 0 && parse_ours(ours, parsed) &&
        ours == std::string_view(replaced, place(negative, parsed, replaced)) &&
        proved_tie_up(bits, reference, parsed)) {
        ++t.ties;
        return;
    }
    ++t.failures;
    fail(bits, ours, expected, "not a tie rounded up");
}

}  // namespace

int main(int argc, char** argv) {
    // The programs' floating-point environment, before any worker starts
    // (each takes it from this thread). Start-up code may have set
    // flush-to-zero before main, as GCC's crtfastmath.o does; the reference
    // digits of every subnormal would then be wrong.
    platform_set_fp_environment();
    const uint64_t stride = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
    unsigned threads = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : std::thread::hardware_concurrency();
    if (stride == 0) {
        std::fprintf(stderr, "usage: %s [stride [threads]]\n", argv[0]);
        return 2;
    }
    if (threads == 0) threads = 1;

    // Patterns are handed out in blocks so that the slower ones (the very
    // small and very large values) are shared out evenly.
    const uint64_t patterns = ((uint64_t(1) << 32) + stride - 1) / stride;
    constexpr uint64_t block = 1 << 16;
    std::atomic<uint64_t> next_block{0};
    std::vector<tally> tallies(threads);
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> workers;
        for (unsigned w = 0; w < threads; ++w)
            workers.emplace_back([&, w] {
                for (;;) {
                    const uint64_t first = next_block.fetch_add(block);
                    if (first >= patterns) return;
                    const uint64_t last = std::min(first + block, patterns);
                    for (uint64_t i = first; i < last; ++i) check(uint32_t(i * stride), tallies[w]);
                }
            });
    }
    uint64_t expected = patterns;
    if (stride > 1) {
        for (uint32_t sign_and_exponent = 0; sign_and_exponent < 512; ++sign_and_exponent)
            for (const uint32_t t : {0u, 1u, 2u, 0x7FFFFDu, 0x7FFFFEu, 0x7FFFFFu})
                check(sign_and_exponent << 23 | t, tallies[0]);
        expected += 512 * 6;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    tally total;
    for (const auto& t : tallies) {
        total.checked += t.checked;
        total.ties += t.ties;
        total.failures += t.failures;
    }
    std::printf("stride %llu, %u threads: %llu patterns, %llu exact ties rounded up, %llu failures, %.1f s\n",
                (unsigned long long)stride, threads, (unsigned long long)total.checked,
                (unsigned long long)total.ties, (unsigned long long)total.failures, seconds);
    return total.failures == 0 && total.checked == expected ? 0 : 1;
}
