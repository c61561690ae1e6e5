#pragma once
// The generator behind KestromEngine.Random: one per process, seeded from
// the calendar as the program starts, drawn only by the two Random calls.

#include <cstdint>

class Rand;

// Tests reseed it to compare draws with values computed independently.
Rand& GetScriptRandom();

// (x & 0x7FFFFF) * 2^-23 = c, then (1 - c) * max + c * min: max is reachable, min is not.
float RandomRangeFloat(Rand& random, float min, float max);
// [min, max) for min < max, (max, min] for min > max, min without a draw for min == max.
int RandomRangeInt(Rand& random, int min, int max);
