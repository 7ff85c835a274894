#include "real_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

// Exact free-format digit generation (Steele and White; Burger and Dybvig).
// R/S is the value over 10^k, M-/S and M+/S half the gaps to its neighbours
// over 10^k. Only these ratios count, so the four integers may be rescaled
// together: S is held as 5^f x 2^y, and while f > 0 the step that multiplies
// R, M- and M+ by 10 doubles them and divides S by 5 instead. Within k digits
// S is a power of two, and from then on each digit is a shift and a mask.
// No quantity, ten times S included, reaches 2^120, so 128-bit words hold
// them all; over most of the exponent range 64-bit words do.

namespace {

using u128 = unsigned __int128;

constexpr std::array<u128, 46> powers_of_five = [] {
    std::array<u128, 46> power{};
    power[0] = 1;
    for (size_t i = 1; i < power.size(); ++i) power[i] = power[i - 1] * 5;
    return power;
}();

struct unpacked {
    uint64_t m;         // the value is m x 2^q
    int q;
    bool even;          // the rounding bounds count as reachable
    bool unequal_gaps;  // a normal power of two: the lower bound is drawn half as far as the upper
};

template <class U>
struct scaled {
    U r, s, m_minus, m_plus;
    int fives, twos;  // S = 5^fives x 2^twos

    // R, M- and M+ times 10, or the same ratios with S divided by 5.
    void times_ten() {
        if (fives > 0) {
            --fives;
            s = U(powers_of_five[size_t(fives)]) << twos;
            r <<= 1;
            m_minus <<= 1;
            m_plus <<= 1;
        } else {
            r *= 10;
            m_minus *= 10;
            m_plus *= 10;
        }
    }

    // floor(R/S), leaving the remainder in R.
    unsigned take_digit() {
        if (fives == 0) {
            const unsigned d = unsigned(r >> twos);
            r &= s - 1;
            return d;
        }
        if constexpr (sizeof(U) == sizeof(uint64_t)) {
            const unsigned d = unsigned(r / s);
            r -= d * s;
            return d;
        } else {
            // R < 10 S: the digit's four bits, largest first.
            unsigned d = 0;
            for (int bit = 3; bit >= 0; --bit)
                if (r >= s << bit) r -= s << bit, d += 1u << bit;
            return d;
        }
    }
};

template <class U>
decimal_digits generate(const unpacked& v, int k) {
    // R and S carry the same extra factor 2^g. For q >= 0 (then k > 0) all
    // four are divided by 2^j before they are formed. For q < 0, M- is odd,
    // 1 for k > 0 and 5^-k for k <= 0, and there is nothing to divide.
    const int g = v.unequal_gaps ? 2 : 1;
    scaled<U> x;
    if (k <= 0) {  // then the value is below 10, so q < 0
        const U five = U(powers_of_five[size_t(-k)]);
        x.r = (U(v.m) << g) * five;
        x.m_minus = five;
        x.fives = 0;
        x.twos = g - v.q + k;
    } else if (v.q >= 0) {
        const int j = std::min(v.q, k + g);
        x.r = U(v.m) << (v.q + g - j);
        x.m_minus = U(1) << (v.q - j);
        x.fives = k;
        x.twos = k + g - j;
    } else {
        x.r = U(v.m) << g;
        x.m_minus = 1;
        x.fives = k;
        x.twos = k + g - v.q;
    }
    x.s = U(powers_of_five[size_t(x.fives)]) << x.twos;
    x.m_plus = v.unequal_gaps ? x.m_minus << 1 : x.m_minus;

    // With reach 1, R < M- + reach reads R <= M-, and so on.
    const U reach = v.even ? 1 : 0;

    // Lower k when the upper bound stays below 10^k.
    if (x.r + x.m_plus + reach <= x.s) {
        --k;
        x.times_ten();
    }

    decimal_digits result;
    result.exponent = k;
    result.count = 0;
    for (;;) {
        unsigned d = x.take_digit();
        const bool low = x.r < x.m_minus + reach;
        const bool high = x.r + x.m_plus + reach > x.s;
        if (!low && !high) {
            result.digit[result.count++] = char('0' + d);
            x.times_ten();
            continue;
        }
        if (high && (!low || 2 * x.r >= x.s)) ++d;  // an exact tie rounds up
        result.digit[result.count++] = char('0' + d);
        return result;
    }
}

}  // namespace

decimal_digits shortest_digits(float magnitude) {
    const uint32_t bits = std::bit_cast<uint32_t>(magnitude);
    const uint32_t e = bits >> 23 & 0xFF;
    const uint32_t t = bits & 0x7FFFFF;

    // m x 2^q. A normal power of two has its lower neighbour half as far as
    // its upper one, but for the smallest, 2^-126, whose neighbours are
    // equally far: its lower bound is then drawn closer than it lies, which
    // leaves fewer texts to choose from, all of them reading back as the
    // same value, and the text of 2^-126 comes out the shortest all the same.
    unpacked v;
    v.m = e == 0 ? t : t | 1u << 23;
    v.q = e == 0 ? -149 : int(e) - 150;
    v.even = (v.m & 1) == 0;
    v.unequal_gaps = t == 0 && e >= 1;

    // k is the decimal exponent or one more.
    const int b = e == 0 ? std::bit_width(t) - 150 : int(e) - 127;
    const int k = b * 8651 / 28738 + (b >= 0 ? 1 : 0);

    // From 2^-47 to 2^74 ten times S stays below 2^63.
    if (e >= 80 && e <= 200) return generate<uint64_t>(v, k);
    return generate<u128>(v, k);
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
