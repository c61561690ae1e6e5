#pragma once
// The legacy particle system is a group of components on one game object:
// an emitter owns the particle array and creates particles; an animator ages,
// moves and colours them; a world collider bounces them off the physics
// world; a particle renderer draws them. The emitter drives the group: once
// a frame the player loop calls UpdateAllParticleSystems, and each live
// emitter emits, then hands its particles to the animator, the collider and
// the renderer of its own game object, in that order.
//
// ParticleEmitter is abstract; its kinds differ only in where new particles
// appear (SetupParticles). Main thread only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LinkedList.h"

class Rand;
class Transform;

class ParticleEmitter : public Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    // The player loop's step: UpdateEmitter on every emitter of the active
    // list with the frame's delta time.
    static void UpdateAllParticleSystems();
    // Fills the player loop's particle step.
    static void InstallPlayerLoopHook();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;

    // One frame: emit, then animate, collide and tell the renderer.
    void UpdateEmitter(float deltaTime);
    // Appends and initialises up to count particles (never past the cap,
    // nor past the room all emitters may hold).
    void EmitParticles(unsigned count, float inverseDeltaTime);
    // Scripts' Emit(count): all start at the emitter, with no inherited
    // velocity. A negative count emits nothing.
    void Emit(int count);
    // Scripts' emit flag.
    void SetEmit(bool emit);
    bool IsEmitting() const { return m_Emit; }
    void ResetEmitterPosition();
    void ClearParticles();

    // Where new particles appear: records firstIndex to the end of particles.
    virtual void SetupParticles(ParticleArray& particles, const Vector3f& emissionVelocity,
                                const Matrix3x3f& emissionRotation, int firstIndex) = 0;
    // Start energy in [minEnergy, maxEnergy] (clamped to [0, 1e20]); the
    // energy is one frame and a little more, which the first animator update takes.
    void InitParticleEnergy(Rand& rand, Particle& particle, float deltaTime) const;

    const ParticleArray& GetParticles() const { return m_Particles; }
    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleInfo& GetInfo() const { return m_PrivateInfo; }
    bool IsInActiveList() const { return m_EmittersNode.IsInList(); }

    // ---- Fields ------------------------------------------------------------------------------

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    float GetMinSize() const { return m_MinSize; }
    void SetMinSize(float size) { m_MinSize = size; }
    float GetMaxSize() const { return m_MaxSize; }
    void SetMaxSize(float size) { m_MaxSize = size; }
    void SetEnergy(float minEnergy, float maxEnergy)
    {
        m_MinEnergy = minEnergy;
        m_MaxEnergy = maxEnergy;
    }
    float GetMinEmission() const { return m_MinEmission; }
    float GetMaxEmission() const { return m_MaxEmission; }
    void SetEmission(float minEmission, float maxEmission)
    {
        m_MinEmission = minEmission;
        m_MaxEmission = maxEmission;
    }
    void SetWorldVelocity(const Vector3f& velocity) { m_WorldVelocity = velocity; }
    void SetLocalVelocity(const Vector3f& velocity) { m_LocalVelocity = velocity; }
    void SetRandomVelocity(const Vector3f& velocity) { m_RndVelocity = velocity; }
    void SetEmitterVelocityScale(float scale) { m_EmitterVelocityScale = scale; }
    void SetTangentVelocity(const Vector3f& velocity) { m_TangentVelocity = velocity; }
    // Degrees per second.
    void SetAngularVelocity(float angularVelocity, float randomAngularVelocity)
    {
        m_AngularVelocity = angularVelocity;
        m_RndAngularVelocity = randomAngularVelocity;
    }
    void SetRandomRotation(bool random) { m_RndInitialRotations = random; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool world) { m_UseWorldSpace = world; }
    bool GetOneShot() const { return m_OneShot; }
    void SetOneShot(bool oneShot) { m_OneShot = oneShot; }

protected:
    ~ParticleEmitter() override;

    // Rotation, angular velocity, colour and size of a new particle.
    void InitParticleLook(Rand& rand, Particle& particle) const;
    Transform* GetTransform() const;

    // Kept for the kinds' SetupParticles: where the emitter was last frame
    // and is now (both (0, 0, 0) in local space).
    Vector3f m_EmitterPosition;
    Vector3f m_PreviousEmitterPosition;
    ParticleInfo m_PrivateInfo;

private:
    void EmitForFrame(float deltaTime);
    // Grows the array's room towards wanted particles (at most the cap),
    // charged to the room of all emitters, one error the first time that
    // is full; returns the room the array has.
    size_t ReserveParticles(size_t wanted);
    void UpdateListMembership();

    ParticleArray m_Particles;
    ListNode<ParticleEmitter> m_EmittersNode;
    float m_EmissionRemainder;
    bool m_FirstEmission;

protected:
    // The stored fields; the kinds read the velocities and sizes.
    bool m_Enabled;
    bool m_Emit;
    float m_MinSize;
    float m_MaxSize;
    float m_MinEnergy;
    float m_MaxEnergy;
    float m_MinEmission;
    float m_MaxEmission;
    Vector3f m_WorldVelocity;
    Vector3f m_LocalVelocity;
    Vector3f m_RndVelocity;
    float m_EmitterVelocityScale;
    Vector3f m_TangentVelocity;
    float m_AngularVelocity;    // degrees per second
    float m_RndAngularVelocity; // degrees per second
    bool m_RndInitialRotations;
    bool m_UseWorldSpace;
    bool m_OneShot;
};
