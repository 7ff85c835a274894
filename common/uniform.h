// The two uniform generators. Each is one process-wide stream that starts
// from a fixed state, so every run draws the same numbers.
#pragma once

#include <cstdint>

// Function form: multiply-with-carry word and a multiplicative lagged pair.
extern uint32_t legacy_z, legacy_y, legacy_x;
// Routine form: words 0 to 2 a xorshift register, word 3 a congruential word.
extern uint32_t rand_state[4];

// n/2^32 for the next 32-bit n, exact: a caller's arithmetic sees it unrounded.
long double draw_uniform();

// Advances rand_state by one step and returns its output word.
uint32_t xorshf96();

// Stores m/2^24, m the top 24 bits of the next output word, exactly.
void fill_uniform(float& v);
