// One input frame of the shell with ten fingers down: their touch events,
// the end of the touch frame with its mouse emulation (GUI events included),
// the 17 default axes and the input manager's end of frame; against copying
// the touch table out ten times, what a script reading every touch costs.
// The frame should allocate nothing: the "allocations" counter counts every
// global operator new while the timed loop runs.

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GUIManager.h"
#include "Tests/Common/CountingAllocator.h"

#include <benchmark/benchmark.h>

namespace
{
const int kFingerCount = 10;

// Ten fingers down, a screen, an input manager in its slot and the GUI's queue.
struct InputWorld
{
    InputWorld()
    {
        CreateScreenManager();
        GetScreenManager().SetScreenSize(640, 960);
        InitTouchInput();
        InitializeGUIManager();
        input = static_cast<InputManager*>(ProduceObject<InputManager>(&GetKestromDefaultAllocator(), CreateNormal));
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
        for (int i = 0; i < kFingerCount; ++i)
            touches[i] = PlatformTouch{uintptr_t(i + 1), Vector2f(10.0f * i, 20.0f), Vector2f(10.0f * i, 20.0f),
                                       kTouchBegan, 0.0, 1};
        ProcessTouchEvents(touches, kFingerCount, touches, kFingerCount);
        EndTouchFrame();
        for (PlatformTouch& touch : touches)
            touch.phase = kTouchMoved;
    }
    ~InputWorld()
    {
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        DestroySingleObject(input);
        CleanupGUIManager();
        ShutdownTouchInput();
        DestroyScreenManager();
    }

    // Every finger moves a little; the GUI drains its queue as the player loop would.
    void Frame(int frame)
    {
        for (PlatformTouch& touch : touches)
        {
            touch.previousLocation = touch.location;
            touch.location.x += (frame & 1) != 0 ? 1.0f : -1.0f;
            touch.timestamp += 1.0 / 60.0;
        }
        for (int i = 0; i < kFingerCount; ++i)
            ProcessTouchEvents(&touches[i], 1, touches, kFingerCount);
        EndTouchFrame();
        input->UpdateAxes(1.0f / 60.0f);
        GetGUIManager().ProcessQueuedEvents();
        input->EndFrame();
    }

    InputManager* input;
    PlatformTouch touches[kFingerCount];
};

void BM_InputFrameTenTouches(benchmark::State& state)
{
    InputWorld world;
    int frame = 0;
    world.Frame(frame++); // the GUI queue reaches its size once
    long before = GetCountedAllocations();
    for (auto _ : state)
    {
        world.Frame(frame++);
        benchmark::DoNotOptimize(world.input->GetMousePosition());
    }
    state.counters["allocations"] = double(GetCountedAllocations() - before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InputFrameTenTouches);

void BM_CopyTouchTableTenTouches(benchmark::State& state)
{
    InputWorld world;
    world.Frame(0);
    long before = GetCountedAllocations();
    for (auto _ : state)
    {
        Touch touch;
        for (unsigned i = 0; i < kFingerCount; ++i)
        {
            GetTouch(i, touch);
            benchmark::DoNotOptimize(touch);
        }
    }
    state.counters["allocations"] = double(GetCountedAllocations() - before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyTouchTableTenTouches);

} // namespace
