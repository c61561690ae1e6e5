// Decompressing a stored mesh against copying the same mesh's plain bytes:
// a 20,000-vertex mesh with positions, normals, one UV set and a two-bone
// skin. Bytes processed are the plain channel bytes in both, so the two
// MB/s figures compare directly.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// Builds one mesh from simple formulas, along with its compressed form, and lets two timed loops
// share the result. The copy loop takes only the byte total from it and moves a buffer of that
// size. The decompression loop unpacks the shared compressed form again and again into a mesh of
// its own.
const size_t kVertexCount = 20000;

struct MeshData
{
    Mesh* mesh = nullptr;
    CompressedMesh compressed;
    size_t plainBytes = 0;

    MeshData()
    {
        // Registration has to come first, since Object::Produce below makes the mesh from its
        // class ID.
        RegisterMeshClasses();
        RegisterAllClasses();
        BuildClassRegistry();
        mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, nullptr, CreateNormal));
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uv;
        std::vector<BoneInfluence> skin;
        for (size_t i = 0; i < kVertexCount; ++i)
        {
            const float angle = float(i) * 0.01f;
            positions.push_back(Vector3f(std::cos(angle) * 3.0f, float(i % 200) * 0.05f, std::sin(angle) * 3.0f));
            normals.push_back(Vector3f(std::cos(angle), 0.0f, std::sin(angle)));
            uv.push_back(Vector2f(float(i % 100) * 0.01f, float(i / 100) * 0.005f));
            // The two weights add up to 1 for each vertex: i = 31 gives 0 and 1, i = 32 gives 1/31
            // and 30/31. The bone indices wrap at 20, so vertex 19 uses bones 19 and 0.
            const float w = float(i % 31) / 31.0f;
            skin.push_back(BoneInfluence{{w, 1.0f - w, 0.0f, 0.0f}, {int(i % 20), int((i + 1) % 20), 0, 0}});
        }
        mesh->SetVertices(positions.data(), kVertexCount);
        mesh->SetNormals(normals.data(), kVertexCount);
        mesh->SetUVs(uv.data(), kVertexCount);
        mesh->SetBoneWeights(skin.data(), kVertexCount);
        compressed.Compress(*mesh, 1);
        // With 4-byte floats and ints this is 12 * 2 + 8 + 32 = 64 bytes a vertex, 1,280,000 in
        // all.
        plainBytes = kVertexCount * (sizeof(Vector3f) * 2 + sizeof(Vector2f) + sizeof(BoneInfluence));
    }
};

MeshData& Data()
{
    // Built on the first call, which both benchmarks make before their timed loop.
    static MeshData s_Data;
    return s_Data;
}

// The baseline: the mesh's plain channels copied as they lie.
void BM_MemcpyPlainMeshBytes(benchmark::State& state)
{
    MeshData& data = Data();
    std::vector<UInt8> source(data.plainBytes, 1), destination(data.plainBytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        // Makes the compiler treat the copied bytes as read, so it can't drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.plainBytes));
}
BENCHMARK(BM_MemcpyPlainMeshBytes);

void BM_DecompressMesh(benchmark::State& state)
{
    MeshData& data = Data();
    // One target serves every iteration, so making and destroying it stay outside the timing.
    Mesh* target = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, nullptr, CreateNormal));
    for (auto _ : state)
    {
        data.compressed.Decompress(*target);
        benchmark::DoNotOptimize(target->GetVertices().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.plainBytes));
    DestroySingleObject(target);
}
BENCHMARK(BM_DecompressMesh);

} // namespace
