#pragma once

// An approximately normal deviate with mean 0 and variance 0.5, in [-3, 3]:
// the sum of six draw_uniform() - 0.5, accumulated in single precision.
float bell_deviate();
