/*
 * Gives the mesh tests their listeners, small meshes and a physics kit that records instead of
 * cooking. The two user doubles are registered per class ID, so messages a mesh sends to its
 * linked users end up as entries in one shared journal. MeshTest::SetUp starts the engine and then
 * empties that journal, because it outlives each test. The kit's hooks pass data from description
 * to stream to kit mesh by copying, and keep live counts that a test can compare before and after.
 */
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <algorithm>

std::vector<std::string>& MeshJournal()
{
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

void TestMeshUser::InitializeClass()
{
    RegisterMessageCallback(ClassID_TestMeshUser, kOnDidModifyMesh,
                            &MessageMethodWithoutParameter<TestMeshUser, &TestMeshUser::DidModifyMesh>, kMessageDataNone);
    RegisterMessageCallback(ClassID_TestMeshUser, kOnDidModifyMeshBounds,
                            &MessageMethodWithoutParameter<TestMeshUser, &TestMeshUser::DidModifyBounds>, kMessageDataNone);
    RegisterMessageCallback(ClassID_TestMeshUser, kOnDidModifyMeshDelete,
                            &MessageMethodWithoutParameter<TestMeshUser, &TestMeshUser::DidDeleteMesh>, kMessageDataNone);
}

void TestMeshCollider::InitializeClass()
{
    // The handler is the base class's member registered under this class's own ID, so the entry
    // carries the label "collider".
    RegisterMessageCallback(ClassID_TestMeshCollider, kOnDidModifyMeshDelete,
                            &MessageMethodWithoutParameter<TestMeshUser, &TestMeshUser::DidDeleteMesh>, kMessageDataNone);
}

void TestMeshUser::Use(Mesh& used)
{
    // The pointer is kept for DidDeleteMesh, which reads the vertex count through it; the node is
    // what links this user to the mesh.
    mesh = &used;
    used.AddObjectUser(node);
}

void TestMeshUser::DidModifyMesh()
{
    MeshJournal().push_back(label + ":modified");
    RunOnce(onModify, *this);
}

void TestMeshUser::DidModifyBounds()
{
    MeshJournal().push_back(label + ":bounds");
}

void TestMeshUser::DidDeleteMesh()
{
    // The mesh is still whole: its arrays are read here on purpose.
    MeshJournal().push_back(label + ":deleted with " + std::to_string(mesh->GetVertexCount()) + " vertices");
    // The mesh is about to go, so the pointer must not outlive this handler.
    mesh = nullptr;
}

// The data tool's test support binds the program's doubles through this.
void BindDataToolTestDoubles()
{
    RegisterClassImplementation<TestMeshUser>(&TestMeshUser::InitializeClass);
    RegisterClassImplementation<TestMeshCollider>(&TestMeshCollider::InitializeClass);
}

void EnsureMeshEngineStarted()
{
    EnsureDataToolEngineStarted();
}

void MeshTest::SetUp()
{
    EnsureMeshEngineStarted();
    MeshJournal().clear();
}

Mesh* MeshTest::MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<UInt32>& triangles)
{
    Mesh* mesh = MakeMesh();
    // Vertices go in before the triangles that refer to them, since indices past the vertex count
    // are refused.
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetTriangles(triangles.data(), triangles.size(), 0, false);
    return mesh;
}

std::vector<std::vector<UInt32>> CanonicalTriangles(const UInt32* indices, size_t count)
{
    std::vector<std::vector<UInt32>> triangles;
    // Writing i + 2 < count avoids an unsigned underflow for counts below 2; a count of 7 gives
    // two triangles and ignores the last index.
    for (size_t i = 0; i + 2 < count; i += 3)
    {
        std::vector<UInt32> triangle(indices + i, indices + i + 3);
        // Rotation keeps the cyclic order: {2, 1, 3} becomes {1, 3, 2}, while the opposite winding
        // {2, 3, 1} becomes {1, 2, 3} and still compares as different.
        std::rotate(triangle.begin(), std::min_element(triangle.begin(), triangle.end()), triangle.end());
        triangles.push_back(triangle);
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// ---- A fake physics kit --------------------------------------------------------------------

std::atomic<int> g_LiveFakeKitMeshes{0};
std::atomic<int> g_LiveFakeKitStreams{0};

namespace
{

bool FakeCook(const CollisionMeshDescription& description, PhysicsKitStream& stream, bool convex)
{
    stream.cooked = true;
    stream.convex = convex;
    stream.description = description;
    // The copied description still points at the caller's arrays, so the contents are copied too;
    // two triangles give six indices.
    stream.triangles.assign(description.triangles, description.triangles + description.triangleCount * 3);
    stream.points.assign(description.points, description.points + description.vertexCount * 3);
    return true;
}

PhysicsKitMesh* FakeCreate(PhysicsKitStream& stream)
{
    // A stream that was never cooked yields null and leaves the live count alone.
    if (!stream.cooked)
        return nullptr;
    ++g_LiveFakeKitMeshes;
    // The kit mesh takes a copy of the stream, so the stream can be deleted first.
    return new PhysicsKitMesh{stream};
}

void FakeRelease(PhysicsKitMesh* mesh)
{
    --g_LiveFakeKitMeshes;
    delete mesh;
}

} // namespace

MeshCollisionKitHooks FakeMeshCollisionKit()
{
    MeshCollisionKitHooks hooks;
    hooks.cookTriangleMesh = [](const CollisionMeshDescription& d, PhysicsKitStream& s) { return FakeCook(d, s, false); };
    hooks.cookConvexMesh = [](const CollisionMeshDescription& d, PhysicsKitStream& s) { return FakeCook(d, s, true); };
    hooks.createTriangleMesh = &FakeCreate;
    hooks.createConvexMesh = &FakeCreate;
    hooks.releaseTriangleMesh = &FakeRelease;
    hooks.releaseConvexMesh = &FakeRelease;
    hooks.createStream = []() {
        ++g_LiveFakeKitStreams;
        return new PhysicsKitStream;
    };
    hooks.deleteStream = [](PhysicsKitStream* stream) {
        --g_LiveFakeKitStreams;
        delete stream;
    };
    return hooks;
}

std::vector<UInt8> Stream(Mesh& mesh)
{
    std::vector<UInt8> bytes;
    WriteObjectToVector(mesh, bytes);
    return bytes;
}
