// Counting the points of the square [-1, 1) x [-1, 1) that fall in the unit
// disk, point i pairing routine-form value i with value points + i.
#pragma once

#include <cstdint>

// Whether the point of two draws m_x, m_y (24-bit integers) lies in the disk:
// its distance from the origin, rounded to single precision, is at most 1.
bool is_disk_hit(uint32_t m_x, uint32_t m_y);

// The hits among the first `counted` points of a run of `points` points, the
// routine-form stream starting from rand_state as it stands. Leaves
// rand_state where the run's 2 x points fill_uniform calls would leave it.
int32_t count_disk_hits(int32_t points, int32_t counted);

// For the tests of the split: the sum modulo 2^32 of point_words_term over
// the same points, gathered in the same segments and lanes as the count, so
// that it changes when any one point's words do. Leaves rand_state as
// count_disk_hits does.
uint32_t disk_words_checksum(int32_t points, int32_t counted);

// A point's two words mixed into 32 bits: a change of either word alone
// always changes it.
uint32_t point_words_term(uint32_t m_x, uint32_t m_y);
