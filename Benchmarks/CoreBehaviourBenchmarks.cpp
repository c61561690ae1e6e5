// One Update pass of the behaviour manager over 10,000 behaviours, against
// the floor it cannot beat: a plain loop of the same virtual calls over an
// array. The difference is the cost of the pass's safety (one node move per
// behaviour and the bucket walk).

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

const int kBehaviourCount = 10000;

constexpr int ClassID_CountingBehaviour = ClassID(Behaviour);

// Made straight through its factory template: a pass needs no class registry.
class CountingBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(CountingBehaviour, Behaviour)

public:
    CountingBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
        : Behaviour(allocator, mode), node(this)
    {
    }
    void Update() override { ++updates; }
    void AddToManager() override {}
    void RemoveFromManager() override {}

    BehaviourListNode node;
    int updates = 0;

protected:
    ~CountingBehaviour() override { node.RemoveFromList(); }
};

struct Population
{
    explicit Population(int bucketCount)
    {
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            CountingBehaviour* behaviour = static_cast<CountingBehaviour*>(
                ProduceObject<CountingBehaviour>(&GetKestromDefaultAllocator(), CreateNormal));
            manager.AddBehaviour(behaviour->node, i % bucketCount);
            behaviours.push_back(behaviour);
        }
    }
    ~Population()
    {
        for (Behaviour* behaviour : behaviours)
            DestroySingleObject(behaviour);
    }

    BehaviourManager manager;
    std::vector<Behaviour*> behaviours;
};

void BM_BehaviourManagerUpdatePass(benchmark::State& state)
{
    Population population(static_cast<int>(state.range(0)));
    for (auto _ : state)
        population.manager.Update();
    benchmark::DoNotOptimize(static_cast<CountingBehaviour*>(population.behaviours[0])->updates);
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_BehaviourManagerUpdatePass)->Arg(1)->Arg(3);

void BM_PlainVirtualUpdateLoop(benchmark::State& state)
{
    Population population(1);
    for (auto _ : state)
    {
        for (Behaviour* behaviour : population.behaviours)
            behaviour->Update();
    }
    benchmark::DoNotOptimize(static_cast<CountingBehaviour*>(population.behaviours[0])->updates);
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_PlainVirtualUpdateLoop);

} // namespace
