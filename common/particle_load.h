#pragma once

#include <cstdint>

// The position of a particle of cell k from its draw u: 0.25 u + 0.25 k,
// exact at full precision and rounded once, at the store. Rounding u first
// would move some particles.
float particle_position(int32_t k, long double u);
