// Every native path that runs script code against a script that destroys,
// from inside the call, itself, its game object, the root of its hierarchy
// or the object the path is working on (the camera, the clone, the parent):
// the process lives, nothing is logged but what the case names, and what is
// left afterwards is sound. The same table runs under the address sanitizer,
// where any use of what a script freed ends the run.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"
#include "Tests/Runtime/Mono/ScriptFramePasses.h"
#include "Tests/Runtime/Mono/ScriptSceneFixture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

class DestroyingScripts : public ScriptScene
{
};

struct DestroyCase
{
    const char* path;
    // The destroyer's class and the game object it sits on; no class: the
    // scripts' terrain cull destroys the victim.
    const char* script;
    const char* on;
    // "self", "gameObject", "root", or a game object of the scene by name.
    const char* victim;
    std::function<std::string(DestroyingScripts*)> drive;
    // The first callback recorded (the destroying one), then what drive answered.
    const char* calls;
    const char* answer;
    const char* survivors;
    const char* error;  // logged once; null for none
};

// A camera destroyed while it renders takes its visible list along: the
// flush of a culler inside a render is logged, as for any flush there.
const char* const kFlushError = "Flushing Culler but we havent completed rendering.";
// The GUI pass that an OnGUI destroying its own behaviour was in ends on
// the behaviour's ID list, gone with it.
const char* const kGUIStateGone = "ResetIDx accessing GUI state from destroyed monobehaviour";
const char* const kOnPrefab = "Camera:2 Root:1 Renderer:3 Prefab:2- PrefabChild:1-";
const char* const kOnPrefabChild = "Camera:2 Root:1 Renderer:3 Prefab:1- PrefabChild:2-";

} // namespace

// Each case builds the scene, arms the destroyer and drives its path twice
// over (a second camera pass, a second frame): the destruction happens once,
// in the call the case names, and the path after it goes on without what
// went. An instantiation a script destroyed answers null.
TEST_F(DestroyingScripts, EveryPathThatRunsScriptsSurvivesWhatTheyDestroy)
{
    auto instantiate = [](const char* form) {
        return [form](DestroyingScripts* test) {
            MonoObject* copy = CallHostile(form, {Managed(test->Named("Prefab"))});
            Object* native = MonoObjectToObject(copy);
            std::string answer = native != nullptr ? native->GetName() : "null";
            if (native != nullptr)
                DestroyObjectHighLevel(native);
            return answer;
        };
    };
    auto render = [](DestroyingScripts* test) {
        test->RenderFrame();
        test->RenderFrame();
        return std::to_string(GetCullingDepth());
    };
    // The destroyer on a second quad beside "Renderer", walked before it
    // (the scene walks its newest renderers first), and what the scripts
    // heard of the two camera passes.
    auto renderAfter = [](const char* destroyer) {
        return [destroyer](DestroyingScripts* test) {
            GameObject* front = test->Child("Front", nullptr);
            front->QueryComponent<Transform>()->SetPosition(Vector3f(0.5f, 0.0f, 5.0f));
            AddComponentAndLogFailure(*front, ClassID(MeshFilter));
            AddComponentAndLogFailure(*front, ClassID(MeshRenderer));
            CallHostile("GiveQuad", {Managed(front->QueryComponent(ClassID(MeshFilter)))});
            test->Attach("Front", destroyer);
            test->RenderFrame();
            test->RenderFrame();
            return test->TakeCalls();
        };
    };
    auto frames = [](DestroyingScripts* test) { return test->Frames(3); };
    auto repaint = [](DestroyingScripts*) {
        GetGUIManager().Repaint();
        GetGUIManager().Repaint();
        return std::string();
    };
    const DestroyCase cases[] = {
        // Cloning and waking: the prefab root's script, or a child's destroying the root.
        {"Instantiate, Awake", "DestroysInAwake", "Prefab", "gameObject", instantiate("Instantiate"),
         "DestroysInAwake.Awake", "null", kOnPrefab, nullptr},
        {"Instantiate, OnEnable", "DestroysInOnEnable", "Prefab", "gameObject", instantiate("Instantiate"),
         "DestroysInOnEnable.OnEnable", "null", kOnPrefab, nullptr},
        {"Instantiate, a child's Awake", "DestroysInAwake", "PrefabChild", "root", instantiate("Instantiate"),
         "DestroysInAwake.Awake", "null", kOnPrefabChild, nullptr},
        {"Instantiate, Awake destroys the script only", "DestroysInAwake", "Prefab", "self",
         instantiate("Instantiate"), "DestroysInAwake.Awake", "Prefab(Clone)", kOnPrefab, nullptr},
        {"Instantiate placed, Awake", "DestroysInAwake", "Prefab", "gameObject", instantiate("InstantiatePlaced"),
         "DestroysInAwake.Awake", "null", kOnPrefab, nullptr},
        {"Instantiate placed, a child's OnEnable", "DestroysInOnEnable", "PrefabChild", "root",
         instantiate("InstantiatePlaced"), "DestroysInOnEnable.OnEnable", "null", kOnPrefabChild, nullptr},
        // The camera's messages and hooks.
        {"OnPreCull, the camera", "DestroysInOnPreCull", "Camera", "gameObject", render,
         "DestroysInOnPreCull.OnPreCull", "0", "Root:1 Renderer:3 Prefab:1- PrefabChild:1-", nullptr},
        {"OnPreCull, itself", "DestroysInOnPreCull", "Camera", "self", render, "DestroysInOnPreCull.OnPreCull",
         "0", "Camera:2 Root:1 Renderer:3 Prefab:1- PrefabChild:1-", nullptr},
        {"Terrain.CullAllTerrains, the camera", nullptr, nullptr, "Camera", render,
         "TerrainCull.CullAllTerrains", "0", "Root:1 Renderer:3 Prefab:1- PrefabChild:1-", nullptr},
        {"OnPreRender, the camera", "DestroysInOnPreRender", "Camera", "gameObject", render,
         "DestroysInOnPreRender.OnPreRender", "0", "Root:1 Renderer:3 Prefab:1- PrefabChild:1-", kFlushError},
        {"OnPostRender, the camera", "DestroysInOnPostRender", "Camera", "gameObject", render,
         "DestroysInOnPostRender.OnPostRender", "0", "Root:1 Renderer:3 Prefab:1- PrefabChild:1-", kFlushError},
        {"OnRenderImage, the camera", "DestroysInOnRenderImage", "Camera", "gameObject", render,
         "DestroysInOnRenderImage.OnRenderImage", "0", "Root:1 Renderer:3 Prefab:1- PrefabChild:1-", kFlushError},
        {"OnRenderObject, the camera", "DestroysInOnRenderObject", "Renderer", "Camera", render,
         "DestroysInOnRenderObject.OnRenderObject", "0", "Root:1 Renderer:4 Prefab:1- PrefabChild:1-", kFlushError},
        // The renderers' messages.
        {"OnWillRenderObject, its renderer's game object", "DestroysInOnWillRenderObject", "Renderer", "gameObject",
         render, "DestroysInOnWillRenderObject.OnWillRenderObject", "0", "Camera:2 Root:1 Prefab:1- PrefabChild:1-",
         nullptr},
        {"OnWillRenderObject, the root", "DestroysInOnWillRenderObject", "Renderer", "root", render,
         "DestroysInOnWillRenderObject.OnWillRenderObject", "0", "Camera:2 Prefab:1- PrefabChild:1-", nullptr},
        {"OnWillRenderObject, the camera", "DestroysInOnWillRenderObject", "Renderer", "Camera", render,
         "DestroysInOnWillRenderObject.OnWillRenderObject", "0", "Root:1 Renderer:4 Prefab:1- PrefabChild:1-",
         kFlushError},
        {"OnBecameVisible, its renderer's game object", "DestroysInOnBecameVisible", "Renderer", "gameObject",
         render, "DestroysInOnBecameVisible.OnBecameVisible", "0", "Camera:2 Root:1 Prefab:1- PrefabChild:1-",
         nullptr},
        {"OnBecameVisible, the camera", "DestroysInOnBecameVisible", "Renderer", "Camera", render,
         "DestroysInOnBecameVisible.OnBecameVisible", "0", "Root:1 Renderer:4 Prefab:1- PrefabChild:1-", nullptr},
        // The camera went during its own cull: the rest of that pass tells no
        // renderer anything ("Renderer" watches, after the destroyer's quad).
        {"OnBecameVisible, the camera, before another renderer", "WatchesVisibility", "Renderer", "Camera",
         renderAfter("DestroysInOnBecameVisible"), "", "DestroysInOnBecameVisible.OnBecameVisible",
         "Root:1 Renderer:4 Prefab:1- PrefabChild:1- Front:4", nullptr},
        {"OnWillRenderObject, the camera, before another renderer", "WatchesVisibility", "Renderer", "Camera",
         renderAfter("DestroysInOnWillRenderObject"), "",
         "WatchesVisibility.OnBecameVisible DestroysInOnWillRenderObject.OnWillRenderObject",
         "Root:1 Renderer:4 Prefab:1- PrefabChild:1- Front:4", kFlushError},
        {"OnBecameInvisible at a level's unload, its renderer", "DestroysInOnBecameInvisible", "Renderer",
         "gameObject",
         [](DestroyingScripts* test) {
             test->RenderFrame();
             FlushAllCullers();
             return std::to_string(GetLiveVisibleNodeCount());
         },
         "DestroysInOnBecameInvisible.OnBecameInvisible", "0", "Camera:2 Root:1 Prefab:1- PrefabChild:1-", nullptr},
        // The GUI: a layout pass and a repaint, twice.
        {"OnGUI, its game object", "DestroysInOnGUI", "Renderer", "gameObject", repaint, "DestroysInOnGUI.OnGUI", "",
         "Camera:2 Root:1 Prefab:1- PrefabChild:1-", kGUIStateGone},
        {"OnGUI, the camera", "DestroysInOnGUI", "Renderer", "Camera", repaint, "DestroysInOnGUI.OnGUI", "",
         "Root:1 Renderer:4 Prefab:1- PrefabChild:1-", nullptr},
        // Engine messages, the update pass, delayed calls and coroutines.
        {"SendMessage, the root", "DestroysInMessage", "Renderer", "root",
         [](DestroyingScripts* test) {
             CallHostile("SendHit", {Managed(test->Named("Renderer"))});
             return std::string();
         },
         "DestroysInMessage.Hit", "", "Camera:2 Prefab:1- PrefabChild:1-", nullptr},
        {"Update, the root", "DestroysInUpdate", "Renderer", "root", frames, "", "1 update: DestroysInUpdate.Update",
         "Camera:2 Prefab:1- PrefabChild:1-", nullptr},
        {"Update, the camera", "DestroysInUpdate", "Renderer", "Camera", frames, "", "1 update: DestroysInUpdate.Update",
         "Root:1 Renderer:4 Prefab:1- PrefabChild:1-", nullptr},
        {"Invoke, its game object", "DestroysInInvoke", "Renderer", "gameObject", frames, "",
         "1 fixed: DestroysInInvoke.Later", "Camera:2 Root:1 Prefab:1- PrefabChild:1-", nullptr},
        {"a coroutine, its game object", "DestroysInCoroutine", "Renderer", "gameObject", frames, "",
         "2 update: DestroysInCoroutine.Coroutine", "Camera:2 Root:1 Prefab:1- PrefabChild:1-", nullptr},
        // Deactivation walks.
        {"SetActiveRecursively(false), a child's OnDisable destroys its parent", "DestroysInOnDisable", "Renderer",
         "Root",
         [](DestroyingScripts* test) {
             GameObject* top = test->Child("Top", nullptr);
             test->Named("Root")->QueryComponent<Transform>()->SetParent(top->QueryComponent<Transform>());
             CallHostile("SetActiveRecursively", {Managed(top), &s_No});
             return std::string(top->IsActive() ? "active" : "inactive");
         },
         "DestroysInOnDisable.OnDisable", "inactive", "Camera:2 Prefab:1- PrefabChild:1- Top:1-", nullptr},
    };
    {
        // The first GUI pass looks for the game's skin, which this program has not.
        LogCapture skinless;
        GameObject* primer = nullptr;
        AddScript("GUIRecorder", &primer);
        GetGUIManager().Repaint();
        DestroyObjectHighLevel(primer);
        TakeCalls();
    }
    for (const DestroyCase& testCase : cases)
    {
        RestartClock();
        MakeScene();
        if (testCase.script != nullptr)
            Attach(testCase.on, testCase.script);
        else
            CallHostile("DestroyInTerrainCull", {&s_Yes});
        const std::string victim = testCase.victim;
        const bool named = victim != "self" && victim != "gameObject" && victim != "root";
        CallHostile("ArmDestroyer", {Text(named ? "target" : victim.c_str()), named ? Managed(Named(victim)) : nullptr});
        TakeCalls();
        LogCapture log;
        const std::string answer = testCase.drive(this);
        std::string calls = TakeCalls();
        EXPECT_EQ(calls.substr(0, calls.find(' ')), testCase.calls) << testCase.path << ": " << calls;
        EXPECT_EQ(answer, testCase.answer) << testCase.path;
        EXPECT_EQ(Survivors(), testCase.survivors) << testCase.path;
        EXPECT_EQ(GetCullingDepth(), 0) << testCase.path;
        std::string logged;
        for (const LogCapture::Entry& entry : log.Entries())
            logged += entry.message + "\n";
        EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception) +
                      log.CountOfType(LogType_Assert),
                  testCase.error != nullptr ? 1 : 0)
            << testCase.path << ": " << logged;
        if (testCase.error != nullptr)
        {
            EXPECT_EQ(log.Count(testCase.error), 1) << testCase.path;
        }
        // What is left still renders and runs its frames.
        RenderFrame();
        Frames(1);
        CallHostile("DestroyInTerrainCull", {&s_No});
        CallHostile("ArmDestroyer", {Text("none"), nullptr});
        ForgetScene();
        TakeCalls();
    }
}

// Destroy's step that disables every behaviour at once: an OnDisable that
// removes a component before its own moves the rest up, and the walk still
// reaches the neighbour after it.
// The log callback runs wherever the engine logs, in a destructor too: a
// render texture destroyed while it is the active one logs as it goes, and
// a callback that destroys it again at once freed it under its own
// destructor. What the callback destroys waits for the next delayed-call pass.
TEST_F(DestroyingScripts, ALogCallbackDestroyingWhatTheEngineIsDestroyingWaits)
{
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, nullptr, CreateNormal));
    ASSERT_NE(texture, nullptr);
    RenderTexture::SetActive(texture);
    ASSERT_EQ(RenderTexture::GetActive(), texture);
    const int instanceID = texture->GetInstanceID();
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    void* arguments[] = {ObjectToMonoObject(texture)};
    runtime.CallTestMethod("DestroysInLogCallback", "Arm", arguments);

    DestroyObjectHighLevel(texture, false);
    EXPECT_EQ(Object::IDToPointer(instanceID), nullptr);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    Frames(1);
    MonoObject* heard = runtime.CallTestMethod("DestroysInLogCallback", "Disarm");
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(heard)), 1);
}

// The engine's own entries wait for the point before the engine next calls
// a script, where the log callback may destroy the very game object whose
// component is being added, woken or enabled: the component is not called
// and not read again, and an addition answers null. Before a constructor the
// destruction waits for the end of the script's binding, as a constructor's
// own does (the binding wakes it). Adding RecursesInAwake logs in between
// its Awake and its OnEnable.
TEST_F(DestroyingScripts, ALogCallbackDestroyingTheObjectAboutToBeCalledEndsTheCall)
{
    enum class Then
    {
        kAdd,
        kActivate,
        kEnable
    };
    struct Case
    {
        const char* path;
        const char* script;
        Then then;
        // Logged by the test; RecursesInAwake's Awake makes the engine log.
        bool entryWaits;
        const char* calls;
    };
    const Case cases[] = {
        {"added: before its constructor", "RecordsItsWaking", Then::kAdd, true,
         "RecordsItsWaking.Awake RecordsItsWaking.OnEnable"},
        {"added: OnEnable after an Awake that logged", "RecursesInAwake", Then::kAdd, false, "RecursesInAwake.Awake"},
        {"activated: before Awake", "RecordsItsWaking", Then::kActivate, true, ""},
        {"enabled: before OnEnable", "RecordsItsWaking", Then::kEnable, true, ""},
    };
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    for (const Case& testCase : cases)
    {
        GameObject* gameObject = Child("Doomed", nullptr);
        const int gameObjectID = gameObject->GetInstanceID();
        Behaviour* behaviour = nullptr;
        if (testCase.then == Then::kActivate)
            gameObject->Deactivate(kNormalDeactivate);
        if (testCase.then != Then::kAdd)
        {
            behaviour = static_cast<Behaviour*>(
                AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript(testCase.script), nullptr));
            ASSERT_NE(behaviour, nullptr) << testCase.path;
        }
        if (testCase.then == Then::kEnable)
            behaviour->SetEnabled(false);
        TakeCalls();
        void* arguments[] = {Managed(gameObject)};
        runtime.CallTestMethod("DestroysInLogCallback", "Arm", arguments);
        if (testCase.entryWaits)
            ErrorString("An entry of the engine's own, waiting for scripts.");

        if (testCase.then == Then::kAdd)
            EXPECT_EQ(AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript(testCase.script), nullptr), nullptr)
                << testCase.path;
        else if (testCase.then == Then::kActivate)
            gameObject->Activate();
        else
            behaviour->SetEnabled(true);
        runtime.CallTestMethod("DestroysInLogCallback", "Disarm");
        EXPECT_EQ(Object::IDToPointer(gameObjectID), nullptr) << testCase.path;
        EXPECT_EQ(TakeCalls(), testCase.calls) << testCase.path;
        Frames(1);
        ForgetScene();
    }
}

TEST_F(DestroyingScripts, DestroyDisablesEveryBehaviourWhateverAnOnDisableRemoves)
{
    GameObject* gameObject = Child("Doomed", nullptr);
    Component* first = AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript("Bystander"), nullptr);
    AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript("RemovesItsNeighbourInOnDisable"), nullptr);
    AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript("LastBystander"), nullptr);
    CallHostile("SetNeighbour", {Managed(first)});
    TakeCalls();
    LogCapture log;
    CallHostile("Destroy", {Managed(gameObject)});
    EXPECT_EQ(TakeCalls(), "Bystander.OnDisable RemovesItsNeighbourInOnDisable.OnDisable LastBystander.OnDisable");
    EXPECT_EQ(Survivors(), "Doomed:3");
    Frames(1);
    EXPECT_EQ(Survivors(), "");
    EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception), 0);
    ForgetScene();
}
