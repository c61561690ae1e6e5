// Deep hierarchies as scripts build them (transform.parent in a loop): each
// operation over 100,000 game objects, as 100 chains of 1,000 levels and as
// one chain of 100,000, reported as time per object ("per_object"). The same
// objects in both, so memory and caches weigh alike: only the depth differs.
// Every walk must cost in proportion to the objects it touches, so the two
// figures stay within 2x of each other; the 1,000-level figure is the
// baseline of the 100,000-level one. Building and destroying what an
// operation needs around it is left out of the timing.

#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/CloneObject.h"

#include <benchmark/benchmark.h>

#include <set>
#include <vector>

namespace
{

void EnsureEngineStarted()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    InitializeEngine();
    InitializeEngineGraphics();
}

const int kObjects = 100000;

// Each new game object placed at height i, then hung under the last with its
// world pose kept: what a script's loop does.
struct Chain
{
    explicit Chain(int depth)
    {
        EnsureEngineStarted();
        Transform* last = nullptr;
        for (int i = 0; i < depth; ++i)
        {
            GameObject* gameObject = CreateGameObject("Link", "Transform", nullptr);
            Transform* transform = gameObject->QueryComponent<Transform>();
            transform->SetPosition(Vector3f(0.0f, float(i), 0.0f));
            if (last != nullptr)
                transform->SetParent(last, kWorldPositionStays);
            else
                root = gameObject;
            last = transform;
            levels.push_back(gameObject);
        }
        leaf = last;
    }
    Chain(Chain&& other) noexcept : root(other.root), leaf(other.leaf), levels(std::move(other.levels))
    {
        other.root = nullptr;
    }
    ~Chain()
    {
        if (root != nullptr)
            DestroyObjectHighLevel(root);
    }

    Transform& RootTransform() const { return *root->QueryComponent<Transform>(); }

    GameObject* root = nullptr;
    Transform* leaf = nullptr;
    std::vector<GameObject*> levels;
};

// kObjects game objects in chains of the benchmark's depth.
struct Chains
{
    explicit Chains(benchmark::State& state)
    {
        int depth = int(state.range(0));
        for (int made = 0; made < kObjects; made += depth)
            all.emplace_back(depth);
    }
    // Destroyed before the next timed part.
    void Destroy()
    {
        for (Chain& chain : all)
        {
            DestroyObjectHighLevel(chain.root);
            chain.root = nullptr;
        }
    }

    std::vector<Chain> all;
};

void ReportPerObject(benchmark::State& state)
{
    state.counters["per_object"] = benchmark::Counter(
        double(kObjects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildChain(benchmark::State& state)
{
    for (auto _ : state)
    {
        Chains chains(state);
        state.PauseTiming();
        chains.Destroy();
        state.ResumeTiming();
    }
    ReportPerObject(state);
}

// Every cache below a root is invalid after the move: the leaf's queries refill the whole chain.
void BM_MoveRootThenLeafWorldPoseAndScale(benchmark::State& state)
{
    Chains chains(state);
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        for (Chain& chain : chains.all)
        {
            chain.RootTransform().SetPosition(Vector3f(x, 0.0f, 0.0f));
            benchmark::DoNotOptimize(chain.leaf->GetPosition());
            benchmark::DoNotOptimize(chain.leaf->GetWorldScaleLossy());
            benchmark::DoNotOptimize(chain.leaf->InverseTransformPoint(Vector3f(1.0f, 2.0f, 3.0f)));
        }
    }
    ReportPerObject(state);
}

// Each root goes under another transform and back: the whole chain is told twice.
void BM_ReparentRoot(benchmark::State& state)
{
    Chains chains(state);
    Chain holder(1);
    for (auto _ : state)
    {
        for (Chain& chain : chains.all)
        {
            chain.RootTransform().SetParent(holder.leaf);
            chain.RootTransform().SetParent(nullptr);
        }
    }
    ReportPerObject(state);
}

void BM_Broadcast(benchmark::State& state)
{
    Chains chains(state);
    MessageData data(1, kMessageDataInt);
    for (auto _ : state)
    {
        for (Chain& chain : chains.all)
            chain.RootTransform().BroadcastMessageAny(kOnTransformChanged, data);
    }
    ReportPerObject(state);
}

void BM_CollectReferences(benchmark::State& state)
{
    Chains chains(state);
    for (auto _ : state)
    {
        for (Chain& chain : chains.all)
        {
            std::set<SInt32> collected;
            CollectPPtrs(*chain.root, collected);
            benchmark::DoNotOptimize(collected.size());
        }
    }
    ReportPerObject(state);
}

// What SetActiveRecursively does natively: every level, leaf first, off and on.
void BM_DeactivateAndActivateEveryLevel(benchmark::State& state)
{
    Chains chains(state);
    for (auto _ : state)
    {
        for (Chain& chain : chains.all)
        {
            for (auto level = chain.levels.rbegin(); level != chain.levels.rend(); ++level)
                (*level)->Deactivate(kNormalDeactivate);
            for (auto level = chain.levels.rbegin(); level != chain.levels.rend(); ++level)
                (*level)->Activate();
        }
    }
    ReportPerObject(state);
}

void BM_Instantiate(benchmark::State& state)
{
    Chains chains(state);
    std::vector<Object*> copies;
    for (auto _ : state)
    {
        for (Chain& chain : chains.all)
            copies.push_back(Instantiate(*chain.root));
        state.PauseTiming();
        for (Object* copy : copies)
            DestroyObjectHighLevel(copy);
        copies.clear();
        GetTemporaryBlockAllocator().Reset(false);
        state.ResumeTiming();
    }
    ReportPerObject(state);
}

void BM_DestroyImmediate(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Chains chains(state);
        state.ResumeTiming();
        chains.Destroy();
    }
    ReportPerObject(state);
}

// Three runs each, their median the figure: the instance-ID registry slows
// for a while after many objects were destroyed (its deleted slots), whichever
// depth comes first.
#define DEPTH_BENCHMARK(name)                                                                                \
    BENCHMARK(name)->Arg(1000)->Arg(100000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(               \
        benchmark::kMillisecond)

DEPTH_BENCHMARK(BM_BuildChain);
DEPTH_BENCHMARK(BM_MoveRootThenLeafWorldPoseAndScale);
DEPTH_BENCHMARK(BM_ReparentRoot);
DEPTH_BENCHMARK(BM_Broadcast);
DEPTH_BENCHMARK(BM_CollectReferences);
DEPTH_BENCHMARK(BM_DeactivateAndActivateEveryLevel);
DEPTH_BENCHMARK(BM_Instantiate);
DEPTH_BENCHMARK(BM_DestroyImmediate);

} // namespace
