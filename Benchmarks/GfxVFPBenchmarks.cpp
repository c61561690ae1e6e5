// The vector routines against a plain SSE loop doing the same arithmetic
// (skinning with one, two and four bones) and against the scalar loops they
// replace (skinning, a strided batch transform and the 4x4 product). Items
// are vertices (matrices for the product).

#include "Benchmarks/SkinBenchmarkData.h"
#include "Runtime/GfxDevice/VFPRoutines.h"
#include "Tests/Runtime/GfxDevice/ScalarVertexReference.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using namespace SkinBenchmark;

// Three runners, for the vector routine, the SSE loop and the scalar code, skin the same shared
// data into the same output buffer, so their rates differ only by the code that does the work. The
// bone count picks the influence array and has to match the routine passed in. The strided
// transform and the matrix product follow the same pattern, each with a vector and a scalar
// version on equal input.
void Skin(benchmark::State& state, SkinVerticesFunction routine, int bones)
{
    SkinData& data = Data();
    for (auto _ : state)
    {
        // The routine takes the vertices as a begin and an end pointer, not as a count.
        routine(data.bones.data(), data.vertices.data(), data.vertices.data() + data.vertices.size(),
                data.influences[bones].data(), data.output.data());
        // The results go out through a pointer and are not read here; the clobber keeps the writes
        // from being removed and the work from being merged across iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

// Works like Skin, but the reference code takes the bone count as an argument, so one function
// serves one, two and four bones. It is also given a vertex count in place of the end pointer.
void SkinScalar(benchmark::State& state, int bones)
{
    SkinData& data = Data();
    for (auto _ : state)
    {
        ScalarReference::Skin(data.bones.data(), bones, true, false, 2, data.vertices.data(), kVertexCount,
                              data.influences[bones].data(), data.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

// Passes only the bone count and the output buffer; unlike the other two runners it hands over no
// matrices, vertices or influences.
void SkinSSELoop(benchmark::State& state, int bones)
{
    SkinData& data = Data();
    for (auto _ : state)
    {
        SSELoopSkin(bones, data.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void BM_Skin1Bone_VFP(benchmark::State& state)
{
    Skin(state, &s_SkinVertices_VFP, 1);
}
void BM_Skin1Bone_Scalar(benchmark::State& state)
{
    SkinScalar(state, 1);
}
void BM_Skin2Bones_VFP(benchmark::State& state)
{
    Skin(state, &s_SkinVertices2Bones_VFP, 2);
}
void BM_Skin2Bones_Scalar(benchmark::State& state)
{
    SkinScalar(state, 2);
}
void BM_Skin4Bones_VFP(benchmark::State& state)
{
    Skin(state, &s_SkinVertices4Bones_VFP, 4);
}
void BM_Skin4Bones_Scalar(benchmark::State& state)
{
    SkinScalar(state, 4);
}
void BM_Skin1Bone_SSELoop(benchmark::State& state)
{
    SkinSSELoop(state, 1);
}
void BM_Skin2Bones_SSELoop(benchmark::State& state)
{
    SkinSSELoop(state, 2);
}
void BM_Skin4Bones_SSELoop(benchmark::State& state)
{
    SkinSSELoop(state, 4);
}
// Google Benchmark runs these in the order of registration, so the three versions for each bone
// count stand next to each other in the report.
BENCHMARK(BM_Skin1Bone_VFP);
BENCHMARK(BM_Skin1Bone_SSELoop);
BENCHMARK(BM_Skin1Bone_Scalar);
BENCHMARK(BM_Skin2Bones_VFP);
BENCHMARK(BM_Skin2Bones_SSELoop);
BENCHMARK(BM_Skin2Bones_Scalar);
BENCHMARK(BM_Skin4Bones_VFP);
BENCHMARK(BM_Skin4Bones_SSELoop);
BENCHMARK(BM_Skin4Bones_Scalar);

// Strided batch transform: 32-byte source vertices (position, normal, two
// words), 32-byte packed output.
void BM_TransformStridedXYZN2_VFP(benchmark::State& state)
{
    SkinData& data = Data();
    // One fixed matrix transforms every vertex, and the scalar version uses the same one. The
    // shared data must hold at least four bones for this index.
    const Matrix4x4f& matrix = data.bones[3];
    for (auto _ : state)
    {
        // Position and normal fill the first 24 bytes of a vertex, so the two extra words start at
        // offset 24. The last argument is the distance from one vertex to the next: 24 + 8 = 32.
        s_TransformVertices_Strided_XYZN_2_VFP(data.vertices.data(),
                                               data.vertices.data() + data.vertices.size(),
                                               data.vertices.data() + 24, matrix, data.output.data(), 32);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_TransformStridedXYZN2_VFP);

void BM_TransformStridedXYZN2_Scalar(benchmark::State& state)
{
    SkinData& data = Data();
    const Matrix4x4f& matrix = data.bones[3];
    for (auto _ : state)
    {
        ScalarReference::TransformStrided(matrix, true, false, 2, data.vertices.data(), kVertexCount,
                                          data.vertices.data() + 24, nullptr, 32, data.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_TransformStridedXYZN2_Scalar);

void BM_MultiplyMatrices_VFP(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& bones = Data().bones;
    Matrix4x4f out;
    int i = 0;
    for (auto _ : state)
    {
        // Multiplies neighbouring matrices, and the modulo pairs the last bone with bone 0. As the
        // inputs change with each iteration, the product cannot be computed once and reused.
        MultiplyMatrices4x4_VFP(&bones[i], &bones[(i + 1) % kBoneCount], &out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kBoneCount;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MultiplyMatrices_VFP);

void BM_MultiplyMatrices_Scalar(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& bones = Data().bones;
    Matrix4x4f out;
    int i = 0;
    for (auto _ : state)
    {
        // Walks the same pairs in the same order as the vector version, so both multiply the same
        // matrices.
        ScalarReference::MultiplyMatrices(bones[i], bones[(i + 1) % kBoneCount], out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kBoneCount;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MultiplyMatrices_Scalar);
} // namespace
