#pragma once
// A test's own physics world: a fresh kit (SDK and scenes), a physics
// manager and a time manager in the manager context, and at the end the
// check that the test left nothing in the kit's scenes. The physics classes
// must be registered and the engine started.

#include "Runtime/BaseClasses/GameObject.h"

class PhysicsManager;
class TimeManager;

class PhysicsWorldForTest
{
public:
    // Fails the test (ASSERT) when the kit has no scene. A test that keeps a
    // time manager of its own (an injected clock) hands it over; else one is made.
    void Install(TimeManager* time = nullptr);
    void Remove();

    PhysicsManager& Manager() { return *m_Manager; }
    TimeManager& Time() { return *m_Time; }
    // A component of the class added with its requirements; fails the test when refused.
    static Component* AddOrFail(GameObject& gameObject, int classID);

private:
    PhysicsManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
    bool m_OwnsTime = false;
};
