#pragma once
// SpringJoint: keeps the anchors of the two bodies between a minimum and a
// maximum distance, with a spring that pulls them back from outside that
// range. No class registration: level data and scripts cannot make one.

#include "Runtime/Dynamics/Joint.h"

namespace physkit
{
struct DistanceJointDesc;
}

constexpr int ClassID_SpringJoint = 145;

class SpringJoint : public Joint
{
    DECLARE_OBJECT_CLASS(SpringJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()

public:
    SpringJoint(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void Create() override;

    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    // Each stores the value and, while active, reloads the kit joint.
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetSpring(float spring);
    void SetDamper(float damper);

protected:
    ~SpringJoint() override = default;
    std::unique_ptr<physkit::JointDesc> MakeKitDesc() const override;

private:
    void FillDesc(physkit::DistanceJointDesc& desc) const;

    float m_MinDistance;
    float m_MaxDistance;
    float m_Spring;
    float m_Damper;
};
