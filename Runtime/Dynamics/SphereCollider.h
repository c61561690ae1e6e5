#pragma once
// SphereCollider: a sphere of m_Radius around m_Center, scaled by the
// largest axis of the Transform's world scale (at least 0.00001).

#include "Runtime/Dynamics/Collider.h"

class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()

public:
    SphereCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    // Radius and centre from the renderer's or mesh's local bounds.
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Computed here, without asking the kit.
    AABB GetBounds() override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    bool GetRelativeToParentPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                 Vector3f& outPosition, Quaternionf& outRotation) const override;
    physkit::CCDSkeleton* CreateCCDSkeleton(float scale) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetScaledRadius() const;

protected:
    ~SphereCollider() override;

private:
    float m_Radius;
    Vector3f m_Center;
};
