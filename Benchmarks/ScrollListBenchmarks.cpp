// A coasting frame of a scroll list of 100 batched list buttons 2 wide
// behind a window 5 wide, against the baseline of a C# loop placing 100
// plain game objects the same way by hand (each at its row place, active
// inside the window). Each frame walks the row a little further, so items
// cross the window's edges: the list moves its row, clips the two items at
// the edges and shows and hides those that enter and leave. The "managed
// bytes" counter is what a coasting frame allocates after the warm-up.

#include <benchmark/benchmark.h>
#include <mono/metadata/object.h>

#include "Benchmarks/KitBenchSetUp.h"
#include "Benchmarks/ManagedCalls.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

int g_ItemCount = 100;

// Switched on before the runtime starts, as Mono requires.
const bool s_ListAllocationsProfiled = EnableManagedAllocationCount();

// The list and the placed objects, made once for the program.
class CoastingList
{
public:
    static CoastingList& Get()
    {
        static CoastingList* s_List = new CoastingList();
        return *s_List;
    }

    bool IsReady() const { return m_Ready; }

private:
    CoastingList()
    {
        SetConsoleMuted(true);
        RegisterRenderingClasses();
        RegisterPhysicsClasses();
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        MonoManager& manager = runtime.LoadedManagerForFrames();
        SetGameClock(static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager)));
        // The list buttons fit box colliders to themselves.
        PhysicsManager::InitializeClass();
        auto* physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
        physics->Reset();
        physics->AwakeFromLoad(kAwakeFromCreate);
        if (!MakeFirstPassScripts(manager, {"SpriteBatchManager", "ListButton", "ScrollList"}))
            return;
        void* count[] = {&g_ItemCount};
        if (!KitChecksPassed(runtime.InvokeTestMethod("ScrollListBench", "SetUp", count)))
            return;
        // The list's and the buttons' Start: the row, the quads in the batch.
        StartMadeObjects();
        m_Ready = KitChecksPassed(runtime.InvokeTestMethod("ScrollListBench", "Coasting", nullptr));
    }

    bool m_Ready = false;
};

void BM_ScrollListCoastingFrameOfAHundredItems(benchmark::State& state)
{
    const bool ready = CoastingList::Get().IsReady();
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    MonoMethod* frame = ready ? runtime.FindTestMethod("ScrollListBench", "CoastFrame") : nullptr;
    TimeManagedCalls(state, frame, nullptr, g_ItemCount, "The coasting list could not be set up");
    if (frame == nullptr || !s_ListAllocationsProfiled)
        return;
    // Past the warm-up the timed loop gave, a thousand frames counted.
    int frames = 1000;
    void* arguments[] = {&frames};
    StartManagedAllocationCount();
    runtime.InvokeTestMethod("ScrollListBench", "CoastFrames", arguments);
    StopManagedAllocationCount();
    state.counters["managed bytes"] = double(CountedManagedAllocationBytes()) / frames;
}
BENCHMARK(BM_ScrollListCoastingFrameOfAHundredItems);

void BM_ScrollListBaselinePlacingAHundredItemsByHand(benchmark::State& state)
{
    MonoMethod* place =
        CoastingList::Get().IsReady() ? ScriptingTestRuntime::Get().FindTestMethod("ScrollListBench", "PlaceByHand") : nullptr;
    TimeManagedCalls(state, place, nullptr, g_ItemCount, "The coasting list could not be set up");
}
BENCHMARK(BM_ScrollListBaselinePlacingAHundredItemsByHand);

} // namespace
