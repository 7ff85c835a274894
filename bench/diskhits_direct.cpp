// diskhits_direct: diskhits written the straightforward way, step for step:
// both coordinate arrays filled with one fill_uniform call per element, mapped
// to [-1, 1) in place, and every distance taken by a square root at full
// precision. It prints the same two records and is the yardstick that the
// fast count in diskhits is timed against.
#include <cmath>
#include <cstdint>

#include "heap_block.h"
#include "list_record.h"
#include "run_frame.h"
#include "uniform.h"

namespace {

constexpr const char* source = "diskhits";

void diskhits_direct() {
    constexpr int32_t n = 100000000;
    constexpr float divisor = 100000000.0f;
    constexpr float area_factor = 4.0f;

    auto* point_x = static_cast<float*>(temp_alloc(n * int32_t(sizeof(float))));
    auto* point_y = static_cast<float*>(temp_alloc(n * int32_t(sizeof(float))));

    for (int32_t i = 0; i < n; ++i) fill_uniform(point_x[i]);
    for (int32_t i = 0; i < n; ++i) fill_uniform(point_y[i]);

    for (int32_t i = 0; i < n; ++i) point_x[i] = static_cast<float>(2.0L * point_x[i] - 1.0L);
    for (int32_t i = 0; i < n; ++i) point_y[i] = static_cast<float>(2.0L * point_y[i] - 1.0L);

    int32_t hits = 0;
    for (int32_t i = 0; i < n; ++i) {
        const long double s = static_cast<long double>(point_x[i]) * point_x[i] +
                              static_cast<long double>(point_y[i]) * point_y[i];
        const float distance = static_cast<float>(sqrtl(s));
        if (distance <= 1.0f) ++hits;
    }

    const float fraction = static_cast<float>(static_cast<long double>(hits) / divisor);
    list_write_begin(standard_output_unit, {source, 21});
    list_write_text("N_lucky / N_total = ");
    list_write_real(fraction);
    list_write_end();

    const float area = static_cast<float>(static_cast<long double>(hits) / divisor * area_factor);
    list_write_begin(standard_output_unit, {source, 22});
    list_write_text("The area of a circle is ");
    list_write_real(area);
    list_write_text("r*r");
    list_write_end();

    temp_free(point_x);
    temp_free(point_y);
}

}  // namespace

int main() { run_main_procedure(diskhits_direct); }
