#include "periodic_grid.h"

#include "single_math.h"

namespace {

// One running single-precision sum: the term is added at full precision and
// the result rounded at the store.
void accumulate(float& node, long double term) { node = static_cast<float>(node + term); }

}  // namespace

void clear_nodes(grid_nodes& grid) {
    for (float& node : grid.density) node = 0.0f;
    for (float& node : grid.neg_density) node = 0.0f;
    for (float& node : grid.neg_flux) node = 0.0f;
}

void deposit_particles(grid_nodes& grid, const float* position, const float* velocity, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const float x = position[i];
        const float v = velocity[i];
        const float q = static_cast<float>(x / static_cast<long double>(cell_width));
        int32_t k = floor_single(q);
        // A position of exactly 16.0, the top of the last cell, stays in that
        // cell with upper weight 1: all of it lands on node 64, which the fold
        // adds into node 0, the same point of the periodic line.
        if (k == grid_cells) k = grid_cells - 1;
        const float w = static_cast<float>((x + k * (-0.25L)) / cell_width);
        const float lower = static_cast<float>(1.0L - w);

        accumulate(grid.density[k], lower);
        accumulate(grid.density[k + 1], w);
        accumulate(grid.neg_density[k], -static_cast<long double>(lower));
        accumulate(grid.neg_density[k + 1], -static_cast<long double>(w));
        // The product of two singles is exact at full precision and enters
        // the sum unrounded.
        accumulate(grid.neg_flux[k], -static_cast<long double>(lower) * v);
        accumulate(grid.neg_flux[k + 1], -static_cast<long double>(w) * v);
    }
}

void fold_periodic(grid_nodes& grid) {
    accumulate(grid.density[0], grid.density[grid_cells]);
    accumulate(grid.neg_density[0], grid.neg_density[grid_cells]);
    accumulate(grid.neg_flux[0], grid.neg_flux[grid_cells]);
    grid.density[grid_cells] = grid.density[0];
    grid.neg_density[grid_cells] = grid.neg_density[0];
    grid.neg_flux[grid_cells] = grid.neg_flux[0];
}

void scale_nodes(grid_nodes& grid) {
    for (float& node : grid.density) node = static_cast<float>(node / static_cast<long double>(cell_width));
    for (float& node : grid.neg_density) node = static_cast<float>(node / static_cast<long double>(cell_width));
    for (float& node : grid.neg_flux) node = static_cast<float>(node / static_cast<long double>(cell_width));
}
