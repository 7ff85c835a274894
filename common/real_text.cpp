#include "real_text.h"

#include <array>
#include <bit>
#include <cstdint>

// Exact free-format digit generation (Steele and White; Burger and Dybvig).
// R/S is the value over 10^k, M-/S and M+/S half the gaps to its neighbours
// over 10^k. For single precision no quantity, ten times S included, reaches
// 2^120, so 128-bit integers hold them all; most values the programs write
// fit in 64 bits, where the digit loop runs faster.

namespace {

using u128 = unsigned __int128;

constexpr std::array<u128, 46> powers_of_five = [] {
    std::array<u128, 46> power{};
    power[0] = 1;
    for (size_t i = 1; i < power.size(); ++i) power[i] = power[i - 1] * 5;
    return power;
}();

struct scaled_value {
    u128 r, s, m_minus, m_plus;
    int k;
};

// Digits until a bound is reached. power_of_two_shift is the
// exponent of S when S is a power of two, else -1.
template <class U>
int digit_loop(U r, U s, U m_minus, U m_plus, bool even, int power_of_two_shift, char* digit) {
    const U s2 = s << 1, s4 = s << 2, s8 = s << 3;
    int count = 0;
    for (;;) {
        unsigned d;
        if (power_of_two_shift >= 0) {
            d = unsigned(r >> power_of_two_shift);
            r &= s - 1;
        } else {
            // R < 10 S: the digit's four bits, largest first.
            d = 0;
            if (r >= s8) { r -= s8; d += 8; }
            if (r >= s4) { r -= s4; d += 4; }
            if (r >= s2) { r -= s2; d += 2; }
            if (r >= s) { r -= s; d += 1; }
        }
        const bool low = even ? r <= m_minus : r < m_minus;
        const bool high = even ? r + m_plus >= s : r + m_plus > s;
        if (!low && !high) {
            digit[count++] = char('0' + d);
            r *= 10;
            m_minus *= 10;
            m_plus *= 10;
            continue;
        }
        if (high && (!low || 2 * r >= s)) ++d;  // an exact tie rounds up
        digit[count++] = char('0' + d);
        return count;
    }
}

}  // namespace

decimal_digits shortest_digits(float magnitude) {
    const uint32_t bits = std::bit_cast<uint32_t>(magnitude);
    const uint32_t e = bits >> 23 & 0xFF;
    const uint32_t t = bits & 0x7FFFFF;

    // m x 2^q; a normal power of two has its lower gap half as wide.
    const uint64_t m = e == 0 ? t : t | 1u << 23;
    const int q = e == 0 ? -149 : int(e) - 150;
    const bool even = (m & 1) == 0;
    const bool unequal_gaps = t == 0 && e >= 1;

    // k is the decimal exponent or one more.
    const int b = e == 0 ? std::bit_width(t) - 150 : int(e) - 127;
    int k = b * 8651 / 28738 + (b >= 0 ? 1 : 0);

    // R, S, M- and M+ in reduced form: R and S carry the same extra factor 2^g (2 or
    // 4), and for k > 0 all four are divided by 2^j before they are formed.
    const int g = unequal_gaps ? 2 : 1;
    u128 r, s, m_minus;
    int power_of_two_shift = -1;
    if (k <= 0) {  // then the value is below 10, so q < 0
        const u128 five = powers_of_five[size_t(-k)];
        r = (u128(m) << g) * five;
        m_minus = five;
        power_of_two_shift = g - q + k;
        s = u128(1) << power_of_two_shift;
    } else {
        const u128 five = powers_of_five[size_t(k)];
        if (q >= 0) {
            const int j = q < k + g ? q : k + g;
            r = u128(m) << (q + g - j);
            s = five << (k + g - j);
            m_minus = u128(1) << (q - j);
        } else {
            r = u128(m) << g;
            s = five << (k + g - q);
            m_minus = 1;
        }
    }
    u128 m_plus = unequal_gaps ? m_minus << 1 : m_minus;

    // Lower k when the upper bound stays below 10^k.
    if (even ? r + m_plus < s : r + m_plus <= s) {
        --k;
        r *= 10;
        m_minus *= 10;
        m_plus *= 10;
    }

    decimal_digits result;
    result.exponent = k;
    if (s >> 59 == 0)
        result.count = digit_loop<uint64_t>(uint64_t(r), uint64_t(s), uint64_t(m_minus), uint64_t(m_plus), even,
                                            power_of_two_shift, result.digit);
    else
        result.count = digit_loop<u128>(r, s, m_minus, m_plus, even, power_of_two_shift, result.digit);
    return result;
}

size_t real_text(float value, char* text) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const bool negative = bits >> 31;
    if ((bits >> 23 & 0xFF) == 0xFF) {
        const char* fixed = (bits & 0x7FFFFF) ? "NaN" : negative ? "-Inf" : "+Inf";
        size_t length = 0;
        while (fixed[length]) text[length] = fixed[length], ++length;
        return length;
    }

    char* out = text;
    if (negative) *out++ = '-';
    decimal_digits d;
    if ((bits & 0x7FFFFFFF) == 0) {
        d.digit[0] = '0';
        d.count = 1;
        d.exponent = 0;
    } else {
        d = shortest_digits(std::bit_cast<float>(bits & 0x7FFFFFFF));
    }

    const int n = d.exponent;
    if (n >= -6 && n <= -1) {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -n - 1; ++i) *out++ = '0';
        for (int i = 0; i < d.count; ++i) *out++ = d.digit[i];
    } else if (n >= 0 && n <= 6) {
        for (int i = 0; i <= n; ++i) *out++ = i < d.count ? d.digit[i] : '0';
        *out++ = '.';
        for (int i = n + 1; i < d.count; ++i) *out++ = d.digit[i];
    } else {
        *out++ = d.digit[0];
        *out++ = '.';
        for (int i = 1; i < d.count; ++i) *out++ = d.digit[i];
        *out++ = 'E';
        *out++ = n > 0 ? '+' : '-';
        const int magnitude_n = n > 0 ? n : -n;
        if (magnitude_n >= 10) *out++ = char('0' + magnitude_n / 10);
        *out++ = char('0' + magnitude_n % 10);
    }
    return size_t(out - text);
}
