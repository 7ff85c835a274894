#pragma once

// One position in [0, 10] from the density (2 - tanh(x - 5))/3, by
// rejection: two draw_uniform() values per proposal.
float slope_sample();
