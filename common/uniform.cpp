/*
 * Keeps both process-wide stream states, each starting from fixed words. draw_uniform steps the
 * legacy triple and scales a 32-bit sum into [0, 1); xorshift96 steps rand_state through the
 * routine_step helpers, and fill_uniform keeps the top 24 bits of its output.
 */
#include "uniform.h"

#include "routine_step.h"

uint32_t legacy_z = 0x35172FDE;
uint32_t legacy_y = 0x01F70CEB;
uint32_t legacy_x = 0x34E3C321;

uint32_t rand_state[4] = {0x9B62C7C5, 0x46BC6141, 0x011ADE40, 0xBD4A6263};

long double draw_uniform() {
    const uint32_t old_x = legacy_x, old_y = legacy_y, old_z = legacy_z;
    legacy_x = old_y;
    legacy_y = old_x * old_y;
    legacy_z = 30903 * (old_z & 0xFFFF) + (old_z >> 16);  // below 2^31: never wraps
    // The sum wraps modulo 2^32, so the scaled value stays below 1.
    const uint32_t n = legacy_y + (legacy_z & 0xFFFF);
    return static_cast<long double>(n) * 0x1p-32L;
}

uint32_t xorshf96() {
    xorshift_register words = {{rand_state[0], rand_state[1], rand_state[2]}};
    const uint32_t w = step_register(words);
    const uint32_t r = congruential_step(rand_state[3]);
    rand_state[0] = words.word[0];
    rand_state[1] = words.word[1];
    rand_state[2] = w;
    rand_state[3] = r;
    return w ^ r;
}

void fill_uniform(float& v) {
    const uint32_t m = xorshf96() >> 8;
    v = static_cast<float>(m) * 0x1p-24f;  // exact: m has 24 bits
}
