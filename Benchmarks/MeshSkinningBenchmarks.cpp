// SkinMesh as the skinned renderer calls it (routine choice included)
// against a plain SSE loop doing the same arithmetic, and against the scalar
// reference loops, for one, two and four bones on 32-byte vertices
// (position, normal, one texture coordinate set). Items are vertices.

#include "Benchmarks/SkinBenchmarkData.h"
#include "Runtime/Filters/Deformation/SkinMesh.h"
#include "Tests/Runtime/GfxDevice/ScalarVertexReference.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
using namespace SkinBenchmark;

void BM_SkinMesh(benchmark::State& state)
{
    SkinData& data = Data();
    const int bonesPerVertex = int(state.range(0));
    SkinMeshInfo info;
    info.skinMatrices = data.bones.data();
    info.bonesPerVertex = bonesPerVertex;
    info.influences = data.influences[bonesPerVertex].data();
    info.boneCount = kBoneCount;
    info.inVertices = data.vertices.data();
    info.outVertices = data.output.data();
    info.inStride = info.outStride = 32;
    info.hasNormals = true;
    info.normalOffset = 12;
    info.copyOffset = 24;
    info.copySize = 8;
    info.vertexCount = kVertexCount;
    info.outIsVBO = true;
    for (auto _ : state)
    {
        SkinMesh(info);
        benchmark::DoNotOptimize(data.output.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void BM_SkinSSELoop(benchmark::State& state)
{
    SkinData& data = Data();
    const int bonesPerVertex = int(state.range(0));
    for (auto _ : state)
    {
        SSELoopSkin(bonesPerVertex, data.output.data());
        benchmark::DoNotOptimize(data.output.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void BM_SkinScalarReference(benchmark::State& state)
{
    SkinData& data = Data();
    const int bonesPerVertex = int(state.range(0));
    for (auto _ : state)
    {
        ScalarReference::Skin(data.bones.data(), bonesPerVertex, true, false, 2, data.vertices.data(), kVertexCount,
                              data.influences[bonesPerVertex].data(), data.output.data());
        benchmark::DoNotOptimize(data.output.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
} // namespace

BENCHMARK(BM_SkinMesh)->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(BM_SkinSSELoop)->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(BM_SkinScalarReference)->Arg(1)->Arg(2)->Arg(4);
