// slopedraw: 250 positions from the slope density, one per record, to
// slopedraw.txt.
#include "list_record.h"
#include "output_unit.h"
#include "run_frame.h"
#include "slope_sample.h"

namespace {

constexpr const char* source = "slopedraw";

void slopedraw() {
    constexpr int32_t samples = 250;
    float sample_position[samples];

    // Unit 1 stays open across the loop, one record per position, until close_output_unit.
    open_output_unit(1, "slopedraw.txt", {source, 8});
    for (int32_t i = 0; i < samples; ++i) {
        // Each position is stored before it is written, so the array ends holding all 250 draws.
        sample_position[i] = slope_sample();
        list_write_begin(1, {source, 20});
        list_write_real(sample_position[i]);
        list_write_end();
    }
    close_output_unit(1, {source, 23});
}

}  // namespace

int main() { run_main_procedure(slopedraw); }
