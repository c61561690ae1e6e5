// Destroying objects that each have a delayed call queued (a first Start, an
// Invoke, a coroutine wait), as a script component's release does: cancel the
// object's calls, then destroy it. Run at 1,000 and 100,000 objects; the cost
// per object should not grow with the count. The baseline, side by side, is
// the same destruction of objects with no call queued. A third row times the
// cancelling alone, on objects that live on.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/EngineClassList.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

void NeverRuns(Object*, void*)
{
}

DelayedCallManager& BenchmarkManager()
{
    static DelayedCallManager* s_Manager = [] {
        RegisterAllClasses();
        BuildClassRegistry();
        return static_cast<DelayedCallManager*>(
            Object::Produce(ClassID(DelayedCallManager), 0, nullptr, CreateNormal));
    }();
    return *s_Manager;
}

// Queued as a script component's first Start is.
void QueueCall(Object* object)
{
    BenchmarkManager().CallDelayed(&NeverRuns, PPtr<Object>(object), -10.0f, nullptr, 0.0f, nullptr,
                                   DelayedCallManager::kRunFixedStep | DelayedCallManager::kRunAfterScripts |
                                       DelayedCallManager::kRunStartOfFrame);
}

std::vector<Object*> MakeObjects(int count, bool queueCalls)
{
    std::vector<Object*> objects;
    objects.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        // Produced with an instance ID, as every scene object is: calls are tied to it.
        Object* object = Object::Produce(ClassID(EditorExtension), 0, nullptr, CreateNormal);
        if (queueCalls)
            QueueCall(object);
        objects.push_back(object);
    }
    return objects;
}

void DestroyObjects(benchmark::State& state, bool queueCalls)
{
    const int count = static_cast<int>(state.range(0));
    DelayedCallManager& manager = BenchmarkManager();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects = MakeObjects(count, queueCalls);
        state.ResumeTiming();
        for (Object* object : objects)
        {
            manager.CancelAllCallDelayed(PPtr<Object>(object));
            DestroySingleObject(object);
        }
    }
    if (manager.GetScheduledCallCount() != 0)
        state.SkipWithError("calls were left behind");
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_DestroyObjectsWithQueuedCall(benchmark::State& state)
{
    DestroyObjects(state, true);
}
BENCHMARK(BM_DestroyObjectsWithQueuedCall)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Baseline: the same destruction with no call queued.
void BM_DestroyObjectsWithoutQueuedCall(benchmark::State& state)
{
    DestroyObjects(state, false);
}
BENCHMARK(BM_DestroyObjectsWithoutQueuedCall)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The manager's share alone: the objects live on, only their calls are
// cancelled, so the object registry's cost at each size stays out of it.
void BM_CancelEachObjectsQueuedCall(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    DelayedCallManager& manager = BenchmarkManager();
    std::vector<Object*> objects = MakeObjects(count, false);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (Object* object : objects)
            QueueCall(object);
        state.ResumeTiming();
        for (Object* object : objects)
            manager.CancelAllCallDelayed(PPtr<Object>(object));
    }
    for (Object* object : objects)
        DestroySingleObject(object);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CancelEachObjectsQueuedCall)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
