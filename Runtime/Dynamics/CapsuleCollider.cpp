/*
 * Gives a collider a capsule shape in the physics kit, built along local Y and turned onto the
 * chosen axis by AxisRotation. The radius and height are stored in local units with the height
 * measured from tip to tip, while the kit gets scaled values with the height between the cap
 * centres. Centre and direction travel in the pose, so the pose methods and the bounds must apply
 * the same axis rotation. Setters store first and touch the kit only while a shape exists.
 */
#include "Runtime/Dynamics/CapsuleCollider.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <cmath>

CapsuleCollider::CapsuleCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0.0f, 0.0f, 0.0f)
{
}

CapsuleCollider::~CapsuleCollider()
{
    Cleanup();
}

template <class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", 2048);
    transfer.Transfer(m_Height, "m_Height", 2048);
    transfer.TransferWithTypeName(m_Direction, "m_Direction", kIntTypeName);
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::SmartReset()
{
    AABB bounds;
    if (GetGameObject() != nullptr && GetLocalBoundsFromRendererOrMesh(*GetGameObject(), bounds))
    {
        // The box is fitted as an upright capsule: an extent of (0.3, 1, 0.5) gives radius 0.5 and
        // height 2. The direction is not changed here.
        const Vector3f& extent = bounds.GetExtent();
        SetRadius(std::max(extent.x, extent.z));
        SetHeight(2.0f * extent.y);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void CapsuleCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // All four values are pushed into a live shape. SetRadius sends no height, so SetHeight is
    // needed even when just the radius was loaded differently.
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        SetDirection(m_Direction);
    }
    Super::AwakeFromLoad(mode);
}

// The larger of the x and z scales applies, since a capsule has one radius: scale (2, 1, 3) with
// radius 0.5 gives 1.5.
float CapsuleCollider::GetScaledRadius() const
{
    Vector3f scale = GetTransform().GetWorldScaleLossy();
    return std::max(kMinColliderDimension, std::max(std::fabs(scale.x), std::fabs(scale.z)) * m_Radius);
}

// The length between the cap centres: the scaled height less both cap radii. Scale (2, 1, 3),
// radius 0.5 and height 4 give 4 - 3 = 1. Where the caps use up the whole height, as with height 1
// and radius 0.5 at scale 1, the lower limit stands in for the result.
float CapsuleCollider::GetScaledHeight() const
{
    Vector3f scale = GetTransform().GetWorldScaleLossy();
    float radius = std::max(std::fabs(scale.x), std::fabs(scale.z)) * m_Radius;
    return std::max(kMinColliderDimension, std::max(kMinColliderDimension, std::fabs(m_Height * scale.y)) - 2.0f * radius);
}

// Turns the Y axis onto X for 0 and onto Z for 2. Every other value, 1 included, gives a half turn
// about X, which leaves the capsule lying along Y.
Quaternionf CapsuleCollider::AxisRotation(int direction)
{
    switch (direction)
    {
    case 0:
        return AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), Deg2Rad(90.0f));
    case 2:
        return AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), Deg2Rad(90.0f));
    default:
        return AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), Deg2Rad(180.0f));
    }
}

void CapsuleCollider::GetWorldPose(Vector3f& outPosition, Quaternionf& outRotation) const
{
    const Transform& transform = GetTransform();
    outPosition = transform.TransformPoint(m_Center);
    // The axis rotation stands on the right so that it acts first, in local space, before the
    // Transform's own rotation.
    outRotation = transform.GetRotation() * AxisRotation(m_Direction);
}

AABB CapsuleCollider::GetBounds()
{
    Vector3f position;
    Quaternionf rotation;
    GetWorldPose(position, rotation);
    // The bounds are those of the segment between the cap centres, grown by the radius on every
    // side. Upright at the origin with scale 1, radius 0.5 and height 2, the segment reaches 0.5
    // up and down and the final extent is (0.5, 1, 0.5).
    Vector3f halfAxis = RotateVectorByQuat(rotation, Vector3f(0.0f, GetScaledHeight() * 0.5f, 0.0f));
    MinMaxAABB box;
    // Both ends are encapsulated because the rotated half axis can have negative components, so
    // neither end is known to be the minimum.
    box.Encapsulate(position + halfAxis);
    box.Encapsulate(position - halfAxis);
    AABB bounds(box);
    float radius = GetScaledRadius();
    return AABB(bounds.GetCenter(), bounds.GetExtent() + Vector3f(radius, radius, radius));
}

void CapsuleCollider::Create(const Rigidbody* ignoreRigidbody)
{
    Cleanup();
    physkit::ShapeDesc desc;
    desc.type = physkit::kShapeCapsule;
    desc.radius = GetScaledRadius();
    desc.height = GetScaledHeight();
    FinalizeCreate(desc, true, ignoreRigidbody);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    // Both are sent on any scale change: the kit's height depends on the x and z scales too,
    // through the radius it subtracts.
    m_Shape->SetRadius(GetScaledRadius());
    m_Shape->SetHeight(GetScaledHeight());
}

// The radius alone: the kit's height stays as it was until the next height or scale change.
void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetScaledRadius());
    RefreshAttachedRigidbodyMass();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    // This reads the current m_Radius, so it also brings the kit's height up to date after an
    // earlier SetRadius.
    m_Shape->SetHeight(GetScaledHeight());
    RefreshAttachedRigidbodyMass();
}

void CapsuleCollider::SetDirection(int direction)
{
    // The value is stored unchecked; AxisRotation treats anything but 0 and 2 as the Y axis.
    m_Direction = direction;
    if (m_Shape != nullptr)
        TransformChanged(kColliderParameterChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kColliderParameterChanged | kPositionRotationChanged);
}

void CapsuleCollider::TransformChanged(int mask)
{
    FollowTransform(mask, true, true);
}

void CapsuleCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    physkit::Pose pose;
    GetWorldPose(pose.position, pose.rotation);
    m_Shape->SetGlobalPose(pose);
}

bool CapsuleCollider::GetRelativeToParentPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                              Vector3f& outPosition, Quaternionf& outRotation) const
{
    // Same pose as GetWorldPose, but from the Transform passed in. A change to the centre or axis
    // handling must be made in both.
    Vector3f position = colliderTransform.TransformPoint(m_Center);
    Quaternionf rotation = colliderTransform.GetRotation() * AxisRotation(m_Direction);
    return RelativeToBody(bodyTransform, position, rotation, outPosition, outRotation);
}

physkit::CCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float scale)
{
    physkit::Sdk* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    float a = m_Radius * scale;
    float b = m_Height * 0.5f * scale;
    // A coarse capsule along Y: the bottom tip, four points around the lower ring, four around the
    // upper ring, then the top tip. The triangle table uses these positions: four triangles for
    // each tip and eight for the sides.
    Vector3f vertices[10] = {{0, -a - b, 0}, {-a, -b, 0}, {0, -b, -a}, {a, -b, 0}, {0, -b, a},
                             {-a, b, 0},     {0, b, -a},  {a, b, 0},   {0, b, a},  {0, a + b, 0}};
    Quaternionf axis = AxisRotation(m_Direction);
    // Each point is turned before the centre is added; the other way round, the centre itself
    // would be swung about the origin.
    for (Vector3f& vertex : vertices)
        vertex = RotateVectorByQuat(axis, vertex) + m_Center;
    static const uint32_t kTriangles[48] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                            3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};
    return sdk->CreateCCDSkeleton(vertices, 10, kTriangles, 16);
}
