// drawdemo: the two uniform generators side by side, three records on
// standard output.
#include "list_record.h"
#include "run_frame.h"
#include "uniform.h"

namespace {

constexpr const char* source = "drawdemo";

void write_labelled(const char* label, const float (&values)[5], int line) {
    list_write_begin(standard_output_unit, {source, line});
    list_write_text(label);
    list_write_reals(values, 5);
    list_write_end();
}

void drawdemo() {
    float rand1[5], rand2[5], rand3[5];

    // One draw, rounded once, fills the whole of rand1.
    const float first = static_cast<float>(draw_uniform());
    for (float& element : rand1) element = first;
    for (float& element : rand2) element = static_cast<float>(draw_uniform());
    for (float& element : rand3) fill_uniform(element);

    write_labelled("rand1 = ", rand1, 15);
    write_labelled("rand2 = ", rand2, 16);
    write_labelled("rand3 = ", rand3, 17);
}

}  // namespace

int main() { run_main_procedure(drawdemo); }
