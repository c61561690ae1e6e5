/*
 * Bounces particles off the scene's colliders, and separately works out the bounds of a game
 * object. UpdateCollider receives the emitter's array after the particles have moved, casts a ray
 * along each one's last step, and on a hit reflects it, sets it outside the surface and takes
 * energy from it. Collision messages run foreign code in the middle of that walk, so objects are
 * tracked by instance ID and checked again afterwards. The bounds functions at the end prefer an
 * active, visible renderer and fall back to the mesh.
 */
#include "Runtime/Filters/Particles/WorldParticleCollider.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/ClosestShapeRaycast.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Ray.h"

namespace
{
// Shorter steps are skipped, which also keeps the division by the step's length away from zero.
const float kMinMove = 0.00001f;

// Mirrors v at the plane with normal n, which must have unit length: (1, -1, 0) on (0, 1, 0)
// becomes (1, 1, 0).
Vector3f Reflect(const Vector3f& v, const Vector3f& n)
{
    return v - n * (2.0f * Dot(v, n));
}

bool IsAlive(int instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr;
}

// Looks both objects up afresh on each call, since the receiver of an earlier message may have
// destroyed one.
void SendCollision(int gameObjectID, int argumentID)
{
    GameObject* target = static_cast<GameObject*>(Object::IDToPointer(gameObjectID));
    GameObject* argument = static_cast<GameObject*>(Object::IDToPointer(argumentID));
    if (target == nullptr || argument == nullptr)
        return;
    target->SendMessage(kOnParticleCollision, argument, kMessageDataGameObject);
}
} // namespace

// The mask ~0u collides with all layers. Reset repeats these defaults.
WorldParticleCollider::WorldParticleCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_BounceFactor(0.5f), m_CollisionEnergyLoss(0.0f), m_CollidesWith(~0u),
      m_SendCollisionMessage(false), m_MinKillVelocity(0.0f)
{
}

WorldParticleCollider::~WorldParticleCollider() {}

void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = ~0u;
    m_SendCollisionMessage = false;
    m_MinKillVelocity = 0.0f;
}

template <class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    // Pads after the bool, so the float that follows starts on an aligned offset in the stream.
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}

IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

bool WorldParticleCollider::UpdateCollider(ParticleArray& particles, ParticleInfo& info, float deltaTime)
{
    // True tells the caller that the array and its owner still stand, even when there was nothing
    // to do.
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || particles.empty())
        return true;

    // Particle space to world space without scale; identity in world space.
    Matrix4x4f toWorld = Matrix4x4f::identity;
    Matrix4x4f toParticles = Matrix4x4f::identity;
    if (!info.useWorldSpace)
    {
        if (Transform* transform = gameObject->QueryComponent<Transform>())
        {
            toWorld = transform->GetLocalToWorldMatrixNoScale();
            toParticles = transform->GetWorldToLocalMatrixNoScale();
        }
    }
    // Squared once here to spare a root per particle. At the default 0 the strict comparison below
    // never kills by speed.
    const float killSpeedSquared = m_MinKillVelocity * m_MinKillVelocity;
    const int layerMask = int(m_CollidesWith.m_Bits);
    const int colliderID = GetInstanceID();
    const int gameObjectID = gameObject->GetInstanceID();
    // The emitter owns the array: the walk ends when it goes.
    ParticleEmitter* emitter = gameObject->QueryComponent<ParticleEmitter>();
    const int emitterID = emitter != nullptr ? emitter->GetInstanceID() : 0;

    // Particles die by taking the last one's place and shrinking the array at
    // once, so a receiver that emits or clears meanwhile sees a whole array.
    for (size_t i = 0; i < particles.size();)
    {
        Particle& particle = particles[i];
        // Transformed as a direction, so the object's position does not enter.
        const Vector3f move = toWorld.MultiplyVector3(particle.velocity * deltaTime);
        const float length = Magnitude(move);
        // Written negated so that a NaN length is skipped too.
        if (!(length >= kMinMove))
        {
            ++i;
            continue;
        }
        const Vector3f worldPosition = toWorld.MultiplyPoint3(particle.position);
        // The particle has already moved, so the ray starts where it was and runs half its size
        // past where it is. Speed 10 over 0.02 seconds with size 0.2 gives a ray of 0.2 + 0.1.
        const Vector3f start = worldPosition - move;
        ClosestShapeHit hit;
        if (!RaycastClosestShape(Ray(start, move / length), length + 0.5f * particle.size, hit, layerMask))
        {
            ++i;
            continue;
        }

        const Vector3f worldVelocity = toWorld.MultiplyVector3(particle.velocity);
        // The bounce factor scales the whole velocity, not just the part along the normal: with
        // 0.5, (2, -4, 0) on a floor becomes (1, 2, 0).
        const Vector3f bounced = Reflect(worldVelocity * m_BounceFactor, hit.normal);
        // A little over half the size, so the particle's edge clears the surface by a hundredth of
        // its size.
        const Vector3f placed = hit.point + hit.normal * (0.51f * particle.size);
        particle.velocity = toParticles.MultiplyVector3(bounced);
        particle.position = toParticles.MultiplyPoint3(placed);

        if (m_SendCollisionMessage)
        {
            // Both objects are known by ID before the first message: either
            // may be destroyed by a receiver, and a dead one is skipped.
            GameObject* hitObject = hit.collider != nullptr ? hit.collider->GetGameObject() : nullptr;
            const int hitObjectID = hitObject != nullptr ? hitObject->GetInstanceID() : 0;
            SendCollision(gameObjectID, hitObjectID);
            if (IsAlive(hitObjectID))
                SendCollision(hitObjectID, gameObjectID);
            // False tells the caller to stop: the array and info may have gone with their owner.
            if (!IsAlive(colliderID) || !IsAlive(emitterID) || !IsAlive(gameObjectID))
                return false;
            // A receiver may have cleared the array.
            if (i >= particles.size())
                break;
        }

        // Fetched again by index, because a receiver that emitted or cleared may have moved the
        // array's storage and left the earlier reference dangling.
        Particle& hitParticle = particles[i];
        hitParticle.energy -= m_CollisionEnergyLoss;
        // Energy that is zero, negative or NaN ends the particle, as does a bounce slower than the
        // kill speed.
        if (!(hitParticle.energy > 0.0f) || SqrMagnitude(hitParticle.velocity) < killSpeedSquared)
        {
            // The index stays, so the particle moved in from the end is tested next. The array's
            // order is not kept.
            hitParticle = particles.back();
            particles.resize_uninitialized(particles.size() - 1);
            continue;
        }
        // The bounce moved this particle, perhaps outside the box computed earlier; the box only
        // grows here.
        info.aabb.Encapsulate(hitParticle.position);
        ++i;
    }
    return true;
}

// ---- Bounds of a game object -------------------------------------------------------------------

bool IsRendererActiveAndVisible(const Renderer& renderer)
{
    return renderer.IsActive() && renderer.GetVisible();
}

// A renderer that is inactive or hidden, such as a particle renderer without particles, is passed
// over in favour of the mesh. With neither, the result is false and a default box.
bool ComputeLocalBoundsFromRendererOrMesh(GameObject& gameObject, AABB& outBounds)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer != nullptr && IsRendererActiveAndVisible(*renderer))
    {
        renderer->GetLocalAABB(outBounds);
        return true;
    }
    MeshFilter* filter = gameObject.QueryComponent<MeshFilter>();
    Mesh* mesh = filter != nullptr ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
    if (mesh != nullptr)
    {
        outBounds = mesh->GetLocalAABB();
        return true;
    }
    outBounds = AABB();
    return false;
}

bool GetWorldBoundsFromRendererOrMesh(GameObject& gameObject, AABB& outBounds)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer != nullptr && IsRendererActiveAndVisible(*renderer))
    {
        renderer->GetWorldAABB(outBounds);
        return true;
    }
    MeshFilter* filter = gameObject.QueryComponent<MeshFilter>();
    Mesh* mesh = filter != nullptr ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
    Transform* transform = gameObject.QueryComponent<Transform>();
    // Unlike the local version, the mesh's box needs a transform to reach world space; without one
    // the function fails.
    if (mesh != nullptr && transform != nullptr)
    {
        Matrix4x4f world;
        transform->CalculateTransformMatrix(world);
        TransformAABB(mesh->GetLocalAABB(), world, outBounds);
        return true;
    }
    outBounds = AABB();
    return false;
}
