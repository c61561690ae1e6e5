#pragma once
// WorldParticleCollider bounces the particles of the emitter on its game
// object off the physics world: each particle's move during the frame is
// cast as a ray, and a hit reflects and damps its velocity, puts it back on
// the surface, costs it energy and can kill it or tell both objects. The
// emitter calls UpdateCollider after the animator. Built complete but off
// the class list: only code makes it.
//
// Also here: the bounds of a game object's visible geometry that colliders
// size themselves from and that scripts read as a renderer's bounds.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/BitField.h"

constexpr int ClassID_WorldParticleCollider = 76;

class WorldParticleCollider : public Component
{
    DECLARE_OBJECT_CLASS(WorldParticleCollider, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    WorldParticleCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;

    // False when a collision message destroyed the emitter or this collider:
    // the caller must then touch neither (particles and info died with it).
    bool UpdateCollider(ParticleArray& particles, ParticleInfo& info, float deltaTime);

    void SetBounceFactor(float factor) { m_BounceFactor = factor; }
    void SetCollisionEnergyLoss(float loss) { m_CollisionEnergyLoss = loss; }
    void SetCollidesWith(UInt32 mask) { m_CollidesWith.m_Bits = mask; }
    void SetSendCollisionMessage(bool send) { m_SendCollisionMessage = send; }
    void SetMinKillVelocity(float velocity) { m_MinKillVelocity = velocity; }

protected:
    ~WorldParticleCollider() override;

private:
    float m_BounceFactor;
    float m_CollisionEnergyLoss;
    BitField m_CollidesWith;
    bool m_SendCollisionMessage;
    float m_MinKillVelocity;
};

// An active renderer with its visible flag set.
bool IsRendererActiveAndVisible(const class Renderer& renderer);
// An active, visible renderer's local box, else the mesh filter's mesh's
// bounds; else a zero box and false. The mesh filter installs it as the
// colliders' bounds hook (GetLocalBoundsFromRendererOrMesh, LocalBounds.h).
bool ComputeLocalBoundsFromRendererOrMesh(Kestrom::GameObject& gameObject, AABB& outBounds);
// The same order in world space (the mesh's bounds through the full transform).
bool GetWorldBoundsFromRendererOrMesh(Kestrom::GameObject& gameObject, AABB& outBounds);
