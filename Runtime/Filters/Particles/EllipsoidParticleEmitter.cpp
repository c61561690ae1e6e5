/*
 * Starts new particles at random points in an ellipsoid shell around the emitter. SetupParticles
 * walks the newly appended records and InitParticle fills each one: energy, position, velocity,
 * look, colour and size. The shell offset is picked in the emitter's own axes, then rotated, and
 * it also steers the tangent velocity. Random draws come from one shared generator, so reordering
 * them changes the results that follow.
 */
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"

EllipsoidParticleEmitter::EllipsoidParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : ParticleEmitter(allocator, mode), m_Ellipsoid(1.0f, 1.0f, 1.0f), m_MinEmitterRange(0.0f)
{
}

template <class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", 0x800);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

void EllipsoidParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& emissionVelocity,
                                              const Matrix3x3f& emissionRotation, int firstIndex)
{
    const float deltaTime = GetGameClockDeltaTime();
    // Records before firstIndex are older particles and stay untouched.
    for (size_t i = size_t(firstIndex); i < particles.size(); ++i)
    {
        InitParticle(particles[i], emissionVelocity, emissionRotation, deltaTime);
        m_PrivateInfo.aabb.Encapsulate(particles[i].position);
    }
}

void EllipsoidParticleEmitter::InitParticle(Particle& particle, const Vector3f& emissionVelocity,
                                            const Matrix3x3f& emissionRotation, float deltaTime)
{
    Rand& rand = GetEllipsoidEmitterRandom();
    InitParticleEnergy(rand, particle, deltaTime);

    // Spread along the emitter's path and the time the particles have flown.
    const float flown = RandomRange(rand, 0.0f, deltaTime);
    const float along = RandomUnit(rand);
    // The two spreads are independent, which avoids clumps at each frame's position. At speed 5
    // and a 0.02 second frame, flown moves a particle by up to 0.1.
    particle.position = m_PreviousEmitterPosition + emissionVelocity * flown +
                        (m_EmitterPosition - m_PreviousEmitterPosition) * along;

    // Kept unrotated, because the tangent directions below are built from it.
    const Vector3f e = RandomPointInEllipsoid(rand, m_Ellipsoid, m_MinEmitterRange);
    particle.position += emissionRotation.MultiplyVector3(e);

    // Scaling a point of the unit sphere makes m_RndVelocity the largest random speed along each
    // axis.
    const Vector3f randomVelocity = Scale(RandomPointInUnitSphere(rand), m_RndVelocity);
    particle.velocity = emissionVelocity + emissionRotation.MultiplyVector3(randomVelocity);

    InitParticleLook(rand, particle);

    // Horizontal and at right angles to e: for e = (1, 0, 0) it is (0, 0, -1). On the y axis its
    // length is zero, hence the safe normalise.
    const Vector3f a = NormalizeSafe(Vector3f(e.z, 0.0f, -e.x));
    const Vector3f b = NormalizeSafe(Vector3f(e.x, 0.0f, -e.y));
    // Points from the centre through the particle, so a positive m_TangentVelocity.z pushes
    // outward and a negative one inward.
    const Vector3f c = NormalizeSafe(e);
    particle.velocity += emissionRotation.MultiplyVector3(a * m_TangentVelocity.x);
    particle.velocity += emissionRotation.MultiplyVector3(b * m_TangentVelocity.y);
    particle.velocity += emissionRotation.MultiplyVector3(c * m_TangentVelocity.z);

    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.size = RandomRange(rand, GetMinSize(), GetMaxSize());
}
