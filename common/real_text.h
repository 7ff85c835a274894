// The shortest decimal text that reads back to a given single-precision value.
#pragma once

#include <cstddef>

constexpr size_t real_text_capacity = 17;  // "-0.00000" and nine digits

struct decimal_digits {
    char digit[9];  // d1 d2 ... as characters; d1 is not '0' (zero aside)
    int count;      // 1 to 9
    int exponent;   // n: the value is close to d1.d2...dk x 10^n
};

// The digits of a finite, positive, nonzero value.
decimal_digits shortest_digits(float magnitude);

// Writes the text of any value into text (real_text_capacity characters at
// most) and returns its length.
size_t real_text(float value, char* text);
