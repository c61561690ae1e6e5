// Script code the engine runs in the middle of its own walks (EngineWalkScripts.cs):
// the collection's marking makes nothing for a null nested field, a copy's
// script is constructed once the copy is whole, engine entries off the main
// thread and world changes during a walk are refused in the binding layer,
// a script's thread that throws ends alone, and the stack guard's state
// survives an unwind that skips native frames.

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/EngineWalk.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/EngineEntryGate.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CloneObject.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptFramePasses.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

int WalkIntOf(MonoObject* boxed)
{
    return boxed != nullptr ? *static_cast<int*>(mono_object_unbox(boxed)) : -1;
}

bool WalkBoolOf(MonoObject* boxed)
{
    return boxed != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(boxed)) != 0;
}

std::vector<GameObject*> LiveGameObjects()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(GameObject), &objects);
    std::vector<GameObject*> gameObjects;
    for (Object* object : objects)
        gameObjects.push_back(static_cast<GameObject*>(object));
    return gameObjects;
}

int CountNamed(const char* name)
{
    int count = 0;
    for (GameObject* gameObject : LiveGameObjects())
        count += std::strcmp(gameObject->GetName(), name) == 0 ? 1 : 0;
    return count;
}

// Every component of every game object names that game object as its own.
void ExpectEveryComponentNamesItsGameObject()
{
    for (GameObject* gameObject : LiveGameObjects())
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            ASSERT_NE(component, nullptr) << gameObject->GetName();
            EXPECT_EQ(component->GetGameObject(), gameObject) << gameObject->GetName() << " component " << i;
        }
    }
}

class EngineWalks : public ScriptFramePasses
{
protected:
    MonoObject* Call(const char* method, void** arguments = nullptr)
    {
        return ScriptingTestRuntime::Get().CallTestMethod("EngineWalkCalls", method, arguments);
    }
    // A script class's constructor run in the middle of a copy.
    void ConstructDuringACopy(const char* className)
    {
        EngineWalkScope walk("copies objects");
        MonoClass* klass =
            mono_class_from_name(ScriptingTestRuntime::Get().TestScriptsImage(), kTestScriptsNamespace, className);
        ASSERT_NE(klass, nullptr) << className;
        RunDefaultConstructorLogged(mono_object_new(mono_domain_get(), klass));
    }
    void SetStatic(const char* className, const char* field, void* value)
    {
        MonoClass* klass =
            mono_class_from_name(ScriptingTestRuntime::Get().TestScriptsImage(), kTestScriptsNamespace, className);
        ASSERT_NE(klass, nullptr) << className;
        MonoClassField* found = mono_class_get_field_from_name(klass, field);
        ASSERT_NE(found, nullptr) << field;
        mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), found, value);
    }
    template <class T>
    T GetStatic(const char* className, const char* field)
    {
        T value{};
        MonoClass* klass =
            mono_class_from_name(ScriptingTestRuntime::Get().TestScriptsImage(), kTestScriptsNamespace, className);
        MonoClassField* found = klass != nullptr ? mono_class_get_field_from_name(klass, field) : nullptr;
        if (found != nullptr)
            mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), found, &value);
        return value;
    }
    // Four frames with a script whose act in Update is armed (its static
    // flag `armed` set, its count of ended updates `count` cleared): the
    // count afterwards.
    int EndedUpdatesOfFourArmedFrames(const char* className, const char* armed, const char* count)
    {
        if (!Thread::IsMainThreadKnown())
            Thread::SetMainThreadID(Thread::GetCurrentThreadID());
        int zero = 0;
        MonoBoolean yes = 1;
        SetStatic(className, count, &zero);
        SetStatic(className, armed, &yes);
        AddScript(className);
        for (int frame = 0; frame < 4; ++frame)
            Frame();
        return GetStatic<int>(className, count);
    }
};

} // namespace

// A kept script cleared its nested field (OnDisable, just before a level's
// collection): the collection's marking walks its fields and must not run
// the nested class's constructor, which makes a game object the collection
// never listed.
TEST_F(EngineWalks, CollectionMakesNothingForANullNestedField)
{
    GameObject* holder = nullptr;
    MonoBehaviour* script = AddScript("HoldsNestedMaker", &holder);
    CallMethodByName(script->GetInstance(), "ClearNested", nullptr, script);
    int zero = 0;
    SetStatic("MakesObjectsWhenMade", "s_Made", &zero);

    LogCapture log;
    GarbageCollectSharedAssets(true);
    EXPECT_EQ(GetStatic<int>("MakesObjectsWhenMade", "s_Made"), 0);
    EXPECT_EQ(log.Count("Marking game object for unloading BUG"), 0);
    EXPECT_EQ(CountNamed("MadeByNestedConstructor"), 0);
    ExpectEveryComponentNamesItsGameObject();
    Frame();
}

// The copy's constructor sees the copy's game object, and what it adds there
// belongs to the copy alone; the copied values survive the constructor.
TEST_F(EngineWalks, CopiedScriptIsConstructedOnItsOwnGameObject)
{
    GameObject* source = nullptr;
    MonoBehaviour* script = AddScript("AddsToItsGameObjectWhenMade", &source);
    MonoClassField* valueField = mono_class_get_field_from_name(script->GetClass(), "value");
    ASSERT_NE(valueField, nullptr);
    int copiedValue = 42;
    mono_field_set_value(script->GetInstance(), valueField, &copiedValue);
    const int sourceComponents = source->GetComponentCount();
    MonoBoolean armed = 1;
    SetStatic("AddsToItsGameObjectWhenMade", "s_Armed", &armed);

    LogCapture log;
    GameObject* copy = dynamic_pptr_cast<GameObject>(Instantiate(*source));
    ASSERT_NE(copy, nullptr);
    m_Made.Keep(copy->GetInstanceID());
    EXPECT_EQ(GetStatic<int>("AddsToItsGameObjectWhenMade", "s_SeenGameObject"), copy->GetInstanceID());
    EXPECT_EQ(source->GetComponentCount(), sourceComponents);
    EXPECT_EQ(copy->GetComponentCount(), sourceComponents + 1);
    ExpectEveryComponentNamesItsGameObject();
    MonoBehaviour* copiedScript = copy->QueryComponent<MonoBehaviour>();
    ASSERT_NE(copiedScript, nullptr);
    int value = 0;
    mono_field_get_value(copiedScript->GetInstance(), valueField, &value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(log.CountOfType(LogType_Error), 0);

    // Neither frees what the other still lists.
    DestroyObjectHighLevel(source, false);
    ExpectEveryComponentNamesItsGameObject();
    DestroyObjectHighLevel(copy, false);
    Frame();
}

// During a walk the entries that change the set of objects are refused with
// one error; the others run.
TEST_F(EngineWalks, WorldChangesDuringAWalkAreRefusedInTheBindingLayer)
{
    MakeGameObject("Anything");
    LogCapture log;
    ConstructDuringACopy("CallsTheEngineWhenMade");
    EXPECT_EQ(log.Count("GameObject.Find was refused"), 1);
    EXPECT_EQ(log.Count("while the engine copies objects"), 1);
    EXPECT_EQ(log.CountOfType(LogType_Error), 1);
    EXPECT_EQ(ScriptingTestRuntime::Get().TestMethodText("EngineWalkCalls", "Answers"), "no object, math");
}

// Re-parenting, waking or putting to sleep, and choosing what a level load
// keeps are refused during a walk as making and finding are: the hierarchy
// and the lists the walk read stay as they were.
TEST_F(EngineWalks, HierarchyAndActivationChangesDuringAWalkAreRefused)
{
    GameObject* root = nullptr;
    MonoBehaviour* script = AddScript("EngineWalkMarker", &root);
    GameObject* child = MakeGameObject("Child");
    child->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
    void* arguments[] = {ObjectToMonoObject(root), script->GetInstance()};
    Call("ArmHierarchyChanges", arguments);

    LogCapture log;
    ConstructDuringACopy("ChangesTheHierarchyWhenMade");
    for (const char* entry : {"Transform.DetachChildren", "GameObject.set_active", "Behaviour.set_enabled",
                              "Object.DontDestroyOnLoad"})
        EXPECT_EQ(log.Count(std::string(entry) + " was refused"), 1) << entry;
    EXPECT_EQ(log.CountOfType(LogType_Error), 4);
    EXPECT_EQ(child->QueryComponent<Transform>()->GetParent(), root->QueryComponent<Transform>());
    EXPECT_TRUE(root->IsActive());
    EXPECT_TRUE(script->GetEnabled());
    ExpectEveryComponentNamesItsGameObject();
}

// A level's scripts are constructed on the loading thread: there only the
// entries safe for threads run; GameObject.Find, which reads the main
// thread's unlocked lists, is refused with one error.
TEST_F(EngineWalks, EngineEntriesOffTheMainThreadAreRefused)
{
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread());
    MakeGameObject("Anything");
    MonoClass* klass = mono_class_from_name(ScriptingTestRuntime::Get().TestScriptsImage(), kTestScriptsNamespace,
                                            "CallsTheEngineWhenMade");
    ASSERT_NE(klass, nullptr);

    LogCapture log;
    std::thread loading([klass] {
        AttachCurrentThreadToMono();
        RunDefaultConstructorLogged(mono_object_new(mono_domain_get(), klass));
        DetachCurrentThreadFromMono();
    });
    loading.join();
    EXPECT_EQ(log.Count("GameObject.Find may only be called from the main thread"), 1);
    EXPECT_EQ(log.CountOfType(LogType_Error), 1);
    EXPECT_EQ(ScriptingTestRuntime::Get().TestMethodText("EngineWalkCalls", "Answers"), "no object, math");
    ExpectEveryComponentNamesItsGameObject();
}

// `x == null` is safe on any thread: a script's thread compares while the
// main thread makes and destroys enough objects to grow the table of
// instance IDs many times over, and never reads it unlocked, follows a
// pointer the main thread freed, or loads.
TEST_F(EngineWalks, ComparingWithNullOnAScriptThreadWhileObjectsAreMadeIsSafe)
{
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread());
    GameObject* live = MakeGameObject("Live");
    GameObject* destroyed = CreateGameObject("Destroyed", "Transform", nullptr);
    MonoObject* destroyedWrapper = ObjectToMonoObject(destroyed);
    const uint32_t pin = mono_gchandle_new(destroyedWrapper, false);
    DestroyObjectHighLevel(destroyed, false);

    void* arguments[] = {destroyedWrapper, ObjectToMonoObject(live)};
    Call("StartComparing", arguments);
    for (int round = 0; round < 4; ++round)
    {
        std::vector<GameObject*> made;
        for (int i = 0; i < 20000; ++i)
            made.push_back(CreateGameObject("Spawned", "Transform", nullptr));
        for (GameObject* gameObject : made)
            DestroyObjectHighLevel(gameObject, false);
    }
    EXPECT_GT(WalkIntOf(Call("StopComparing")), 0);
    mono_gchandle_free(pin);
}

// A curve's record is read by the main thread's engine (a copy writes a
// script's curve): a script's thread may build a curve of its own, but its
// changes to one are refused (a thread setting keys freed the array a copy
// was writing).
TEST_F(EngineWalks, AScriptsThreadBuildsCurvesButChangesNone)
{
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    LogCapture log;
    EXPECT_EQ(ScriptingTestRuntime::Get().TestMethodText("EngineWalkCalls", "CurvesFromAThread"), "3 2");
    EXPECT_EQ(log.Count("AnimationCurve.AddKey may only be called from the main thread"), 1);
    EXPECT_EQ(log.Count("AnimationCurve.SetKeys may only be called from the main thread"), 1);
    EXPECT_EQ(log.CountOfType(LogType_Error), 2);
    EXPECT_EQ(ClassifyEngineEntry("KestromEngine.AnimationCurve::Init"), EngineEntryKind::kAnyThread);
    EXPECT_EQ(ClassifyEngineEntry("KestromEngine.AnimationEvent::set_functionName"), EngineEntryKind::kMainThread);
}

// A curve's making and its finalizer's release run on any thread; a script's
// thread calling them by reflection on a curve the main thread holds leaves
// what it replaced or let go of to the main thread's next pass (it freed the
// record a copy was writing).
TEST_F(EngineWalks, AScriptsThreadLettingGoOfACurveLeavesItToTheMainThread)
{
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    MonoObject* curve = ScriptingTestRuntime::Get().InvokeTestMethod("EngineWalkCalls", "SharedCurve", nullptr);
    ASSERT_NE(curve, nullptr);
    const uint32_t pin = mono_gchandle_new(curve, false);
    const AnimationCurve* held = static_cast<const AnimationCurve*>(NativeRecordOfHolder(curve));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(ScriptingTestRuntime::Get().TestMethodText("EngineWalkCalls", "RemakeAndReleaseOnAThread"), "released");
    EXPECT_EQ(held->GetKeyCount(), 3);
    EXPECT_EQ(NativeRecordOfHolder(curve), nullptr);
    ReleaseDeferredRecords();
    mono_gchandle_free(pin);
}

// Two script threads remaking and releasing one curve at once each take the
// record from its holder: every record is released once (two callers both
// handed one record to the main thread, which freed it twice).
TEST_F(EngineWalks, TwoScriptThreadsReleasingOneCurveReleaseEachRecordOnce)
{
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    EXPECT_EQ(ScriptingTestRuntime::Get().TestMethodText("EngineWalkCalls", "RaceRemakesAndReleases"), "raced");
    ReleaseDeferredRecords();
}

namespace
{

struct FinishedOperation : AsyncOperation
{
    bool IsDone() const override { return true; }
};

} // namespace

// An operation a script's thread lets go of (its finalizer's release, by
// reflection) is released by the main thread's next pass, not on that
// thread, where the main thread could be reading it (a coroutine that
// yields it reads the holder's operation, then holds it).
TEST_F(EngineWalks, AnOperationLetGoOfOnAScriptThreadIsReleasedByTheMainThread)
{
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    FinishedOperation* operation = new FinishedOperation();
    operation->Retain(); // the test's own hold, besides the holder's
    MonoObject* holder = CreateManagedObject(ScriptingTestRuntime::Get().LoadedManager().GetCommonClasses().asyncOperation);
    ASSERT_NE(nullptr, holder);
    NativeRecordOfHolder(holder) = static_cast<AsyncOperation*>(operation);
    void* arguments[] = {holder};
    ScriptingTestRuntime::Get().CallTestMethod("EngineWalkCalls", "ReleaseOperationOnAThread", arguments);
    EXPECT_EQ(nullptr, NativeRecordOfHolder(holder));
    EXPECT_EQ(2, operation->GetReferenceCount());
    ReleaseDeferredRecords();
    EXPECT_EQ(1, operation->GetReferenceCount());
    operation->Release();
}

// The kind of every registered entry follows from its name: those whose names
// make, add, copy, destroy, re-parent, load or find are refused during walks,
// but for the listed few that only read or release their own record.
TEST_F(EngineWalks, EveryEntryThatChangesTheWorldIsClassifiedSo)
{
    const char* const kWords[] = {"Create",  "AddComponent",   "Clone",      "Instantiate", "Destroy",
                                  "Load",    "Find",           "set_parent", "DetachChildren",
                                  "set_active", "set_enabled"};
    const char* const kNotChanging[] = {
        "KestromEngine.Application::CanStreamedLevelBeLoaded",
        "KestromEngine.Application::CanStreamedLevelBeLoadedByName",
        "KestromEngine.Application::get_backgroundLoadingPriority",
        "KestromEngine.Application::get_isLoadingLevel",
        "KestromEngine.Application::get_loadedLevel",
        "KestromEngine.Application::get_loadedLevelName",
        "KestromEngine.AnimationEvent::Destroy",
        "KestromEngine.AssetBundleCreateRequest::get_assetBundle",
        "KestromEngine.AsyncOperation::InternalDestroy",
        "KestromEngine.Application::set_backgroundLoadingPriority",
        "KestromEngine.Texture2D::LoadImage",
        "KestromEngine.Time::get_timeSinceLevelLoad",
        "KestromEngine.WWW::DestroyWWW",
        "KestromEngine.iPhoneKeyboard::Destroy",
        "KestromEngine.iPhoneKeyboard::set_active",
    };
    int checkedEntries = 0;
    for (const char* name : GetRegisteredInternalCallNames())
    {
        bool named = false;
        for (const char* word : kWords)
            named = named || std::strstr(name, word) != nullptr;
        bool exempt = false;
        for (const char* notChanging : kNotChanging)
            exempt = exempt || std::strcmp(name, notChanging) == 0;
        const bool engine = std::strncmp(name, "KestromEngine.", 14) == 0;
        if (!named || exempt || !engine)
            continue;
        ++checkedEntries;
        EXPECT_EQ(ClassifyEngineEntry(name), EngineEntryKind::kChangesWorld) << name;
    }
    EXPECT_GE(checkedEntries, 15);
    EXPECT_EQ(ClassifyEngineEntry("KestromEngine.Transform::get_position"), EngineEntryKind::kMainThread);
    EXPECT_EQ(ClassifyEngineEntry("KestromEngine.Quaternion::INTERNAL_CALL_Inverse"), EngineEntryKind::kAnyThread);
}

// A thread a script started, left with an exception nobody handles (thrown,
// its own endless recursion, or thrown under the name the runtime gives its
// finalizer thread): only that thread ends, logged once.
TEST_F(EngineWalks, UnhandledExceptionOnAScriptThreadEndsOnlyThatThread)
{
    for (int how : {0, 1, 2})
    {
        LogCapture log;
        void* arguments[] = {&how};
        EXPECT_TRUE(WalkBoolOf(Call("ThrowOnAThread", arguments))) << how;
        EXPECT_EQ(log.Count("not handled on a thread a script started"), 1) << how;
    }
    Frame();
}

// Work items a script queues that throw: each is logged once, and the pool
// keeps its workers (ended by the unhandled-exception hook, a worker stayed
// counted as busy, and the pool added one only every half second).
TEST_F(EngineWalks, ThrowingThreadPoolWorkItemsAreLoggedAndThePoolKeepsItsWorkers)
{
    LogCapture log;
    int throwers = 24;
    void* arguments[] = {&throwers};
    EXPECT_EQ(WalkIntOf(Call("PoolWorkersMissingAfterThrows", arguments)), 0);
    EXPECT_EQ(log.Count("A thread-pool work item left an exception unhandled (InvalidOperationException: left "
                        "unhandled in a work item)"),
              throwers);
    EXPECT_EQ(log.Count("not handled on a thread"), 0);
}

// Finalizers that throw: each is logged once, the player goes on and the
// runtime's finalizer thread with the finalizers after them (they ended the
// player).
TEST_F(EngineWalks, ThrowingFinalizersAreLoggedAndLaterFinalizersRun)
{
    LogCapture log;
    int throwing = 3;
    int counting = 5;
    void* arguments[] = {&throwing, &counting};
    EXPECT_EQ(WalkIntOf(Call("FinalizersRunAfterThrowingOnes", arguments)), counting);
    EXPECT_EQ(log.Count("A finalizer left an exception unhandled (InvalidOperationException: left unhandled in a "
                        "finalizer)"),
              throwing);
}

// A script aborting the main thread from Update, through the batched loop:
// the abort is logged once as an exception and taken back, and the player
// goes on with its frames.
TEST_F(EngineWalks, AbortingTheMainThreadFromUpdateIsTakenBack)
{
    LogCapture log;
    EXPECT_EQ(EndedUpdatesOfFourArmedFrames("AbortsItsThread", "s_AbortInUpdate", "s_Updates"), 4);
    EXPECT_EQ(log.Count("ThreadAbortException"), 1);
}

// Another thread's abort of the main thread is refused at its request,
// logged once: the runtime would raise it wherever the main thread is, and
// one that reached the boundary of an engine's call into managed code ended
// the process.
TEST_F(EngineWalks, AnotherThreadsAbortOfTheMainThreadIsRefused)
{
    LogCapture log;
    EXPECT_EQ(EndedUpdatesOfFourArmedFrames("AbortsTheMainThreadFromAnother", "s_Armed", "s_UpdatesEnded"), 4);
    EXPECT_EQ(log.Count("A script asked from another thread to abort the main thread: refused"), 1);
    EXPECT_EQ(log.Count("ThreadAbortException"), 0);
}

// A script catches a stack overflow thrown past the engine's frames (its
// receiver rethrew it): the guard's bookkeeping those frames held is not
// left behind, so a later refusal ends when its outermost call returns, and
// the next message is delivered.
TEST_F(EngineWalks, OverflowCaughtPastTheEngineLeavesTheGuardOpen)
{
    GameObject* receiver = nullptr;
    AddScript("OverflowsAndRethrows", &receiver);
    GameObject* recursing = nullptr;
    AddScript("RecursesTo", &recursing);
    void* arguments[] = {ObjectToMonoObject(receiver)};
    ASSERT_EQ(WalkIntOf(Call("SendHear", arguments)), 1);
    {
        LogCapture log;
        EXPECT_TRUE(WalkBoolOf(Call("CatchOverflowPastTheEngine", arguments)));
        int endless = 1000000;
        void* recurse[] = {ObjectToMonoObject(recursing), &endless};
        ScriptingTestRuntime::Get().CallTestMethod("StackGuardCalls", "Recurse", recurse);
        EXPECT_EQ(log.Count("scripts call back into the engine too deeply"), 1);
    }
    Frame();
    LogCapture log;
    EXPECT_EQ(WalkIntOf(Call("SendHear", arguments)), 1);
    EXPECT_EQ(log.CountOfType(LogType_Error), 0);
}

// A chain through AddComponent in Awake is refused at the stack's end once;
// the OnEnable calls the unwinding levels skip are told by their count when
// the outermost call returns, and the next chain runs whole.
TEST_F(EngineWalks, RefusalTellsWhatItSkippedAtTheOutermostReturn)
{
    {
        LogCapture log;
        int endless = 1000000;
        void* arguments[] = {&endless};
        const int awoken = WalkIntOf(Call("AwakeChain", arguments));
        EXPECT_GT(awoken, 10);
        EXPECT_LT(awoken, endless);
        EXPECT_EQ(log.Count("scripts call back into the engine too deeply"), 1);
        EXPECT_EQ(log.Count("were skipped while the stack unwound"), 1);
    }
    LogCapture log;
    int limit = 5;
    void* arguments[] = {&limit};
    EXPECT_EQ(WalkIntOf(Call("AwakeChain", arguments)), 5);
    EXPECT_EQ(GetStatic<int>("AddsItselfInAwake", "s_Enabled"), 5);
    EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Warning), 0);
    Frame();
}

// A copied script's constructor recursed until the guard refused, inside the
// script call that made the copy: the scripts copied with it, whose
// constructors the unwinding skipped, are left without their script (as if
// it were missing) instead of running half made, and the next copy is whole.
TEST_F(EngineWalks, ACopiedScriptWhoseConstructorTheGuardSkippedRunsNothing)
{
    GameObject* source = nullptr;
    AddScript("ListsInItsInitializer", &source);
    // Copies are constructed in an order of their own: the list's reader
    // stands on either side of the recursing script.
    for (const char* className : {"RecursesWhenCopied", "ListsInItsInitializer"})
        m_Made.Keep(AddComponent(*source, ClassID(MonoBehaviour), MakeScript(className), nullptr)->GetInstanceID());
    Frame();
    int zero = 0;
    SetStatic("ListsInItsInitializer", "s_Started", &zero);

    {
        LogCapture log;
        void* arguments[] = {ObjectToMonoObject(source)};
        Call("SendCopyYourself", arguments);
        EXPECT_EQ(log.Count("scripts call back into the engine too deeply"), 1);
        EXPECT_EQ(log.Count("were skipped while the stack unwound"), 1);
        Frame();
        EXPECT_EQ(log.Count("NullReferenceException"), 0);
    }
    GameObject* copy = nullptr;
    for (GameObject* gameObject : LiveGameObjects())
    {
        if (gameObject != source && std::strcmp(gameObject->GetName(), "ListsInItsInitializer(Clone)") == 0)
            copy = gameObject;
    }
    ASSERT_NE(copy, nullptr);
    m_Made.Keep(copy->GetInstanceID());
    int withoutScript = 0;
    for (int i = 0; i < copy->GetComponentCount(); ++i)
    {
        MonoBehaviour* script = dynamic_pptr_cast<MonoBehaviour>(copy->GetComponentPtrAtIndex(i));
        withoutScript += script != nullptr && script->GetInstance() == nullptr ? 1 : 0;
    }
    EXPECT_GE(withoutScript, 1);
    EXPECT_EQ(GetStatic<int>("ListsInItsInitializer", "s_Started"), 2 - withoutScript);

    // Unarmed, a copy's scripts are all made and started.
    SetStatic("ListsInItsInitializer", "s_Started", &zero);
    LogCapture log;
    GameObject* whole = dynamic_pptr_cast<GameObject>(Instantiate(*source));
    ASSERT_NE(whole, nullptr);
    m_Made.Keep(whole->GetInstanceID());
    Frame();
    EXPECT_EQ(GetStatic<int>("ListsInItsInitializer", "s_Started"), 2);
    EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Warning), 0);
}

namespace
{
bool s_QuitLetsEntriesIn = false;
bool DecideAsTheQuitDoes()
{
    return s_QuitLetsEntriesIn;
}

bool EnterOnAnotherThread(const EngineEntryGate& gate)
{
    bool entered = false;
    std::thread([&] { entered = MayEnterEngine(gate); }).join();
    return entered;
}
} // namespace

// The quit's callback decides every other thread's entry, even one any
// thread may make, and never the quitting thread's own.
TEST(EngineEntryAtQuit, TheQuitsCallbackRefusesOrAdmitsOtherThreadsEntries)
{
    EngineEntryGate gate;
    gate.fullName = "KestromEngine.Mathf::Abs";
    gate.kind = EngineEntryKind::kAnyThread;
    CloseEngineToOtherThreads(&DecideAsTheQuitDoes);
    s_QuitLetsEntriesIn = false;
    EXPECT_FALSE(EnterOnAnotherThread(gate));
    EXPECT_TRUE(MayEnterEngine(gate));
    s_QuitLetsEntriesIn = true;
    EXPECT_TRUE(EnterOnAnotherThread(gate));
    CloseEngineToOtherThreads(nullptr);
    s_QuitLetsEntriesIn = false;
    EXPECT_TRUE(EnterOnAnotherThread(gate));
}
