#include "bell_deviate.h"

#include "uniform.h"

float bell_deviate() {
    // Every value here is a multiple of 2^-32 below 4 in magnitude, so each
    // subtraction and addition is exact; the two stores are the only
    // roundings, and the draw must not be rounded before the subtraction.
    float sum = +0.0f;
    for (int pass = 0; pass < 6; ++pass) {
        const float term = static_cast<float>(draw_uniform() - 0.5L);
        sum = static_cast<float>(static_cast<long double>(sum) + term);
    }
    return sum;
}
