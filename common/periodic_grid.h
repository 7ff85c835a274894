// Linear-weight deposition of particles onto the 65 nodes of a periodic line
// of 64 cells of width 0.25; node 64 is the same point as node 0.
#pragma once

#include <cstdint>

constexpr int32_t grid_cells = 64;
constexpr float cell_width = 0.25f;

struct grid_nodes {
    float density[grid_cells + 1];
    float neg_density[grid_cells + 1];
    float neg_flux[grid_cells + 1];
};

void clear_nodes(grid_nodes& grid);
void deposit_particles(grid_nodes& grid, const float* position, const float* velocity, int32_t count);
void fold_periodic(grid_nodes& grid);
void scale_nodes(grid_nodes& grid);
