/*
 * Keeps a thin swept capsule in the kit in line with a length, a centre and the Transform. Create
 * builds the shape; after that the length setter and ScaleChanged change only its height, while
 * the centre setter and TransformChanged change only its pose. Without a shape the setters just
 * store their value, which the next Create uses.
 */
#include "Runtime/Dynamics/RaycastCollider.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
// A trigger probe is thick enough to overlap; a solid one is a line.
const float kTriggerRadius = 0.05f;
// The kit's flag for a capsule that stands for a point swept along its axis.
const uint32_t kSweptCapsule = 1;

} // namespace

RaycastCollider::RaycastCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Center(0.0f, 0.0f, 0.0f), m_Length(1.0f)
{
}

RaycastCollider::~RaycastCollider()
{
    Cleanup();
}

template <class TransferFunction>
void RaycastCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    Super::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center", 2048);
    transfer.Transfer(m_Length, "m_Length", 2048);
}

IMPLEMENT_OBJECT_SERIALIZE(RaycastCollider)

void RaycastCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Length = 1.0f;
}

void RaycastCollider::SmartReset()
{
    AABB bounds;
    if (GetGameObject() != nullptr && GetLocalBoundsFromRendererOrMesh(*GetGameObject(), bounds))
    {
        SetLength(bounds.GetExtent().y);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetLength(1.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void RaycastCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loaded data changed only the fields; the setters push them into a shape that already exists.
    if (m_Shape != nullptr)
    {
        SetLength(m_Length);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

float RaycastCollider::GetScaledLength() const
{
    // Length 2 under a world Y scale of -0.5 gives 1; a scale of 0 gives kMinColliderDimension, so
    // the height stays positive.
    return std::max(kMinColliderDimension, std::fabs(m_Length * GetTransform().GetWorldScaleLossy().y));
}

void RaycastCollider::Create(const Rigidbody* ignoreRigidbody)
{
    // The old shape goes first, so a repeated Create leaves one shape. Radius and height are read
    // anew, and a changed trigger flag takes effect here.
    Cleanup();
    physkit::ShapeDesc desc;
    desc.type = physkit::kShapeCapsule;
    desc.radius = GetIsTrigger() ? kTriggerRadius : kMinColliderDimension;
    desc.height = GetScaledLength();
    desc.capsuleFlags = kSweptCapsule;
    FinalizeCreate(desc, true, ignoreRigidbody);
}

void RaycastCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->SetHeight(GetScaledLength());
}

void RaycastCollider::SetLength(float length)
{
    m_Length = length;
    if (m_Shape != nullptr)
        m_Shape->SetHeight(GetScaledLength());
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The centre is part of the shape's pose, so this acts like a full move of the Transform.
    if (m_Shape != nullptr)
        TransformChanged(kPositionRotationChanged);
}

void RaycastCollider::TransformChanged(int mask)
{
    FollowTransform(mask, false, false);
}

void RaycastCollider::GetWorldPose(const Transform& transform, Vector3f& outPosition, Quaternionf& outRotation) const
{
    // The capsule's origin is its middle, half a length below m_Center: centre (0, 1, 0) and
    // length 2 give local (0, 0, 0), covering Y from 1 down to -1. The length is unscaled here
    // because TransformPoint applies the scale.
    outPosition = transform.TransformPoint(Vector3f(m_Center.x, m_Center.y - m_Length * 0.5f, m_Center.z));
    outRotation = transform.GetRotation() * CapsuleCollider::AxisRotation(1);
}

void RaycastCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    physkit::Pose pose;
    GetWorldPose(GetTransform(), pose.position, pose.rotation);
    m_Shape->SetGlobalPose(pose);
}

bool RaycastCollider::GetRelativeToParentPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                              Vector3f& outPosition, Quaternionf& outRotation) const
{
    Vector3f position;
    Quaternionf rotation;
    GetWorldPose(colliderTransform, position, rotation);
    // The world pose is worked out first and then expressed relative to the body's Transform.
    return RelativeToBody(bodyTransform, position, rotation, outPosition, outRotation);
}
