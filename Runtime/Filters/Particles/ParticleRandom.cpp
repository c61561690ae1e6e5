/*
 * Keeps one random stream per use, so draws in one don't shift the sequence of another, and
 * samples points on spheres and in ellipsoids. Seeding restarts all four streams.
 */
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Math/FloatConversion.h"

#include <cmath>

namespace
{
Rand s_Emission(kEmissionRandomSeed);
Rand s_Ellipsoid(kEllipsoidRandomSeed);
Rand s_MeshEmitter(kMeshEmitterRandomSeed);
Rand s_Animator(kAnimatorRandomSeed);
} // namespace

Rand& GetEmissionRandom()
{
    return s_Emission;
}
Rand& GetEllipsoidEmitterRandom()
{
    return s_Ellipsoid;
}
Rand& GetMeshEmitterRandom()
{
    return s_MeshEmitter;
}
Rand& GetAnimatorRandom()
{
    return s_Animator;
}

void ResetParticleRandom()
{
    SeedParticleRandom(0);
}

void SeedParticleRandom(uint32_t seed)
{
    s_Emission.SetSeed(kEmissionRandomSeed + seed);
    s_Ellipsoid.SetSeed(kEllipsoidRandomSeed + seed);
    s_MeshEmitter.SetSeed(kMeshEmitterRandomSeed + seed);
    s_Animator.SetSeed(kAnimatorRandomSeed + seed);
}

Vector3f RandomPointOnUnitSphere(Rand& rand)
{
    // Even height plus even angle covers the sphere evenly; two even angles would crowd the poles.
    const float z = RandomRange(rand, -1.0f, 1.0f);
    const float angle = RandomRange(rand, 0.0f, kTwoPI);
    const float s = std::sqrt(1.0f - z * z);
    return Vector3f(s * std::cos(angle), s * std::sin(angle), z);
}

Vector3f RandomPointInUnitSphere(Rand& rand)
{
    const Vector3f onSphere = RandomPointOnUnitSphere(rand);
    // Volume grows with the cube of the radius, so the cube root keeps the centre from being
    // crowded.
    return onSphere * std::cbrt(RandomUnit(rand));
}

Vector3f RandomPointInEllipsoid(Rand& rand, const Vector3f& radii, float minRange)
{
    const Vector3f onSphere = Scale(RandomPointOnUnitSphere(rand), radii);
    // minRange is a fraction of volume, not of radius: 0.125 leaves the inner half of each radius
    // empty.
    return onSphere * std::cbrt(RandomRange(rand, minRange, 1.0f));
}
