#pragma once
// Shared fixture and test doubles of the game-object, message, behaviour and
// notification tests. The engine core is started once per process with the
// doubles bound to listed class IDs (a plain component as MeshFilter, a
// collider as BoxCollider, a script-like behaviour as MonoBehaviour), whose
// class initialisation registers the message handlers the tests need.
// Everything they see goes to one journal, in order.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Common/IndexedComponentCount.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

constexpr int ClassID_TestComponent = ClassID(MeshFilter);
constexpr int ClassID_TestCollider = ClassID(BoxCollider);
constexpr int ClassID_TestScript = ClassID(MonoBehaviour);

// What the doubles saw: "<label>:<event>" entries.
std::vector<std::string>& Journal();

// An object's stream through the binary visitors, references as instance IDs.
std::vector<UInt8> WriteObject(Object& object);
// Reads all of bytes into the object; returns the reader's end position.
UInt32 ReadObject(Object& object, std::vector<UInt8>& bytes);
// A type tree of the object's fields.
TypeTree ObjectTypeTree(Object& object);
void AppendSInt32(std::vector<UInt8>& bytes, SInt32 value);

// Starts the core (classes, message IDs, tags, class callbacks, handler
// tables) once per process; the entries logged while it started are kept.
void EnsureGameObjectEngineStarted();
const std::vector<LogCapture::Entry>& StartupLog();

// A plain component: records its wake-ups, deactivations and the
// "OnDidAddComponent" and "OnLayersChanged" messages it receives.
class TestComponent : public Component
{
    DECLARE_OBJECT_CLASS(TestComponent, Component)

public:
    TestComponent(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void WillDestroyComponent() override;
    int GetSupportedMessages() override { return supportedMessages; }
    void SupportedMessagesDidChange(int newMask) override;

    void DidAddComponent(Component* added);
    void LayersChanged();

    std::string label = "component";
    int supportedMessages = 0;
    // Each runs once, from the next wake-up or "OnLayersChanged", then clears itself.
    std::function<void(TestComponent&)> onAwake;
    std::function<void(TestComponent&)> onLayersChanged;
};

// Handlers are registered for the collider base class (56) and inherited.
class TestCollider : public Component
{
    DECLARE_OBJECT_CLASS(TestCollider, Component)

public:
    TestCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    static void InitializeClass();

    std::string label = "collider";
};

// Stands in for the script component: a general handler for every message
// that scripts receive, its own handler for "OnBecameVisible", and list
// nodes in the update, fixed-update and late-update managers.
class TestScript : public Behaviour
{
    DECLARE_OBJECT_CLASS(TestScript, Behaviour)

public:
    TestScript(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    std::string label = "script";
    int executionOrder = 0;
    // Answer of the general handler's can-handle test.
    bool definesMethods = true;
    std::function<void(TestScript&)> onUpdate;
    int addCount = 0;
    int removeCount = 0;

protected:
    ~TestScript() override;

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
};

// Starts the engine, clears the journal, and destroys at the end every
// object the test made that is still alive.
class GameObjectTest : public ObjectMakingTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Reset, named, and activated when asked.
    GameObject* MakeGameObject(const char* name, bool active = true);
    template <class T>
    T* AddNew(GameObject& gameObject, const char* label)
    {
        T* component = Make<T>();
        component->label = label;
        gameObject.AddComponentInternal(component);
        return component;
    }

    // Detaches the component and destroys it at once.
    static void DetachAndDestroy(Component& component);
};
