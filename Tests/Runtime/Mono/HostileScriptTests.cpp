// Careless and hostile scripts (HostileScripts.cs) against the engine's
// walks, delayed calls and entry points: the process lives, the error is
// logged once and what is left afterwards is sound.

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptFramePasses.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

MonoObject* CallHostile(const char* method, std::initializer_list<void*> arguments)
{
    std::vector<void*> list(arguments);
    return ScriptingTestRuntime::Get().CallTestMethod("HostileCalls", method, list.data());
}

bool BoolOf(MonoObject* boxed)
{
    return boxed != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(boxed)) != 0;
}

int IntOf(MonoObject* boxed)
{
    return boxed != nullptr ? *static_cast<int*>(mono_object_unbox(boxed)) : -1;
}

class HostileScripts : public ScriptFramePasses
{
public:
    using ScriptFramePasses::MakeScript;

protected:
    // Root with one child; the scripts of the case go on the one the case names.
    struct Scene
    {
        GameObject* root = nullptr;
        GameObject* child = nullptr;
    };

    Scene MakeScene()
    {
        Scene scene;
        scene.root = MakeGameObject("Root");
        scene.child = MakeGameObject("Child");
        scene.child->QueryComponent<Transform>()->SetParent(scene.root->QueryComponent<Transform>());
        return scene;
    }

    Component* Attach(GameObject& gameObject, const char* className)
    {
        std::string error;
        Component* component = AddComponent(gameObject, ClassID(MonoBehaviour), MakeScript(className), &error);
        EXPECT_NE(component, nullptr) << className << ": " << error;
        return component;
    }

    // The names of the scene's game objects still alive, and the
    // components each still holds: "Root:1 Child:2".
    static std::string Survivors(int rootID, int childID) { return SurvivingGameObjects({rootID, childID}); }

    static void* Managed(Object* object) { return ObjectToMonoObject(object); }
    static void* Text(const char* text) { return CreateMonoString(text); }
};

struct WalkCase
{
    const char* what;
    // Scripts of the case: on the root, on the child; the root starts inactive.
    std::vector<const char*> onRoot;
    std::vector<const char*> onChild;
    bool rootInactive;
    std::function<void(HostileScripts*, GameObject& root)> act;
    const char* calls;
    const char* error;      // logged once; null for none
    const char* survivors;  // "Name:components" of those alive, "-" for inactive
};

} // namespace

// A script that destroys itself or its game object from the callbacks that
// adding, activating, deactivating or destroying runs: the walk stops at
// what is gone and leaves the rest whole.
TEST_F(HostileScripts, DestroyingWhatAWalkHoldsEndsTheWalkOnly)
{
    const char* const kDestroyedTwice =
        "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
    auto addByType = [](const char* className, bool expectAdded) {
        return [=](HostileScripts*, GameObject& root) {
            EXPECT_EQ(BoolOf(CallHostile("AddByType", {Managed(&root), Text(className)})), expectAdded);
        };
    };
    auto addNatively = [](const char* className) {
        return [=](HostileScripts* test, GameObject& root) {
            std::string error;
            EXPECT_EQ(AddComponent(root, ClassID(MonoBehaviour), test->MakeScript(className), &error), nullptr);
        };
    };
    auto setActive = [](bool active) {
        return [=](HostileScripts*, GameObject& root) {
            MonoBoolean value = active;
            CallHostile("SetActive", {Managed(&root), &value});
        };
    };
    const WalkCase cases[] = {
        {"AddComponent, Awake destroys the component", {}, {}, false, addNatively("DestroysItselfInAwake"),
         "DestroysItselfInAwake.Awake", nullptr, "Root:1 Child:1"},
        {"AddComponent(Type), OnEnable destroys the component", {}, {}, false,
         addByType("DestroysItselfInOnEnable", false), "DestroysItselfInOnEnable.OnEnable", nullptr,
         "Root:1 Child:1"},
        {"AddComponent, Awake destroys the game object", {}, {}, false, addNatively("DestroysItsObjectInAwake"),
         "DestroysItsObjectInAwake.Awake", nullptr, ""},
        {"AddComponent(Type), OnEnable destroys the game object", {}, {}, false,
         addByType("DestroysItsObjectInOnEnable", false), "DestroysItsObjectInOnEnable.OnEnable", nullptr, ""},
        {"active = true, Awake destroys the game object", {"DestroysItsObjectInAwake", "Bystander"}, {}, true,
         setActive(true), "DestroysItsObjectInAwake.Awake", nullptr, ""},
        {"active = true, OnEnable destroys the game object", {"DestroysItsObjectInOnEnable", "Bystander"}, {},
         true, setActive(true), "DestroysItsObjectInOnEnable.OnEnable", nullptr, ""},
        {"active = false, OnDisable destroys the game object", {"DestroysItsObjectInOnDisable", "Bystander"}, {},
         false, setActive(false), "DestroysItsObjectInOnDisable.OnDisable", nullptr, ""},
        {"SetActiveRecursively(false), a child's OnDisable destroys the child", {"Bystander"},
         {"DestroysItsObjectInOnDisable"}, false,
         [](HostileScripts*, GameObject& root) {
             MonoBoolean inactive = false;
             CallHostile("SetActiveRecursively", {Managed(&root), &inactive});
         },
         "DestroysItsObjectInOnDisable.OnDisable Bystander.OnDisable", nullptr, "Root:2-"},
        {"Destroy(root), a child's OnDisable destroys the root", {"Bystander"}, {"DestroysTheRootInOnDisable"},
         false, [](HostileScripts*, GameObject& root) { CallHostile("Destroy", {Managed(&root)}); },
         "Bystander.OnDisable DestroysTheRootInOnDisable.OnDisable", nullptr, ""},
        {"DestroyImmediate(root), a child's OnDisable destroys the root", {"Bystander"},
         {"DestroysTheRootInOnDisable"}, false,
         [](HostileScripts*, GameObject& root) { CallHostile("DestroyImmediate", {Managed(&root)}); },
         "Bystander.OnDisable DestroysTheRootInOnDisable.OnDisable", kDestroyedTwice, ""},
    };
    for (const WalkCase& testCase : cases)
    {
        Scene scene = MakeScene();
        int rootID = scene.root->GetInstanceID();
        int childID = scene.child->GetInstanceID();
        if (testCase.rootInactive)
            scene.root->Deactivate(kNormalDeactivate);
        for (const char* className : testCase.onRoot)
            Attach(*scene.root, className);
        for (const char* className : testCase.onChild)
            Attach(*scene.child, className);
        TakeCalls();
        LogCapture log;
        testCase.act(this, *scene.root);
        EXPECT_EQ(TakeCalls(), testCase.calls) << testCase.what;
        EXPECT_EQ(Frames(1), "") << testCase.what;
        EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception), testCase.error ? 1 : 0)
            << testCase.what;
        if (testCase.error != nullptr)
        {
            EXPECT_EQ(log.Count(testCase.error), 1) << testCase.what;
        }
        EXPECT_EQ(Survivors(rootID, childID), testCase.survivors) << testCase.what;
        for (int instanceID : {childID, rootID})
        {
            if (Object* object = Object::IDToPointer(instanceID))
                DestroyObjectHighLevel(object);
        }
        TakeCalls();
    }
}

namespace
{

struct DelayCase
{
    const char* what;
    const char* script;    // schedules its call in Start, with the delay of the case
    float delay;
    double clock;          // the clock when it starts
    int copies;            // of the script, each on its own object
    bool refused;          // the delay is refused with one error
    bool objectSurvives;
};

} // namespace

// Delays that are no finite number are refused where they enter the queue
// of delayed calls; a rate too small for the float clock runs once a run.
// Either way later scripts still start.
TEST_F(HostileScripts, DelaysThatAreNoNumbersNeverBlockTheDelayedCalls)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInfinity = std::numeric_limits<float>::infinity();
    const DelayCase cases[] = {
        {"Invoke(NaN)", "InvokesWithoutADelay", kNaN, 0.0, 1, true, true},
        {"Invoke(infinity)", "InvokesWithoutADelay", kInfinity, 0.0, 1, true, true},
        {"Invoke(-infinity)", "InvokesWithoutADelay", -kInfinity, 0.0, 1, true, true},
        {"WaitForSeconds(NaN)", "WaitsWithoutADelay", kNaN, 0.0, 1, true, true},
        {"Destroy(gameObject, NaN)", "DestroysWithoutADelay", kNaN, 0.0, 1, true, true},
        {"Destroy(gameObject, infinity)", "DestroysWithoutADelay", kInfinity, 0.0, 1, true, true},
        {"Destroy(gameObject, 3.4e38) after a while", "DestroysWithoutADelay", 3.4e38f, 1000.0, 1, false, true},
        {"two InvokeRepeating at a rate the clock cannot hold", "RepeatsTinily", 0.0f, 1000.0, 2, false, true},
    };
    for (const DelayCase& testCase : cases)
    {
        CallHostile("SetDelays", {const_cast<float*>(&testCase.delay)});
        RestartClock();
        m_Clock.time = testCase.clock;
        std::vector<int> hostileObjects;
        for (int copy = 0; copy < testCase.copies; ++copy)
        {
            GameObject* gameObject = nullptr;
            AddScript(testCase.script, &gameObject);
            hostileObjects.push_back(gameObject->GetInstanceID());
        }
        LogCapture log;
        Frames(1);
        AddScript("StartsLater");
        EXPECT_EQ(Frames(3), "2 start: StartsLater.Start") << testCase.what;
        EXPECT_EQ(log.CountOfType(LogType_Error), testCase.refused ? 1 : 0) << testCase.what;
        EXPECT_EQ(log.Count("is not a finite number of seconds: the delayed call is not scheduled"),
                  testCase.refused ? 1 : 0)
            << testCase.what;
        for (int instanceID : hostileObjects)
        {
            Object* gameObject = Object::IDToPointer(instanceID);
            EXPECT_EQ(gameObject != nullptr, testCase.objectSurvives) << testCase.what;
            DestroyObjectHighLevel(gameObject);
        }
        TakeCalls();
    }
}

namespace
{

struct RecursionCase
{
    const char* what;
    const char* method;  // HostileCalls' entry, given the object and the message
    const char* message;
};

} // namespace

// A script that calls itself through the engine without end: the call that
// would overflow the stack is refused with one error, every level above
// returns as usual, and the frames after it run.
TEST_F(HostileScripts, EndlessRecursionThroughTheEngineEndsWithOneError)
{
    const RecursionCase cases[] = {
        {"SendMessage", "Send", "Recurse"},
        {"BroadcastMessage", "Send", "Broadcast"},
        {"StartCoroutine(IEnumerator)", "Send", "Nest"},
        {"StartCoroutine(string)", "Send", "NestByName"},
        {"AddComponent in Awake", "AddMultiplying", nullptr},
    };
    for (const RecursionCase& testCase : cases)
    {
        GameObject* gameObject = nullptr;
        AddScript("Recurses", &gameObject);
        LogCapture log;
        int deepest = testCase.message != nullptr
                          ? IntOf(CallHostile(testCase.method, {Managed(gameObject), Text(testCase.message)}))
                          : IntOf(CallHostile(testCase.method, {Managed(gameObject)}));
        EXPECT_GT(deepest, 100) << testCase.what;
        EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception), 1) << testCase.what;
        EXPECT_EQ(log.Count("scripts call back into the engine too deeply"), 1) << testCase.what;

        AddScript("StartsLater");
        EXPECT_EQ(Frames(1).find("StartsLater.Start") != std::string::npos, true) << testCase.what;
        DestroyObjectHighLevel(gameObject);
        TakeCalls();
    }
}

// A copy of an object that holds an engine record (object's MemberwiseClone,
// by reflection or in a script's own method) would carry the record without
// owning it: its finalizer would release it again, and it would read it after
// its holder let go of it or the engine object was destroyed. Such copies are
// refused; objects that hold none copy as before.
// A constructor called again on a live game object makes nothing and
// leaves the handle naming its object, with one error: the handle was once
// bound to the second object made, so destroying "first" destroyed that.
TEST_F(HostileScripts, ALiveObjectsConstructorCalledAgainMakesNothing)
{
    LogCapture log;
    MonoObject* outcome = ScriptingTestRuntime::Get().CallTestMethod("HolderCopies", "RemakeLive", nullptr);
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(outcome)), "1 first 0");
    EXPECT_EQ(log.CountOfType(LogType_Error), 1);
}

TEST_F(HostileScripts, CopiesOfEngineRecordHoldersAreRefused)
{
    const struct
    {
        const char* kind;
        const char* outcome;
    } cases[] = {
        {"AnimationCurve", "KestromException"}, {"AnimationEvent", "KestromException"},
        {"GUIStyle", "KestromException"},       {"GameObject", "KestromException"},
        {"Transform", "KestromException"},      {"GUIStyleState", "copied"},
        {"WaitForSeconds", "copied"},           {"PlainNested", "copied"},
    };
    GameObject* host = MakeGameObject("Host");
    for (const auto& testCase : cases)
    {
        MonoObject* outcome = ScriptingTestRuntime::Get().CallTestMethod(
            "HolderCopies", "Copy", std::vector<void*>{Text(testCase.kind), Managed(host)}.data());
        EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(outcome)), testCase.outcome) << testCase.kind;
    }
    MonoObject* own =
        ScriptingTestRuntime::Get().CallTestMethod("HolderCopies", "CopyOwnScript", std::vector<void*>{Managed(host)}.data());
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(own)), "KestromException");
    DestroyObjectHighLevel(host);
}
