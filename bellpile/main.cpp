// bellpile: 1,000,000 bell deviates plus 1, one per record, to bellpile.txt.
#include "bell_deviate.h"
#include "heap_block.h"
#include "list_record.h"
#include "output_unit.h"
#include "run_frame.h"

namespace {

constexpr const char* source = "bellpile";

void bellpile() {
    constexpr int32_t count = 1000000;
    // One float per deviate, 4,000,000 bytes, held until temp_free at the end.
    auto* deviates = static_cast<float*>(temp_alloc(count * sizeof(float)));

    open_output_unit(1, "bellpile.txt", {source, 8});
    for (int32_t i = 0; i < count; ++i) {
        const float d = bell_deviate();
        // Adding 1 in long double leaves a single rounding, at the store to float.
        deviates[i] = static_cast<float>(d + 1.0L);
        // Each value is its own list record on unit 1.
        list_write_begin(1, {source, 18});
        list_write_real(deviates[i]);
        list_write_end();
    }
    close_output_unit(1, {source, 21});

    temp_free(deviates);
}

}  // namespace

int main() { run_main_procedure(bellpile); }
