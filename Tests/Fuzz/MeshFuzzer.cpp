// Fuzzing of reading and waking a mesh. Each input is one mesh's stored
// form, plain or compressed: it is read into a fresh mesh, cooked on the
// "loading thread", woken as a load, and then every reader of its data runs
// (triangles, normals, bounds, skin caches, cooking, writing), so anything
// the wake-up checks let through is read in full.
//
// Built like the other fuzz targets: MeshFuzzer (libFuzzer, clang only) and
// MeshFuzzReplay (KESTROM_FUZZ_REPLAY_MAIN), whose smoke run over the seeds
// and seeded mutations is a ctest test; see FuzzReplay.h.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCollisionKit.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

// The fuzzer's kit reads every point and index it is handed.
struct PhysicsKitStream
{
    float checksum = 0.0f;
};

namespace
{

bool TouchDescription(const CollisionMeshDescription& description, PhysicsKitStream& stream)
{
    for (uint32_t i = 0; i < description.triangleCount * 3; ++i)
    {
        const uint32_t index = description.triangles[i];
        if (index < description.vertexCount)
            stream.checksum += description.points[index * 3];
    }
    for (uint32_t i = 0; i < description.vertexCount * 3; ++i)
        stream.checksum += description.points[i];
    return true;
}

MeshCollisionKitHooks TouchingKit()
{
    MeshCollisionKitHooks hooks;
    hooks.cookTriangleMesh = &TouchDescription;
    hooks.cookConvexMesh = &TouchDescription;
    hooks.createTriangleMesh = [](PhysicsKitStream&) { return static_cast<PhysicsKitMesh*>(nullptr); };
    hooks.createConvexMesh = hooks.createTriangleMesh;
    hooks.releaseTriangleMesh = [](PhysicsKitMesh*) {};
    hooks.releaseConvexMesh = hooks.releaseTriangleMesh;
    hooks.createStream = []() { return new PhysicsKitStream; };
    hooks.deleteStream = [](PhysicsKitStream* stream) { delete stream; };
    return hooks;
}

void StartMeshClasses()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    SetConsoleMuted(true);
    RegisterMeshClasses();
    RegisterAllClasses();
    BuildClassRegistry();
    SetMeshCollisionKitHooks(TouchingKit());
}

Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, nullptr, CreateNormal));
}

void ReadEveryPart(Mesh& mesh)
{
    dynamic_array<UInt32> triangles;
    mesh.GetTriangles(triangles);
    for (size_t i = 0; i < mesh.GetSubMeshCount(); ++i)
        mesh.GetTriangleStrip(triangles, i);
    for (int bones : {1, 2, 4})
        mesh.GetSkinInfluence(bones);
    PhysicsKitStream stream;
    mesh.CookCollisionMesh(false, Matrix4x4f::identity, 4, stream);
    mesh.RecalculateBounds();
    mesh.RecalculateNormals();
    std::vector<UInt8> written;
    WriteObjectToVector(mesh, written, kReadWriteFromSerializedFile);
    mesh.Optimize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartMeshClasses();
    Mesh* mesh = NewMesh();
    // Read as from a file, where the compressed form lives.
    ReadObjectFromVector(*mesh, std::vector<UInt8>(data, data + size), kReadWriteFromSerializedFile);
    // What a read makes is bounded by the bytes read or by what a mesh can
    // hold (its vertex, index and bone limits: about 14 MB with every
    // channel), never by a count the input announces.
    if (mesh->GetRuntimeMemorySize() > size + (32u << 20))
    {
        std::fprintf(stderr, "A mesh of %zu stored bytes claimed %zu bytes\n", size, mesh->GetRuntimeMemorySize());
        std::abort();
    }
    mesh->SetMeshUsageFlags(mesh->GetMeshUsageFlags() | kMeshUsageCookConvex | kMeshUsageCookTriangles);
    mesh->AwakeFromLoadThreaded();
    mesh->AwakeFromLoad(kAwakeFromThreadedLoad);
    ReadEveryPart(*mesh);
    DestroySingleObject(mesh);
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/MeshSeeds.h"

int main(int argc, char** argv)
{
    auto seeds = [] { return StartMeshClasses(), MakeStoredMeshSeeds(); };
    return RunFuzzReplay({&LLVMFuzzerTestOneInput, seeds, 1500, 20261213}, argc, argv);
}

#endif
