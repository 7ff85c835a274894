// One step of the routine-form stream, in its two independent halves: words 0
// to 2 form a xorshift register, word 3 a congruential word; they meet only in
// the output word, word 2 XOR word 3.
#pragma once

#include <cstdint>

// Words 0 to 2 of rand_state; Word is uint32_t, or a vector type holding
// several registers side by side.
template <class Word>
struct xorshift_words {
    Word word[3];
};

using xorshift_register = xorshift_words<uint32_t>;

// Logical shifts: zeros come in, bits pushed past 32 are lost. Returns the
// new word 2.
template <class Word>
inline Word step_register(xorshift_words<Word>& r) {
    const Word t = r.word[0] ^ (r.word[0] << 16);
    const Word u = t ^ (t >> 5);
    const Word w = u ^ (u << 1) ^ r.word[1] ^ r.word[2];
    r.word[0] = r.word[1];
    r.word[1] = r.word[2];
    r.word[2] = w;
    return w;
}

// The product is cut to 32 bits before the remainder is taken.
inline uint32_t congruential_step(uint32_t word3) { return (word3 * 16807u) % 2147483647u; }
