#pragma once
// RaycastCollider: a swept point of m_Length along local Y from m_Center
// (a thin swept capsule in the kit), for probes that should not weigh their
// body. It is built with its class ID and factory but not registered:
// nothing in this system creates one.

#include "Runtime/Dynamics/Collider.h"

constexpr int ClassID_RaycastCollider = 140;

class RaycastCollider : public Collider
{
    DECLARE_OBJECT_CLASS(RaycastCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()

public:
    RaycastCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    // Follows its Transform but never re-attaches or touches the body's mass.
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    bool GetRelativeToParentPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                 Vector3f& outPosition, Quaternionf& outRotation) const override;

    float GetLength() const { return m_Length; }
    void SetLength(float length);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetScaledLength() const;

protected:
    ~RaycastCollider() override;

private:
    void GetWorldPose(const Transform& transform, Vector3f& outPosition, Quaternionf& outRotation) const;

    Vector3f m_Center;
    float m_Length;
};
