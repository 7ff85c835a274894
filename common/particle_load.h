// Loading one of beamload's particle sets onto the periodic line, cell by
// cell: each particle placed in its cell, given a bell deviate as velocity,
// and written at once as one record to the set's file.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int32_t particles_per_set = 16384;
constexpr int32_t particles_per_cell = 256;

struct particle_set {
    float* position;  // particles_per_set elements each
    float* velocity;
    float velocity_shift;  // added to each deviate at full precision; 0 adds nothing
    int64_t unit;
    std::string_view file;
    const char* source;                     // the program, and the lines of
    int open_line, write_line, close_line;  // its statements: the loci
};

// The position of a particle of cell k from its draw u: 0.25 u + 0.25 k,
// exact at full precision and rounded once, at the store. Rounding u first
// would move some particles.
float particle_position(int32_t k, long double u);

// Opens the set's unit, loads and writes particles_per_set particles in
// index order, seven draws each, and closes the unit.
void load_particles(const particle_set& set);
