#pragma once
// Particles born inside an ellipsoid shell around the emitter.

#include "Runtime/Filters/Particles/ParticleEmitter.h"

class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE()

public:
    EllipsoidParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    void SetupParticles(ParticleArray& particles, const Vector3f& emissionVelocity,
                        const Matrix3x3f& emissionRotation, int firstIndex) override;

    void SetEllipsoid(const Vector3f& radii) { m_Ellipsoid = radii; }
    // The shell's inner radius as a fraction of the radii.
    void SetMinEmitterRange(float range) { m_MinEmitterRange = range; }

protected:
    ~EllipsoidParticleEmitter() override {}

private:
    void InitParticle(Particle& particle, const Vector3f& emissionVelocity, const Matrix3x3f& emissionRotation,
                      float deltaTime);

    Vector3f m_Ellipsoid;
    float m_MinEmitterRange;
};
