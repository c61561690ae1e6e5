/*
 * Gives a collider a box shape in the physics kit and keeps that shape in step with the stored
 * fields and the Transform. The size and centre are held in local, unscaled units;
 * GetScaledHalfExtents turns the size into the kit's dimensions at creation and again after a size
 * or scale change. The centre is not a dimension and reaches the kit through the pose. Setters
 * store first and touch the kit only while a shape exists.
 */
#include "Runtime/Dynamics/BoxCollider.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"

#include <cmath>

BoxCollider::BoxCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Size(1.0f, 1.0f, 1.0f), m_Center(0.0f, 0.0f, 0.0f)
{
}

BoxCollider::~BoxCollider()
{
    Cleanup();
}

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_Size, "m_Size", 2048);
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

void BoxCollider::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void BoxCollider::SmartReset()
{
    AABB bounds;
    if (GetGameObject() != nullptr && GetLocalBoundsFromRendererOrMesh(*GetGameObject(), bounds))
    {
        // An extent is half a width, so it is doubled: an extent of (1, 2, 0.5) gives a size of
        // (2, 4, 1).
        SetSize(bounds.GetExtent() * 2.0f);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The setters get the values already held; they are called for what they push into a live
    // shape. Without one, Create reads the fields later.
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

// The absolute value keeps a mirrored scale from giving a negative dimension: scale (-2, 1, 1) on
// size (1, 1, 1) gives (1, 0.5, 0.5).
Vector3f BoxCollider::GetScaledHalfExtents() const
{
    Vector3f scale = GetTransform().GetWorldScaleLossy();
    return Vector3f(std::fabs(scale.x * m_Size.x * 0.5f), std::fabs(scale.y * m_Size.y * 0.5f),
                    std::fabs(scale.z * m_Size.z * 0.5f));
}

void BoxCollider::Create(const Rigidbody* ignoreRigidbody)
{
    Cleanup();
    physkit::ShapeDesc desc;
    desc.type = physkit::kShapeBox;
    desc.dimensions = GetScaledHalfExtents();
    FinalizeCreate(desc, true, ignoreRigidbody);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->SetDimensions(GetScaledHalfExtents());
}

void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetDimensions(GetScaledHalfExtents());
    RefreshAttachedRigidbodyMass();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The centre is folded into the pose, so moving it has to be reported as a pose change too.
    if (m_Shape != nullptr)
        TransformChanged(kColliderParameterChanged | kPositionRotationChanged);
}

void BoxCollider::TransformChanged(int mask)
{
    FollowTransform(mask, true, true);
}

void BoxCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformWithCenter(m_Center);
}

bool BoxCollider::GetRelativeToParentPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                          Vector3f& outPosition, Quaternionf& outRotation) const
{
    return GetRelativeToParentPoseWithCenter(colliderTransform, bodyTransform, m_Center, outPosition, outRotation);
}

physkit::CCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    physkit::Sdk* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    // Only the scale argument counts here, not the world scale. The centre is added unscaled
    // afterwards, so the box shrinks about its own centre.
    Vector3f h = m_Size * (0.5f * scale);
    // The index spells the corner: adding 4 means -x, 2 means +y and 1 means +z, so vertex 5 is
    // (-x, -y, +z). The triangle table relies on this order.
    Vector3f vertices[8] = {{h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z},
                            {-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}};
    for (Vector3f& vertex : vertices)
        vertex = vertex + m_Center;
    static const uint32_t kTriangles[36] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                            4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    return sdk->CreateCCDSkeleton(vertices, 8, kTriangles, 12);
}
