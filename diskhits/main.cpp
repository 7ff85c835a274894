// diskhits: the fraction of 100,000,000 uniform points of [-1, 1) x [-1, 1)
// that fall in the unit disk, and four times it as the disk's area.
#include "disk_hits.h"
#include "list_record.h"
#include "run_frame.h"

namespace {

constexpr const char* source = "diskhits";

void diskhits() {
    constexpr int32_t n = 100000000;
    constexpr float divisor = 100000000.0f;
    constexpr float area_factor = 4.0f;

    // Point i pairs routine-form value i with value n + i; the count needs
    // no more than the two draws of each point at a time.
    const int32_t hits = count_disk_hits(n, n);

    // hits enters the division exactly. Each item is the full-precision
    // quotient, rounded as it is formed (times 4 is exact), and rounded again
    // to single precision when stored.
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
}

}  // namespace

int main() { run_main_procedure(diskhits); }
