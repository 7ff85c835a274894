#include "slope_sample.h"

#include "single_math.h"
#include "uniform.h"

float slope_density(float x) {
    const float t = static_cast<float>(static_cast<long double>(x) - 5.0L);
    const float th = tanh_single(t);
    // 2 - th is exact; the quotient is rounded to the 64-bit significand,
    // then to single precision at the store.
    return static_cast<float>((2.0L - th) / 3.0L);
}

float slope_sample() {
    float x = 0.0f;
    float f = 0.0f;
    float u = 1.0f;  // above f: the first proposal is always made
    while (u > f) {
        x = static_cast<float>(10.0L * draw_uniform());
        f = slope_density(x);
        u = static_cast<float>(draw_uniform());
    }
    return x;
}
