#include "particle_load.h"

#include "periodic_grid.h"

float particle_position(int32_t k, long double u) {
    return static_cast<float>(cell_width * u + cell_width * static_cast<long double>(k));
}
