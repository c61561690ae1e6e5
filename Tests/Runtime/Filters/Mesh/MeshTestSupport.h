#pragma once
// What the mesh tests share: the engine started once with the data tool's
// classes (Mesh among them) and two mesh users as doubles, bound to the
// renderer's and the collider's class IDs; small meshes built through the
// mesh's own edits; and a journal of what the users heard.

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCollisionKit.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Common/RunOnce.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

constexpr int ClassID_TestMeshUser = ClassID(MeshRenderer);
constexpr int ClassID_TestMeshCollider = ClassID(MeshCollider);

// "<label>:<event>" entries, in order.
std::vector<std::string>& MeshJournal();

// A renderer-like user: hears "OnDidModifyMesh", "OnDidModifyMeshBounds" and
// "OnDidModifyMeshDelete" (recording the vertex count it still sees).
class TestMeshUser : public Object
{
public:
    static int GetClassIDStatic() { return ClassID_TestMeshUser; }
    static const char* GetClassStringStatic() { return "TestMeshUser"; }
    int GetClassIDVirtual() const override { return GetClassIDStatic(); }

    TestMeshUser(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator, mode), node(this) {}
    static void InitializeClass();

    void Use(Mesh& used);
    void DidModifyMesh();
    void DidModifyBounds();
    void DidDeleteMesh();

    std::string label = "user";
    Mesh* mesh = nullptr;
    Mesh::UserNode node;
    std::function<void(TestMeshUser&)> onModify;

protected:
    ~TestMeshUser() override { node.RemoveFromList(); }
};

// A collider-like user: hears only "OnDidModifyMeshDelete".
class TestMeshCollider : public TestMeshUser
{
public:
    static int GetClassIDStatic() { return ClassID_TestMeshCollider; }
    int GetClassIDVirtual() const override { return GetClassIDStatic(); }
    TestMeshCollider(BaseAllocator* allocator, ObjectCreationMode mode) : TestMeshUser(allocator, mode)
    {
        label = "collider";
    }
    static void InitializeClass();
};

// Classes, message IDs, class callbacks and handler tables, once.
void EnsureMeshEngineStarted();

class MeshTest : public ObjectMakingTest
{
protected:
    void SetUp() override;

    Mesh* MakeMesh() { return Make<Mesh>(); }
    // Positions, then one list submesh of the triangles.
    Mesh* MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<UInt32>& triangles);
};

// Sorted corner-rotated triangles of a list, for comparing lists whatever
// the order of their triangles (each triangle keeps its winding).
std::vector<std::vector<UInt32>> CanonicalTriangles(const UInt32* indices, size_t count);

// ---- A fake physics kit --------------------------------------------------------------------

// The fake kit's own types: a stream holds the description it was cooked
// from (with copies of its arrays); a kit mesh holds its stream's contents.
struct PhysicsKitStream
{
    bool cooked = false;
    bool convex = false;
    CollisionMeshDescription description;
    std::vector<uint32_t> triangles;
    std::vector<float> points;
};

struct PhysicsKitMesh
{
    PhysicsKitStream contents;
};

// Hooks that cook by recording, and count the kit meshes and streams alive.
MeshCollisionKitHooks FakeMeshCollisionKit();
extern std::atomic<int> g_LiveFakeKitMeshes;
extern std::atomic<int> g_LiveFakeKitStreams;

// A unit triangle's corners, the vertices most mesh tests start from.
inline const std::vector<Vector3f> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// The mesh's stored form, written as the data tool writes it.
std::vector<UInt8> Stream(Mesh& mesh);
