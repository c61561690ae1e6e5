// The menu buttons' press check: 30 one-action buttons with two fingers on
// the screen, their Update through the behaviour manager (each measures
// its screen rectangle through the menu camera and walks a copy of the
// tracks), against a plain managed loop over the same rectangles and touch
// records. One iteration is one pass over all 30. The managed bytes one
// manager pass allocates (the tracks' copies) are a counter.

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kButtons = 30;
const int kScreenWidth = 960;
const int kScreenHeight = 640;

// Enabled before the runtime starts, as Mono requires.
const bool s_MenuAllocationsProfiled = EnableManagedAllocationCount();

const char* const kMenuScripts[] = {"MenuActionBase", "MenuCamera", "MenuCameraLocator", "TouchInputManager",
                                    "SoundBank"};
double s_MenuNow = 10.0;

bool InvokeMenu(const char* method, void** arguments)
{
    MonoMethod* found = ScriptingTestRuntime::Get().FindTestMethod("MenuBenchCalls", method);
    MonoObject* exception = nullptr;
    if (found != nullptr)
        mono_runtime_invoke(found, nullptr, arguments, &exception);
    return found != nullptr && exception == nullptr;
}

// The runtime with the game's scripts, a render manager the screen's size,
// the menu camera and the buttons, started; once for the program.
bool PrepareButtons()
{
    static const bool s_Ready = []
    {
        RegisterRenderingClasses();
        MonoManager& manager = ScriptingTestRuntime::Get().LoadedManagerForFrames();
        SetScriptCameraCalls(&GetCameraScriptCallTable());
        MonoImage* game = manager.GetAssemblyImage(4);
        for (const char* name : kMenuScripts)
        {
            MonoClass* klass = game != nullptr ? mono_class_from_name(game, "", name) : nullptr;
            if (klass == nullptr || CreateScriptForClass(klass) == nullptr)
                return false;
        }
        auto* render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kRenderManager, render);
        render->SetWindowRect(Rectf(0.0f, 0.0f, float(kScreenWidth), float(kScreenHeight)));
        auto* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
        time->SetClock([] { return s_MenuNow; });
        time->ResetTime();
        SetGameClock(time);
        GameObject* camera = CreateGameObject("Menu Camera", "Transform", "Camera", nullptr);
        camera->QueryComponent<Camera>()->SetOrthographic(true);
        camera->QueryComponent<Camera>()->SetOrthographicSize(10.0f);
        void* arguments[] = {ObjectToMonoObject(camera)};
        if (!InvokeMenu("MakeButtons", arguments))
            return false;
        // The first frame runs the components' Start.
        s_MenuNow += 1.0 / 30.0;
        time->Update();
        GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
        GetBehaviourManager().Update();
        return InvokeMenu("CopyRectangles", nullptr);
    }();
    return s_Ready;
}

void BM_MenuButtonPressCheck(benchmark::State& state)
{
    if (!PrepareButtons())
    {
        state.SkipWithError("The buttons could not be made");
        return;
    }
    for (auto _ : state)
        GetBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * kButtons);
    if (!s_MenuAllocationsProfiled)
        return;
    const int passes = 100;
    StartManagedAllocationCount();
    for (int i = 0; i < passes; ++i)
        GetBehaviourManager().Update();
    StopManagedAllocationCount();
    state.counters["managed_bytes_per_frame"] = double(CountedManagedAllocationBytes()) / passes;
}
BENCHMARK(BM_MenuButtonPressCheck);

void BM_PlainPressCheck(benchmark::State& state)
{
    if (!PrepareButtons())
    {
        state.SkipWithError("The buttons could not be made");
        return;
    }
    int passes = 1;
    void* arguments[] = {&passes};
    MonoMethod* loop = ScriptingTestRuntime::Get().FindTestMethod("MenuBenchCalls", "PlainPressChecks");
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(BM_PlainPressCheck);

} // namespace
