// beamload: background and beam particles loaded cell by cell, written to
// their files, deposited onto the periodic grid, and the grid written.
#include <string_view>

#include "bell_deviate.h"
#include "heap_block.h"
#include "list_record.h"
#include "output_unit.h"
#include "particle_load.h"
#include "periodic_grid.h"
#include "run_frame.h"
#include "uniform.h"

namespace {

constexpr const char* source = "beamload";
constexpr int32_t particles = 16384;
constexpr int32_t particles_per_cell = 256;
constexpr float drift = 5.0f;

struct particle_set {
    float* position;
    float* velocity;
    float velocity_shift;  // added to each deviate at full precision; 0 adds nothing
    int64_t unit;
    std::string_view file;
    int open_line, write_line, close_line;
};

void load_particles(const particle_set& set) {
    open_output_unit(set.unit, set.file, {source, set.open_line});
    for (int32_t i = 0; i < particles; ++i) {
        const int32_t k = i / particles_per_cell;
        const long double u = draw_uniform();
        set.position[i] = particle_position(k, u);
        const float s = bell_deviate();
        set.velocity[i] = static_cast<float>(s + static_cast<long double>(set.velocity_shift));
        list_write_begin(set.unit, {source, set.write_line});
        list_write_real(set.position[i]);
        list_write_real(set.velocity[i]);
        list_write_end();
    }
    close_output_unit(set.unit, {source, set.close_line});
}

void beamload() {
    auto* back_velocity = static_cast<float*>(temp_alloc(particles * sizeof(float)));
    float back_position[particles];
    float beam_position[particles];
    float beam_velocity[particles];
    grid_nodes grid;
    float node_position[grid_cells + 1];

    load_particles({back_position, back_velocity, 0.0f, 1, "beamload_backdata.txt", 19, 33, 36});
    load_particles({beam_position, beam_velocity, drift, 2, "beamload_beamdata.txt", 42, 56, 59});

    clear_nodes(grid);
    deposit_particles(grid, back_position, back_velocity, particles);
    deposit_particles(grid, beam_position, beam_velocity, particles);
    fold_periodic(grid);
    scale_nodes(grid);

    open_output_unit(3, "beamload_grid.txt", {source, 108});
    for (int32_t j = 0; j <= grid_cells; ++j) {
        node_position[j] = static_cast<float>(cell_width * static_cast<long double>(j));
        list_write_begin(3, {source, 113});
        list_write_real(node_position[j]);
        list_write_real(grid.density[j]);
        list_write_real(grid.neg_density[j]);
        list_write_real(grid.neg_flux[j]);
        list_write_end();
    }
    close_output_unit(3, {source, 116});

    temp_free(back_velocity);
}

}  // namespace

int main() { run_main_procedure(beamload); }
