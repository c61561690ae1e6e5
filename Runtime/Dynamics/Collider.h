#pragma once
// Collider: the abstract component that gives its game object one collision
// shape in the physics kit's main scene. Subclasses describe only their
// shape; the base decides where it lives - on a static actor of its own when
// no active Rigidbody sits on the game object or above it, else on that
// body's actor at the collider's pose relative to the body - and keeps it in
// step with the game object: material, trigger flag, enabled flag, layer,
// hierarchy changes.
//
// Creation failures are logged and leave the collider without a shape.
// Main thread only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace physkit
{
class Shape;
struct CCDSkeleton;
struct ShapeDesc;
} // namespace physkit

class PhysicMaterial;
class Ray;
class Rigidbody;
class Transform;
struct RaycastHit;

// A collider's own change bit, beside the Transform's change-mask bits:
// one of its parameters changed.
enum
{
    kColliderParameterChanged = static_cast<int>(0x80000000u),
};

// The smallest extent a scaled shape reaches the physics kit with: a scale of
// zero never makes a zero radius, length or travel.
constexpr float kMinColliderDimension = 0.00001f;

class Collider : public Component
{
    DECLARE_OBJECT_CLASS(Collider, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    Collider(BaseAllocator* allocator, ObjectCreationMode mode);
    // Registers the messages every collider class handles.
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    // Static actors only: the actor's group follows the collision messages
    // the game object's scripts handle.
    void SupportedMessagesDidChange(int mask) override;

    // ---- Overridable, in slot order ------------------------------------------------------------

    virtual void SetEnabled(bool enabled);
    // World bounds; without a shape, a point at the Transform's position.
    virtual AABB GetBounds();
    // Builds the subclass's shape descriptor and calls FinalizeCreate.
    virtual void Create(const Rigidbody* ignoreRigidbody) = 0;
    // Pushes the scaled dimensions to the existing shape.
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    // When a shape exists: Cleanup, then Create.
    virtual void ReCreate();
    // The collider's pose in the body's frame; false (logged) when not finite.
    virtual bool GetRelativeToParentPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                         Vector3f& outPosition, Quaternionf& outRotation) const;
    // Re-attaches when a parent change moved the collider under another body.
    virtual void TransformChanged(int mask);
    // Static case: the shape's world pose from the Transform.
    virtual void FetchPoseFromTransform();
    virtual physkit::CCDSkeleton* CreateCCDSkeleton(float scale) { return nullptr; }

    // ---- Operations -------------------------------------------------------------------------------

    bool GetEnabled() const { return m_Enabled; }
    // The shape, created first when missing and the collider is active and enabled.
    physkit::Shape* GetShape();
    physkit::Shape* GetShapeIfExists() const { return m_Shape; }
    void CreateIfEnabled(const Rigidbody* ignoreRigidbody);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    // 0, the kit's default, when the material resolves to nothing.
    int GetMaterialIndex() const;
    // The nearest active Rigidbody on the game object or above it, other than ignoreRigidbody.
    // The walk up stops at the first father whose answer is known: one an
    // earlier walk found while no body woke or left and no father changed
    // since, or the body of a collider's shape there (kept right by bodies
    // re-attaching the colliders below them, and by parent changes reaching
    // fathers before children). So the colliders of a chain find their body
    // in time proportional to the chain, in any waking order.
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignoreRigidbody) const;
    // Forgets what earlier walks found: a body woke or left, a collider went
    // (a father change is counted by the hierarchy itself).
    static void ForgetFoundBodies();
    // The body whose actor carries the shape; null for a static one.
    Rigidbody* GetAttachedRigidbody() const;
    void RefreshAttachedRigidbodyMass();
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& outHit);

protected:
    ~Collider() override;

    // The actor group of a static actor whose game object handles the
    // collision messages of the mask.
    static int ActorGroupForMessages(int mask);
    // The shared end of every Create.
    void FinalizeCreate(physkit::ShapeDesc& desc, bool applyMaterial, const Rigidbody* ignoreRigidbody);
    void FetchPoseFromTransformWithCenter(const Vector3f& center);
    bool GetRelativeToParentPoseWithCenter(const Transform& colliderTransform, const Transform& bodyTransform,
                                           const Vector3f& center, Vector3f& outPosition,
                                           Quaternionf& outRotation) const;
    // Relative pose of a world pose in the body's frame (scale ignored); false, logged, when not finite.
    static bool RelativeToBody(const Transform& bodyTransform, const Vector3f& worldPosition,
                               const Quaternionf& worldRotation, Vector3f& outPosition, Quaternionf& outRotation);
    // The primitives' shared reaction to a Transform change.
    void FollowTransform(int mask, bool reattach, bool refreshMass);
    Transform& GetTransform() const;

    physkit::Shape* m_Shape;

private:
    void LayersChanged();
    void ForceRecreate();
    // Counts the shape in or out of its body's weighing colliders as it now
    // stands (a body's solid shape that is not a raycast collider weighs).
    void RecountWeight();
    // The body of this collider's shape, when it is one a walk from below
    // may take as the nearest above (null: a static shape, no body above).
    bool KnowsBodyAbove(const Rigidbody* ignoreRigidbody, Rigidbody*& outBody) const;

    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger;
    bool m_Enabled;
    // Whether the shape is counted in its body's weighing colliders.
    bool m_CountedWeight = false;
};
