/*
 * Keeps one kit sphere in step with a stored radius and centre. The radius goes to the shape
 * itself, scaled by the Transform, while the centre counts as part of the shape's pose and so
 * takes the same route as a moved Transform. Setters store their value even when there is no
 * shape, and Create picks the radius up later.
 */
#include "Runtime/Dynamics/SphereCollider.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <cmath>

SphereCollider::SphereCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Radius(0.5f), m_Center(0.0f, 0.0f, 0.0f)
{
}

SphereCollider::~SphereCollider()
{
    Cleanup();
}

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", 2048);
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::SmartReset()
{
    AABB bounds;
    if (GetGameObject() != nullptr && GetLocalBoundsFromRendererOrMesh(*GetGameObject(), bounds))
    {
        const Vector3f& extent = bounds.GetExtent();
        // The largest half-extent becomes the radius: extents of (1, 2, 0.5) give 2. The sphere
        // reaches the farthest faces of the box, but its corners can stick out, here at a distance
        // of about 2.29.
        SetRadius(std::max(extent.x, std::max(extent.y, extent.z)));
        SetCenter(bounds.GetCenter());
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Loading writes the fields directly, so a shape that already exists still has the old
        // values; the setters push the new ones into it.
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

float SphereCollider::GetScaledRadius() const
{
    Vector3f scale = GetTransform().GetWorldScaleLossy();
    // Absolute values make a mirrored axis count by its size: scale (1, -3, 2) with radius 0.5
    // gives 1.5. A zero scale or radius ends at the minimum dimension.
    float largest = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    return std::max(kMinColliderDimension, std::fabs(largest * m_Radius));
}

AABB SphereCollider::GetBounds()
{
    float radius = GetScaledRadius();
    return AABB(GetTransform().TransformPoint(m_Center), Vector3f(radius, radius, radius));
}

void SphereCollider::Create(const Rigidbody* ignoreRigidbody)
{
    Cleanup();
    physkit::ShapeDesc desc;
    desc.type = physkit::kShapeSphere;
    desc.radius = GetScaledRadius();
    FinalizeCreate(desc, true, ignoreRigidbody);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->SetRadius(GetScaledRadius());
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    // The mass refresh comes after the resize because the body's mass is worked out from its
    // shapes.
    m_Shape->SetRadius(GetScaledRadius());
    RefreshAttachedRigidbodyMass();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kColliderParameterChanged | kPositionRotationChanged);
}

void SphereCollider::TransformChanged(int mask)
{
    FollowTransform(mask, true, true);
}

void SphereCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformWithCenter(m_Center);
}

bool SphereCollider::GetRelativeToParentPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                             Vector3f& outPosition, Quaternionf& outRotation) const
{
    return GetRelativeToParentPoseWithCenter(colliderTransform, bodyTransform, m_Center, outPosition, outRotation);
}

physkit::CCDSkeleton* SphereCollider::CreateCCDSkeleton(float scale)
{
    physkit::Sdk* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    float r = m_Radius * scale;
    Vector3f vertices[6] = {{0, -r, 0}, {-r, 0, 0}, {0, 0, -r}, {r, 0, 0}, {0, 0, r}, {0, r, 0}};
    for (Vector3f& vertex : vertices)
        vertex = vertex + m_Center;
    // Vertex 0 is the bottom tip, 5 the top, and 1 to 4 the ring between them. Neighbouring faces
    // run along their shared edge in opposite directions, which keeps every face turned outward;
    // keep that winding when changing the indices.
    static const uint32_t kTriangles[24] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1,
                                            5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    return sdk->CreateCCDSkeleton(vertices, 6, kTriangles, 8);
}
