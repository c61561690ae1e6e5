#pragma once
// Stand-ins for the game-object utility tests: minimal classes bound to the
// listed class IDs of rigid bodies, joints, colliders, cameras, script
// components and script assets (the real ones come with later subsystems),
// and a scripting host that answers from plain tables.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScriptComponentServices.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Graphics/SceneTestSupport.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A plain component under a listed class ID.
template <int kClassID> class StandInComponent : public Component
{
public:
    static int GetClassIDStatic() { return kClassID; }
    StandInComponent(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    int GetClassIDVirtual() const override { return kClassID; }
};

typedef StandInComponent<ClassID(Rigidbody)> TestRigidbody;
typedef StandInComponent<ClassID(HingeJoint)> TestHingeJoint;
typedef StandInComponent<ClassID(BoxCollider)> TestBoxCollider;
typedef StandInComponent<ClassID(SphereCollider)> TestSphereCollider;

constexpr int ClassID_TestCamera = ClassID(Camera);
class TestCamera : public Behaviour
{
    DECLARE_OBJECT_CLASS(TestCamera, Behaviour)

public:
    TestCamera(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// A managed class as the fake scripting host knows it.
struct FakeClass
{
    std::string nameSpace;
    std::string name;
    const FakeClass* parent = nullptr;
    int attributes = 0;
    bool generic = false;
    bool hasRequiredList = false;
    std::vector<const FakeClass*> required;
};

ScriptingClass* AsScriptingClass(const FakeClass* fakeClass);

// The script asset: its kind, editor flag and class.
constexpr int ClassID_TestScriptAsset = ClassID(MonoScript);
class TestScriptAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TestScriptAsset, NamedObject)

public:
    TestScriptAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

    int kind = kScriptIsBehaviour;
    bool editorScript = false;
    const FakeClass* scriptClass = nullptr;
};

// The script component. Like the real one it sets its being-destroyed flag
// before its own destruction callbacks run.
constexpr int ClassID_TestScript = ClassID(MonoBehaviour);
class TestScript : public Behaviour
{
    DECLARE_OBJECT_CLASS(TestScript, Behaviour)

public:
    TestScript(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void WillDestroyComponent() override;

    Object* script = nullptr;
    const FakeClass* instanceClass = nullptr;
    bool beingDestroyed = false;
    int willDestroyCount = 0;
    std::function<void(TestScript&)> onWillDestroy;

protected:
    ~TestScript() override;
};

// While set, the rigid body's factory gives nothing.
extern bool g_FailRigidbodyProduction;

void BindComponentRuleStandIns();

class FakeScriptComponentServices : public ScriptComponentServices
{
public:
    FakeScriptComponentServices();
    // Destroys the script assets it made.
    ~FakeScriptComponentServices() override;

    int GetScriptKind(Object& script) override { return Asset(script).kind; }
    bool IsEditorScript(Object& script) override { return Asset(script).editorScript; }
    ScriptingClass* GetScriptClass(Object& script) override
    {
        return AsScriptingClass(Asset(script).scriptClass);
    }
    Object* FindScriptByClassName(const std::string& className) override;
    Object* FindScriptByClass(ScriptingClass* scriptingClass) override;
    int GetClassAttributes(ScriptingClass* scriptingClass) override
    {
        return Fake(scriptingClass).attributes;
    }
    bool IsGenericClass(ScriptingClass* scriptingClass) override { return Fake(scriptingClass).generic; }
    std::string GetClassName(ScriptingClass* scriptingClass) override { return Fake(scriptingClass).name; }
    std::string GetClassNamespace(ScriptingClass* scriptingClass) override
    {
        return Fake(scriptingClass).nameSpace;
    }
    bool IsSameOrSubclass(ScriptingClass* scriptingClass, ScriptingClass* parent) override;
    ScriptingClass* ClassIDToManagedClass(int classID) override;
    bool GetRequiredComponentTypes(ScriptingClass* scriptingClass,
                                   std::vector<ScriptingClass*>& outTypes) override;
    Object* GetBehaviourScript(Component& behaviour) override { return Script(behaviour).script; }
    void SetBehaviourScript(Component& behaviour, Object* script) override;
    ScriptingClass* GetBehaviourInstanceClass(Component& behaviour) override;
    bool IsBehaviourBeingDestroyed(Component& behaviour) override { return Script(behaviour).beingDestroyed; }

    // A managed class; engine classes also stand for their class ID.
    FakeClass& AddClass(const std::string& nameSpace, const std::string& name, const FakeClass* parent);
    FakeClass& AddEngineClass(const std::string& name, int classID, const FakeClass* parent);
    // A script asset bound to the class (its name is the class name), made
    // at run time; the caller destroys it.
    TestScriptAsset& AddScript(const FakeClass* scriptClass, int kind = kScriptIsBehaviour);

    const FakeClass* engineComponent;
    const FakeClass* monoBehaviour;
    // How often a class's required types were asked for.
    int requirementAsks = 0;

private:
    static TestScriptAsset& Asset(Object& script) { return static_cast<TestScriptAsset&>(script); }
    static TestScript& Script(Component& behaviour) { return static_cast<TestScript&>(behaviour); }
    static const FakeClass& Fake(ScriptingClass* scriptingClass);

    std::vector<std::unique_ptr<FakeClass>> m_Classes;
    std::map<int, const FakeClass*> m_EngineClasses;
    MadeObjects m_Scripts;
};

// Starts the engine with the stand-ins and installs the fake scripting host.
class ComponentRuleTest : public SceneTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<int> ClassIDsOf(GameObject& gameObject) const;
    TestScript& AddScript(GameObject& gameObject, TestScriptAsset& script);

    FakeScriptComponentServices m_Services;
};
