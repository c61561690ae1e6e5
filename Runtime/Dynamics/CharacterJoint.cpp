/*
 * Builds a ball joint from a kit D6 joint whose translations are locked and whose twist and swings
 * are limited. Create puts the component's settings into a descriptor through FillDesc, has the
 * kit joint loaded or created, then aims the drives. GetGlobalAnchorAndAxes, though const, leaves
 * a rotation in m_JointFrameRotation, which Create reads last. The limit setters store a value and
 * call CreateIfActive, while the swing axis goes through ReloadFrames.
 */
#include "Runtime/Dynamics/CharacterJoint.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3.h"

#include <algorithm>
#include <utility>

namespace
{

SoftJointLimit LimitOf(float degrees)
{
    SoftJointLimit limit;
    limit.limit = degrees;
    return limit;
}

void ToKitDrive(UInt8 type, float spring, float damper, float maximumForce, physkit::JointDriveDesc& desc)
{
    desc.driveType = type;
    desc.spring = spring;
    desc.damping = damper;
    desc.forceLimit = maximumForce;
}

} // namespace

// Reset repeats these defaults, so a change here has to be made there too.
CharacterJoint::CharacterJoint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Joint(allocator, mode), m_DriveType(0), m_TargetRotation(Quaternionf::identity()),
      m_TargetAngularVelocity(0.0f, 0.0f, 0.0f), m_JointFrameRotation(Quaternionf::identity()),
      m_SwingAxis(0.0f, 1.0f, 0.0f), m_DriveSpring(50.0f), m_DriveDamper(5.0f), m_DriveMaximumForce(20.0f),
      m_LowTwistLimit(LimitOf(-20.0f)), m_HighTwistLimit(LimitOf(70.0f)), m_Swing1Limit(LimitOf(40.0f)),
      m_Swing2Limit(LimitOf(0.0f))
{
}

template <class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferJointHead(transfer, true, true);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    TransferJointTail(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)

void CharacterJoint::Reset()
{
    Super::Reset();
    m_DriveType = 0;
    m_TargetRotation = Quaternionf::identity();
    m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_SwingAxis = Vector3f(0.0f, 1.0f, 0.0f);
    m_DriveSpring = 50.0f;
    m_DriveDamper = 5.0f;
    m_DriveMaximumForce = 20.0f;
    m_LowTwistLimit = LimitOf(-20.0f);
    m_HighTwistLimit = LimitOf(70.0f);
    m_Swing1Limit = LimitOf(40.0f);
    m_Swing2Limit = LimitOf(0.0f);
}

void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    // Each limit is held in its range on its own, so low may still exceed high; FillDesc orders
    // the pair.
    for (SoftJointLimit* twist : {&m_LowTwistLimit, &m_HighTwistLimit})
        twist->limit = std::clamp(twist->limit, -180.0f, 180.0f);
    for (SoftJointLimit* swing : {&m_Swing1Limit, &m_Swing2Limit})
        swing->limit = std::clamp(swing->limit, 0.0f, 180.0f);
}

std::unique_ptr<physkit::JointDesc> CharacterJoint::MakeKitDesc() const
{
    // PrepareFrameReload casts its descriptor to this type, so the two have to change together.
    return std::unique_ptr<physkit::JointDesc>(new physkit::D6JointDesc());
}

void CharacterJoint::GetGlobalAnchorAndAxes(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal) const
{
    GetGlobalAnchorAndTwoAxes(m_SwingAxis, false, outAnchor, outAxis, outNormal);
    const Transform& transform = *GetGameObject()->QueryComponent<Transform>();
    Matrix3x3f frame;
    frame.SetAxes(outAxis, outNormal, Cross(outAxis, outNormal));
    Quaternionf frameRotation;
    MatrixToQuaternion(frame, frameRotation);
    // The conjugate takes the body's present rotation out of the frame: with an unrotated
    // Transform the result is the frame's rotation itself.
    m_JointFrameRotation = frameRotation * Conjugate(transform.GetRotation());
}

void CharacterJoint::FillDesc(physkit::D6JointDesc& desc) const
{
    desc.xMotion = desc.yMotion = desc.zMotion = physkit::kMotionLocked;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = physkit::kMotionLimited;
    m_LowTwistLimit.ToKit(desc.twistLimit.low, true);
    m_HighTwistLimit.ToKit(desc.twistLimit.high, true);
    // Compared after ToKit, in the kit's own values. The swap moves whole limits, so the other
    // settings of each travel with its value.
    if (desc.twistLimit.low.value > desc.twistLimit.high.value)
        std::swap(desc.twistLimit.low, desc.twistLimit.high);
    m_Swing1Limit.ToKit(desc.swing1Limit, true);
    m_Swing2Limit.ToKit(desc.swing2Limit, true);
    for (physkit::JointDriveDesc* drive : {&desc.swingDrive, &desc.twistDrive, &desc.slerpDrive})
        ToKitDrive(m_DriveType, m_DriveSpring, m_DriveDamper, m_DriveMaximumForce, *drive);
    desc.driveAngularVelocity = m_TargetAngularVelocity;
    desc.flags = physkit::kD6SlerpDrive;
}

// The drives aim at the rotation the body has now, seen in the joint's frame.
void CharacterJoint::Create()
{
    physkit::D6JointDesc desc;
    CopyKitJointIfSimulating(desc);
    // Comes after the copy, so the component's settings overwrite whatever it put into the same
    // fields.
    FillDesc(desc);
    LoadOrCreate(desc);
    m_TargetRotation = NormalizeSafe(GetGameObject()->QueryComponent<Transform>()->GetRotation());
    if (m_Joint != nullptr)
    {
        const Quaternionf& f = m_JointFrameRotation;
        // Placed between f and its conjugate, the inverse target is expressed in the joint's
        // frame. With f the identity, a body turned 90 degrees about Y gives -90 degrees about Y;
        // an unrotated body gives the identity whatever f is.
        m_Joint->SetDriveOrientation(f * Conjugate(m_TargetRotation) * Conjugate(f));
    }
}

// Setting an axis, the anchor or the swing axis limits the angular motions again.
void CharacterJoint::PrepareFrameReload(physkit::JointDesc& desc) const
{
    physkit::D6JointDesc& d6 = static_cast<physkit::D6JointDesc&>(desc);
    d6.swing1Motion = d6.swing2Motion = d6.twistMotion = physkit::kMotionLimited;
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    // The swing axis shapes the joint's frame and not its limits, so the frames are reloaded
    // instead of calling CreateIfActive.
    ReloadFrames(kAxesAndNormals);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    // Stored as given: this setter does no clamping of its own, which is CheckConsistency's work.
    // A low limit above the high one is put in order by FillDesc.
    m_LowTwistLimit = limit;
    CreateIfActive();
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    CreateIfActive();
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    CreateIfActive();
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    CreateIfActive();
}
