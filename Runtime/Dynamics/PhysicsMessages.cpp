/*
 * Turns what the kit reports during a step into messages once the step is over. Three report
 * objects append to three file-level queues, and DispatchPhysicsMessages empties them in a set
 * order: triggers, contacts, joint breaks. SetupPhysicsReports has to run for a scene before it
 * steps, or nothing is queued for it; RemovePhysicsReports unhooks the scene and drops what was
 * not sent. Trigger and contact records are walked with immediate destruction refused, while a
 * broken joint is found again by its instance ID and then destroyed.
 */
#include "Runtime/Dynamics/PhysicsMessages.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{

// The kit's callbacks only append records: nothing is looked up or sent
// while the scene reports.
class TriggerMessage final : public physkit::TriggerReport
{
public:
    explicit TriggerMessage(std::vector<TriggerRecord>& queue) : m_Queue(queue) {}
    // A shape without user data is queued with a null collider; DispatchTriggers leaves such a
    // record out.
    void OnTrigger(physkit::Shape& triggerShape, physkit::Shape& otherShape, uint32_t status) override
    {
        m_Queue.push_back({status, static_cast<Collider*>(triggerShape.GetUserData()),
                           static_cast<Collider*>(otherShape.GetUserData())});
    }

private:
    std::vector<TriggerRecord>& m_Queue;
};

// A static actor counts as standing still: a body falling at (0, -5, 0) onto static ground gives a
// relative velocity of (0, -5, 0) when the body is the first actor.
Vector3f VelocityOf(physkit::Actor& actor)
{
    return actor.IsDynamic() ? actor.GetLinearVelocity() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Shape 0 stands for the whole actor; which shapes of a compound touched is told only by the
// contact points.
Collider* FirstCollider(physkit::Actor& actor)
{
    return actor.GetShapeCount() > 0 ? static_cast<Collider*>(actor.GetShape(0)->GetUserData()) : nullptr;
}

class ContactMessage final : public physkit::ContactReport
{
public:
    explicit ContactMessage(std::vector<CollisionRecord>& queue) : m_Queue(queue) {}
    void OnContactNotify(const physkit::ContactPair& pair, uint32_t events) override
    {
        // Filled in place; the reference stays good because nothing else is appended to the queue
        // before the function ends.
        m_Queue.emplace_back();
        CollisionRecord& record = m_Queue.back();
        record.events = events;
        record.side = 0;
        for (int i = 0; i < 2; ++i)
        {
            record.bodies[i] = static_cast<Rigidbody*>(pair.actors[i]->GetUserData());
            record.colliders[i] = FirstCollider(*pair.actors[i]);
        }
        record.normalForce = pair.sumNormalForce;
        record.frictionForce = pair.sumFrictionForce;
        record.relativeVelocity = VelocityOf(*pair.actors[0]) - VelocityOf(*pair.actors[1]);
        // Flattens the shape pairs into one list: two pairs with 4 and 1 points give 5 records,
        // each with the colliders of its own pair.
        for (int s = 0; s < pair.shapePairCount; ++s)
        {
            const physkit::ContactShapePair& shapes = pair.shapePairs[s];
            Collider* a = static_cast<Collider*>(shapes.shapes[0]->GetUserData());
            Collider* b = static_cast<Collider*>(shapes.shapes[1]->GetUserData());
            for (int p = 0; p < shapes.pointCount; ++p)
                record.points.push_back({{a, b}, shapes.points[p].point, shapes.points[p].normal});
        }
    }

private:
    std::vector<CollisionRecord>& m_Queue;
};

// The kit releases a broken joint itself (the answer is true): the engine
// joint forgets it at once, and hears of the break after the step.
class BrokenJointMessage final : public physkit::UserNotify
{
public:
    explicit BrokenJointMessage(std::vector<JointBreakRecord>& queue) : m_Queue(queue) {}
    bool OnJointBreak(float impulse, physkit::Joint& kitJoint) override
    {
        Joint* joint = static_cast<Joint*>(kitJoint.GetUserData());
        // No engine joint stands behind this kit joint, so there is nobody to tell and no
        // component to destroy.
        if (joint == nullptr)
            return true;
        joint->ForgetBrokenKitJoint();
        m_Queue.push_back({impulse, joint->GetInstanceID()});
        return true;
    }
    void OnWake(physkit::Actor**, int) override {}
    void OnSleep(physkit::Actor**, int) override {}

private:
    std::vector<JointBreakRecord>& m_Queue;
};

std::vector<TriggerRecord> s_Triggers;
std::vector<CollisionRecord> s_Contacts;
std::vector<JointBreakRecord> s_JointBreaks;
TriggerMessage s_TriggerMessage(s_Triggers);
ContactMessage s_ContactMessage(s_Contacts);
BrokenJointMessage s_BrokenJointMessage(s_JointBreaks);

// Compares whole values, so anything but exactly entered or left is reported as staying.
const MessageIdentifier& TriggerMessageFor(uint32_t status)
{
    if (status == physkit::kShapeTriggerOnEnter)
        return kOnTriggerEnter;
    if (status == physkit::kShapeTriggerOnLeave)
        return kOnTriggerExit;
    return kOnTriggerStay;
}

// The other side hears of a trigger on its rigid body's game object, or its
// own without one.
Component* TriggerReceiverOf(Collider& other)
{
    Rigidbody* body = other.GetAttachedRigidbody();
    return body != nullptr ? static_cast<Component*>(body) : &other;
}

void DispatchTriggers()
{
    for (const TriggerRecord& record : s_Triggers)
    {
        if (record.trigger == nullptr || record.other == nullptr)
            continue;
        // Both receivers before the first send: the first may deactivate the
        // other object, which takes its shape and so its body link.
        Component* first = record.trigger;
        Component* second = TriggerReceiverOf(*record.other);
        const MessageIdentifier& message = TriggerMessageFor(record.status);
        // Each side is handed the opposite collider: the trigger hears of the other, the other of
        // the trigger.
        MessageData toTrigger(static_cast<Object*>(record.other), kMessageDataCollider);
        first->SendMessageAny(message, toTrigger);
        MessageData toOther(static_cast<Object*>(record.trigger), kMessageDataCollider);
        second->SendMessageAny(message, toOther);
    }
    s_Triggers.clear();
}

void SendToSide(CollisionRecord& record, int side, const MessageIdentifier& message)
{
    // A side without a rigid body falls back to its actor's first collider; one with neither gets
    // no message.
    Component* receiver = record.bodies[side] != nullptr ? static_cast<Component*>(record.bodies[side])
                                                         : static_cast<Component*>(record.colliders[side]);
    if (receiver == nullptr)
        return;
    // Written before each send because both sides get the same record: with side 1,
    // GetOtherCollider returns colliders[0] and GetNormal flips the normal.
    record.side = static_cast<uint8_t>(side);
    MessageData data(&record, kMessageDataCollision);
    receiver->SendMessageAny(message, data);
}

void DispatchContacts()
{
    // One record can carry several events, sent in this order: events of 10 (2 started, 8 ongoing)
    // send Enter to side 0 and side 1, then Stay to both.
    const std::pair<uint32_t, const MessageIdentifier*> kEvents[] = {
        {physkit::kNotifyOnStartTouch, &kOnCollisionEnter},
        {physkit::kNotifyOnEndTouch, &kOnCollisionExit},
        {physkit::kNotifyOnTouch, &kOnCollisionStay}};
    for (CollisionRecord& record : s_Contacts)
    {
        for (const auto& event : kEvents)
        {
            if ((record.events & event.first) == 0)
                continue;
            SendToSide(record, 0, *event.second);
            SendToSide(record, 1, *event.second);
        }
    }
    s_Contacts.clear();
}

// The game object hears of the break while active; the joint goes in any
// case, at once (immediate destruction is let through for it alone).
void DispatchJointBreaks()
{
    // Copied out: a receiver's script may step physics again.
    std::vector<JointBreakRecord> breaks;
    breaks.swap(s_JointBreaks);
    for (const JointBreakRecord& record : breaks)
    {
        Joint* joint = dynamic_instanceID_cast<Joint>(record.joint);
        if (joint != nullptr && joint->GetGameObject() != nullptr && joint->IsActive())
        {
            MessageData impulse(record.impulse, kMessageDataFloat);
            joint->SendMessageAny(kOnJointBreak, impulse);
        }
        // Looked up again because the receiver may have destroyed the joint in the meantime. An
        // inactive joint got no message but is destroyed here too.
        joint = dynamic_instanceID_cast<Joint>(record.joint);
        if (joint != nullptr && joint->GetGameObject() != nullptr)
        {
            SetDisableImmediateDestruction(false);
            DestroyObjectHighLevel(joint, true);
            SetDisableImmediateDestruction(true);
        }
    }
}

} // namespace

void SetupPhysicsReports(physkit::Scene& scene)
{
    scene.SetTriggerReport(&s_TriggerMessage);
    scene.SetContactReport(&s_ContactMessage);
    scene.SetUserNotify(&s_BrokenJointMessage);
}

void RemovePhysicsReports(physkit::Scene& scene)
{
    // The scene is unhooked before the queues are emptied; records left from it are dropped
    // unsent.
    scene.SetTriggerReport(nullptr);
    scene.SetContactReport(nullptr);
    scene.SetUserNotify(nullptr);
    s_Triggers.clear();
    s_Contacts.clear();
    s_JointBreaks.clear();
}

void DispatchPhysicsMessages()
{
    // Held over all three queues: a receiver destroying an object at once would leave later
    // records pointing at freed components.
    SetDisableImmediateDestruction(true);
    DispatchTriggers();
    DispatchContacts();
    DispatchJointBreaks();
    SetDisableImmediateDestruction(false);
}
