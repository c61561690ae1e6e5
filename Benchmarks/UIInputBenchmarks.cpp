// A frame of the kit's UI input manager against the bare ray casts it makes.
// Five touches drag over the first five of 50 controls (trigger boxes) seen
// through two cameras: each frame the touch layer takes the moves, then the
// manager polls them into its records (both cameras' rays), ray-tests each
// touch once (the first camera claims the slots) and delivers the drags. The
// baseline casts the same five rays with Physics.Raycast from C#. The
// counter gives the objects Mono allocates per frame; the allocation count
// checks itself by seeing one known allocation.
//
// Pointer listeners added and removed oldest first, 1,000 and 10,000 of them
// listed together, against the same adds and removals one listener at a
// time; the cost per listener should not grow with the count.
//
// Radio buttons enabled and then disabled, 500 and 5,000 of them in the
// group of one parent together, against the same joins and leaves one radio
// at a time; the cost per radio should not grow with the count. Each radio
// of a group of 5,000 turned on in turn against a group of 500, and sprite
// radios in groups of 50, 150 and 500: the cost per member refreshed should
// not grow with the group.

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kTouches = 5;
const int kScreenSize = 128;

// Switched on before the runtime starts, as Mono requires.
const bool s_InputBenchAllocationsProfiled = EnableManagedAllocationCount();

// The scene, made once for the program.
class InputScene
{
public:
    static InputScene& Get()
    {
        static InputScene* s_Scene = new InputScene();
        return *s_Scene;
    }

    bool ready = false;
    std::string error;
    MonoMethod* frame = nullptr;
    MonoMethod* raycasts = nullptr;

    // The five touches moved by one pixel to the right or back, then the input frame closed.
    void MoveTouches()
    {
        m_Offset = m_Offset > 0.0f ? 0.0f : 1.0f;
        for (int k = 0; k < kTouches; ++k)
        {
            m_Touches[k].previousLocation = m_Touches[k].location;
            m_Touches[k].location = Vector2f(m_Points[k].x + m_Offset, m_Points[k].y);
            m_Touches[k].phase = kTouchMoved;
            m_Touches[k].timestamp += 1.0 / 30.0;
        }
        ProcessTouchEvents(m_Touches, kTouches, m_Touches, kTouches);
        EndTouchFrame();
    }

    static void Invoke(MonoMethod* method)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, nullptr, &exception);
    }

private:
    InputScene()
    {
        SetConsoleMuted(true);
        RegisterRenderingClasses();
        RegisterPhysicsClasses();
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        MonoManager& manager = runtime.LoadedManagerForFrames();
        SetScriptCameraCalls(&GetCameraScriptCallTable());
        InstallPhysics();
        CreateScreenManager();
        GetScreenManager().SetScreenSize(kScreenSize, kScreenSize);
        InitTouchInput();
        if (!MakeScript(manager.GetAssemblyImage(3), "", "UIInputManager") ||
            !MakeScript(runtime.TestScriptsImage(), "UIKitTests", "BenchControl"))
            return;
        if (!Succeeded(runtime.InvokeTestMethod("UIInputBench", "SetUp", nullptr)) || !PressTouches(runtime))
            return;
        frame = runtime.FindTestMethod("UIInputBench", "Frame");
        raycasts = runtime.FindTestMethod("UIInputBench", "Raycasts");
        Invoke(frame);
        if (!Succeeded(runtime.InvokeTestMethod("UIInputBench", "ExpectTargets", nullptr)))
        {
            error = "the touches found no controls";
            return;
        }
        ready = frame != nullptr && raycasts != nullptr && SeesAnAllocation();
        if (!ready)
            error = "managed allocations are not counted";
    }

    void InstallPhysics()
    {
        PhysicsManager::InitializeClass();
        m_Physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_Physics);
        m_Physics->Reset();
        m_Physics->AwakeFromLoad(kAwakeFromCreate);
    }

    bool MakeScript(MonoImage* image, const char* nameSpace, const char* className)
    {
        MonoClass* klass = image != nullptr ? mono_class_from_name(image, nameSpace, className) : nullptr;
        if (klass != nullptr && CreateScriptForClass(klass) != nullptr)
            return true;
        error = std::string("no script for ") + className;
        return false;
    }

    // The touches begin on the first five controls (points of the view: origin top left).
    bool PressTouches(ScriptingTestRuntime& runtime)
    {
        MonoArray* points =
            reinterpret_cast<MonoArray*>(runtime.InvokeTestMethod("UIInputBench", "TouchPoints", nullptr));
        if (points == nullptr || mono_array_length(points) != 2 * kTouches)
        {
            error = "no touch points";
            return false;
        }
        for (int k = 0; k < kTouches; ++k)
        {
            m_Points[k] = Vector2f(mono_array_get(points, float, 2 * k),
                                   float(kScreenSize) - mono_array_get(points, float, 2 * k + 1));
            m_Touches[k].identity = uintptr_t(k + 1);
            m_Touches[k].location = m_Touches[k].previousLocation = m_Points[k];
            m_Touches[k].phase = kTouchBegan;
            m_Touches[k].timestamp = 1.0;
            m_Touches[k].tapCount = 1;
        }
        ProcessTouchEvents(m_Touches, kTouches, m_Touches, kTouches);
        EndTouchFrame();
        return true;
    }

    bool SeesAnAllocation()
    {
        StartManagedAllocationCount();
        ScriptingTestRuntime::Get().InvokeTestMethod("UIInputBench", "AllocateOne", nullptr);
        return s_InputBenchAllocationsProfiled && CountedManagedAllocations() > 0;
    }

    static bool Succeeded(MonoObject* failures)
    {
        return failures != nullptr && MonoStringToCpp(reinterpret_cast<MonoString*>(failures)).empty();
    }

    PhysicsManager* m_Physics = nullptr;
    PlatformTouch m_Touches[kTouches] = {};
    Vector2f m_Points[kTouches];
    float m_Offset = 0.0f;
};

void BM_UIInputFrameFiveDragsTwoCamerasFiftyControls(benchmark::State& state)
{
    InputScene& scene = InputScene::Get();
    if (!scene.ready)
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    // Warm-up: the first frames of the drags.
    for (int i = 0; i < 4; ++i)
    {
        scene.MoveTouches();
        InputScene::Invoke(scene.frame);
    }
    StartManagedAllocationCount();
    for (auto _ : state)
    {
        scene.MoveTouches();
        InputScene::Invoke(scene.frame);
    }
    const double frames = double(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["managed allocations"] = double(CountedManagedAllocations()) / frames;
}
BENCHMARK(BM_UIInputFrameFiveDragsTwoCamerasFiftyControls)->Unit(benchmark::kMicrosecond);

// The same frame's touch moves and the five bare ray casts from C#.
void BM_UIInputBaselineFiveRaycasts(benchmark::State& state)
{
    InputScene& scene = InputScene::Get();
    if (!scene.ready)
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (auto _ : state)
    {
        scene.MoveTouches();
        InputScene::Invoke(scene.raycasts);
    }
}
BENCHMARK(BM_UIInputBaselineFiveRaycasts)->Unit(benchmark::kMicrosecond);

void AddAndRemoveListeners(benchmark::State& state, bool together)
{
    InputScene& scene = InputScene::Get();
    if (!scene.ready)
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    int count = static_cast<int>(state.range(0));
    MonoBoolean listedTogether = together;
    void* arguments[] = {&count, &listedTogether};
    bool emptied = true;
    for (auto _ : state)
    {
        MonoObject* result =
            ScriptingTestRuntime::Get().InvokeTestMethod("UIInputBench", "AddAndRemoveListeners", arguments);
        emptied &= result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
    }
    if (!emptied)
        state.SkipWithError("listeners were left behind");
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_UIInputListenersAddedAndRemovedTogether(benchmark::State& state)
{
    AddAndRemoveListeners(state, true);
}
BENCHMARK(BM_UIInputListenersAddedAndRemovedTogether)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Baseline: never more than one listener listed.
void BM_UIInputListenersAddedAndRemovedOneAtATime(benchmark::State& state)
{
    AddAndRemoveListeners(state, false);
}
BENCHMARK(BM_UIInputListenersAddedAndRemovedOneAtATime)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void JoinAndLeaveRadioGroup(benchmark::State& state, bool together)
{
    InputScene& scene = InputScene::Get();
    if (!scene.ready)
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    int count = static_cast<int>(state.range(0));
    MonoBoolean inOneGroup = together;
    void* arguments[] = {&count, &inOneGroup};
    // Warm-up: the first round makes the radios.
    ScriptingTestRuntime::Get().InvokeTestMethod("RadioGroupBench", "JoinAndLeave", arguments);
    bool grouped = true;
    for (auto _ : state)
    {
        MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod("RadioGroupBench", "JoinAndLeave", arguments);
        grouped &= result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
    }
    if (!grouped)
        state.SkipWithError("the radios did not share one group, or stayed in it");
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_RadioGroupJoinedAndLeftTogether(benchmark::State& state)
{
    JoinAndLeaveRadioGroup(state, true);
}
BENCHMARK(BM_RadioGroupJoinedAndLeftTogether)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Baseline: never more than one radio in the group.
void BM_RadioGroupJoinedAndLeftOneAtATime(benchmark::State& state)
{
    JoinAndLeaveRadioGroup(state, false);
}
BENCHMARK(BM_RadioGroupJoinedAndLeftOneAtATime)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Each radio of one group of 500 and of 5,000 turned on in turn, as a
// script doing so in one frame does. Turning one on turns every other member
// off, each refreshed (the group's rule): n radios turned on one by one
// refresh n x n times, so an item here is a member refreshed, and its cost
// should not grow with the group. The set-up (enabling them, each joining
// the group) and the clearing afterwards are measured too, and are linear.
void TurnEachRadioOn(benchmark::State& state, const char* method)
{
    InputScene& scene = InputScene::Get();
    if (!scene.ready)
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    int count = static_cast<int>(state.range(0));
    void* arguments[] = {&count};
    // Warm-up: the first round makes the radios.
    ScriptingTestRuntime::Get().InvokeTestMethod("RadioGroupBench", method, arguments);
    bool onlyTheLast = true;
    for (auto _ : state)
    {
        MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod("RadioGroupBench", method, arguments);
        onlyTheLast &= result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
    }
    if (!onlyTheLast)
        state.SkipWithError("another radio than the last was left on");
    state.SetItemsProcessed(state.iterations() * count * count);
}

void BM_RadioGroupEachTurnedOn(benchmark::State& state)
{
    TurnEachRadioOn(state, "TurnEachOn");
}
BENCHMARK(BM_RadioGroupEachTurnedOn)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same with sprite radios, started, each with its collider, all in one
// place: each refresh set the collider's box again, and a box set again was
// built again, meeting every other radio's box in the broadphase (a cost per
// refresh that grew with the group). 5,000 of them would take about a minute
// a round: 50, 150 and 500.
void BM_SpriteRadioGroupEachTurnedOn(benchmark::State& state)
{
    TurnEachRadioOn(state, "TurnEachSpriteOn");
}
BENCHMARK(BM_SpriteRadioGroupEachTurnedOn)->Arg(50)->Arg(150)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
