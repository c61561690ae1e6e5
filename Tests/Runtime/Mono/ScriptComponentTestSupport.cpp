#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"

#include <mono/metadata/object.h>

#include <algorithm>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestAssemblies.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// What a test's tear-down takes, in this order: game objects (they take
// their components along), script objects on no game object (such as the
// GUI's game skin made at run time), scripts, then the level managers a level
// load made (render settings and the like, which the next load or the
// player's shutdown would destroy; left alive, a later test that puts its own
// in the context strands them). A script goes only after the objects that run
// it: one left with its script destroyed is an object no player ever has, and
// the engine would keep handing it out.
const int kMadeClassesInOrder[] = {ClassID(GameObject), ClassID(MonoBehaviour), ClassID(MonoScript),
                                   ClassID(LevelGameManager)};

bool TakenAtTearDown(Object& object)
{
    const MonoBehaviour* script = dynamic_pptr_cast<MonoBehaviour>(&object);
    return script == nullptr || script->GetGameObject() == nullptr;
}

std::vector<int> RunTimeObjects()
{
    std::vector<int> found;
    for (int classID : kMadeClassesInOrder)
    {
        std::vector<Object*> objects;
        Object::FindObjectsOfType(classID, &objects);
        for (Object* object : objects)
            found.push_back(object->GetInstanceID());
    }
    std::sort(found.begin(), found.end());
    return found;
}

void DestroyMadeSince(const std::vector<int>& before)
{
    for (int classID : kMadeClassesInOrder)
    {
        std::vector<Object*> objects;
        Object::FindObjectsOfType(classID, &objects);
        std::vector<int> made;
        for (Object* object : objects)
        {
            if (!std::binary_search(before.begin(), before.end(), object->GetInstanceID()) &&
                TakenAtTearDown(*object))
                made.push_back(object->GetInstanceID());
        }
        for (int instanceID : made)
        {
            if (Object* object = Object::IDToPointer(instanceID))
                DestroyObjectHighLevel(object);
        }
    }
}

} // namespace

void ScriptComponentTest::SetUp()
{
    ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
    m_ObjectsBefore = RunTimeObjects();
    // The behaviour managers and the message tables come with the classes' initialisation.
    InitializeEngineGraphics();
    ScriptingTestRuntime::Get().LoadedManager();
    if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) == nullptr)
    {
        m_OwnDelayedCalls = Object::Produce(ClassID(DelayedCallManager), 0, nullptr, CreateNormal);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_OwnDelayedCalls);
    }
    // As the player installs it: a due destruction takes components and children along.
    SetDelayedDestructionFunction([](Object* object) { DestroyObjectHighLevel(object); });
    if (GetGUIManagerPtr() == nullptr)
    {
        InitializeGUIManager();
        m_OwnGUIManager = true;
    }
    TakeCalls();
}

void ScriptComponentTest::TearDown()
{
    // Game objects go with their components; the rest one by one.
    for (int instanceID : m_GameObjects)
        DestroyObjectHighLevel(Object::IDToPointer(instanceID));
    m_GameObjects.clear();
    // Scripts last: a behaviour whose script went first has no instance left
    // and is destroyed without its OnDestroy, so what it made stays behind.
    DestroyMadeSince(m_ObjectsBefore);
    m_Made.DestroySurvivors();
    // What those OnDestroys handed to Destroy goes at the frame's end, as in the player.
    GetDelayedCallManager().Update(DelayedCallManager::kRunAfterScripts);
    SetDelayedDestructionFunction(nullptr);
    if (m_OwnDelayedCalls != nullptr)
    {
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
        DestroySingleObject(m_OwnDelayedCalls);
    }
    if (m_OwnGUIManager)
        CleanupGUIManager();
    TakeCalls();
}

std::string SurvivingGameObjects(const std::vector<int>& instanceIDs)
{
    std::string survivors;
    for (int instanceID : instanceIDs)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID));
        if (gameObject == nullptr)
            continue;
        survivors += (survivors.empty() ? "" : " ") + std::string(gameObject->GetName()) + ":" +
                     std::to_string(gameObject->GetComponentCount()) + (gameObject->IsActive() ? "" : "-");
    }
    return survivors;
}

TimeManager* InstallScriptedTimeManager(std::function<double()> clock)
{
    if (GetManagerPtrFromContext(ManagerContext::kTimeManager) != nullptr)
        return nullptr;
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, nullptr, CreateNormal));
    time->SetClock(std::move(clock));
    time->ResetTime();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    return time;
}

void RemoveScriptedTimeManager(TimeManager*& time)
{
    if (time == nullptr)
        return;
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
    time = nullptr;
}

namespace
{

MonoScript* BindScript(MonoScript* script, const char* className, const char* nameSpace, const char* assembly,
                       bool isEditorScript)
{
    script->SetName(className);
    script->SetClass(className, nameSpace, assembly);
    script->SetEditorScript(isEditorScript);
    script->AwakeFromLoad(kAwakeFromCreate);
    GetMonoManagerPtr()->AddScript(MonoScriptPPtr::FromInstanceID(script->GetInstanceID()));
    return script;
}

} // namespace

MonoScript* ScriptComponentTest::MakeScript(const char* className, bool isEditorScript)
{
    const ScriptingTestAssemblies& assemblies = GetScriptingTestAssemblies();
    return BindScript(m_Made.Produce<MonoScript>(), className, assemblies.scriptsNamespace, assemblies.scriptsName,
                      isEditorScript);
}

MonoScript* ScriptComponentTest::MakeFirstPassScript(const char* className)
{
    return BindScript(m_Made.Produce<MonoScript>(), className, "", kFirstPassAssembly, false);
}

MonoScript* ScriptComponentTest::MakeGameScript(const char* className)
{
    return BindScript(m_Made.Produce<MonoScript>(), className, "", kGameAssembly, false);
}

GameObject* ScriptComponentTest::MakeGameObject(const char* name)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    m_GameObjects.push_back(gameObject->GetInstanceID());
    return gameObject;
}

MonoBehaviour* ScriptComponentTest::AddScript(const char* className, GameObject** gameObject)
{
    GameObject* owner = MakeGameObject(className);
    if (gameObject != nullptr)
        *gameObject = owner;
    std::string error;
    Component* component = AddComponent(*owner, ClassID(MonoBehaviour), MakeScript(className), &error);
    EXPECT_NE(component, nullptr) << error;
    if (component != nullptr)
        m_Made.Keep(component->GetInstanceID());
    return static_cast<MonoBehaviour*>(component);
}

void ScriptComponentTest::RunFrame()
{
    GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
    GetBehaviourManager().Update();
    GetDelayedCallManager().Update(DelayedCallManager::kRunAfterScripts);
    GetLateBehaviourManager().Update();
}

void ScriptComponentTest::RunFixedStep()
{
    GetFixedBehaviourManager().Update();
}

std::string ScriptComponentTest::TakeCalls()
{
    return MonoStringToCpp(reinterpret_cast<MonoString*>(
        ScriptingTestRuntime::Get().InvokeTestMethod("Callbacks", "Take", nullptr)));
}

List<Object>& RenderObjects()
{
    static List<Object> s_RenderObjects;
    return s_RenderObjects;
}

int& ImageFiltersAdded()
{
    static int s_Added = 0;
    return s_Added;
}

const ScriptRenderCallbacks& RenderListDouble()
{
    static const ScriptRenderCallbacks s_Double = {
        [](ListNode<Object>& node) { RenderObjects().push_back(node); },
        [](Object&, Object&, ScriptRenderCallbacks::RenderImageFunction,
           ScriptRenderCallbacks::ComponentIndexFunction) { ++ImageFiltersAdded(); },
        [](Object&, Object&) {},
    };
    return s_Double;
}
