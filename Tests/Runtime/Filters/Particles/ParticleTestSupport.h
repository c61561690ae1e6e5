#pragma once
// What the particle, line and trail tests share: the engine started with the
// data tool's classes and the three classes that stay off the class list, a
// stepped game clock, a delayed-call manager whose due destructions run as
// the player's do, and game objects kept for the fixture's clean-up.

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Common/MadeObjects.h"

#include <functional>
#include <vector>

class DelayedCallManager;

// Hears "OnParticleCollision" on its game object and calls onHeard. A class
// of these tests only, under a class ID no engine class uses.
constexpr int ClassID_CollisionListener = 199;
class CollisionListener : public Component
{
    DECLARE_OBJECT_CLASS(CollisionListener, Component)
public:
    CollisionListener(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    static void InitializeClass();
    void Heard(GameObject* other);

    static std::function<void(CollisionListener& receiver, GameObject* other)> onHeard;
};

// Seconds and frames advanced by hand.
class SteppedClock : public GameClock
{
public:
    double GetCurTime() const override { return now; }
    int GetFrameCount() const override { return frame; }
    float GetDeltaTime() const override { return deltaTime; }

    double now = 0.0;
    float deltaTime = 1.0f / 30.0f;
    int frame = 0;
};

class ParticleTest : public ObjectMakingTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object with a Transform and the named components, kept for clean-up.
    GameObject& MakeObject(const char* name, std::vector<const char*> components,
                           const Vector3f& position = Vector3f(0, 0, 0));
    template <class T>
    T& Get(GameObject& gameObject)
    {
        return *gameObject.QueryComponent<T>();
    }
    // Advances the clock by its delta time and runs the particle step, count times.
    void StepFrames(int count);
    // Runs the delayed destructions that are due.
    void RunDelayedCalls();
    static bool Alive(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    SteppedClock m_Clock;
    DelayedCallManager* m_DelayedCalls = nullptr;
    std::vector<int> m_Objects;
};
