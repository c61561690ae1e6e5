#pragma once
// ConstantForce: pushes its game object's Rigidbody on every fixed step with
// a force and a torque in world space and a force and a torque in the body's
// own frame. It runs among the fixed-update behaviours, before the physics
// step of the same fixed step; without a Rigidbody it does nothing.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Math/Vector3.h"

class ConstantForce : public Behaviour
{
    DECLARE_OBJECT_CLASS(ConstantForce, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& force) { m_Force = force; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    void SetRelativeForce(const Vector3f& force) { m_RelativeForce = force; }
    const Vector3f& GetTorque() const { return m_Torque; }
    void SetTorque(const Vector3f& torque) { m_Torque = torque; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }
    void SetRelativeTorque(const Vector3f& torque) { m_RelativeTorque = torque; }

protected:
    ~ConstantForce() override;

private:
    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;
    BehaviourListNode m_FixedUpdateNode;
    // A value past what the body takes is cut to it, told once.
    bool m_ToldOutOfRange = false;
};
