#pragma once
// The particle record and the per-emitter summary that the emitter, the
// animator, the world collider and the renderer of one game object share.
// The emitter owns both; the others receive them by reference every frame.

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/dynamic_array.h"

#include <cstddef>

// One live particle. 48 bytes; the renderer and the benchmarks walk arrays of them.
struct Particle
{
    Vector3f position; // world space, or the emitter's frame without scale
    Vector3f velocity; // units per second, same space as position
    float size;        // edge length of the drawn quad
    float rotation;    // radians about the view axis
    float angularVelocity;
    float energy;      // seconds of life left
    float startEnergy; // energy at birth
    ColorRGBA32 color;
};
static_assert(sizeof(Particle) == 48, "the particle record is 48 bytes");

typedef dynamic_array<Particle> ParticleArray;

// An emitter never holds more particles than this: four vertices each stay
// within the 16-bit indices of one streamed draw.
const unsigned kMaxParticleCount = 16250;
// Nor do all emitters together hold room for more than this: a level of many
// emitters would otherwise multiply the one emitter's cap by their number
// (a thousand emitters, 400 KB stored, held 780 MB). Sixteen emitters at
// their cap, 12.5 MB; the game's emitters hold a few dozen.
const size_t kMaxParticlesOfAllEmitters = size_t(16) * kMaxParticleCount;

struct ParticleInfo
{
    MinMaxAABB aabb;            // particle space; empty until a particle is placed
    float maxSize = 0.0f;       // the emitter's "maxSize"
    float maxParticleSize = 0.0f; // largest size reachable; the animator raises it
    float maxEnergy = 0.0f;     // "maxEnergy" within [0, 1e20]
    bool useWorldSpace = true;
    bool hasEmitted = false;    // an update ran with emission on (cleared on deactivation)
    bool isEmitting = false;    // emission at the last update
};

// Energies stay within [0, 1e20]; NaN becomes 0, so no later conversion of
// an energy to an integer can be undefined.
inline float ClampParticleEnergy(float energy)
{
    if (!(energy > 0.0f))
        return 0.0f;
    return energy < 1e20f ? energy : 1e20f;
}
