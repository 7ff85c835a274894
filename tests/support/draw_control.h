// Sets a generator's state so that its next values are chosen ones.
#pragma once

#include <cstdint>

#include "uniform.h"

inline uint32_t inverse_mod_2_32(uint32_t odd) {
    uint32_t inverse = odd;  // right to 3 bits; each step doubles them
    for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
    return inverse;
}

// The function form's next two values become n1/2^32 and n2/2^32: with z at
// 0 (or at 0x10000, which adds 1 and then 30903), n1 = x y and n2 = x y^2
// modulo 2^32 can be solved for x and y when the products are odd. n1 and n2
// must have the same parity.
inline void set_next_two_draws(uint32_t n1, uint32_t n2) {
    const bool odd = n1 & 1;
    legacy_z = odd ? 0 : 0x10000;
    const uint32_t product = n1 - (odd ? 0 : 1);
    const uint32_t product_y = n2 - (odd ? 0 : 30903);
    legacy_y = product_y * inverse_mod_2_32(product);
    legacy_x = product * inverse_mod_2_32(legacy_y);
}

inline void set_next_draw(uint32_t n) { set_next_two_draws(n, n); }

// The routine form's next output word becomes `word`: with word 0 at 0 the
// register's new word is word 1 XOR word 2, and word 3 at 0 steps to 0.
inline void set_next_output_word(uint32_t word) {
    rand_state[0] = 0;
    rand_state[1] = word;
    rand_state[2] = 0;
    rand_state[3] = 0;
}
