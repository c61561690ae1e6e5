/*
 * Ages and moves one emitter's particle array in place, once per UpdateAnimator call. The emitter
 * fills ParticleInfo first; the animator reads its space flag and emission flags and writes the
 * bounds back. An empty array takes its own path, on which ShouldAutodestruct may schedule the
 * game object for destruction. The autodestruct state links both paths: SetAutodestruct arms it,
 * and an update that finds particles advances it.
 */
#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"

#include <cmath>

ParticleAnimator::ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_WorldRotationAxis(0, 0, 0), m_LocalRotationAxis(0, 0, 0), m_RndForce(0, 0, 0),
      m_Force(0, 0, 0), m_SizeGrow(0.0f), m_Damping(1.0f), m_Autodestruct(kAutodestructOff),
      m_DoesAnimateColor(true), m_StopSimulation(false)
{
    m_ColorAnimation[0] = ColorRGBA32(255, 255, 255, 10);
    m_ColorAnimation[1] = ColorRGBA32(255, 255, 255, 180);
    m_ColorAnimation[2] = ColorRGBA32(255, 255, 255, 255);
    m_ColorAnimation[3] = ColorRGBA32(255, 255, 255, 180);
    m_ColorAnimation[4] = ColorRGBA32(255, 255, 255, 10);
}

ParticleAnimator::~ParticleAnimator() {}

// Setting true again leaves the state alone, so particles already seen still count. Setting false
// forgets them.
void ParticleAnimator::SetAutodestruct(bool autodestruct)
{
    if (!autodestruct)
        m_Autodestruct = kAutodestructOff;
    else if (m_Autodestruct == kAutodestructOff)
        m_Autodestruct = kAutodestructArmed;
}

template <class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    static const char* const kColorNames[kColorKeys] = {"colorAnimation[0]", "colorAnimation[1]",
                                                        "colorAnimation[2]", "colorAnimation[3]",
                                                        "colorAnimation[4]"};
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    for (int i = 0; i < kColorKeys; ++i)
        transfer.Transfer(m_ColorAnimation[i], kColorNames[i], 0x800);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow", 0x800);
    transfer.Transfer(m_RndForce, "rndForce", 0x800);
    transfer.Transfer(m_Force, "force", 0x800);
    transfer.Transfer(m_Damping, "damping", 0x800);
    transfer.Transfer(m_StopSimulation, "stopSimulation", 1);
    // Only on or off is stored, not whether particles were seen; an animator that was off comes up
    // armed after reading.
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    if (transfer.IsReading())
        SetAutodestruct(autodestruct);
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

bool ParticleAnimator::ShouldAutodestruct(const ParticleInfo& info) const
{
    if (m_Autodestruct == kAutodestructOff || !IsWorldPlaying())
        return false;
    if (m_Autodestruct == kAutodestructSeenParticles)
        return true;
    // No particles seen yet: wait until emission has run and been switched off, or the object
    // would go before its first particle.
    return info.hasEmitted && !info.isEmitting;
}

void ParticleAnimator::UpdateAnimator(ParticleArray& particles, ParticleInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        // Destruction is only scheduled here, because the emitter still queries this game object
        // for its collider and renderer after this call returns.
        if (ShouldAutodestruct(info))
            DestroyObjectDelayed(GetGameObject(), kDestroyAtNextRun);
        return;
    }
    // Comes before the stop test, so frozen particles count as seen too.
    if (m_Autodestruct == kAutodestructArmed)
        m_Autodestruct = kAutodestructSeenParticles;
    // Frozen particles keep their bounds; new ones still grow them.
    if (m_StopSimulation)
        return;
    info.aabb = MinMaxAABB();
    AnimateParticles(particles, info, deltaTime);
    info.maxParticleSize = info.maxSize + std::pow(1.0f + m_SizeGrow, info.maxEnergy);
}

void ParticleAnimator::AnimateParticles(ParticleArray& particles, ParticleInfo& info, float deltaTime)
{
    const Vector3f forceStep = m_Force * deltaTime;
    const Vector3f randomStep = m_RndForce * deltaTime;
    // A per-second factor raised to the frame time doesn't depend on the frame rate: damping 0.25
    // over two half-second frames gives 0.5 * 0.5 = 0.25.
    const float damp = std::pow(m_Damping, deltaTime);
    const float growth = std::pow(1.0f + m_SizeGrow, deltaTime);

    // Both axes must be in the space the particles are simulated in, so the transform turns the
    // one that isn't.
    Vector3f axis = info.useWorldSpace ? m_WorldRotationAxis : m_LocalRotationAxis;
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform != nullptr)
        axis += info.useWorldSpace ? transform->TransformDirection(m_LocalRotationAxis)
                                   : transform->InverseTransformDirection(m_WorldRotationAxis);
    else
        axis += info.useWorldSpace ? m_LocalRotationAxis : m_WorldRotationAxis;
    const Vector3f axisStep = axis * deltaTime;

    // Key 0 is the colour at death.
    ColorRGBA32 keys[kColorKeys];
    for (int i = 0; i < kColorKeys; ++i)
        keys[i] = m_ColorAnimation[kColorKeys - 1 - i];

    Rand& rand = GetAnimatorRandom();
    size_t count = particles.size();
    Particle* p = particles.data();
    for (size_t i = 0; i < count;)
    {
        Particle& particle = p[i];
        particle.energy -= deltaTime;
        // Not "energy > 0": a NaN energy dies too.
        if (!(particle.energy > 0.0f))
        {
            // The last particle fills the gap and i stays, so the moved one is aged in this same
            // pass. The array's order is not kept.
            particle = p[count - 1];
            --count;
            continue;
        }
        if (m_DoesAnimateColor)
        {
            // Maps the energy left to 0..4. With startEnergy 3 and energy 2.625, t is 3.5: key 3
            // and weight 128, halfway between keys[3] and the birth colour keys[4]. The bound just
            // under 4 keeps key + 1 inside the array; new particles need it, as their energy
            // starts above startEnergy.
            float t = particle.energy * 4.0f / particle.startEnergy;
            if (!(t < 4.0f - 1e-5f))
                t = 4.0f - 1e-5f;
            if (!(t > 0.0f))
                t = 0.0f;
            const int key = int(t);
            const float fraction = t - float(key);
            particle.color = LerpColorRGBA32(keys[key], keys[key + 1], int(fraction * 255.0f + 0.5f));
        }
        particle.velocity = particle.velocity * damp + forceStep;
        // Separate statements fix the order of the draws; as constructor arguments it would be
        // unspecified.
        const float rx = RandomRange(rand, -randomStep.x, randomStep.x);
        const float ry = RandomRange(rand, -randomStep.y, randomStep.y);
        const float rz = RandomRange(rand, -randomStep.z, randomStep.z);
        particle.velocity += Vector3f(rx, ry, rz);
        // Turns the velocity by a small step: axisStep (0, 0, 0.1) adds (0, 0.1, 0) to a velocity
        // of (1, 0, 0).
        particle.velocity += Cross(axisStep, particle.velocity);
        particle.position += particle.velocity * deltaTime;
        particle.size *= growth;
        info.aabb.Encapsulate(particle.position);
        particle.rotation += deltaTime * particle.angularVelocity;
        ++i;
    }
    particles.resize_uninitialized(count);
}
