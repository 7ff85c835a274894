/*
 * Bins by floor plus one, capped: position 10.0 gives 11, held to 10.
 */
#include "unit_bins.h"

#include "single_math.h"

int32_t unit_bin(float position, int32_t bins) {
    const int32_t k = floor_single(position) + 1;
    return k > bins ? bins : k;
}
