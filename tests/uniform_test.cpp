/*
 * Checks the two uniform generators against known answers counted from a run's start. The function
 * form, draw_uniform, gives n/2^32 from the legacy_x, legacy_y and legacy_z state; the routine
 * form, xorshf96 and fill_uniform, works on the four rand_state words. The Uniform fixture calls
 * restart_streams before each test, so every count begins at the library's start states. The
 * UniformStore tests skip the fixture and instead force the next n or output word through
 * draw_control, to see how stored floats round at the ends of the range.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/draw_control.h"
#include "support/stream_start.h"
#include "uniform.h"

namespace {

class Uniform : public testing::Test {
protected:
    void SetUp() override { restart_streams(); }
};

TEST_F(Uniform, StartStates) {
    EXPECT_EQ(legacy_z, 0x35172FDEu);
    EXPECT_EQ(legacy_y, 0x01F70CEBu);
    EXPECT_EQ(legacy_x, 0x34E3C321u);
    const uint32_t routine[4] = {0x9B62C7C5, 0x46BC6141, 0x011ADE40, 0xBD4A6263};
    for (int w = 0; w < 4; ++w) EXPECT_EQ(rand_state[w], routine[w]) << "word " << w;
}

// n of the function form: the value times 2^32, which is exact.
uint32_t next_n() { return static_cast<uint32_t>(draw_uniform() * 0x1p32L); }

TEST_F(Uniform, FunctionFormKnownValues) {
    EXPECT_EQ(draw_uniform(), 0.625261788256466388702392578125L);
    // One draw moves the old legacy_y into legacy_x, while z and y take new values.
    EXPECT_EQ(legacy_z, 0x16927CC9u);
    EXPECT_EQ(legacy_y, 0xA010AB4Bu);
    EXPECT_EQ(legacy_x, 0x01F70CEBu);
    EXPECT_EQ(draw_uniform(), 0.2800638736225664615631103515625L);
    EXPECT_EQ(draw_uniform(), 0.48096542828716337680816650390625L);
}

TEST_F(Uniform, FunctionFormFarValues) {
    const struct { int call; uint32_t n; } known[] = {
        {1, 0xA0112814}, {2, 0x47B2441A}, {3, 0x7B208CE1}, {10, 0xBB7E906E}, {1000, 0x0E3B7156}, {1000000, 0x46C60512}};
    int call = 0;
    // Draws accumulate across entries, so each call number counts from the test's start and the
    // table must stay in ascending order.
    for (const auto& k : known) {
        uint32_t n = 0;
        while (call < k.call) n = next_n(), ++call;
        EXPECT_EQ(n, k.n) << "call " << k.call;
    }
}

TEST_F(Uniform, FirstDrawStoredInSinglePrecision) {
    // The first n is 0xA0112814; a float keeps its top 24 bits, and the dropped low byte 0x14 is
    // under half of 0x100, so the value rounds down.
    EXPECT_EQ(static_cast<float>(draw_uniform()), 0.625261783599853515625f);
}

TEST(UniformStore, FunctionFormStoredByItsCaller) {
    // The value leaves the generator below 1; a caller's store rounds it.
    const struct { uint32_t n; float stored; } known[] = {
        {0, 0.0f},
        {1, 0x1p-32f},
        {4294967167u, 0.999999940395355224609375f},  // 1 - 2^-24
        {4294967168u, 1.0f},
        {4294967295u, 1.0f},
    };
    // Halfway between 1 - 2^-24 and 1.0 lies n = 2^32 - 128; that tie rounds to even, which is
    // 1.0, so only n at or above it stores 1.0.
    for (const auto& k : known) {
        set_next_draw(k.n);
        const float stored = draw_uniform();
        EXPECT_EQ(stored, k.stored) << k.n;
    }
}

TEST(UniformStore, RoutineFormExtremes) {
    // m is the output word's top 24 bits: below 256 the word stores 0.0.
    const struct { uint32_t word; float stored; } known[] = {
        {0, 0.0f},
        {255, 0.0f},
        {256, 0x1p-24f},
        {0xFFFFFF00, 0.999999940395355224609375f},
        {0xFFFFFFFF, 0.999999940395355224609375f},  // the largest: never 1.0
    };
    for (const auto& k : known) {
        set_next_output_word(k.word);
        float v;
        fill_uniform(v);
        EXPECT_EQ(v, k.stored) << std::hex << "word 0x" << k.word;
    }
}

TEST_F(Uniform, RoutineFormKnownValues) {
    EXPECT_EQ(xorshf96(), 0xFBE0E499u);
    // Words 1 and 2 of the start state shift down to words 0 and 1.
    const uint32_t after_first[4] = {0x46BC6141, 0x011ADE40, 0xA561B50C, 0x5E815195};
    for (int w = 0; w < 4; ++w) EXPECT_EQ(rand_state[w], after_first[w]) << "word " << w;

    // Restarting is needed because the check above used up the first output: its top 24 bits,
    // 0xFBE0E4, over 2^24 give the first expected value.
    restart_streams();
    const float expected[3] = {0.9839003086090087890625f, 0.699950695037841796875f, 0.27531182765960693359375f};
    for (float e : expected) {
        float v;
        fill_uniform(v);
        EXPECT_EQ(v, e);
    }
}

TEST_F(Uniform, RoutineFormFarValues) {
    const struct { int call; uint32_t word; } known[] = {{10, 0x58DD4E33}, {1000, 0x111FCD10}, {1000000, 0x111A4308}};
    int call = 0;
    for (const auto& k : known) {
        uint32_t word = 0;
        while (call < k.call) word = xorshf96(), ++call;
        EXPECT_EQ(word, k.word) << "call " << k.call;
    }
}

TEST_F(Uniform, CongruentialWordFallsIntoItsShortCycle) {
    // Word 3 depends only on itself: after call 7,469 it repeats every 9,181.
    uint32_t word3 = rand_state[3];
    auto step = [&word3] {
        xorshf96();
        word3 = rand_state[3];
    };
    for (int call = 1; call <= 7469; ++call) step();
    const uint32_t on_cycle = word3;
    uint32_t low = word3, high = word3;
    // Word 3 must not come back to on_cycle in fewer than 9,181 steps, and must be back on the
    // next one.
    for (int call = 1; call < 9181; ++call) {
        step();
        EXPECT_NE(word3, on_cycle) << "returned after " << call;
        low = std::min(low, word3);
        high = std::max(high, word3);
    }
    step();
    EXPECT_EQ(word3, on_cycle);
    EXPECT_EQ(low, 40485u);
    EXPECT_EQ(high, 2147475547u);
}

// After six function-form draws, the routine form's first value is still 0xFBE0E4 over 2^24, the
// same as from a fresh start.
TEST_F(Uniform, StreamsShareNoState) {
    for (int i = 0; i < 6; ++i) draw_uniform();
    float v;
    fill_uniform(v);
    EXPECT_EQ(v, 0.9839003086090087890625f);
}

}  // namespace
