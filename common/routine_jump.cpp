#include "routine_jump.h"

#include "heap_block.h"

namespace {

using register_matrix = xorshift_register[96];

bool bit_of(const xorshift_register& r, int b) { return (r.word[b / 32] >> (b % 32)) & 1; }

xorshift_register apply(const register_matrix& matrix, const xorshift_register& r) {
    xorshift_register image = {{0, 0, 0}};
    for (int b = 0; b < 96; ++b)
        if (bit_of(r, b))
            for (int w = 0; w < 3; ++w) image.word[w] ^= matrix[b].word[w];
    return image;
}

}  // namespace

void make_register_jumps(register_jumps& jumps) {
    for (int b = 0; b < 96; ++b) {
        xorshift_register unit = {{0, 0, 0}};
        unit.word[b / 32] = uint32_t(1) << (b % 32);
        step_register(unit);
        jumps.power[0][b] = unit;
    }
    for (int i = 1; i < 32; ++i)
        for (int b = 0; b < 96; ++b) jumps.power[i][b] = apply(jumps.power[i - 1], jumps.power[i - 1][b]);
}

xorshift_register advance_register(const register_jumps& jumps, const xorshift_register& from, uint32_t steps) {
    xorshift_register r = from;
    for (int i = 0; i < 32; ++i)
        if ((steps >> i) & 1) r = apply(jumps.power[i], r);
    return r;
}

void tabulate_congruential(uint32_t start, congruential_cycle& cycle) {
    // Brent: the tortoise waits where each stretch of doubling length begins
    // while the hare runs on. Once the tortoise sits on the cycle and a
    // stretch is at least a period long, the hare comes back to it, and the
    // steps it took since the tortoise last moved are the period.
    uint32_t stretch = 1, period = 1;
    uint32_t tortoise = start, hare = congruential_step(start);
    while (tortoise != hare) {
        if (stretch == period) {
            tortoise = hare;
            stretch *= 2;
            period = 0;
        }
        hare = congruential_step(hare);
        ++period;
    }
    // With the hare one period ahead, the two first meet where the cycle begins.
    tortoise = hare = start;
    for (uint32_t n = 0; n < period; ++n) hare = congruential_step(hare);
    uint32_t lead = 0;
    while (tortoise != hare) {
        tortoise = congruential_step(tortoise);
        hare = congruential_step(hare);
        ++lead;
    }

    cycle.lead = lead;
    cycle.period = period;
    cycle.after = static_cast<uint32_t*>(get_mem(size_t(lead + period) * sizeof(uint32_t)));
    cycle.after[0] = start;
    for (uint32_t n = 1; n < lead + period; ++n) cycle.after[n] = congruential_step(cycle.after[n - 1]);
}

void release_congruential(congruential_cycle& cycle) {
    free_mem(cycle.after);
    cycle.after = nullptr;
}

uint32_t congruential_index(const congruential_cycle& cycle, uint64_t calls) {
    if (calls < cycle.lead) return uint32_t(calls);
    return cycle.lead + uint32_t((calls - cycle.lead) % cycle.period);
}
