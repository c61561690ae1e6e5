#pragma once
// Shared fixture of the transform and game-object utility tests: the engine
// core started once per process, with a recording component bound to a
// listed class ID, and game objects made through the utilities the way
// scripts make them. What the recording components see goes to one journal.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A plain component that listens to transform changes. MeshFilter requires a
// Transform, as a renderer-side listener would.
constexpr int ClassID_TestComponent = ClassID(MeshFilter);

// "<label>:<event>" entries, in order.
std::vector<std::string>& SceneJournal();
void RecordSceneEvent(const std::string& label, const std::string& event);

class TestComponent : public Component
{
    DECLARE_OBJECT_CLASS(TestComponent, Component)

public:
    TestComponent(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    // Registers its "OnTransformChanged" and "OnLayersChanged" handlers.
    static void InitializeClass();

    void TransformChanged(int mask);
    void LayersChanged();
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void WillDestroyComponent() override;

    std::string label = "component";
    std::vector<int> masks;
    // Run from the matching callback; they may destroy things.
    std::function<void(TestComponent&)> onDeactivate;
    std::function<void(TestComponent&)> onWillDestroy;
    std::function<void(TestComponent&)> onLayersChanged;

protected:
    // Journals "<label>:destroyed" and whether its game object was still alive.
    ~TestComponent() override;

private:
    bool IsGameObjectAlive() const;

    int m_GameObjectID = 0;
};

// Binds TestComponent and whatever bindTestClasses binds, then starts the
// core (classes, message IDs, class callbacks, handler tables) and installs
// the repair hook of loaded game objects. Only the first call does anything.
void EnsureSceneEngineStarted(void (*bindTestClasses)());

class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object with a Transform, made as scripts make them.
    GameObject& MakeGameObject(const char* name);
    // Its Transform, under father with the local pose kept.
    Transform& MakeTransform(const char* name, Transform* father = nullptr);
    TestComponent& AddListener(Transform& transform, const char* label);
    // A transform without a game object.
    Transform& MakeLooseTransform();

    static bool IsAlive(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

private:
    std::vector<int> m_GameObjectIDs;
    MadeObjects m_LooseTransforms;
};
