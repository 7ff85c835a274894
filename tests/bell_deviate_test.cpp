#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "bell_deviate.h"
#include "real_text.h"
#include "support/stream_start.h"
#include "uniform.h"

namespace {

// The first twelve values of bellpile: 1 plus the deviate, as written.
const char* const first_records[12] = {"-0.049920917", "0.2137078", "0.87306166", "0.9678333",
                                       "0.97762173",   "0.6687038", "0.47967422", "1.5505579",
                                       "0.8767332",    "0.4366449", "1.2440861",  "1.1257093"};

std::string text(float value) {
    char buffer[real_text_capacity];
    return {buffer, real_text(value, buffer)};
}

// The records (numbered from 1) among the first twelve that a deviate
// function gets wrong.
// The deviate may come unrounded: 1 plus it is stored once.
std::set<int> changed_records(const std::function<long double()>& deviate) {
    restart_streams();
    std::set<int> changed;
    for (int i = 0; i < 12; ++i)
        if (text(static_cast<float>(deviate() + 1.0L)) != first_records[i]) changed.insert(i + 1);
    return changed;
}

TEST(BellDeviate, FirstValuesOfTheRun) { EXPECT_EQ(changed_records(bell_deviate), std::set<int>{}); }

TEST(BellDeviate, TakesSixDraws) {
    restart_streams();
    bell_deviate();
    const uint32_t after = legacy_y;
    restart_streams();
    for (int i = 0; i < 6; ++i) draw_uniform();
    EXPECT_EQ(legacy_y, after);
}

// Each wrong rounding shows in the first records: these alternatives are
// the ways the deviate is easily got wrong.
TEST(BellDeviate, TheFirstRecordsTellWrongRoundingsApart) {
    auto draw_rounded_first = [] {
        float sum = 0.0f;
        for (int i = 0; i < 6; ++i) {
            const float u = static_cast<float>(draw_uniform());
            sum = static_cast<float>(sum + static_cast<float>(u - 0.5L));
        }
        return sum;
    };
    auto sum_unrounded = [] {
        long double sum = 0.0L;
        for (int i = 0; i < 6; ++i) sum += static_cast<float>(draw_uniform() - 0.5L);
        return sum;
    };
    auto sum_rounded_on_return = [&sum_unrounded] { return static_cast<float>(sum_unrounded()); };
    auto term_unrounded = [] {
        float sum = 0.0f;
        for (int i = 0; i < 6; ++i) sum = static_cast<float>(sum + (draw_uniform() - 0.5L));
        return sum;
    };
    EXPECT_EQ(changed_records(draw_rounded_first), (std::set<int>{2, 4, 5, 11}));
    EXPECT_EQ(changed_records(sum_unrounded), (std::set<int>{1, 2, 3, 4, 8}));
    EXPECT_EQ(changed_records(sum_rounded_on_return), (std::set<int>{3, 4}));
    EXPECT_EQ(changed_records(term_unrounded), (std::set<int>{4, 5}));
}

}  // namespace
