// The floor and the hyperbolic tangent of a single-precision value, as every
// program computes them: through double precision.
#pragma once

#include <cstdint>

// The double-precision floor of the widened value, truncated to 32 bits; a
// NaN, an infinity or a result out of range gives INT32_MIN.
int32_t floor_single(float value);

// The double-precision tanh of the widened value, rounded to single.
float tanh_single(float value);
