#pragma once
// ConfigurableJoint: every degree of freedom of the kit's six-degree-of-
// freedom joint - per axis locked, limited or free, with limits, drives and
// projection. The primary axis is the twist (angular X), the secondary axis
// angular Y; both may be given in world space instead of the game object's.

#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Math/Quaternion.h"

namespace physkit
{
struct D6JointDesc;
struct JointDriveDesc;
} // namespace physkit

struct JointDrive
{
    DECLARE_SERIALIZE(JointDrive)
    int mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 3.4028235e38f;

    void ToKit(physkit::JointDriveDesc& desc) const;
};

class ConfigurableJoint : public Joint
{
    DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()

public:
    // The kit's motions.
    enum Motion
    {
        kLocked = 0,
        kLimited = 1,
        kFree = 2,
    };

    ConfigurableJoint(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass() {}
    static void CleanupClass() {}

    void Reset() override;
    void Create() override;
    void GetGlobalAnchorAndAxes(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal) const override;
    virtual void SetSecondaryAxis(const Vector3f& axis);

    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    int GetXMotion() const { return m_XMotion; }
    int GetYMotion() const { return m_YMotion; }
    int GetZMotion() const { return m_ZMotion; }
    int GetAngularXMotion() const { return m_AngularXMotion; }
    int GetAngularYMotion() const { return m_AngularYMotion; }
    int GetAngularZMotion() const { return m_AngularZMotion; }
    // Stored, then the live kit joint takes it at once.
    void SetZMotion(int motion);
    void SetAngularXMotion(int motion);
    void SetAngularYMotion(int motion);
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    // The frames change meaning: the kit joint is made anew.
    void SetConfiguredInWorldSpace(bool worldSpace);
    float GetProjectionAngle() const { return m_ProjectionAngle; }

    // The descriptor's kind part as the settings give it.
    void FillDescriptor(physkit::D6JointDesc& desc) const;

protected:
    ~ConfigurableJoint() override = default;
    std::unique_ptr<physkit::JointDesc> MakeKitDesc() const override;

private:
    // After a motion setter: the live, unbroken kit joint reloads its kind part.
    void ApplySettings();

    int m_XMotion, m_YMotion, m_ZMotion;
    int m_AngularXMotion, m_AngularYMotion, m_AngularZMotion;
    SoftJointLimit m_LinearLimit;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    JointDrive m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    int m_ProjectionMode;
    float m_ProjectionDistance;
    float m_ProjectionAngle;
    int m_RotationDriveMode;
    bool m_ConfiguredInWorldSpace;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
    Vector3f m_SecondaryAxis;
};
