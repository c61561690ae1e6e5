#pragma once
// FixedJoint: glues its body to the connected body (or the world) where
// they are when the joint is made. It has no settings of its own, and no
// class registration: level data and scripts cannot make one.

#include "Runtime/Dynamics/Joint.h"

constexpr int ClassID_FixedJoint = 138;

class FixedJoint : public Joint
{
    DECLARE_OBJECT_CLASS(FixedJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()

public:
    FixedJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Joint(allocator, mode) {}

    void Create() override;

protected:
    ~FixedJoint() override = default;
    std::unique_ptr<physkit::JointDesc> MakeKitDesc() const override;
};
