// real_text beside std::to_chars(float) on the same million values: 1 plus a
// bell deviate, drawn from the generators' start as bellpile draws them.
#include <benchmark/benchmark.h>

#include <charconv>
#include <vector>

#include "bell_deviate.h"
#include "platform.h"
#include "real_text.h"

namespace {

constexpr int value_count = 1000000;

const std::vector<float>& bell_values() {
    static const std::vector<float> values = [] {
        std::vector<float> v(value_count);
        for (auto& x : v) x = static_cast<float>(bell_deviate() + 1.0L);
        return v;
    }();
    return values;
}

// Reports the time per value beside the time per pass over all of them.
void count_values(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * value_count);
    state.counters["per_value"] =
        benchmark::Counter(double(state.iterations()) * value_count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_real_text(benchmark::State& state) {
    const auto& values = bell_values();
    char text[real_text_capacity];
    for (auto _ : state) {
        for (const float v : values) {
            benchmark::DoNotOptimize(real_text(v, text));
            benchmark::ClobberMemory();
        }
    }
    count_values(state);
}
BENCHMARK(BM_real_text)->Unit(benchmark::kMillisecond);

void BM_to_chars(benchmark::State& state) {
    const auto& values = bell_values();
    char text[32];
    for (auto _ : state) {
        for (const float v : values) {
            benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, v).ptr);
            benchmark::ClobberMemory();
        }
    }
    count_values(state);
}
BENCHMARK(BM_to_chars)->Unit(benchmark::kMillisecond);

}  // namespace

// The values are made and formatted in the programs' floating-point
// environment: start-up code may have set another before main (GCC's
// crtfastmath.o sets flush-to-zero), and a thread the library starts takes
// it from here.
int main(int argc, char** argv) {
    platform_set_fp_environment();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
