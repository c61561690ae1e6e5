#pragma once
// The engine's random state: four 32-bit words (xorshift). Seeding spreads
// the seed over the words; drawing belongs to the generator's users.

#include <cstdint>

class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    // Products wrap modulo 2^32.
    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t x, y, z, w;
};
