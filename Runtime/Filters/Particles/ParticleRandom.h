#pragma once
// The particle system's random draws. Each source unit draws from its own
// generator, seeded once at start-up (emission counts 5, the ellipsoid
// emitter 3, the mesh emitter 4, the animator 2), so an effect repeats
// exactly from run to run; tests reseed them with ResetParticleRandom.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Random.h"

#include <cstdint>

enum ParticleRandomSeed
{
    kEmissionRandomSeed = 5,
    kEllipsoidRandomSeed = 3,
    kMeshEmitterRandomSeed = 4,
    kAnimatorRandomSeed = 2,
};

Rand& GetEmissionRandom();
Rand& GetEllipsoidEmitterRandom();
Rand& GetMeshEmitterRandom();
Rand& GetAnimatorRandom();
// Every generator back to its start-up seed.
void ResetParticleRandom();
// Every generator to its start-up seed plus seed (wrapping): a scripted
// play's seed gives its own effects, 0 the start-up ones.
void SeedParticleRandom(uint32_t seed);

// The low 23 bits of a draw scaled into [0, 1].
inline float RandomUnit(Rand& rand)
{
    return float(rand.Get() & 0x007FFFFFu) * 1.1920930376e-7f;
}

// b at u = 0, a at u = 1.
inline float RandomRange(Rand& rand, float a, float b)
{
    const float u = RandomUnit(rand);
    return (1.0f - u) * b + u * a;
}

// a + (r mod (b - a)) below b, or a - (r mod (a - b)) above it.
inline int RandomRangeInt(Rand& rand, int a, int b)
{
    if (a == b)
        return a;
    const uint32_t r = rand.Get();
    if (a < b)
        return int(uint32_t(a) + r % (uint32_t(b) - uint32_t(a)));
    return int(uint32_t(a) - r % (uint32_t(a) - uint32_t(b)));
}

Vector3f RandomPointOnUnitSphere(Rand& rand);
Vector3f RandomPointInUnitSphere(Rand& rand);
// On the unit sphere, scaled by the radii, pushed in by a cube root of
// RandomRange(minRange, 1): a shell between minRange and the surface.
Vector3f RandomPointInEllipsoid(Rand& rand, const Vector3f& radii, float minRange);
