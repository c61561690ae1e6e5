/*
 * Keeps one kit joint in step with a component's settings, its Rigidbody and its connected body. A
 * full rebuild runs from a kind's Create through LoadOrCreate, where SetupJoint fetches the
 * actors, drops a joint whose actors no longer match and computes missing frames; the joint is
 * then reloaded or made. Changes of axis, anchor or break maxima take a shorter path: save the
 * live descriptor, change a part, load it back. All paths share m_Joint, and while it is null
 * those changes are merely stored until the next Create.
 */
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Math/FloatConversion.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"

#include <cfloat>
#include <cmath>

namespace
{

// The kit's maxima know no infinity: the largest float stands for it.
float KitMaximum(float value)
{
    // Infinity, the default break force and torque, compares above FLT_MAX and becomes FLT_MAX;
    // 500 passes unchanged.
    return value >= FLT_MAX ? FLT_MAX : value;
}

Transform& TransformOf(const Component& component)
{
    return *component.GetGameObject()->QueryComponent<Transform>();
}

} // namespace

// ---- Value types ---------------------------------------------------------------------------------------

template <class TransferFunction>
void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring", 2048);
    transfer.Transfer(damper, "damper", 2048);
    transfer.Transfer(targetPosition, "targetPosition", 2048);
}

template <class TransferFunction>
void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity", 2048);
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin", 256);
}

template <class TransferFunction>
void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min", 2048);
    transfer.Transfer(max, "max", 2048);
    transfer.Transfer(minBounce, "minBounce", 2048);
    transfer.Transfer(maxBounce, "maxBounce", 2048);
}

template <class TransferFunction>
void SoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit", 2048);
    transfer.Transfer(bounciness, "bounciness", 2048);
    transfer.Transfer(spring, "spring", 2048);
    transfer.Transfer(damper, "damper", 2048);
}

// The Transfer bodies exist only in this source, so other sources that transfer these structs,
// such as HingeJoint.cpp, rely on these instantiations.
INSTANTIATE_TEMPLATE_TRANSFER(JointSpring)
INSTANTIATE_TEMPLATE_TRANSFER(JointMotor)
INSTANTIATE_TEMPLATE_TRANSFER(JointLimits)
INSTANTIATE_TEMPLATE_TRANSFER(SoftJointLimit)

void SoftJointLimit::ToKit(physkit::JointLimitSoftDesc& desc, bool angle) const
{
    // With angle set, 90 degrees becomes 1.5708 radians; otherwise the limit is passed on as it
    // is.
    desc.value = angle ? JointDegreesToRadians(limit) : limit;
    desc.restitution = bounciness;
    desc.spring = spring;
    desc.damping = damper;
}

Vector3f JointAxisOrDefault(const Vector3f& axis)
{
    // The test is on the squared length: (0.003, 0, 0) gives 0.000009 and is replaced, while
    // (0.004, 0, 0) gives 0.000016 and is returned at its own length, not normalized.
    return SqrMagnitude(axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : axis;
}

// ---- Joint -----------------------------------------------------------------------------------------

Joint::Joint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_Joint(nullptr), m_Anchor(0.0f, 0.0f, 0.0f), m_Axis(1.0f, 0.0f, 0.0f),
      m_FramesComputed(false), m_BreakForce(kFloatInfinity), m_BreakTorque(kFloatInfinity)
{
}

Joint::~Joint()
{
    ReleaseJoint();
}

template <class TransferFunction>
void Joint::Transfer(TransferFunction& transfer)
{
    // The shared fields are left out here because a kind such as HingeJoint stores them around its
    // own, through TransferJointHead and TransferJointTail.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(Joint)

// The anchor goes to the top of what the game object shows.
void Joint::Reset()
{
    Super::Reset();
    AABB bounds;
    // A center y of 0.5 and an extent y of 1 put the anchor at y 1.5; x and z are 0 wherever the
    // center lies.
    if (GetGameObject() != nullptr && GetLocalBoundsFromRendererOrMesh(*GetGameObject(), bounds))
        m_Anchor = Vector3f(0.0f, bounds.GetCenter().y + bounds.GetExtent().y, 0.0f);
    else
        m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    Rigidbody* connected = m_ConnectedBody;
    // A body cannot be joined to itself: a reference to the Rigidbody on the same game object is
    // cleared, which means a joint to the world.
    if (connected != nullptr && GetGameObject() != nullptr && connected == GetGameObject()->QueryComponent<Rigidbody>())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The load may have rewritten the settings, so Create runs even when a kit joint already
    // exists; LoadOrCreate then reloads or replaces it.
    if (GetGameObject() != nullptr && IsActive())
        Create();
    else
        ReleaseJoint();
}

void Joint::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    ReleaseJoint();
}

void Joint::ReleaseJoint()
{
    // A repeated call does nothing, which matters because deactivation and the destructor can both
    // come here for one joint.
    if (m_Joint == nullptr)
        return;
    m_Joint->GetScene().ReleaseJoint(m_Joint);
    m_Joint = nullptr;
}

Rigidbody* Joint::GetConnectedBody() const
{
    return m_ConnectedBody;
}

void Joint::SetConnectedBody(Rigidbody* body)
{
    m_ConnectedBody = body;
    CreateIfActive();
}

void Joint::CreateIfActive()
{
    if (GetGameObject() != nullptr && IsActive())
        Create();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    ReloadMaxima();
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    ReloadMaxima();
}

void Joint::ReloadMaxima()
{
    if (m_Joint == nullptr)
        return;
    std::unique_ptr<physkit::JointDesc> desc = MakeKitDesc();
    // Saving first fills the descriptor with the live values, so that loading it back changes only
    // the two maxima. MakeKitDesc supplies the descriptor type that fits the kind.
    m_Joint->SaveToDesc(*desc);
    desc->maxForce = KitMaximum(m_BreakForce);
    desc->maxTorque = KitMaximum(m_BreakTorque);
    m_Joint->LoadFromDesc(*desc);
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ReloadFrames(kAxesAndNormals);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ReloadFrames(kAnchors);
}

void Joint::ReloadFrames(int which)
{
    // Without a live joint the new value just waits, since SetupJoint computes all frames when
    // m_Joint is null.
    if (m_Joint == nullptr || GetGameObject() == nullptr || !IsActive())
        return;
    std::unique_ptr<physkit::JointDesc> desc = MakeKitDesc();
    m_Joint->SaveToDesc(*desc);
    PrepareFrameReload(*desc);
    SetupAxes(*desc, which);
    m_Joint->LoadFromDesc(*desc);
}

void Joint::GetGlobalAnchorAndAxes(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal) const
{
    Vector3f axis = JointAxisOrDefault(m_Axis);
    // The normal is the cross product of the direction from anchor to local origin with the axis:
    // anchor (0, 1, 0) and axis (1, 0, 0) give (0, 0, 1).
    Vector3f normal = Cross(-m_Anchor, axis);
    OrthoNormalize(axis, normal);
    const Transform& transform = TransformOf(*this);
    outAnchor = transform.TransformPoint(m_Anchor);
    outAxis = transform.TransformDirection(axis);
    outNormal = transform.TransformDirection(normal);
}

void Joint::GetGlobalAnchorAndTwoAxes(const Vector3f& secondAxis, bool axesInWorldSpace, Vector3f& outAnchor,
                                      Vector3f& outAxis, Vector3f& outNormal) const
{
    Vector3f axis = JointAxisOrDefault(m_Axis);
    Vector3f second = secondAxis;
    OrthoNormalize(axis, second);
    const Transform& transform = TransformOf(*this);
    outAnchor = transform.TransformPoint(m_Anchor);
    outAxis = axesInWorldSpace ? axis : transform.TransformDirection(axis);
    outNormal = axesInWorldSpace ? second : transform.TransformDirection(second);
}

// Anchors relative to each body's position in its rotated frame (scale
// plays no part); without a connected body the world's frame.
void Joint::SetupAxes(physkit::JointDesc& desc, int which) const
{
    Vector3f anchor, axis, normal;
    GetGlobalAnchorAndAxes(anchor, axis, normal);
    const Transform& own = TransformOf(*this);
    Rigidbody* connected = m_ConnectedBody;
    const Transform* other = connected != nullptr && connected->GetGameObject() != nullptr ? &TransformOf(*connected)
                                                                                           : nullptr;
    if (which & kAnchors)
    {
        // For a world anchor of (2, 1, 0), an own body at (2, 0, 0) and a connected one at (5, 0,
        // 0), both unrotated, the two anchors are (0, 1, 0) and (-3, 1, 0). Without a connected
        // body the second is (2, 1, 0).
        desc.localAnchor[0] = own.InverseTransformDirection(anchor - own.GetPosition());
        desc.localAnchor[1] = other != nullptr ? other->InverseTransformDirection(anchor - other->GetPosition()) : anchor;
    }
    if (which & kAxesAndNormals)
    {
        desc.localNormal[0] = own.InverseTransformDirection(normal);
        desc.localAxis[0] = own.InverseTransformDirection(axis);
        desc.localNormal[1] = other != nullptr ? other->InverseTransformDirection(normal) : normal;
        desc.localAxis[1] = other != nullptr ? other->InverseTransformDirection(axis) : axis;
    }
}

void Joint::CopyKitJointIfSimulating(physkit::JointDesc& desc) const
{
    if (m_Joint != nullptr && m_Joint->GetState() == physkit::kJointSimulating)
        m_Joint->SaveToDesc(desc);
}

bool Joint::SetupJoint(physkit::JointDesc& desc)
{
    desc.maxForce = KitMaximum(m_BreakForce);
    desc.maxTorque = KitMaximum(m_BreakTorque);
    desc.userData = this;

    Rigidbody* own = GetGameObject()->QueryComponent<Rigidbody>();
    if (own == nullptr)
        return false;
    // The bodies take their Transforms' poses first, because SetupAxes measures the frames from
    // those Transforms.
    own->Create(true);
    own->SetPoseFromTransform();
    physkit::Actor* actor0 = own->GetActor();
    if (actor0 == nullptr)
        return false;

    physkit::Actor* actor1 = nullptr;
    Rigidbody* connected = m_ConnectedBody;
    if (connected != nullptr && connected->GetGameObject() != nullptr && connected->IsActive())
    {
        connected->Create(true);
        connected->SetPoseFromTransform();
        actor1 = connected->GetActor();
    }

    // A kit joint keeps its actors: another actor means another joint.
    if (actor1 != desc.actors[1] || actor0 != desc.actors[0])
        ReleaseJoint();
    desc.actors[0] = actor0;
    desc.actors[1] = actor1;
    // After the release above m_Joint is null, so new actors get new frames. A joint that is kept
    // also keeps the frames saved from the kit; computing them again would take the bodies'
    // present pose as the new reference.
    if (!m_FramesComputed || m_Joint == nullptr)
    {
        SetupAxes(desc, kAllFrames);
        m_FramesComputed = true;
    }
    return true;
}

void Joint::LoadOrCreate(physkit::JointDesc& desc)
{
    if (!SetupJoint(desc))
        return;
    // Still set only when both actors matched those in desc.
    if (m_Joint != nullptr)
    {
        m_Joint->LoadFromDesc(desc);
        return;
    }
    physkit::Scene* scene = GetPhysicsScene();
    if (scene != nullptr)
        m_Joint = scene->CreateJoint(desc);
}
