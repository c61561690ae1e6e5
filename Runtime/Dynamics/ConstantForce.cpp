#include "Runtime/Dynamics/ConstantForce.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/Rigidbody.h"

ConstantForce::ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_Force(0.0f, 0.0f, 0.0f), m_RelativeForce(0.0f, 0.0f, 0.0f),
      m_Torque(0.0f, 0.0f, 0.0f), m_RelativeTorque(0.0f, 0.0f, 0.0f), m_FixedUpdateNode(this)
{
}

ConstantForce::~ConstantForce()
{
    m_FixedUpdateNode.RemoveFromList();
}

template <class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0.0f, 0.0f, 0.0f);
}

void ConstantForce::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, 0);
}

void ConstantForce::RemoveFromManager()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}

// Plain forces (mode 0); the body skips them while kinematic.
void ConstantForce::FixedUpdate()
{
    Rigidbody* body = GetGameObject()->QueryComponent<Rigidbody>();
    if (body == nullptr)
        return;
    body->AddForce(m_Force);
    body->AddRelativeForce(m_RelativeForce);
    body->AddTorque(m_Torque);
    body->AddRelativeTorque(m_RelativeTorque);
}
