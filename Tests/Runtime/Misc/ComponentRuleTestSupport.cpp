#include "Tests/Runtime/Misc/ComponentRuleTestSupport.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Tests/Common/RunOnce.h"

bool g_FailRigidbodyProduction = false;

namespace
{
// Reads the flag on each call, so a test can turn failure on or off without binding the class
// again.
Object* ProduceRigidbodyUnlessFailing(BaseAllocator* allocator, ObjectCreationMode mode)
{
    return g_FailRigidbodyProduction ? nullptr : ProduceObject<TestRigidbody>(allocator, mode);
}
} // namespace

ScriptingClass* AsScriptingClass(const FakeClass* fakeClass)
{
    // Only the pointer type changes: null stays null, and two handles are equal exactly when they
    // name the same FakeClass.
    return reinterpret_cast<ScriptingClass*>(const_cast<FakeClass*>(fakeClass));
}

void BindComponentRuleStandIns()
{
    RegisterClassImplementation<TestRigidbody>();
    // The record is copied after TestRigidbody is registered, so everything but the factory stays
    // as registered.
    ClassImplementation rigidbody = *GetClassImplementation(ClassID(Rigidbody));
    rigidbody.factory = &ProduceRigidbodyUnlessFailing;
    SetClassImplementation(ClassID(Rigidbody), rigidbody);
    RegisterClassImplementation<TestHingeJoint>();
    RegisterClassImplementation<TestBoxCollider>();
    RegisterClassImplementation<TestSphereCollider>();
    RegisterClassImplementation<TestCamera>();
    RegisterClassImplementation<TestScript>();
    RegisterClassImplementation<TestScriptAsset>();
}

// ---- TestScript ------------------------------------------------------------------------------------

void TestScript::WillDestroyComponent()
{
    beingDestroyed = true;
    ++willDestroyCount;
    SceneJournal().push_back("script:will destroy");
    // The callback already sees beingDestroyed set and this call counted in willDestroyCount.
    RunOnce(onWillDestroy, *this);
}

TestScript::~TestScript()
{
    SceneJournal().push_back("script:destroyed");
}

// ---- FakeScriptComponentServices ---------------------------------------------------------------------

FakeScriptComponentServices::FakeScriptComponentServices()
{
    // Parents come first because each child stores its parent's address. The null parent of
    // Component ends the walk in IsSameOrSubclass.
    engineComponent = &AddEngineClass("Component", ClassID(Component), nullptr);
    const FakeClass* behaviour = &AddEngineClass("Behaviour", ClassID(Behaviour), engineComponent);
    monoBehaviour = &AddEngineClass("MonoBehaviour", ClassID(MonoBehaviour), behaviour);
}

FakeScriptComponentServices::~FakeScriptComponentServices()
{
    // Runs before the members are destroyed, so the FakeClass entries that the scripts point to
    // still exist.
    m_Scripts.DestroySurvivors();
}

const FakeClass& FakeScriptComponentServices::Fake(ScriptingClass* scriptingClass)
{
    return *reinterpret_cast<const FakeClass*>(scriptingClass);
}

FakeClass& FakeScriptComponentServices::AddClass(const std::string& nameSpace, const std::string& name,
                                                 const FakeClass* parent)
{
    // Each class has its own allocation, so growth of the vector leaves references, parent
    // pointers and handles valid.
    m_Classes.push_back(std::make_unique<FakeClass>());
    FakeClass& added = *m_Classes.back();
    added.nameSpace = nameSpace;
    added.name = name;
    added.parent = parent;
    return added;
}

FakeClass& FakeScriptComponentServices::AddEngineClass(const std::string& name, int classID,
                                                       const FakeClass* parent)
{
    FakeClass& added = AddClass("KestromEngine", name, parent);
    // A second class added under the same ID takes over the lookup; the earlier one stays alive in
    // m_Classes.
    m_EngineClasses[classID] = &added;
    return added;
}

TestScriptAsset& FakeScriptComponentServices::AddScript(const FakeClass* scriptClass, int kind)
{
    TestScriptAsset* script = m_Scripts.Produce<TestScriptAsset>();
    script->SetName(scriptClass != nullptr ? scriptClass->name.c_str() : "Unbound");
    script->scriptClass = scriptClass;
    script->kind = kind;
    return *script;
}

Object* FakeScriptComponentServices::FindScriptByClassName(const std::string& className)
{
    for (int instanceID : m_Scripts.GetInstanceIDs())
    {
        TestScriptAsset* script = static_cast<TestScriptAsset*>(Object::IDToPointer(instanceID));
        // Only the name is compared, not the namespace, so the first live match in the list wins.
        // Scripts destroyed meanwhile come back as null and are skipped.
        if (script != nullptr && script->scriptClass != nullptr && script->scriptClass->name == className)
            return script;
    }
    return nullptr;
}

Object* FakeScriptComponentServices::FindScriptByClass(ScriptingClass* scriptingClass)
{
    for (int instanceID : m_Scripts.GetInstanceIDs())
    {
        TestScriptAsset* script = static_cast<TestScriptAsset*>(Object::IDToPointer(instanceID));
        if (script != nullptr && AsScriptingClass(script->scriptClass) == scriptingClass)
            return script;
    }
    return nullptr;
}

bool FakeScriptComponentServices::IsSameOrSubclass(ScriptingClass* scriptingClass, ScriptingClass* parent)
{
    // The walk starts at the class itself, so a class counts as its own subclass. MonoBehaviour
    // asked against Component passes Behaviour and matches on the third step.
    for (const FakeClass* walk = &Fake(scriptingClass); walk != nullptr; walk = walk->parent)
    {
        if (AsScriptingClass(walk) == parent)
            return true;
    }
    return false;
}

ScriptingClass* FakeScriptComponentServices::ClassIDToManagedClass(int classID)
{
    std::map<int, const FakeClass*>::const_iterator found = m_EngineClasses.find(classID);
    return found != m_EngineClasses.end() ? AsScriptingClass(found->second) : nullptr;
}

bool FakeScriptComponentServices::GetRequiredComponentTypes(ScriptingClass* scriptingClass,
                                                            std::vector<ScriptingClass*>& outTypes)
{
    // Counted before the list is checked, so asking about a class without one counts too.
    ++requirementAsks;
    const FakeClass& fake = Fake(scriptingClass);
    // A class with no list gives false, while an empty list gives true and adds nothing.
    if (!fake.hasRequiredList)
        return false;
    for (const FakeClass* type : fake.required)
        outTypes.push_back(AsScriptingClass(type));
    return true;
}

void FakeScriptComponentServices::SetBehaviourScript(Component& behaviour, Object* script)
{
    TestScript& target = Script(behaviour);
    target.script = script;
    // The class is taken at assignment: changing the asset's scriptClass later does not reach this
    // component until the script is set again.
    target.instanceClass = script != nullptr ? Asset(*script).scriptClass : nullptr;
}

ScriptingClass* FakeScriptComponentServices::GetBehaviourInstanceClass(Component& behaviour)
{
    return AsScriptingClass(Script(behaviour).instanceClass);
}

// ---- Fixture -----------------------------------------------------------------------------------------

void ComponentRuleTest::SetUp()
{
    EnsureSceneEngineStarted(&BindComponentRuleStandIns);
    SceneTest::SetUp();
    // Every test has its own fixture and thus its own m_Services, so the pointer must be installed
    // anew each time.
    SetScriptComponentServices(&m_Services);
    g_FailRigidbodyProduction = false;
}

void ComponentRuleTest::TearDown()
{
    SceneTest::TearDown();
    g_FailRigidbodyProduction = false;
}

std::vector<int> ComponentRuleTest::ClassIDsOf(GameObject& gameObject) const
{
    std::vector<int> classIDs;
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
        classIDs.push_back(gameObject.GetComponentClassIDAtIndex(index));
    return classIDs;
}

TestScript& ComponentRuleTest::AddScript(GameObject& gameObject, TestScriptAsset& script)
{
    std::string error;
    Component* added = AddComponent(gameObject, ClassID(MonoBehaviour), &script, &error);
    EXPECT_NE(nullptr, added) << error;
    // The cast relies on BindComponentRuleStandIns having bound the MonoBehaviour ID to
    // TestScript.
    return *static_cast<TestScript*>(added);
}
