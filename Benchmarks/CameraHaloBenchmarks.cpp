// One halo batch of 3,120 halos written for a camera (transform, culling,
// fade and the 21-vertex fan each) against a plain loop that copies the
// same vertices from a ready-made array.

#include "Runtime/Camera/HaloManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

std::vector<HaloRecord> MakeHalos()
{
    std::vector<HaloRecord> halos(HaloManager::kMaxHalos);
    for (int i = 0; i < HaloManager::kMaxHalos; ++i)
    {
        halos[i].position = Vector3f(float(i % 60) - 30.0f, float(i / 60) - 26.0f, -20.0f - float(i % 7));
        halos[i].color = ColorRGBA32(255, 200, 100, 255);
        halos[i].size = 1.0f + float(i % 3);
        halos[i].handle = i + 1;
    }
    return halos;
}

Matrix4x4f View()
{
    Matrix4x4f view;
    view.SetIdentity();
    view[14] = -1.0f;
    return view;
}

void BM_HaloBatch(benchmark::State& state)
{
    const std::vector<HaloRecord> halos = MakeHalos();
    std::vector<HaloVertex> vertices(halos.size() * HaloManager::kVerticesPerHalo);
    const Matrix4x4f view = View();
    for (auto _ : state)
    {
        const int written = HaloManager::WriteHaloVertices(halos.data(), int(halos.size()), view, ~0u, false,
                                                           vertices.data());
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(halos.size()));
}
BENCHMARK(BM_HaloBatch);

// Baseline: the same vertices copied one by one from a prepared array.
void BM_PlainVertexWrite(benchmark::State& state)
{
    const std::vector<HaloRecord> halos = MakeHalos();
    std::vector<HaloVertex> source(halos.size() * HaloManager::kVerticesPerHalo);
    HaloManager::WriteHaloVertices(halos.data(), int(halos.size()), View(), ~0u, false, source.data());
    std::vector<HaloVertex> vertices(source.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < source.size(); ++i)
            vertices[i] = source[i];
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(halos.size()));
}
BENCHMARK(BM_PlainVertexWrite);

} // namespace
