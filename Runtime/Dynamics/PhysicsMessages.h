#pragma once
// The physics messages: during each fixed step the kit's trigger and contact
// reports and joint breaks are queued as plain records; after the pose
// write-back the queues become "OnTrigger...", "OnCollision..." and
// "OnJointBreak" messages to the game objects involved, and broken joints
// are destroyed. The records hold raw component pointers: they stay valid because
// dispatch follows the step at once and immediate destruction is refused
// while messages are delivered.

#include "Runtime/Math/Vector3.h"
#include <cstdint>

#include <vector>

namespace physkit
{
class Scene;
}

class Collider;
class Rigidbody;

struct TriggerRecord
{
    // The kit's trigger flag: 1 entered, 2 left, 4 staying.
    uint32_t status;
    Collider* trigger;
    Collider* other;
};

struct ContactPointRecord
{
    Collider* colliders[2];
    Vector3f point;
    // As the kit reports it for the pair's order; negated for side 1.
    Vector3f normal;
};

// What "OnCollisionEnter", "Exit" and "Stay" carry (message data 100004).
// The receiver is the side written in `side`; the other body and collider
// are the opposite side's.
struct CollisionRecord
{
    // The kit's pair events: 2 started, 4 ended, 8 ongoing.
    uint32_t events;
    uint8_t side;
    // Null for a collider without a rigid body.
    Rigidbody* bodies[2];
    // Each actor's first shape's collider; null when the actor has none.
    Collider* colliders[2];
    Vector3f normalForce;
    Vector3f frictionForce;
    // The first actor's velocity minus the second's (0 without a body).
    Vector3f relativeVelocity;
    std::vector<ContactPointRecord> points;

    // The other body's velocity minus the receiver's.
    Vector3f GetRelativeVelocity() const { return side == 0 ? -relativeVelocity : relativeVelocity; }
    Collider* GetOtherCollider() const { return colliders[1 - side]; }
    Rigidbody* GetOtherBody() const { return bodies[1 - side]; }
    // The point's normal as the receiver sees it.
    Vector3f GetNormal(const ContactPointRecord& point) const { return side == 0 ? point.normal : -point.normal; }
};

// A joint the kit broke in the step (the kit released its kit joint).
struct JointBreakRecord
{
    // As the kit reports it: the force or torque above its maximum times the step.
    float impulse;
    // The Joint component's instance ID: it may be gone by the dispatch.
    int32_t joint;
};

// Points the main scene's reports at the queues (again after every rebuild).
void SetupPhysicsReports(physkit::Scene& scene);
void RemovePhysicsReports(physkit::Scene& scene);
// Sends the queued messages in queue order and empties the queues.
void DispatchPhysicsMessages();
