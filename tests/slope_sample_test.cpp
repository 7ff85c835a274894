#include <gtest/gtest.h>

#include "slope_sample.h"
#include "support/draw_control.h"
#include "support/stream_start.h"
#include "single_math.h"
#include "unit_bins.h"

namespace {

TEST(SlopeSample, FirstCallsFromTheStart) {
    restart_streams();
    const float first[] = {6.252618f, 4.809654f, 3.9345932f, 4.4922686f, 0.369317f, 6.8789263f, 5.325336f};
    for (float expected : first) EXPECT_EQ(slope_sample(), expected);
}

TEST(SlopeSample, FirstCallAcceptsItsFirstProposal) {
    restart_streams();
    EXPECT_EQ(slope_sample(), 6.25261783599853515625f);
    // Two draws taken: the next value is the stream's third.
    EXPECT_EQ(draw_uniform(), 0.48096542828716337680816650390625L);
}

TEST(SlopeSample, SeventhCallRejectsThenAccepts) {
    restart_streams();
    for (int call = 1; call <= 6; ++call) slope_sample();
    // Values 13 and 14 propose 7.9980826 and reject it; 15 and 16 accept 5.325336.
    const uint32_t z = legacy_z, y = legacy_y, x = legacy_x;
    const float rejected = static_cast<float>(10.0L * draw_uniform());
    const float u1 = static_cast<float>(draw_uniform());
    EXPECT_EQ(rejected, 7.9980826f);
    EXPECT_EQ(slope_density(rejected), 0.33498806f);
    EXPECT_EQ(u1, 0.8246413f);
    const float accepted = static_cast<float>(10.0L * draw_uniform());
    EXPECT_EQ(slope_density(accepted), 0.5618921f);
    EXPECT_EQ(static_cast<float>(draw_uniform()), 0.49896315f);

    legacy_z = z, legacy_y = y, legacy_x = x;
    EXPECT_EQ(slope_sample(), 5.325336f);
}

TEST(SlopeSample, DensityValues) {
    const struct { float x, f; } density[] = {
        {0.0f, 0.9999697f},     {5.0f, 0.6666667f},     {6.252618f, 0.3836613f},
        {4.809654f, 0.7293599f}, {3.9345932f, 0.9292415f},
        // Rounding 2 - th to single before dividing would give 0.8227253.
        {4.4922686f, 0.82272524f},
        {9.999999f, 0.3333636f}, {10.0f, 0.3333636f},
    };
    for (const auto& k : density) EXPECT_EQ(slope_density(k.x), k.f) << k.x;

    // th of t = x - 5, as the density takes it.
    const struct { float x, th; } tangent[] = {
        {0.0f, -0.9999092f}, {6.252618f, 0.8490161f}, {4.4922686f, -0.46817577f},
        {9.999999f, 0.9999092f}, {10.0f, 0.9999092f}};
    for (const auto& k : tangent) EXPECT_EQ(tanh_single(static_cast<float>(k.x - 5.0L)), k.th) << k.x;
}

// One call of slope_sample whose first proposal takes the chosen values n1
// (position) and n2 (test). Returns whether it stopped at that proposal.
bool accepts_first_proposal(uint32_t n1, uint32_t n2, float& x) {
    set_next_two_draws(n1, n2);
    EXPECT_EQ(draw_uniform(), n1 * 0x1p-32L);
    EXPECT_EQ(draw_uniform(), n2 * 0x1p-32L);
    const uint32_t z_after_two = legacy_z, y_after_two = legacy_y;
    set_next_two_draws(n1, n2);
    x = slope_sample();
    return legacy_z == z_after_two && legacy_y == y_after_two;
}

TEST(SlopeSample, TestValueEqualToTheDensityAccepts) {
    // A proposal near 4.49 (n1 odd), tested with a draw that stores as its
    // density exactly: f x 2^32 is even, and one more still rounds to f.
    const uint32_t n1 = 1929392011u;
    const float x = static_cast<float>(10.0L * n1 * 0x1p-32L);
    const float f = slope_density(x);
    const uint32_t n2 = static_cast<uint32_t>(static_cast<long double>(f) * 0x1p32L) + 1;
    ASSERT_EQ(static_cast<float>(n2 * 0x1p-32L), f);
    float result;
    EXPECT_TRUE(accepts_first_proposal(n1, n2, result));
    EXPECT_EQ(result, x);
    // The next larger test value rejects.
    const uint32_t above = static_cast<uint32_t>(static_cast<long double>(f) * 0x1p32L) + 257;
    ASSERT_GT(static_cast<float>(above * 0x1p-32L), f);
    EXPECT_FALSE(accepts_first_proposal(n1, above, result));
}

TEST(SlopeSample, TestValueOfOneRejectsEverywhere) {
    // f is below 1 at x = 0, where it is largest.
    float result;
    EXPECT_FALSE(accepts_first_proposal(1, 4294967295u, result));
    EXPECT_FALSE(accepts_first_proposal(2147483649u, 4294967295u, result));
}

TEST(SlopeSample, ProposalReachesTenFromItsThreshold) {
    float result;
    ASSERT_TRUE(accepts_first_proposal(4294967092u, 2, result));
    EXPECT_EQ(result, 10.0f);
    ASSERT_TRUE(accepts_first_proposal(4294967091u, 1, result));
    EXPECT_EQ(result, 9.999999f);
    EXPECT_EQ(result, 10.0f - 0x1p-20f);
}

TEST(UnitBins, IntegralPositionsStartTheirBin) {
    const struct { float position; int32_t bin; } known[] = {
        {0.0f, 1}, {0.5f, 1}, {1.0f, 2}, {9.0f, 10}, {9.999999f, 10},
        {10.0f, 10},  // the top of the last bin is counted in it
    };
    for (const auto& k : known) EXPECT_EQ(unit_bin(k.position, 10), k.bin) << k.position;
}

}  // namespace
