#pragma once
// ParticleAnimator makes an emitter's particles live: every frame it removes
// dead particles, animates their colour over their life, applies force,
// random force, damping and a rotation of the velocity about an axis, moves,
// grows and spins them and recomputes the emitter's particle bounds. It can
// destroy its game object after a finished burst. It has no update of its
// own: the emitter on its game object calls UpdateAnimator.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"

class ParticleAnimator : public Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kColorKeys = 5
    };
    // 0 off, 1 armed, 2 armed and particles seen.
    enum AutodestructState
    {
        kAutodestructOff = 0,
        kAutodestructArmed = 1,
        kAutodestructSeenParticles = 2,
    };

    ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode);

    void UpdateAnimator(ParticleArray& particles, ParticleInfo& info, float deltaTime);
    // Also asked by the emitter before a one-shot burst.
    bool ShouldAutodestruct(const ParticleInfo& info) const;

    // ---- Fields ------------------------------------------------------------------------------

    bool GetDoesAnimateColor() const { return m_DoesAnimateColor; }
    void SetDoesAnimateColor(bool animate) { m_DoesAnimateColor = animate; }
    // Index 0 at birth, 4 at death.
    const ColorRGBA32& GetColorAnimation(int index) const { return m_ColorAnimation[index]; }
    void SetColorAnimation(int index, const ColorRGBA32& color) { m_ColorAnimation[index] = color; }
    void SetWorldRotationAxis(const Vector3f& axis) { m_WorldRotationAxis = axis; }
    void SetLocalRotationAxis(const Vector3f& axis) { m_LocalRotationAxis = axis; }
    float GetSizeGrow() const { return m_SizeGrow; }
    void SetSizeGrow(float grow) { m_SizeGrow = grow; }
    void SetRandomForce(const Vector3f& force) { m_RndForce = force; }
    void SetForce(const Vector3f& force) { m_Force = force; }
    float GetDamping() const { return m_Damping; }
    void SetDamping(float damping) { m_Damping = damping; }
    bool GetStopSimulation() const { return m_StopSimulation; }
    void SetStopSimulation(bool stop) { m_StopSimulation = stop; }
    int GetAutodestructState() const { return m_Autodestruct; }
    // What loading "autodestruct" does: off, or armed unless already armed.
    void SetAutodestruct(bool autodestruct);

protected:
    ~ParticleAnimator() override;

private:
    void AnimateParticles(ParticleArray& particles, ParticleInfo& info, float deltaTime);

    ColorRGBA32 m_ColorAnimation[kColorKeys];
    Vector3f m_WorldRotationAxis;
    Vector3f m_LocalRotationAxis;
    Vector3f m_RndForce;
    Vector3f m_Force;
    float m_SizeGrow;
    float m_Damping;
    int m_Autodestruct;
    bool m_DoesAnimateColor;
    bool m_StopSimulation;
};
