// slopebins: 200,000 slope-density positions drawn and discarded, the next
// 200,000 counted in ten bins of width 1, one record per bin to
// slopebins.txt.
#include "heap_block.h"
#include "list_record.h"
#include "output_unit.h"
#include "run_frame.h"
#include "slope_sample.h"
#include "unit_bins.h"

namespace {

constexpr const char* source = "slopebins";

void slopebins() {
    constexpr int32_t pass_length = 200000;
    constexpr int32_t bins = 10;
    // Holds one pass of positions; released by temp_free at the end.
    auto* sample_position = static_cast<float*>(temp_alloc(pass_length * sizeof(float)));
    float bin_count[bins];
    float bin_number[bins];

    open_output_unit(1, "slopebins.txt", {source, 10});

    // The first pass only advances the stream: its positions are overwritten below and never
    // counted.
    for (int32_t i = 0; i < pass_length; ++i) sample_position[i] = slope_sample();

    for (float& count : bin_count) count = 0.0f;
    for (int32_t i = 0; i < pass_length; ++i) {
        sample_position[i] = slope_sample();
        // slope_sample gives positions in [0, 10], so k is 1 to 10 and k - 1 indexes the array.
        const int32_t k = unit_bin(sample_position[i], bins);
        // The sum is formed in long double and stored to single; it stays exact, since the counts
        // stay far below 2^24.
        bin_count[k - 1] = static_cast<float>(bin_count[k - 1] + 1.0L);
    }

    for (int32_t j = 1; j <= bins; ++j) {
        bin_number[j - 1] = static_cast<float>(j);
        list_write_begin(1, {source, 44});
        // The bin centre: bin 3 gives 2.5.
        list_write_real(static_cast<float>(bin_number[j - 1] - 0.5L));
        list_write_real(bin_count[j - 1]);
        list_write_end();
    }
    close_output_unit(1, {source, 47});

    temp_free(sample_position);
}

}  // namespace

int main() { run_main_procedure(slopebins); }
