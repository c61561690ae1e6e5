/*
 * Turns stored wheel settings into a kit wheel shape and keeps that shape in step with them. The
 * member fields hold unscaled values and are the source of truth; Create fills a shape description
 * from them, and the setters, ScaleChanged and AwakeFromLoad push later changes to the live shape.
 * While m_Shape is null, a setter only stores its value, and the next Create picks it up. Radius
 * and travel pass through the GetScaled functions on the way to the kit, curves and spring through
 * ToKit. Changes to a live shape end in WakeBody.
 */
#include "Runtime/Dynamics/WheelCollider.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// A zero mass never reaches the kit as an infinite inverse mass.
const float kMinMass = 0.00001f;
// The physics manager's second extra material: frictionless, since the
// tires make the wheel's grip.
const int kWheelMaterialIndex = 2;
// Lateral and longitudinal tire functions fed slip velocities.
const uint32_t kWheelFlags = physkit::kWheelLateralSlipVelocity | physkit::kWheelLongitudalSlipVelocity;
// Handed to the actor's WakeUp whenever a live wheel changes.
const float kWakeCounter = 0.4f;

// The two curves differ field by field, yet value times stiffness agrees: 0.02 * 1000000 = 20000
// and 0.01 * 1000000 = 10000, the values kResetCurve holds with stiffness 1. The comparison
// operator still treats them as different, so setting one over the other is pushed to the shape.
const WheelFrictionCurve kConstructedCurve = {1.0f, 0.02f, 2.0f, 0.01f, 1000000.0f};
const WheelFrictionCurve kResetCurve = {1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};

physkit::TireFunctionDesc ToKit(const WheelFrictionCurve& curve)
{
    physkit::TireFunctionDesc function;
    function.extremumSlip = curve.extremumSlip;
    function.extremumValue = curve.extremumValue;
    function.asymptoteSlip = curve.asymptoteSlip;
    function.asymptoteValue = curve.asymptoteValue;
    function.stiffnessFactor = curve.stiffnessFactor;
    return function;
}

physkit::SpringDesc ToKit(const JointSpring& spring)
{
    physkit::SpringDesc desc;
    desc.spring = spring.spring;
    desc.damper = spring.damper;
    desc.targetValue = spring.targetPosition;
    return desc;
}
} // namespace

// Exact comparison, with no tolerance: the friction setters use it to skip a push and a wake, and
// the smallest edit must get through. A curve holding a NaN never equals itself, so it is pushed
// on every set.
bool WheelFrictionCurve::operator==(const WheelFrictionCurve& other) const
{
    return extremumSlip == other.extremumSlip && extremumValue == other.extremumValue &&
           asymptoteSlip == other.asymptoteSlip && asymptoteValue == other.asymptoteValue &&
           stiffnessFactor == other.stiffnessFactor;
}

template <class TransferFunction>
void WheelFrictionCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(extremumSlip, "extremumSlip", 2048);
    transfer.Transfer(extremumValue, "extremumValue", 2048);
    transfer.Transfer(asymptoteSlip, "asymptoteSlip", 2048);
    transfer.Transfer(asymptoteValue, "asymptoteValue", 2048);
    transfer.Transfer(stiffnessFactor, "stiffnessFactor", 2048);
}

WheelCollider::WheelCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Center(0.0f, 0.0f, 0.0f), m_ForwardFriction(kConstructedCurve),
      m_SidewaysFriction(kConstructedCurve), m_Radius(0.0f), m_SuspensionDistance(0.0f), m_Mass(0.0f)
{
    m_SuspensionSpring.spring = m_SuspensionSpring.damper = m_SuspensionSpring.targetPosition = 0.0f;
}

// Virtual calls in a destructor go no further down than the class being destroyed, so this runs
// the Cleanup that the wheel inherits from Collider.
WheelCollider::~WheelCollider()
{
    Cleanup();
}

// The Collider's own fields are not stored for a wheel.
template <class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", 2048);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", 2048);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", 2048);
    transfer.Transfer(m_Mass, "m_Mass", 2048);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
}

IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

void WheelCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_SuspensionSpring.spring = 1.0f;
    m_SuspensionSpring.damper = 0.0f;
    m_SuspensionSpring.targetPosition = 0.0f;
    m_ForwardFriction = m_SidewaysFriction = kResetCurve;
    m_Radius = 1.0f;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1.0f;
}

// Goes through the setters, so an existing shape follows at once, whereas Reset assigns the fields
// directly. With bounds whose extent is 0.4 in y, the radius becomes 0.4 and the travel 0.04;
// without bounds the fallback is 1 and 0.1. Mass and spring keep their values.
void WheelCollider::SmartReset()
{
    AABB bounds;
    if (GetGameObject() != nullptr && GetLocalBoundsFromRendererOrMesh(*GetGameObject(), bounds))
    {
        SetCenter(bounds.GetCenter());
        SetRadius(bounds.GetExtent().y);
        SetSuspensionDistance(0.1f * bounds.GetExtent().y);
    }
    else
    {
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        SetRadius(1.0f);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(kResetCurve);
    SetSidewaysFriction(kResetCurve);
}

// The setters skip values equal to the stored ones, which a load has just
// written: the loaded settings are pushed to an existing shape as a whole.
void WheelCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Must come before the division below: a loaded mass of 0 would give an infinite inverse
        // mass.
        m_Mass = std::max(m_Mass, kMinMass);
        // The load may have changed m_Center, so the pose is applied again as if both position and
        // rotation had moved.
        FollowTransform(kPositionRotationChanged, false, false);
        m_Shape->SetRadius(GetScaledRadius());
        m_Shape->SetSuspensionTravel(GetScaledSuspensionDistance());
        m_Shape->SetSuspension(ToKit(m_SuspensionSpring));
        m_Shape->SetLongitudalTireForceFunction(ToKit(m_ForwardFriction));
        m_Shape->SetLateralTireForceFunction(ToKit(m_SidewaysFriction));
        m_Shape->SetInverseWheelMass(1.0f / m_Mass);
        WakeBody();
    }
    Super::AwakeFromLoad(mode);
    // The base re-applies the Collider's material, which a wheel never uses.
    if (m_Shape != nullptr)
        m_Shape->SetMaterial(kWheelMaterialIndex);
}

// ---- Shape ----------------------------------------------------------------------------------------------

float WheelCollider::GetScaledRadius() const
{
    // The absolute value keeps a mirrored Transform from giving a negative radius: 0.5 under a y
    // scale of -2 gives 1. A zero radius or scale ends at kMinColliderDimension.
    return std::max(kMinColliderDimension, std::fabs(m_Radius * GetTransform().GetWorldScaleLossy().y));
}

float WheelCollider::GetScaledSuspensionDistance() const
{
    return std::max(kMinColliderDimension, std::fabs(m_SuspensionDistance * GetTransform().GetWorldScaleLossy().y));
}

void WheelCollider::Create(const Rigidbody* ignoreRigidbody)
{
    // Create can be called on a wheel that already has a shape; the old one goes first, even if
    // the body check below then stops the new one from being made.
    if (m_Shape != nullptr)
        Cleanup();
    physkit::ShapeDesc desc;
    desc.type = physkit::kShapeWheel;
    desc.radius = GetScaledRadius();
    desc.suspensionTravel = GetScaledSuspensionDistance();
    desc.suspension = ToKit(m_SuspensionSpring);
    // Clamped here without writing m_Mass, because a constructed or loaded mass can still be 0 at
    // this point. The largest inverse mass is therefore about 100000.
    desc.inverseWheelMass = 1.0f / std::max(m_Mass, kMinMass);
    desc.wheelFlags = kWheelFlags;
    desc.materialIndex = kWheelMaterialIndex;
    desc.longitudalTireForceFunction = ToKit(m_ForwardFriction);
    desc.lateralTireForceFunction = ToKit(m_SidewaysFriction);
    SetIsTrigger(false);
    // The search takes ignoreRigidbody into account, so a body the caller rules out does not
    // count. Leaving here means FinalizeCreate is not reached and the settings stay in the fields
    // alone.
    if (FindNewAttachedRigidbody(ignoreRigidbody) == nullptr)
    {
        ErrorStringObject("WheelCollider requires an attached Rigidbody to function.", this);
        return;
    }
    FinalizeCreate(desc, false, ignoreRigidbody);
}

// A sleeping body is not simulated, so it would not react to a changed wheel until something else
// woke it.
void WheelCollider::WakeBody()
{
    if (m_Shape != nullptr)
        m_Shape->GetActor().WakeUp(kWakeCounter);
}

void WheelCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetScaledRadius());
    m_Shape->SetSuspensionTravel(GetScaledSuspensionDistance());
    WakeBody();
}

// Without the base's re-attach test and without a mass refresh: a wheel
// adds no mass of its own to the body.
void WheelCollider::TransformChanged(int mask)
{
    if (m_Shape == nullptr)
        return;
    FollowTransform(mask, false, false);
    WakeBody();
}

// This and GetRelativeToParentPose must pass the same m_Center, or the wheel's pose would depend
// on which path computed it.
void WheelCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformWithCenter(m_Center);
}

bool WheelCollider::GetRelativeToParentPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                            Vector3f& outPosition, Quaternionf& outRotation) const
{
    return GetRelativeToParentPoseWithCenter(colliderTransform, bodyTransform, m_Center, outPosition, outRotation);
}

// ---- Settings ----------------------------------------------------------------------------------------

void WheelCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    // The centre is part of the shape's pose, so a new one takes the same path as a moved
    // Transform, which also wakes the body.
    if (m_Shape != nullptr)
        TransformChanged(kPositionRotationChanged);
}

// Has no equality test, unlike SetCenter: setting the same radius again still pushes it and wakes
// the body. SetSuspensionDistance and SetSuspensionSpring behave alike.
void WheelCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetScaledRadius());
    WakeBody();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    m_SuspensionDistance = distance;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetSuspensionTravel(GetScaledSuspensionDistance());
    WakeBody();
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    m_SuspensionSpring = spring;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetSuspension(ToKit(m_SuspensionSpring));
    WakeBody();
}

void WheelCollider::SetMass(float mass)
{
    // Compares the unclamped argument with the stored mass: with 0.00001 stored, passing 0 gets
    // past this test, is clamped to the same value and is pushed again.
    if (mass == m_Mass)
        return;
    m_Mass = std::max(mass, kMinMass);
    if (m_Shape == nullptr)
        return;
    m_Shape->SetInverseWheelMass(1.0f / m_Mass);
    WakeBody();
}

// Forward friction feeds the kit's longitudinal function and sideways friction the lateral one;
// Create and AwakeFromLoad must keep the same pairing.
void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (curve == m_ForwardFriction)
        return;
    m_ForwardFriction = curve;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetLongitudalTireForceFunction(ToKit(m_ForwardFriction));
    WakeBody();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (curve == m_SidewaysFriction)
        return;
    m_SidewaysFriction = curve;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetLateralTireForceFunction(ToKit(m_SidewaysFriction));
    WakeBody();
}
