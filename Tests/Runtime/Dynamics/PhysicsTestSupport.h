#pragma once
// The fixture of the physics tests: the engine core started once with the
// physics classes, and per test a fresh kit (SDK and scenes), a physics
// manager and a time manager in the manager context. Bodies and colliders
// are added through the game-object utilities, as scripts add them. A test
// ends by checking that nothing it made is left in the kit's scene.

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/Dynamics/PhysicsWorldTestSupport.h"
#include "Tests/Runtime/Graphics/SceneTestSupport.h"

#include <functional>
#include <string>
#include <vector>

class Collider;
struct CollisionRecord;

// A physics message as a receiver saw it.
struct HeardMessage
{
    std::string receiver; // the receiving game object's name
    std::string message;
    std::string other; // the other collider's game object's name
    // Collision messages: the receiver's view of the first point's normal and
    // of the relative velocity.
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    // "OnJointBreak": the impulse.
    float impulse = 0.0f;
};

// A component whose supported-message bits a test sets, standing in for a
// script that handles collision messages; it records the physics messages
// its game object hears. Bound to the class ID of a component the physics
// tests never register (they register the mesh classes, for mesh colliders).
constexpr int ClassID_MessageInterest = ClassID(ParticleAnimator);

class MessageInterest : public Component
{
    DECLARE_OBJECT_CLASS(MessageInterest, Component)

public:
    MessageInterest(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    static void InitializeClass();
    int GetSupportedMessages() override { return m_Mask; }
    // Tells the game object, which tells its components.
    void SetMask(int mask);

    // Every message heard, in order, and what a test does on hearing one.
    static std::vector<HeardMessage>& Heard();
    static std::function<void(const HeardMessage&)>& OnHeard();

protected:
    ~MessageInterest() override = default;

private:
    void HearTrigger(const char* message, Collider* other);
    void HearCollision(const char* message, CollisionRecord* record);
    void OnTriggerEnter(Collider* other) { HearTrigger("OnTriggerEnter", other); }
    void OnTriggerStay(Collider* other) { HearTrigger("OnTriggerStay", other); }
    void OnTriggerExit(Collider* other) { HearTrigger("OnTriggerExit", other); }
    void OnCollisionEnter(CollisionRecord* record) { HearCollision("OnCollisionEnter", record); }
    void OnCollisionStay(CollisionRecord* record) { HearCollision("OnCollisionStay", record); }
    void OnCollisionExit(CollisionRecord* record) { HearCollision("OnCollisionExit", record); }
    void OnJointBreak(float impulse);
    // Only makes the game object one that wants controller hit records.
    void OnControllerColliderHit(void*) {}

    int m_Mask = 0;
};

class PhysicsTest : public SceneTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A component of class T added with its requirements; fails the test when refused.
    template <class T>
    T& Add(GameObject& gameObject)
    {
        return *static_cast<T*>(PhysicsWorldForTest::AddOrFail(gameObject, T::GetClassIDStatic()));
    }
    // A game object at the position.
    GameObject& MakeAt(const char* name, const Vector3f& position, Transform* father = nullptr);
    // Fixed steps of the physics manager.
    void Step(int count = 1);

    PhysicsManager& Manager() { return m_World.Manager(); }
    TimeManager& Time() { return m_World.Time(); }

private:
    PhysicsWorldForTest m_World;
};

// The rigid body of the shape's actor, null for a static actor.
class Collider;
class Rigidbody;
Rigidbody* BodyOfShape(const Collider& collider);
