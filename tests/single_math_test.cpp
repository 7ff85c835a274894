#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "single_math.h"

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

TEST(FloorSingle, FloorsAndOutOfRangeValues) {
    const struct { float value; int32_t floor; } known[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {0.99999994f, 0},
        {2.5f, 2},
        {-3.0f, -3},
        // Toward minus infinity, not toward zero.
        {-0.5f, -1},
        {-1.5f, -2},
        {-1e-45f, -1},
        // The singles on either side of the 32-bit range.
        {2147483520.0f, 2147483520},  // the largest below 2^31
        {2147483648.0f, INT32_MIN},   // 2^31, just outside
        {-2147483520.0f, -2147483520},
        {-2147483648.0f, INT32_MIN},  // -2^31 itself, just inside
        {-2147483904.0f, INT32_MIN},  // the next below, outside
        {1e10f, INT32_MIN},
        {-1e10f, INT32_MIN},
        {infinity, INT32_MIN},
        {-infinity, INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
        {-std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
    };
    for (const auto& k : known) EXPECT_EQ(floor_single(k.value), k.floor) << k.value;
}

TEST(TanhSingle, DoubleTangentRoundedToSingle) {
    // Where the single-precision tanhf lands on the neighbouring single: the
    // double-precision tangent, rounded once, gives these. Each exact value
    // lies well inside its single's rounding interval, so any accurate
    // double tanh gives them too.
    const struct { uint32_t x, th; } known[] = {
        {0x3F58ED9E, 0x3F308FEB},  // 0.84737575 -> 0.689696
        {0xBF58ED9E, 0xBF308FEB},  // and its negative
        {0x3F80045C, 0x3F42FB7F},  // 1.000133 -> 0.76165
        {0x4004F667, 0x3F7817F1},  // 2.0775392 -> 0.9691153
        {0x40419DE1, 0x3F7ECBD7},  // 3.0252612 -> 0.99529785
        {0x4080289D, 0x3F7FD47B},  // 4.0049577 -> 0.99933594
        {0x00000000, 0x00000000},
        {0x80000000, 0x80000000},  // -0 keeps its sign
    };
    for (const auto& k : known)
        EXPECT_EQ(std::bit_cast<uint32_t>(tanh_single(std::bit_cast<float>(k.x))), k.th) << std::hex << "x 0x" << k.x;
}

}  // namespace
