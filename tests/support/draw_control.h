// Sets the function-form state so that its next two values are chosen ones:
// with z at 0 (or at 0x10000, which adds 1 and then 30903), n1 = x y and
// n2 = x y^2 modulo 2^32 can be solved for x and y when the products are odd.
// n1 and n2 must have the same parity.
#pragma once

#include <cstdint>

#include "uniform.h"

inline uint32_t inverse_mod_2_32(uint32_t odd) {
    uint32_t inverse = odd;  // right to 3 bits; each step doubles them
    for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
    return inverse;
}

inline void set_next_two_draws(uint32_t n1, uint32_t n2) {
    const bool odd = n1 & 1;
    legacy_z = odd ? 0 : 0x10000;
    const uint32_t product = n1 - (odd ? 0 : 1);
    const uint32_t product_y = n2 - (odd ? 0 : 30903);
    legacy_y = product_y * inverse_mod_2_32(product);
    legacy_x = product * inverse_mod_2_32(legacy_y);
}
