#pragma once
// BoxCollider: a box of m_Size around m_Center, in the Transform's local
// units, scaled by the Transform's world scale (no lower bound: a negative
// or non-finite size is refused by the kit as illegal).

#include "Runtime/Dynamics/Collider.h"

class BoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()

public:
    BoxCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    // Size and centre from the renderer's or mesh's local bounds.
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    bool GetRelativeToParentPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                 Vector3f& outPosition, Quaternionf& outRotation) const override;
    physkit::CCDSkeleton* CreateCCDSkeleton(float scale) override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // The kit's half extents: |scale * size / 2| per axis.
    Vector3f GetScaledHalfExtents() const;

protected:
    ~BoxCollider() override;

private:
    Vector3f m_Size;
    Vector3f m_Center;
};
