#pragma once
// HingeJoint: the two bodies turn about one axis through the anchor, with
// optional limits, a motor and a spring on that axis.

#include "Runtime/Dynamics/Joint.h"

namespace physkit
{
struct RevoluteJointDesc;
}

class HingeJoint : public Joint
{
    DECLARE_OBJECT_CLASS(HingeJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()

public:
    HingeJoint(BaseAllocator* allocator, ObjectCreationMode mode);

    void Create() override;

    const JointLimits& GetLimits() const { return m_Limits; }
    const JointSpring& GetSpring() const { return m_Spring; }
    const JointMotor& GetMotor() const { return m_Motor; }
    bool GetUseLimits() const { return m_UseLimits; }
    bool GetUseMotor() const { return m_UseMotor; }
    bool GetUseSpring() const { return m_UseSpring; }
    // Each setter stores the value and, while active, reloads the kit joint.
    void SetLimits(const JointLimits& limits);
    void SetSpring(const JointSpring& spring);
    void SetMotor(const JointMotor& motor);
    void SetUseLimits(bool use);
    void SetUseMotor(bool use);
    void SetUseSpring(bool use);

protected:
    ~HingeJoint() override = default;
    std::unique_ptr<physkit::JointDesc> MakeKitDesc() const override;

private:
    void FillDesc(physkit::RevoluteJointDesc& desc) const;

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits;
    bool m_UseMotor;
    bool m_UseSpring;
};
