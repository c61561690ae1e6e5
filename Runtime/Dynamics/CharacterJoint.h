#pragma once
// CharacterJoint: a ball joint for ragdolls. The anchor's position is held;
// the body twists about the axis and swings about the swing axis and their
// cross product within soft limits. No class registration: level data and
// scripts cannot make one. Its drives stay off: nothing sets a drive type.

#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Math/Quaternion.h"

namespace physkit
{
struct D6JointDesc;
}

constexpr int ClassID_CharacterJoint = 144;

class CharacterJoint : public Joint
{
    DECLARE_OBJECT_CLASS(CharacterJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()

public:
    CharacterJoint(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    // Twist limits within [-180, 180], swing limits within [0, 180].
    void CheckConsistency() override;
    void Create() override;
    void GetGlobalAnchorAndAxes(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal) const override;
    virtual void SetSwingAxis(const Vector3f& axis);

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    // Each stores the limit and, while active, reloads the kit joint.
    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);

protected:
    ~CharacterJoint() override = default;
    std::unique_ptr<physkit::JointDesc> MakeKitDesc() const override;
    void PrepareFrameReload(physkit::JointDesc& desc) const override;

private:
    void FillDesc(physkit::D6JointDesc& desc) const;

    UInt8 m_DriveType;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetAngularVelocity;
    // From the world's frame to the joint's: written by GetGlobalAnchorAndAxes.
    mutable Quaternionf m_JointFrameRotation;
    Vector3f m_SwingAxis;
    float m_DriveSpring;
    float m_DriveDamper;
    float m_DriveMaximumForce;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
};
