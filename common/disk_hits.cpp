#include "disk_hits.h"

#include "uniform.h"

bool is_disk_hit(uint32_t m_x, uint32_t m_y) {
    // x = 2 m_x/2^24 - 1 = k/2^23; the distance rounds to at most 1.0 exactly
    // when x^2 + y^2 <= 1 + 2^-23, that is k^2 + l^2 <= 2^46 + 2^23.
    const int64_t k = int64_t(m_x) - (1 << 23);
    const int64_t l = int64_t(m_y) - (1 << 23);
    return k * k + l * l <= (int64_t(1) << 46) + (int64_t(1) << 23);
}

int32_t count_disk_hits(int32_t points, int32_t counted) {
    uint32_t saved[4];
    for (int w = 0; w < 4; ++w) saved[w] = rand_state[w];

    uint32_t y_state[4];
    for (int32_t i = 0; i < points; ++i) xorshf96();
    for (int w = 0; w < 4; ++w) y_state[w] = rand_state[w];

    uint32_t x_state[4];
    for (int w = 0; w < 4; ++w) x_state[w] = saved[w];

    int32_t hits = 0;
    for (int32_t i = 0; i < counted; ++i) {
        for (int w = 0; w < 4; ++w) rand_state[w] = x_state[w];
        const uint32_t m_x = xorshf96() >> 8;
        for (int w = 0; w < 4; ++w) x_state[w] = rand_state[w], rand_state[w] = y_state[w];
        const uint32_t m_y = xorshf96() >> 8;
        for (int w = 0; w < 4; ++w) y_state[w] = rand_state[w];
        hits += is_disk_hit(m_x, m_y);
    }
    for (int w = 0; w < 4; ++w) rand_state[w] = saved[w];
    return hits;
}
