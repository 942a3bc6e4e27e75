// The show's one pseudo-random sequence: the classic C library recipe
// state = state * 214013 + 2531011 (mod 2^32), result (state >> 16) & 0x7FFF,
// starting from state 1. The show never reseeds it, so every run draws the same
// numbers in the same order (the load order of the parts fixes who gets which).
#pragma once

#include <cstdint>

// Largest value StandardRandom returns.
constexpr int kStandardRandomMax = 0x7FFF;

// Next value, 0 to kStandardRandomMax.
int StandardRandom();
// Restarts the sequence from seed (1 is the start the show uses); for tests and
// tools only.
void ResetStandardRandom(uint32_t seed = 1);
// Where the sequence stands: ResetStandardRandom(StandardRandomState()) goes on
// with the same numbers.
uint32_t StandardRandomState();
