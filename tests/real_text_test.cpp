#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "real_text.h"

namespace {

// The text of a value, checking on the way that nothing is written past the
// returned length and that the length stays within the capacity.
std::string text_of(float value) {
    char buffer[real_text_capacity + 8];
    std::memset(buffer, '#', sizeof buffer);
    const size_t length = real_text(value, buffer);
    EXPECT_LE(length, real_text_capacity);
    for (size_t i = length; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << "byte " << i << " written";
    return std::string(buffer, length);
}

struct known_text {
    uint32_t bits;
    const char* text;
};

TEST(RealText, KnownTexts) {
    const known_text known[] = {
        {0x3F000000, "0.5"},
        {0x3E800000, "0.25"},
        {0x3DCCCCCD, "0.1"},
        {0x3F800000, "1."},
        {0x41200000, "10."},
        {0x449A4000, "1234."},
        {0x40490FDB, "3.1415927"},
        {0x3F201128, "0.6252618"},
        {0x42ED78F5, "118.736244"},
        {0x49742400, "1000000."},
        {0x4B18967F, "9999999."},
        {0x4B189680, "1.E+7"},
        {0x4B189681, "1.0000001E+7"},
        {0x4B3C614E, "1.2345678E+7"},
        {0x4B800000, "1.6777216E+7"},
        {0x4C400000, "5.033165E+7"},  // even significand: the upper bound counts
        {0x4E6F40B1, "1.00349856E+9"},
        {0x51BA43B7, "1.E+11"},  // the digits round up to a power of ten
        {0x501502F8, "9.999999E+9"},  // 10^10 less one gap: the fixup's bound is half a gap, not a whole one
        {0x3727C5AC, "0.00001"},
        {0x35A5B36D, "0.0000012345678"},
        {0x358637BD, "0.000001"},
        {0x358637BC, "9.999999E-7"},
        {0x33D6BF95, "1.E-7"},
        {0x3C76CE2E, "0.0150638055"},
        {0x3F7FFFFF, "0.99999994"},
        {0x39800000, "0.00024414063"},  // exact tie, rounded up
        {0x42000800, "32.007813"},      // exact tie, rounded up
        {0xBFC00000, "-1.5"},
        {0xB3D6BF95, "-1.E-7"},
        {0x00000000, "0."},
        {0x80000000, "-0."},
        {0x7F7FFFFF, "3.4028235E+38"},
        {0x00800000, "1.1754944E-38"},
        {0x007FFFFF, "1.1754942E-38"},
        {0x00000001, "1.E-45"},
        {0x00000002, "3.E-45"},
        {0x7F800000, "+Inf"},
        {0xFF800000, "-Inf"},
        {0x7FC00000, "NaN"},
        {0xFFC00000, "NaN"},
    };
    for (const auto& k : known)
        EXPECT_EQ(text_of(std::bit_cast<float>(k.bits)), k.text) << std::hex << "bits 0x" << k.bits;
}

// Each form with a sign, digits on both sides of the point, zeros supplied
// on either side, and one- and two-digit exponents of both signs.
TEST(RealText, Placement) {
    const struct {
        float value;
        const char* text;
    } known[] = {
        {100.0f, "100."},
        {1200000.0f, "1200000."},
        {1234567.5f, "1234567.5"},
        {-0.25f, "-0.25"},
        {0.000123f, "0.000123"},
        {0.0000010000001f, "0.0000010000001"},
        {-0.00000123f, "-0.00000123"},
        {15000000.0f, "1.5E+7"},
        {1e10f, "1.E+10"},
        {-1e10f, "-1.E+10"},
        {1e-10f, "1.E-10"},
        {2.5e-9f, "2.5E-9"},
        {1.5e-40f, "1.5E-40"},  // subnormal
    };
    for (const auto& k : known) EXPECT_EQ(text_of(k.value), k.text) << k.value;
}

// Above 2^25 the singles lie 4 apart, so the rounding bounds are integers
// ending in 0 that a shorter text can hit exactly.
TEST(RealText, BoundsReachableForEvenSignificandsOnly) {
    const known_text known[] = {
        {0x4C00000A, "3.355447E+7"},   // 33554472, even: the lower bound 33554470
        {0x4C000005, "3.3554452E+7"},  // 33554452, odd: not 33554450
        {0x4C000009, "3.3554468E+7"},  // 33554468, odd: not 33554470
    };
    for (const auto& k : known)
        EXPECT_EQ(text_of(std::bit_cast<float>(k.bits)), k.text) << std::hex << "bits 0x" << k.bits;
}

// Any NaN, whatever its payload, and either sign.
TEST(RealText, EveryNaN) {
    for (const uint32_t bits : {0x7F800001u, 0x7FBFFFFFu, 0x7FFFFFFFu, 0xFF800001u, 0xFFFFFFFFu})
        EXPECT_EQ(text_of(std::bit_cast<float>(bits)), "NaN") << std::hex << "bits 0x" << bits;
}

}  // namespace
