// Starting the routine-form stream at any position without stepping through
// the values before it. Its state splits in two parts that meet only in the
// output word (word 2 XOR word 3): words 0 to 2 form a xorshift register that
// is linear over GF(2) and never reads word 3, and word 3 depends on nothing
// but itself.
#pragma once

#include <cstdint>

#include "routine_step.h"

// The step is a 96 x 96 matrix over GF(2); power[i] is that matrix raised to
// 2^i, held as the images of the 96 unit vectors (bit b of the register is
// bit b % 32 of word b / 32). Any advance below 2^32 steps is a product of
// some of them.
struct register_jumps {
    xorshift_register power[32][96];
};

void make_register_jumps(register_jumps& jumps);

// The register `steps` steps after `from`.
xorshift_register advance_register(const register_jumps& jumps, const xorshift_register& from, uint32_t steps);

// Word 3's successive values. Its product is cut to 32 bits before the
// remainder, which makes it fall into a short cycle: every value it ever
// takes fits in a small table. The table is the shared layer's own memory,
// held by the one cycle that tabulated it until release_congruential: a cycle
// cannot be copied, or the copy would give the table back a second time.
struct congruential_cycle {
    uint32_t* after = nullptr;  // after[n]: word 3 after n calls, n < lead + period
    uint32_t lead = 0;          // calls before word 3 is on its cycle
    uint32_t period = 0;

    congruential_cycle() = default;
    congruential_cycle(const congruential_cycle&) = delete;
    congruential_cycle& operator=(const congruential_cycle&) = delete;
};

// Finds the lead and the period from `start` by Brent's cycle detection and
// tabulates the values into an empty cycle.
void tabulate_congruential(uint32_t start, congruential_cycle& cycle);
void release_congruential(congruential_cycle& cycle);

// Where in `after` word 3 stands after `calls` calls.
uint32_t congruential_index(const congruential_cycle& cycle, uint64_t calls);

// The index one call later.
inline uint32_t next_congruential_index(const congruential_cycle& cycle, uint32_t index) {
    return ++index == cycle.lead + cycle.period ? cycle.lead : index;
}
