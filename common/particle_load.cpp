/*
 * Opens the set's unit, sets each particle's position and velocity in index order, and writes the
 * pair as one record; then it closes the unit. Every 256 consecutive indices share a cell.
 */
#include "particle_load.h"

#include "bell_deviate.h"
#include "list_record.h"
#include "output_unit.h"
#include "periodic_grid.h"
#include "uniform.h"

float particle_position(int32_t k, long double u) {
    // Summed at full precision and rounded once: k = 3 and u = 0.5 give 0.125 + 0.75 = 0.875.
    return static_cast<float>(cell_width * u + cell_width * static_cast<long double>(k));
}

void load_particles(const particle_set& set) {
    open_output_unit(set.unit, set.file, {set.source, set.open_line});
    for (int32_t i = 0; i < particles_per_set; ++i) {
        // Integer division groups indices by cell: index 300 lies in cell 1.
        const int32_t k = i / particles_per_cell;
        const long double u = draw_uniform();
        set.position[i] = particle_position(k, u);
        const float s = bell_deviate();
        set.velocity[i] = static_cast<float>(s + static_cast<long double>(set.velocity_shift));
        list_write_begin(set.unit, {set.source, set.write_line});
        list_write_real(set.position[i]);
        list_write_real(set.velocity[i]);
        list_write_end();
    }
    close_output_unit(set.unit, {set.source, set.close_line});
}
