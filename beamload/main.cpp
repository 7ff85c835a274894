// beamload: background and beam particles loaded cell by cell, written to
// their files, deposited onto the periodic grid, and the grid written.
#include "heap_block.h"
#include "list_record.h"
#include "output_unit.h"
#include "particle_load.h"
#include "periodic_grid.h"
#include "run_frame.h"

namespace {

constexpr const char* source = "beamload";
constexpr float drift = 5.0f;

void beamload() {
    // Taken from temp_alloc and returned by temp_free at the end of the procedure; the other
    // arrays live on the stack.
    auto* back_velocity = static_cast<float*>(temp_alloc(particles_per_set * sizeof(float)));
    float back_position[particles_per_set];
    float beam_position[particles_per_set];
    float beam_velocity[particles_per_set];
    grid_nodes grid;
    float node_position[grid_cells + 1];

    // Background particles have no drift and use unit 1; the beam uses drift and unit 2. Both fill
    // particles_per_set entries.
    load_particles({back_position, back_velocity, 0.0f, 1, "beamload_backdata.txt", source, 19, 33, 36});
    load_particles({beam_position, beam_velocity, drift, 2, "beamload_beamdata.txt", source, 42, 56, 59});

    // Both sets deposit onto one cleared grid, so the periodic fold and the scaling act on their
    // combined sums.
    clear_nodes(grid);
    deposit_particles(grid, back_position, back_velocity, particles_per_set);
    deposit_particles(grid, beam_position, beam_velocity, particles_per_set);
    fold_periodic(grid);
    scale_nodes(grid);

    open_output_unit(3, "beamload_grid.txt", {source, 108});
    // Inclusive bound: grid_cells + 1 nodes, matching node_position's size.
    for (int32_t j = 0; j <= grid_cells; ++j) {
        // The product is formed in long double and rounded to float once.
        node_position[j] = static_cast<float>(cell_width * static_cast<long double>(j));
        list_write_begin(3, {source, 113});
        list_write_real(node_position[j]);
        list_write_real(grid.density[j]);
        list_write_real(grid.neg_density[j]);
        list_write_real(grid.neg_flux[j]);
        list_write_end();
    }
    close_output_unit(3, {source, 116});

    // Matches the temp_alloc above; nothing else here is heap memory.
    temp_free(back_velocity);
}

}  // namespace

int main() { run_main_procedure(beamload); }
