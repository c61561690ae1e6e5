// Transform hierarchy updates: the world matrices of 10,000 transforms in
// chains of depth 1, 4 and 16, after every root moved (the renderers' query
// each frame), against a pass where every cache is still valid.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Graphics/Transform.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

const int kTransformCount = 10000;

void EnsureClassesRegistered()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterAllClasses();
    BuildClassRegistry();
}

// Chains of the given depth, each transform with a scaled and rotated local
// pose; roots first in every chain.
struct Hierarchy
{
    explicit Hierarchy(int depth)
    {
        EnsureClassesRegistered();
        for (int i = 0; i < kTransformCount; ++i)
        {
            Transform* transform =
                static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, nullptr, CreateNormal));
            float step = float(i % 97) * 0.01f;
            transform->SetLocalTRS(Vector3f(step, 1.0f, -step),
                                   EulerToQuaternion(Vector3f(step, 0.5f, 0.25f)),
                                   Vector3f(1.0f, 1.0f + step, 1.0f));
            if (i % depth == 0)
                roots.push_back(transform);
            else
                transform->SetParent(all.back(), kLocalPoseStays);
            all.push_back(transform);
        }
    }
    ~Hierarchy()
    {
        for (Transform* transform : all)
            DestroySingleObject(transform);
    }

    void MoveRoots(float angle)
    {
        for (Transform* root : roots)
            root->SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, angle, 0.0f)));
    }

    // Leaves first: each query fills its chain, the fathers' queries are copies.
    void QueryAll()
    {
        Matrix4x4f matrix;
        for (auto it = all.rbegin(); it != all.rend(); ++it)
        {
            benchmark::DoNotOptimize((*it)->CalculateTransformMatrix(matrix));
            benchmark::DoNotOptimize(matrix);
        }
    }

    std::vector<Transform*> all;
    std::vector<Transform*> roots;
};

void BM_UpdateWorldMatrices(benchmark::State& state)
{
    Hierarchy hierarchy(int(state.range(0)));
    float angle = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        angle += 0.01f;
        hierarchy.MoveRoots(angle);
        state.ResumeTiming();
        hierarchy.QueryAll();
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_UpdateWorldMatrices)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

// Moving the roots as well: the change notification that clears the caches below.
void BM_MoveRootsAndUpdateWorldMatrices(benchmark::State& state)
{
    Hierarchy hierarchy(int(state.range(0)));
    float angle = 0.0f;
    for (auto _ : state)
    {
        angle += 0.01f;
        hierarchy.MoveRoots(angle);
        hierarchy.QueryAll();
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_MoveRootsAndUpdateWorldMatrices)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_CachedWorldMatrices(benchmark::State& state)
{
    Hierarchy hierarchy(int(state.range(0)));
    hierarchy.QueryAll();
    for (auto _ : state)
        hierarchy.QueryAll();
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_CachedWorldMatrices)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace
