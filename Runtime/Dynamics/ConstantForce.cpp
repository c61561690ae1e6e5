/*
 * Applies four stored vectors to the game object's Rigidbody at each FixedUpdate, every one first
 * shortened to what the body's actor accepts. The calls come through a list node that AddToManager
 * enters with the fixed behaviour manager and RemoveFromManager takes out. The body is looked up
 * anew each time, so one added or removed later needs no notice here.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

ConstantForce::ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_Force(0.0f, 0.0f, 0.0f), m_RelativeForce(0.0f, 0.0f, 0.0f),
      m_Torque(0.0f, 0.0f, 0.0f), m_RelativeTorque(0.0f, 0.0f, 0.0f), m_FixedUpdateNode(this)
{
}

ConstantForce::~ConstantForce()
{
    // The node is a member, so a list still holding it would point into freed memory.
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

namespace
{
// The vector shortened in its direction until every part is within the
// limit; NaN parts count as 0.
Vector3f WithinLimit(Vector3f v, float limit, bool& cut)
{
    float largest = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // NaN is replaced before the maximum is taken, since comparisons with it are false and
        // would make the result depend on the order of the parts.
        if (std::isnan(v[i]))
        {
            v[i] = 0.0f;
            cut = true;
        }
        largest = std::max(largest, std::fabs(v[i]));
    }
    // A vector exactly at the limit passes untouched. With a limit of zero or more, a zero vector
    // also returns here, so the division below never sees a zero divisor.
    if (!(largest > limit))
        return v;
    cut = true;
    // With a limit of 10, (30, -15, 0) becomes (10, -5, 0), and (inf, 5, -inf) becomes (10, 0,
    // -10). Infinity needs its own branch because dividing it by itself gives NaN. Dividing before
    // multiplying keeps the intermediate value within -1 and 1.
    for (int i = 0; i < 3; ++i)
    {
        // An infinite part takes the whole limit, finite ones next to it none.
        if (std::isinf(largest))
            v[i] = std::isinf(v[i]) ? std::copysign(limit, v[i]) : 0.0f;
        else
            v[i] = v[i] / largest * limit;
    }
    return v;
}
} // namespace

// Plain forces (mode 0); the body skips them while kinematic.
void ConstantForce::FixedUpdate()
{
    Rigidbody* body = GetGameObject()->QueryComponent<Rigidbody>();
    if (body == nullptr)
        return;
    const physkit::Actor* actor = body->GetActor();
    if (actor == nullptr)
        return;
    const float forceLimit = actor->GetPushLimit(0, false);
    const float torqueLimit = actor->GetPushLimit(0, true);
    // WithinLimit only ever sets this flag, so one variable gathers the result of all four calls.
    bool cut = false;
    body->AddForce(WithinLimit(m_Force, forceLimit, cut));
    body->AddRelativeForce(WithinLimit(m_RelativeForce, forceLimit, cut));
    body->AddTorque(WithinLimit(m_Torque, torqueLimit, cut));
    body->AddRelativeTorque(WithinLimit(m_RelativeTorque, torqueLimit, cut));
    if (cut && !m_ToldOutOfRange)
    {
        // Reset does not clear this, so an object reports once even if its forces change later.
        m_ToldOutOfRange = true;
        ErrorString(FormatString("The constant force of \"%s\" is past what its rigidbody takes (%g a part for a force, "
                                 "%g for a torque): it acts cut to that, in its direction; NaN parts act as 0.",
                                 GetGameObject()->GetName(), forceLimit, torqueLimit));
    }
}
