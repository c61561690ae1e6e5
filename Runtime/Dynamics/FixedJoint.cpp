/*
 * Makes a kit six-degree-of-freedom joint with every motion locked, leaving the frames, loading
 * and creation to the Joint base.
 */
#include "Runtime/Dynamics/FixedJoint.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/Rigidbody.h"

template <class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferJointHead(transfer, false, false);
    TransferJointTail(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)

// Every motion locked.
std::unique_ptr<physkit::JointDesc> FixedJoint::MakeKitDesc() const
{
    std::unique_ptr<physkit::D6JointDesc> desc(new physkit::D6JointDesc());
    desc->xMotion = desc->yMotion = desc->zMotion = physkit::kMotionLocked;
    desc->swing1Motion = desc->swing2Motion = desc->twistMotion = physkit::kMotionLocked;
    // Ownership moves to a pointer of the base type, which is what the override must return.
    return std::unique_ptr<physkit::JointDesc>(desc.release());
}

void FixedJoint::Create()
{
    std::unique_ptr<physkit::JointDesc> desc = MakeKitDesc();
    // No settings are filled in after this copy, unlike in ConfigurableJoint::Create; the locked
    // motions come from MakeKitDesc alone.
    CopyKitJointIfSimulating(*desc);
    LoadOrCreate(*desc);
}
