#pragma once

// The slope density (2 - tanh(x - 5))/3 at a proposed position, as the
// sampler rounds it: t = x - 5 stored, th its tanh, f stored once.
float slope_density(float x);

// One position in [0, 10] from the slope density, by rejection: a proposal
// x = 10 draw_uniform(), accepted when a further draw_uniform(), rounded to
// single, is not above slope_density(x).
float slope_sample();
