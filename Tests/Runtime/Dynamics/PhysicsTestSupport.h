#pragma once
// The fixture of the physics tests: the engine core started once with the
// physics classes, and per test a fresh kit (SDK and scenes), a physics
// manager and a time manager in the manager context. Bodies and colliders
// are added through the game-object utilities, as scripts add them. A test
// ends by checking that nothing it made is left in the kit's scene.

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/Graphics/SceneTestSupport.h"

#include <string>

// A component whose supported-message bits a test sets, standing in for a
// script that handles collision messages. Bound to MeshRenderer's class ID.
constexpr int ClassID_MessageInterest = ClassID(MeshRenderer);

class MessageInterest : public Component
{
    DECLARE_OBJECT_CLASS(MessageInterest, Component)

public:
    MessageInterest(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    int GetSupportedMessages() override { return m_Mask; }
    // Tells the game object, which tells its components.
    void SetMask(int mask);

protected:
    ~MessageInterest() override = default;

private:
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
        return *static_cast<T*>(AddOrFail(gameObject, T::GetClassIDStatic()));
    }
    // A game object at the position.
    GameObject& MakeAt(const char* name, const Vector3f& position, Transform* father = nullptr);
    // Fixed steps of the physics manager.
    void Step(int count = 1);

    PhysicsManager& Manager() { return *m_Manager; }
    TimeManager& Time() { return *m_Time; }

private:
    Component* AddOrFail(GameObject& gameObject, int classID);

    PhysicsManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
};

// The rigid body of the shape's actor, null for a static actor.
class Collider;
class Rigidbody;
Rigidbody* BodyOfShape(const Collider& collider);
