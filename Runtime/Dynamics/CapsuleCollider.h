#pragma once
// CapsuleCollider: a capsule of m_Radius and total m_Height around m_Center,
// its axis along local X, Y or Z (m_Direction 0, 1, 2; any other value is
// Y). The Y scale sizes the height and the larger of the X and Z scales the
// radius, whatever the direction.

#include "Runtime/Dynamics/Collider.h"

class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()

public:
    CapsuleCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    // Radius, height and centre from the renderer's or mesh's local bounds.
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The box around both caps; works without a shape too.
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
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

    // The kit's radius, and its height: the cylinder between the caps.
    float GetScaledRadius() const;
    float GetScaledHeight() const;
    // The rotation that turns the kit's Y axis into the capsule's axis.
    static Quaternionf AxisRotation(int direction);

protected:
    ~CapsuleCollider() override;

private:
    void GetWorldPose(Vector3f& outPosition, Quaternionf& outRotation) const;

    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};
