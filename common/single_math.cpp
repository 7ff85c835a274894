/*
 * Computes floor and tanh of single values through double precision, then narrows each result.
 */
#include "single_math.h"

#include <cmath>

int32_t floor_single(float value) {
    const double floored = std::floor(static_cast<double>(value));
    // Negated, so a NaN fails the test too.
    if (!(floored >= -2147483648.0 && floored <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(floored);
}

float tanh_single(float value) { return static_cast<float>(std::tanh(static_cast<double>(value))); }
