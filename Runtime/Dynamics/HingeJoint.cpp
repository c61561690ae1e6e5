/*
 * Turns a hinge's stored limits, motor and spring into a revolute descriptor for the physics kit.
 * Create copies a simulating kit joint's state into the descriptor, FillDesc overwrites the
 * hinge's own part, and the base's LoadOrCreate adds actors and frames and then loads or makes the
 * joint. The setters store a value and go back through Create while the joint is active.
 */
#include "Runtime/Dynamics/HingeJoint.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/Rigidbody.h"

#include <utility>

HingeJoint::HingeJoint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Joint(allocator, mode), m_UseLimits(false), m_UseMotor(false), m_UseSpring(false)
{
}

template <class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored order. Each bool is followed by Align, so that the
    // struct after it starts aligned.
    Super::Transfer(transfer);
    TransferJointHead(transfer, true, true);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferJointTail(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)

std::unique_ptr<physkit::JointDesc> HingeJoint::MakeKitDesc() const
{
    return std::unique_ptr<physkit::JointDesc>(new physkit::RevoluteJointDesc());
}

void HingeJoint::FillDesc(physkit::RevoluteJointDesc& desc) const
{
    desc.limit.low = {JointDegreesToRadians(m_Limits.min), m_Limits.minBounce, 0.0f};
    desc.limit.high = {JointDegreesToRadians(m_Limits.max), m_Limits.maxBounce, 0.0f};
    // The kit gets the smaller angle as low. A min of 90 and a max of -90 degrees become 1.5708
    // and -1.5708 radians and are swapped, each taking its bounce along.
    if (desc.limit.low.value > desc.limit.high.value)
        std::swap(desc.limit.low, desc.limit.high);
    desc.motor.velTarget = JointDegreesToRadians(m_Motor.targetVelocity);
    desc.motor.maxForce = m_Motor.force;
    desc.motor.freeSpin = m_Motor.freeSpin != 0;
    desc.spring.spring = m_Spring.spring;
    desc.spring.damper = m_Spring.damper;
    desc.spring.targetValue = JointDegreesToRadians(m_Spring.targetPosition);
    // Plain assignment replaces the flags copied from a live joint, so a feature that was switched
    // off is cleared.
    desc.flags = (m_UseLimits ? physkit::kRevoluteLimitEnabled : 0) |
                 (m_UseMotor ? physkit::kRevoluteMotorEnabled : 0) | (m_UseSpring ? physkit::kRevoluteSpringEnabled : 0);
}

void HingeJoint::Create()
{
    physkit::RevoluteJointDesc desc;
    CopyKitJointIfSimulating(desc);
    FillDesc(desc);
    LoadOrCreate(desc);
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    CreateIfActive();
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    CreateIfActive();
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    CreateIfActive();
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    CreateIfActive();
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    CreateIfActive();
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    CreateIfActive();
}
