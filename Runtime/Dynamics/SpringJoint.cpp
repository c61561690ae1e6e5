/*
 * Describes a distance joint to the kit from four stored values. A change to one of them while the
 * joint is active leads to a fresh pass through Create, which sends the complete description, not
 * just the changed value.
 */
#include "Runtime/Dynamics/SpringJoint.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/Rigidbody.h"

#include <algorithm>

SpringJoint::SpringJoint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Joint(allocator, mode), m_MinDistance(0.0f), m_MaxDistance(0.5f), m_Spring(2.0f), m_Damper(0.2f)
{
}

template <class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferJointHead(transfer, true, false);
    transfer.Transfer(m_Spring, "m_Spring", 2048);
    transfer.Transfer(m_Damper, "m_Damper", 2048);
    transfer.Transfer(m_MinDistance, "m_MinDistance", 2048);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", 2048);
    TransferJointTail(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)

void SpringJoint::Reset()
{
    Super::Reset();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

std::unique_ptr<physkit::JointDesc> SpringJoint::MakeKitDesc() const
{
    return std::unique_ptr<physkit::JointDesc>(new physkit::DistanceJointDesc());
}

// A range given the wrong way round is taken the right way round.
void SpringJoint::FillDesc(physkit::DistanceJointDesc& desc) const
{
    // A minimum of 3 and a maximum of 1 reach the kit as 1 to 3. The fields keep what was set, so
    // the getters still return 3 and 1, and setting the two limits one after the other may pass
    // through a reversed range.
    desc.maxDistance = std::max(m_MinDistance, m_MaxDistance);
    desc.minDistance = std::min(m_MinDistance, m_MaxDistance);
    desc.spring.spring = m_Spring;
    desc.spring.damper = m_Damper;
    desc.flags |= physkit::kDistanceMaxEnabled | physkit::kDistanceMinEnabled | physkit::kDistanceSpringEnabled;
}

void SpringJoint::Create()
{
    physkit::DistanceJointDesc desc;
    // The copy must come before FillDesc, so that the stored values win over those of the live
    // joint. Flags already in the description survive, since FillDesc only adds bits.
    CopyKitJointIfSimulating(desc);
    FillDesc(desc);
    LoadOrCreate(desc);
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    CreateIfActive();
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    CreateIfActive();
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    CreateIfActive();
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    CreateIfActive();
}
