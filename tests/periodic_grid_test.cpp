/*
 * Exercises loading particles and depositing them on a periodic grid of grid_cells cells with
 * nodes 0 to grid_cells. load_both restarts the uniform streams and loads the background and beam
 * sets into files in a temporary folder. The LoadedGrid fixture does this once per suite and
 * shares the sets with its tests, which read them only. The checks cover where particles fall, how
 * unrounded draws enter positions, and the node values before and after fold_periodic and
 * scale_nodes. They also check that neg_density stays the exact negation of density, and how a
 * single particle lands on a node, is summed, or sits at position 16.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "particle_load.h"
#include "periodic_grid.h"
#include "real_text.h"
#include "support/stream_start.h"
#include "support/temp_folder.h"
#include "uniform.h"

namespace {

// The cell checks expect 256 particles of each set per cell, in index order.
constexpr int32_t particles = particles_per_set;

struct particle_sets {
    std::vector<float> back_position, back_velocity, beam_position, beam_velocity;
};

// Both sets as beamload loads them from the start of the stream, their
// files written in a folder of their own.
particle_sets load_both() {
    // Restarting first makes both sets the same whichever tests ran before.
    restart_streams();
    temp_folder folder;
    const std::string back_file = (folder / "beamload_backdata.txt").string();
    const std::string beam_file = (folder / "beamload_beamdata.txt").string();
    particle_sets sets;
    for (auto* array : {&sets.back_position, &sets.back_velocity, &sets.beam_position, &sets.beam_velocity})
        array->resize(particles);
    load_particles({sets.back_position.data(), sets.back_velocity.data(), 0.0f, 1, back_file, "beamload", 19, 33, 36});
    load_particles({sets.beam_position.data(), sets.beam_velocity.data(), 5.0f, 2, beam_file, "beamload", 42, 56, 59});
    return sets;
}

// real_text fills the buffer and returns the length used, which bounds the string.
std::string text(float value) {
    char buffer[real_text_capacity];
    return {buffer, real_text(value, buffer)};
}

// Bit patterns are compared, so a 0.0 against -0.0 or a changed NaN counts as a mismatch; j runs
// through node grid_cells inclusive.
void expect_negatives(const grid_nodes& grid) {
    for (int j = 0; j <= grid_cells; ++j)
        EXPECT_EQ(std::bit_cast<uint32_t>(grid.neg_density[j]), std::bit_cast<uint32_t>(-grid.density[j])) << j;
}

class LoadedGrid : public testing::Test {
protected:
    // Loaded once for the whole suite; TearDownTestSuite deletes it after the last test.
    static void SetUpTestSuite() { sets = new particle_sets(load_both()); }
    static void TearDownTestSuite() { delete sets; }
    static particle_sets* sets;
};
particle_sets* LoadedGrid::sets = nullptr;

TEST_F(LoadedGrid, EveryCellHoldsItsParticles) {
    std::vector<int> per_cell(grid_cells, 0);
    for (const auto* positions : {&sets->back_position, &sets->beam_position})
        for (int32_t i = 0; i < particles; ++i) {
            // The cell width is 0.25 and the division is done in long double, so the cell is the
            // truncated quotient; particle i is expected in cell i / 256.
            const int cell = int(positions->at(i) / 0.25L);
            EXPECT_EQ(cell, i / 256) << i;
            ++per_cell.at(cell);
        }
    // 256 from each of the two sets gives 512 per cell.
    for (int count : per_cell) EXPECT_EQ(count, 512);
}

TEST_F(LoadedGrid, PositionDrawEntersUnrounded) {
    // Background particle 270 lies in cell 1; its draw is value 7 x 270 - 6.
    restart_streams();
    long double u = 0;
    // 7 x 270 - 6 = 1884 draws are made from the start of the stream, and u keeps the last.
    for (int value = 1; value <= 7 * 270 - 6; ++value) u = draw_uniform();
    EXPECT_EQ(text(particle_position(1, u)), "0.39962068");
    // Rounding the draw to single first changes the result (0.39962068 becomes 0.3996207), so the
    // next line shows that the stored index 269 (particle 270) used the long double draw.
    EXPECT_EQ(text(particle_position(1, static_cast<float>(u))), "0.3996207");
    EXPECT_EQ(sets->back_position[269], particle_position(1, u));
}

TEST_F(LoadedGrid, DepositFoldAndScale) {
    grid_nodes grid;
    clear_nodes(grid);
    deposit_particles(grid, sets->back_position.data(), sets->back_velocity.data(), particles);
    expect_negatives(grid);
    deposit_particles(grid, sets->beam_position.data(), sets->beam_velocity.data(), particles);
    expect_negatives(grid);
    // Before the fold, nodes 0 and 64 differ; afterwards both hold (247.6087 + 258.54593) x 4 =
    // 2024.6185, and the flux (-596.8237 - 657.13275) x 4 = -5015.826.
    EXPECT_EQ(text(grid.density[0]), "247.6087");
    EXPECT_EQ(text(grid.density[64]), "258.54593");
    EXPECT_EQ(text(grid.neg_flux[0]), "-596.8237");
    EXPECT_EQ(text(grid.neg_flux[64]), "-657.13275");

    fold_periodic(grid);
    scale_nodes(grid);
    expect_negatives(grid);
    for (int j : {0, 64}) {
        EXPECT_EQ(text(grid.density[j]), "2024.6185");
        EXPECT_EQ(text(grid.neg_density[j]), "-2024.6185");
        EXPECT_EQ(text(grid.neg_flux[j]), "-5015.826");
    }
    const struct { int j; const char *density, *neg_flux; } nodes[] = {
        {1, "2140.7302", "-5466.146"}, {2, "2016.1235", "-4896.1465"},
        {32, "2064.6157", "-5208.6235"}, {63, "2034.1628", "-5109.8755"}};
    for (const auto& node : nodes) {
        EXPECT_EQ(text(grid.density[node.j]), node.density) << node.j;
        EXPECT_EQ(text(grid.neg_flux[node.j]), node.neg_flux) << node.j;
    }

    // Nodes 0 to 63 are summed in double, leaving out node 64, which repeats node 0 after the
    // fold; the density falls just short of 32,768 particles x 4 = 131072.
    double density_sum = 0, flux_sum = 0;
    for (int j = 0; j < grid_cells; ++j) density_sum += grid.density[j], flux_sum += grid.neg_flux[j];
    EXPECT_EQ(density_sum, 131071.99719238281);
    EXPECT_EQ(flux_sum, -328622.81640625);
}

// Each particle is deposited alone with velocity 1, and its two node weights are added in long
// double so their exact sum is tested; only the 151 positions below 0.125 fall short of 1.
TEST_F(LoadedGrid, StoredWeightsFallShortOfOneOnlyLowInCellZero) {
    int short_of_one = 0;
    for (const auto* positions : {&sets->back_position, &sets->beam_position})
        for (float x : *positions) {
            grid_nodes grid;
            clear_nodes(grid);
            const float v = 1.0f;
            deposit_particles(grid, &x, &v, 1);
            const int k = int(x / 0.25L);
            if (static_cast<long double>(grid.density[k]) + grid.density[k + 1] != 1.0L) {
                ++short_of_one;
                EXPECT_LT(x, 0.125f);
            }
        }
    EXPECT_EQ(short_of_one, 151);
}

grid_nodes deposit_one(float x, float v) {
    grid_nodes grid;
    clear_nodes(grid);
    deposit_particles(grid, &x, &v, 1);
    return grid;
}

// 0.5 / 0.25 = 2 exactly, so node 2 takes all the weight, and neg_flux holds the negated velocity.
TEST(PeriodicGrid, WholeWeightOnANodeItLiesOn) {
    const grid_nodes on_node = deposit_one(0.5f, 3.0f);
    EXPECT_EQ(on_node.density[2], 1.0f);
    EXPECT_EQ(on_node.density[3], 0.0f);
    EXPECT_EQ(on_node.neg_flux[2], -3.0f);

    const grid_nodes at_zero = deposit_one(0.0f, 1.0f);
    EXPECT_EQ(at_zero.density[0], 1.0f);
    EXPECT_EQ(at_zero.density[1], 0.0f);
}

TEST(PeriodicGrid, SumsAtFullPrecisionBeforeTheStore) {
    // Particle 1 gives node 0 a flux of 1. Particle 2's lower weight is
    // 812825 x 2^-20, and its term (2^30 + 1) x 2^-54: the sum 1 + 2^-24 +
    // 2^-54 lies just above the midpoint of two singles. In double the 2^-54
    // is lost and the tie goes to 1.0.
    const float position[2] = {0.0f, 235751 * 0x1p-22f};
    const float velocity[2] = {-1.0f, -1321 * 0x1p-34f};
    grid_nodes grid;
    clear_nodes(grid);
    deposit_particles(grid, position, velocity, 2);
    // neg_flux holds negated velocities, so the two negative velocities add positive flux; the
    // expected value is the single just above 1.
    EXPECT_EQ(grid.neg_flux[0], 1.0f + 0x1p-23f);
}

// The grid between guard values, every node but those of the last cell
// marked too: a signalling NaN, which any arithmetic turns quiet and so
// changes. A write past node 64 lands in the next array's node 0 or behind
// the grid, and shows as a changed mark even where no sanitizer looks.
struct guarded_grid {
    static constexpr uint32_t mark = 0x7FA5A5A5;
    static constexpr int guards = 4;
    float before[guards];
    grid_nodes grid;
    float after[guards];

    // Nodes 0 to grid_cells - 2 of each array get the mark; the last cell's two nodes start at 0
    // so a deposit there has real numbers to add to.
    guarded_grid() {
        const float marked = std::bit_cast<float>(mark);
        std::ranges::fill(before, marked);
        std::ranges::fill(after, marked);
        for (float* nodes : {grid.density, grid.neg_density, grid.neg_flux}) {
            std::fill_n(nodes, grid_cells - 1, marked);
            nodes[grid_cells - 1] = nodes[grid_cells] = 0.0f;
        }
    }

    // Every mark but those of the last cell's two nodes is still there.
    void expect_marks_untouched() const {
        for (int j = 0; j < guards; ++j) {
            EXPECT_EQ(std::bit_cast<uint32_t>(before[j]), mark) << "guard before the grid, " << j;
            EXPECT_EQ(std::bit_cast<uint32_t>(after[j]), mark) << "guard behind the grid, " << j;
        }
        const struct { const char* name; const float* nodes; } arrays[] = {
            {"density", grid.density}, {"neg_density", grid.neg_density}, {"neg_flux", grid.neg_flux}};
        for (const auto& array : arrays)
            for (int j = 0; j < grid_cells - 1; ++j)
                EXPECT_EQ(std::bit_cast<uint32_t>(array.nodes[j]), mark) << array.name << " node " << j;
    }
};
// No padding between the members, so a write one node past an array's end lands on a mark or a
// guard.
static_assert(sizeof(guarded_grid) == sizeof(float) * (2 * guarded_grid::guards + 3 * (grid_cells + 1)),
              "the guards and the three node arrays lie next to each other");

TEST(PeriodicGrid, PositionSixteenWritesNoNodePastSixtyFour) {
    guarded_grid guarded;
    // 16 / 0.25 = 64, the last node, so any weight for the node above would fall outside the
    // array.
    const float x = 16.0f, v = 2.0f;
    deposit_particles(guarded.grid, &x, &v, 1);
    guarded.expect_marks_untouched();
    EXPECT_EQ(guarded.grid.density[64], 1.0f);
}

TEST(PeriodicGrid, PositionSixteenLandsOnNodeSixtyFourThenNodeZero) {
    grid_nodes grid = deposit_one(16.0f, 2.0f);
    EXPECT_EQ(grid.density[63], 0.0f);
    EXPECT_EQ(grid.density[64], 1.0f);
    EXPECT_EQ(grid.neg_flux[64], -2.0f);
    // The fold copies node 64 into node 0 and leaves node 64 as it was, and neg_density[0] follows
    // density[0].
    fold_periodic(grid);
    EXPECT_EQ(grid.density[0], 1.0f);
    EXPECT_EQ(grid.density[64], 1.0f);
    EXPECT_EQ(grid.neg_density[0], -1.0f);
    EXPECT_EQ(grid.neg_flux[0], -2.0f);
    for (int j = 1; j < 64; ++j) EXPECT_EQ(grid.density[j], 0.0f) << j;
}

}  // namespace
