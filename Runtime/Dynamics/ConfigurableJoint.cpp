/*
 * Turns the joint's stored settings into a descriptor for the kit's six-degree-of-freedom joint
 * and keeps the live joint in step with them. FillDescriptor is where settings become kit values,
 * and both Create and ApplySettings go through it. The motion setters edit the live joint in
 * place, while changing the meaning of the axes makes a new one. The members hold the settings
 * whether or not a kit joint exists, so a change made without one still counts at the next Create.
 */
#include "Runtime/Dynamics/ConfigurableJoint.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/PhysicsManager.h"

#include <utility>

template <class TransferFunction>
void JointDrive::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(mode, "mode");
    transfer.Transfer(positionSpring, "positionSpring");
    transfer.Transfer(positionDamper, "positionDamper");
    transfer.Transfer(maximumForce, "maximumForce");
}

INSTANTIATE_TEMPLATE_TRANSFER(JointDrive)

void JointDrive::ToKit(physkit::JointDriveDesc& desc) const
{
    desc.driveType = static_cast<uint32_t>(mode);
    desc.spring = positionSpring;
    desc.damping = positionDamper;
    desc.forceLimit = maximumForce;
}

// The limits and drives are absent from this list because their own defaults set them: a
// JointDrive starts with no spring, no damper and the largest float as its force. The projection
// angle is kept in degrees.
ConfigurableJoint::ConfigurableJoint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Joint(allocator, mode), m_XMotion(kFree), m_YMotion(kFree), m_ZMotion(kFree), m_AngularXMotion(kFree),
      m_AngularYMotion(kFree), m_AngularZMotion(kFree), m_ProjectionMode(0), m_ProjectionDistance(0.1f),
      m_ProjectionAngle(5.0f), m_RotationDriveMode(0), m_ConfiguredInWorldSpace(false),
      m_TargetPosition(0.0f, 0.0f, 0.0f), m_TargetRotation(Quaternionf::identity()),
      m_TargetVelocity(0.0f, 0.0f, 0.0f), m_TargetAngularVelocity(0.0f, 0.0f, 0.0f), m_SecondaryAxis(0.0f, 1.0f, 0.0f)
{
}

template <class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferJointHead(transfer, true, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    // A single bool has just gone through, so the stream is aligned again before the shared joint
    // fields follow.
    transfer.Align();
    TransferJointTail(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

void ConfigurableJoint::Reset()
{
    // The values below repeat those of the constructor; a default changed in one place must change
    // in the other.
    Super::Reset();
    m_XMotion = m_YMotion = m_ZMotion = kFree;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = kFree;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetRotation = Quaternionf::identity();
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
}

std::unique_ptr<physkit::JointDesc> ConfigurableJoint::MakeKitDesc() const
{
    // Only the kind of descriptor is chosen here; the settings are not in it until FillDescriptor
    // runs.
    return std::unique_ptr<physkit::JointDesc>(new physkit::D6JointDesc());
}

void ConfigurableJoint::GetGlobalAnchorAndAxes(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal) const
{
    GetGlobalAnchorAndTwoAxes(m_SecondaryAxis, m_ConfiguredInWorldSpace, outAnchor, outAxis, outNormal);
}

void ConfigurableJoint::FillDescriptor(physkit::D6JointDesc& desc) const
{
    desc.xMotion = m_XMotion;
    desc.yMotion = m_YMotion;
    desc.zMotion = m_ZMotion;
    // The kit names angular motion by swing and twist: Y is swing1, Z is swing2 and X is the
    // twist. The limits and drives below follow the same mapping.
    desc.swing1Motion = m_AngularYMotion;
    desc.swing2Motion = m_AngularZMotion;
    desc.twistMotion = m_AngularXMotion;

    // The second argument is false for the one limit that is a distance and true for the angular
    // ones.
    m_LinearLimit.ToKit(desc.linearLimit, false);
    m_AngularYLimit.ToKit(desc.swing1Limit, true);
    m_AngularZLimit.ToKit(desc.swing2Limit, true);
    m_LowAngularXLimit.ToKit(desc.twistLimit.low, true);
    m_HighAngularXLimit.ToKit(desc.twistLimit.high, true);
    // The twist range has to run from low to high. Kit values of 0.5 for low and -0.3 for high
    // leave as -0.3 and 0.5, each limit moving whole with its other fields. The members keep the
    // order the user gave.
    if (desc.twistLimit.low.value > desc.twistLimit.high.value)
        std::swap(desc.twistLimit.low, desc.twistLimit.high);

    m_XDrive.ToKit(desc.xDrive);
    m_YDrive.ToKit(desc.yDrive);
    m_ZDrive.ToKit(desc.zDrive);
    // Y and Z share one swing drive, whereas their limits are separate.
    m_AngularYZDrive.ToKit(desc.swingDrive);
    m_AngularXDrive.ToKit(desc.twistDrive);
    m_SlerpDrive.ToKit(desc.slerpDrive);
    desc.drivePosition = m_TargetPosition;
    desc.driveOrientation = m_TargetRotation;
    desc.driveLinearVelocity = m_TargetVelocity;
    desc.driveAngularVelocity = m_TargetAngularVelocity;

    desc.projectionMode = m_ProjectionMode;
    desc.projectionDistance = m_ProjectionDistance;
    // Degrees become radians here, so the default of 5 arrives as about 0.087; the distance above
    // passes unchanged.
    desc.projectionAngle = JointDegreesToRadians(m_ProjectionAngle);
    // Any nonzero mode selects the slerp drive. The flags are assigned whole, so flags already in
    // the descriptor do not survive.
    desc.flags = m_RotationDriveMode != 0 ? physkit::kD6SlerpDrive : 0;
}

// A kit joint found broken after the reload is replaced by a new one.
void ConfigurableJoint::Create()
{
    physkit::D6JointDesc desc;
    // This runs before FillDescriptor so that the component's settings win in every field both of
    // them write.
    CopyKitJointIfSimulating(desc);
    FillDescriptor(desc);
    // When the setup fails, an existing kit joint stays as it was.
    if (!SetupJoint(desc))
        return;
    physkit::Scene* scene = GetPhysicsScene();
    if (m_Joint != nullptr)
    {
        // An existing joint is reloaded in place, and its state is read only after the load.
        m_Joint->LoadFromDesc(desc);
        if (m_Joint->GetState() != physkit::kJointBroken)
            return;
        ReleaseJoint();
    }
    // Without a scene no joint is made, and the settings wait in the members for a later Create.
    if (scene != nullptr)
        m_Joint = scene->CreateJoint(desc);
}

void ConfigurableJoint::ApplySettings()
{
    // With no usable joint the new value simply stays in its member, where the next Create picks
    // it up.
    if (m_Joint == nullptr || m_Joint->GetState() == physkit::kJointBroken)
        return;
    physkit::D6JointDesc desc;
    // Starting from the live joint's own descriptor preserves the fields FillDescriptor does not
    // write; a fresh one would reset them to defaults.
    m_Joint->SaveToDesc(desc);
    FillDescriptor(desc);
    m_Joint->LoadFromDesc(desc);
}

void ConfigurableJoint::SetZMotion(int motion)
{
    m_ZMotion = motion;
    ApplySettings();
}

void ConfigurableJoint::SetAngularXMotion(int motion)
{
    m_AngularXMotion = motion;
    ApplySettings();
}

void ConfigurableJoint::SetAngularYMotion(int motion)
{
    // Reaches the kit as the swing1 motion.
    m_AngularYMotion = motion;
    ApplySettings();
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool worldSpace)
{
    m_ConfiguredInWorldSpace = worldSpace;
    // The release must come first: Create reloads a joint it finds in m_Joint instead of making a
    // new one. The flag is already stored by then, because GetGlobalAnchorAndAxes reads it.
    ReleaseJoint();
    CreateIfActive();
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    // Stored before the reload because GetGlobalAnchorAndAxes takes the secondary axis from this
    // member.
    m_SecondaryAxis = axis;
    ReloadFrames(kAxesAndNormals);
}
