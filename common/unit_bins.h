#pragma once

#include <cstdint>

// The bin, 1 to bins, of a position in [0, bins]: bin k holds [k - 1, k).
// The upper end, bins itself, is counted in the last bin.
int32_t unit_bin(float position, int32_t bins);
