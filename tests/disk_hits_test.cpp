#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "disk_hits.h"
#include "routine_jump.h"
#include "support/stream_start.h"
#include "uniform.h"

namespace {

constexpr int32_t run_points = 100000000;

// The routine-form stream reached by jumping: the register advanced and
// word 3 looked up, never stepped through.
class JumpedStream : public testing::Test {
protected:
    void SetUp() override {
        restart_streams();
        make_register_jumps(jumps);
        tabulate_congruential(rand_state[3], word3);
        start = {{rand_state[0], rand_state[1], rand_state[2]}};
    }
    void TearDown() override { release_congruential(word3); }

    // rand_state after `calls` calls.
    void state_after(uint32_t calls, uint32_t state[4]) const {
        const xorshift_register r = advance_register(jumps, start, calls);
        for (int w = 0; w < 3; ++w) state[w] = r.word[w];
        state[3] = word3.after[congruential_index(word3, calls)];
    }
    // The output word of call n (from 1).
    uint32_t output_word(uint32_t n) const {
        uint32_t state[4];
        state_after(n, state);
        return state[2] ^ state[3];
    }

    register_jumps jumps;
    congruential_cycle word3;
    xorshift_register start;
};

TEST_F(JumpedStream, CongruentialCycleOfTheStartState) {
    EXPECT_EQ(word3.lead, 7469u);
    EXPECT_EQ(word3.period, 9181u);
}

TEST_F(JumpedStream, MatchesPlainSteppingAtSeveralDistances) {
    // Across the register's own length (3 words) and word 3's lead and first
    // wrap of its cycle, then far out.
    const uint32_t distances[] = {0, 1, 2, 3, 4, 95, 96, 97, 7468, 7469, 7470, 16649, 16650, 16651, 1000000};
    uint32_t calls = 0;
    for (uint32_t d : distances) {
        while (calls < d) xorshf96(), ++calls;
        uint32_t jumped[4];
        state_after(d, jumped);
        for (int w = 0; w < 4; ++w) EXPECT_EQ(jumped[w], rand_state[w]) << "after " << d << " calls, word " << w;
    }
}

TEST_F(JumpedStream, KnownOutputWords) {
    EXPECT_EQ(output_word(1), 0xFBE0E499u);
    EXPECT_EQ(output_word(10), 0x58DD4E33u);
    EXPECT_EQ(output_word(1000), 0x111FCD10u);
    EXPECT_EQ(output_word(1000000), 0x111A4308u);
}

TEST_F(JumpedStream, FirstTenPoints) {
    const struct { uint32_t m_x, m_y; bool hit; } known[] = {
        {16507108, 3702369, false}, {11743224, 2374308, true},   {4618966, 4861198, true},
        {11091449, 10314512, true}, {13586892, 10357898, true},  {15267345, 5572264, true},
        {5108040, 12693874, true},  {8124519, 12588166, true},   {16532134, 12847540, false},
        {5823822, 14490179, true},
    };
    for (uint32_t i = 1; i <= 10; ++i) {
        const auto& k = known[i - 1];
        const uint32_t m_x = output_word(i) >> 8;
        const uint32_t m_y = output_word(run_points + i) >> 8;
        EXPECT_EQ(m_x, k.m_x) << "point " << i;
        EXPECT_EQ(m_y, k.m_y) << "point " << i;
        EXPECT_EQ(is_disk_hit(m_x, m_y), k.hit) << "point " << i;
    }
    EXPECT_EQ(count_disk_hits(run_points, 10), 8);
}

// A copy of a cycle would give its table back twice.
static_assert(!std::is_copy_constructible_v<congruential_cycle> && !std::is_copy_assignable_v<congruential_cycle>);

TEST(CongruentialCycle, OtherStarts) {
    // 0 is a fixed point; a start already on the cycle has no lead.
    congruential_cycle zero;
    tabulate_congruential(0, zero);
    EXPECT_EQ(zero.lead, 0u);
    EXPECT_EQ(zero.period, 1u);
    release_congruential(zero);

    congruential_cycle from_start, on_cycle;
    tabulate_congruential(0xBD4A6263, from_start);
    tabulate_congruential(from_start.after[from_start.lead + 100], on_cycle);
    EXPECT_EQ(on_cycle.lead, 0u);
    EXPECT_EQ(on_cycle.period, from_start.period);
    for (uint32_t n = 0; n < on_cycle.period; ++n)
        ASSERT_EQ(on_cycle.after[n], from_start.after[congruential_index(from_start, from_start.lead + 100 + n)]) << n;
    release_congruential(on_cycle);
    release_congruential(from_start);
}

TEST(DiskHit, OnAndJustBeyondTheCircle) {
    const struct { uint32_t m_x, m_y; bool hit; } cases[] = {
        {0, 8388608, true},         // (-1, 0): distance exactly 1
        {0, 8391504, true},         // outside, but the distance rounds to 1
        {0, 8391505, false},
        {0, 8385712, true},         // the same below the centre
        {0, 8385711, false},
        {8391504, 0, true},         // and with the coordinates swapped
        {8391505, 0, false},
        {0, 0, false},              // the corner (-1, -1)
        {8388608, 8388608, true},   // the origin
        {16777215, 8388608, true},  // x = 1 - 2^-23, the largest
        {16777215, 16777215, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_disk_hit(c.m_x, c.m_y), c.hit) << c.m_x << ", " << c.m_y;
}

// The test as the points' coordinates and distance take it, in floating point.
bool literal_hit(uint32_t m_x, uint32_t m_y) {
    const float x = static_cast<float>(2.0L * (static_cast<float>(m_x) * 0x1p-24f) - 1.0L);
    const float y = static_cast<float>(2.0L * (static_cast<float>(m_y) * 0x1p-24f) - 1.0L);
    const long double s = static_cast<long double>(x) * x + static_cast<long double>(y) * y;
    const float distance = static_cast<float>(sqrtl(s));
    return distance <= 1.0f;
}

TEST(DiskHit, IntegerTestAgreesWithTheFloatingPointDistance) {
    // For k = m_x - 2^23, the l just inside and outside the circle on either
    // side of the centre: every k near the axes, every 61st elsewhere.
    constexpr int64_t half = 1 << 23;
    const struct { int64_t from, to, stride; } columns[] = {
        {-half, -half + 3000, 1}, {-half + 3000, -3000, 61}, {-3000, 3000, 1}, {3000, half - 3000, 61}, {half - 3000, half, 1}};
    int64_t compared = 0;
    for (const auto& c : columns)
        for (int64_t k = c.from; k < c.to; k += c.stride) {
            const int64_t edge = std::llround(std::sqrt(static_cast<double>(half * half - k * k)));
            for (int64_t l = edge - 4; l <= edge + 4; ++l)
                for (int64_t signed_l : {l, -l}) {
                    const int64_t m_y = signed_l + half;
                    if (m_y < 0 || m_y >= 2 * half) continue;
                    const uint32_t m_x = uint32_t(k + half);
                    ASSERT_EQ(is_disk_hit(m_x, uint32_t(m_y)), literal_hit(m_x, uint32_t(m_y)))
                        << "k " << k << ", l " << signed_l;
                    ++compared;
                }
        }
    EXPECT_GT(compared, 1000000);
}

// The count as the plain run takes it: the stream stepped through the first
// coordinates' values to reach the second ones, then both in lockstep. The
// checksum of the points' words changes with any one point, where the count
// would mostly stay.
struct stepped_points {
    int32_t hits = 0;
    uint32_t checksum = 0;
};

stepped_points step_through(int32_t points, int32_t counted) {
    uint32_t x[4], y[4];
    for (int w = 0; w < 4; ++w) x[w] = rand_state[w];
    for (int32_t i = 0; i < points; ++i) xorshf96();
    for (int w = 0; w < 4; ++w) y[w] = rand_state[w];
    stepped_points stepped;
    for (int32_t i = 0; i < counted; ++i) {
        for (int w = 0; w < 4; ++w) rand_state[w] = x[w];
        const uint32_t m_x = xorshf96() >> 8;
        for (int w = 0; w < 4; ++w) x[w] = rand_state[w], rand_state[w] = y[w];
        const uint32_t m_y = xorshf96() >> 8;
        for (int w = 0; w < 4; ++w) y[w] = rand_state[w];
        stepped.hits += is_disk_hit(m_x, m_y);
        stepped.checksum += point_words_term(m_x, m_y);
    }
    return stepped;
}

TEST(CountDiskHits, AgreesWithSteppingAroundTheLaneSplit) {
    // Lanes take whole periods after word 3's lead (7,469 calls, period
    // 9,181); the points before and behind them are counted one by one.
    constexpr int32_t points = 60000;
    constexpr int32_t lanes_begin = 7469, one_period_each = 7469 + 4 * 9181;
    const int32_t counted[] = {0, 1, lanes_begin - 1, lanes_begin, lanes_begin + 1, one_period_each - 1,
                               one_period_each, one_period_each + 1, points};
    for (int32_t c : counted) {
        restart_streams();
        const stepped_points stepped = step_through(points, c);
        restart_streams();
        EXPECT_EQ(count_disk_hits(points, c), stepped.hits) << "counted " << c;
        restart_streams();
        EXPECT_EQ(disk_words_checksum(points, c), stepped.checksum) << "counted " << c;
    }
}

TEST(CountDiskHits, LeavesTheStreamWhereTheDrawsWould) {
    restart_streams();
    for (int i = 0; i < 2 * 60000; ++i) xorshf96();
    uint32_t stepped[4];
    for (int w = 0; w < 4; ++w) stepped[w] = rand_state[w];
    restart_streams();
    count_disk_hits(60000, 1000);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(rand_state[w], stepped[w]) << "word " << w;
}

TEST(CountDiskHits, KnownCounts) {
    restart_streams();
    EXPECT_EQ(count_disk_hits(run_points, 10000000), 7854049);
    restart_streams();
    EXPECT_EQ(count_disk_hits(run_points, run_points), 78544961);
}

}  // namespace
