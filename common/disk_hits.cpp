#include "disk_hits.h"

#include <emmintrin.h>

#include <algorithm>

#include "routine_jump.h"
#include "uniform.h"

// Why the count is the one the plain run gives: point p (from 0) pairs the
// output words of calls p + 1 and points + p + 1, and output word n is word 2
// of the register after n steps XOR word 3 after n calls. Both parts can be
// had at any n directly (routine_jump.h), a point's outcome depends on its
// two words alone, and the count is a plain sum of outcomes. So the points
// may be counted in any split and order: here in segments, each started at
// its own position, four of them side by side in vector lanes.

bool is_disk_hit(uint32_t m_x, uint32_t m_y) {
    // x = 2 m_x/2^24 - 1 = k/2^23; the distance rounds to at most 1.0 exactly
    // when x^2 + y^2 <= 1 + 2^-23, that is k^2 + l^2 <= 2^46 + 2^23.
    const int64_t k = int64_t(m_x) - (1 << 23);
    const int64_t l = int64_t(m_y) - (1 << 23);
    return k * k + l * l <= (int64_t(1) << 46) + (int64_t(1) << 23);
}

namespace {

// SSE2, the x86-64 baseline, holds four 32-bit lanes or two doubles.
constexpr int lanes = 4;
typedef uint32_t u32_lanes __attribute__((vector_size(16)));
typedef int32_t i32_lanes __attribute__((vector_size(16)));
typedef double f64_pair __attribute__((vector_size(16)));
typedef int64_t i64_pair __attribute__((vector_size(16)));

struct run_streams {
    register_jumps jumps;
    congruential_cycle word3;
    xorshift_register start;
    uint32_t points;
};

// Lanes 0 and 1, and lanes 2 and 3, as doubles, exactly. Written with SSE2's
// cvtdq2pd: the generic conversion of the upper pair compiles to scalar code.
f64_pair low_pair(i32_lanes v) { return f64_pair(_mm_cvtepi32_pd(__m128i(v))); }
f64_pair high_pair(i32_lanes v) { return f64_pair(_mm_cvtepi32_pd(_mm_unpackhi_epi64(__m128i(v), __m128i(v)))); }

// is_disk_hit for two points, in double precision: |k|, |l| <= 2^23, so the
// squares and their sum are integers below 2^48 and every step is exact.
i64_pair disk_hit_pair(f64_pair k, f64_pair l) {
    const f64_pair limit = {0x1p46 + 0x1p23, 0x1p46 + 0x1p23};
    return k * k + l * l <= limit;  // -1 for a hit, 0 for a miss
}

// m_x times an odd number plus m_y is one to one in either word while the
// other stays, and the mixing after it is one to one on 32 bits: a change of
// one word always changes the term, and the mixing makes it unlikely that
// changes of several points cancel in the sum. Word is uint32_t or u32_lanes.
template <class Word>
Word words_term(Word m_x, Word m_y) {
    Word h = m_x * 0x9E3779B1u + m_y;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    return h ^ (h >> 13);
}

// What the count gathers from its points, one point or one lane group at a
// time: the program's hits, or the tests' checksum of the points' words.
struct hit_count {
    int32_t one_by_one = 0;
    i64_pair in_lanes = {0, 0};

    void add(uint32_t m_x, uint32_t m_y) { one_by_one += is_disk_hit(m_x, m_y); }
    void add(u32_lanes m_x, u32_lanes m_y) {
        const i32_lanes k = i32_lanes(m_x) - (1 << 23);
        const i32_lanes l = i32_lanes(m_y) - (1 << 23);
        in_lanes -= disk_hit_pair(low_pair(k), low_pair(l));
        in_lanes -= disk_hit_pair(high_pair(k), high_pair(l));
    }
    int32_t total() const { return one_by_one + int32_t(in_lanes[0] + in_lanes[1]); }
};

struct words_checksum {
    uint32_t one_by_one = 0;
    u32_lanes in_lanes = {0, 0, 0, 0};

    void add(uint32_t m_x, uint32_t m_y) { one_by_one += words_term(m_x, m_y); }
    void add(u32_lanes m_x, u32_lanes m_y) { in_lanes += words_term(m_x, m_y); }
    uint32_t total() const { return one_by_one + in_lanes[0] + in_lanes[1] + in_lanes[2] + in_lanes[3]; }
};

// The points first to end - 1, one at a time.
template <class Tally>
void count_plainly(const run_streams& run, uint32_t first, uint32_t end, Tally& tally) {
    if (first >= end) return;
    xorshift_register x = advance_register(run.jumps, run.start, first);
    xorshift_register y = advance_register(run.jumps, run.start, run.points + first);
    uint32_t x_at = congruential_index(run.word3, first + 1);
    uint32_t y_at = congruential_index(run.word3, uint64_t(run.points) + first + 1);
    for (uint32_t p = first; p < end; ++p) {
        const uint32_t m_x = (step_register(x) ^ run.word3.after[x_at]) >> 8;
        const uint32_t m_y = (step_register(y) ^ run.word3.after[y_at]) >> 8;
        x_at = next_congruential_index(run.word3, x_at);
        y_at = next_congruential_index(run.word3, y_at);
        tally.add(m_x, m_y);
    }
}

// The points first to first + lanes * span - 1, lane j taking the segment
// that starts at first + j * span. Every call counted here comes after word
// 3's lead, and span is a whole number of periods, so at each step all lanes
// of one coordinate see the same word 3.
template <class Tally>
void count_in_lanes(const run_streams& run, uint32_t first, uint32_t span, Tally& tally) {
    if (span == 0) return;
    xorshift_words<u32_lanes> x, y;
    for (int j = 0; j < lanes; ++j) {
        const xorshift_register x_j = advance_register(run.jumps, run.start, first + j * span);
        const xorshift_register y_j = advance_register(run.jumps, run.start, run.points + first + j * span);
        for (int w = 0; w < 3; ++w) {
            x.word[w][j] = x_j.word[w];
            y.word[w][j] = y_j.word[w];
        }
    }
    uint32_t x_at = congruential_index(run.word3, first + 1);
    uint32_t y_at = congruential_index(run.word3, uint64_t(run.points) + first + 1);
    for (uint32_t s = 0; s < span; ++s) {
        const u32_lanes m_x = (step_register(x) ^ run.word3.after[x_at]) >> 8;
        const u32_lanes m_y = (step_register(y) ^ run.word3.after[y_at]) >> 8;
        x_at = next_congruential_index(run.word3, x_at);
        y_at = next_congruential_index(run.word3, y_at);
        tally.add(m_x, m_y);
    }
}

template <class Tally>
Tally tally_points(int32_t points, int32_t counted) {
    run_streams run;
    make_register_jumps(run.jumps);
    tabulate_congruential(rand_state[3], run.word3);
    run.start = {{rand_state[0], rand_state[1], rand_state[2]}};
    run.points = uint32_t(points);

    // The first `lead` points are counted one at a time, so that every call
    // the lanes take finds word 3 on its cycle, and so are the points left
    // over behind the lanes' whole periods.
    const uint32_t total = uint32_t(counted);
    const uint32_t head = std::min(total, run.word3.lead);
    const uint32_t span = (total - head) / (lanes * run.word3.period) * run.word3.period;
    Tally tally;
    count_plainly(run, 0, head, tally);
    count_in_lanes(run, head, span, tally);
    count_plainly(run, head + lanes * span, total, tally);

    // The stream ends where the run's draws leave it.
    const uint32_t calls = 2 * run.points;
    const xorshift_register end = advance_register(run.jumps, run.start, calls);
    for (int w = 0; w < 3; ++w) rand_state[w] = end.word[w];
    rand_state[3] = run.word3.after[congruential_index(run.word3, calls)];
    release_congruential(run.word3);
    return tally;
}

}  // namespace

int32_t count_disk_hits(int32_t points, int32_t counted) { return tally_points<hit_count>(points, counted).total(); }

uint32_t disk_words_checksum(int32_t points, int32_t counted) {
    return tally_points<words_checksum>(points, counted).total();
}

uint32_t point_words_term(uint32_t m_x, uint32_t m_y) { return words_term(m_x, m_y); }
