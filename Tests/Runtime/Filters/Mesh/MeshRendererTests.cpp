// The mesh filter and mesh renderer on real game objects: the filter hands
// its mesh over, the renderer draws a scaled copy under non-uniform scale
// only, forgets a destroyed mesh, and reports static-batch boxes.

#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <gtest/gtest.h>

// This program has no doubles of its own.
void BindDataToolTestDoubles() {}

namespace
{
// Fixture for renderers on real game objects. Every game object it creates is listed in
// m_GameObjects, apart from the meshes, which come from the base fixture's Make.
class MeshRendererTest : public ObjectMakingTest
{
protected:
    void SetUp() override { EnsureDataToolEngineStarted(); }
    void TearDown() override
    {
        // Game objects go before the base teardown, because their filters and renderers still
        // refer to meshes obtained from Make.
        for (GameObject* gameObject : m_GameObjects)
            DestroyGameObjectHierarchy(*gameObject);
        ObjectMakingTest::TearDown();
    }

    // A quad of two submeshes: x 0..1 in the first, x 2..3 in the second.
    Mesh* MakeTwoQuads()
    {
        Mesh* mesh = Make<Mesh>();
        // Only vertex 5 has z = 1, so the first submesh's box is flat while the second's spans z
        // 0..1. The batching test tells the two boxes apart by this and by their x ranges.
        const Vector3f vertices[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 1}};
        mesh->SetVertices(vertices, 6);
        mesh->SetSubMeshCount(2);
        const UInt32 first[3] = {0, 1, 2};
        const UInt32 second[3] = {3, 4, 5};
        mesh->SetTriangles(first, 3, 0, false);
        mesh->SetTriangles(second, 3, 1, false);
        mesh->RecalculateBounds();
        return mesh;
    }

    MeshRenderer& MakeRenderer(Mesh* mesh)
    {
        GameObject* gameObject = CreateGameObject("Shown", "Transform", "MeshFilter", nullptr);
        m_GameObjects.push_back(gameObject);
        gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
        std::string error;
        // Added after the filter: the filter hands its mesh over on the add.
        Component* renderer = AddComponentByName(*gameObject, "MeshRenderer", &error);
        EXPECT_NE(nullptr, renderer) << error;
        return *static_cast<MeshRenderer*>(renderer);
    }

    std::vector<GameObject*> m_GameObjects;
};

Transform& TransformOf(Component& component)
{
    return *component.GetGameObject()->QueryComponent<Transform>();
}
} // namespace

TEST_F(MeshRendererTest, ARendererAddedAfterTheFilterGetsItsMesh)
{
    Mesh* mesh = MakeTwoQuads();
    MeshRenderer& renderer = MakeRenderer(mesh);
    EXPECT_EQ(mesh, renderer.GetCachedMesh());
    // Filter and renderer both refer to the mesh, yet just one user is expected to be registered
    // on it.
    EXPECT_EQ(1u, mesh->GetObjectUsers().size());
}

TEST_F(MeshRendererTest, OnlyNonUniformScaleDrawsAScaledCopyWhichFollowsEdits)
{
    Mesh* mesh = MakeTwoQuads();
    MeshRenderer& renderer = MakeRenderer(mesh);
    Transform& transform = TransformOf(renderer);

    transform.SetLocalScale(Vector3f(2, 2, 2));
    // A uniform scale, even one other than 1, keeps the shared mesh in use.
    EXPECT_EQ(mesh, renderer.GetMeshUsed());

    transform.SetLocalScale(Vector3f(1, 2, 1));
    Mesh* copy = renderer.GetMeshUsed();
    ASSERT_NE(mesh, copy);
    // Vertex 2 is (0, 1, 0), so a y scale of 2 puts it at y = 2 in the copy.
    EXPECT_FLOAT_EQ(2.0f, copy->GetVertices()[2].y);
    // With nothing changed in between, a second call must return the same copy and not build
    // another.
    EXPECT_EQ(copy, renderer.GetMeshUsed());

    const Vector3f moved[6] = {{0, 0, 0}, {1, 0, 0}, {0, 3, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 1}};
    mesh->SetVertices(moved, 6);
    // The edit reaches the scaled copy without a new scale being set: y = 3 times 2 gives 6.
    EXPECT_FLOAT_EQ(6.0f, renderer.GetMeshUsed()->GetVertices()[2].y);

    // The ID is taken while the copy is alive. Going back to a uniform scale destroys it, after
    // which only a lookup by ID may be used, not the pointer.
    const int copyID = copy->GetInstanceID();
    transform.SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(mesh, renderer.GetMeshUsed());
    EXPECT_EQ(nullptr, Object::IDToPointer(copyID));
}

TEST_F(MeshRendererTest, ADestroyedMeshLeavesTheRendererDrawingNothing)
{
    Mesh* mesh = MakeTwoQuads();
    MeshRenderer& renderer = MakeRenderer(mesh);
    DestroySingleObject(mesh);
    EXPECT_EQ(nullptr, renderer.GetMeshUsed());
    // There is no result to check here: the call has to return although the mesh is gone.
    renderer.Render(0, ChannelAssigns());
    AABB box;
    renderer.GetLocalAABB(box);
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetExtent());
}

TEST_F(MeshRendererTest, StaticallyBatchedBoxesJoinTheirSubsets)
{
    Mesh* mesh = MakeTwoQuads();
    MeshRenderer& renderer = MakeRenderer(mesh);
    // 0 stands for a renderer outside any static batch; after SetSubsetIndices the index is the
    // mesh's instance ID.
    EXPECT_EQ(0, renderer.GetStaticBatchIndex());

    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndices({0, 1});
    EXPECT_EQ(mesh->GetInstanceID(), renderer.GetStaticBatchIndex());
    AABB box;
    renderer.GetLocalAABB(box);
    // The boxes x 0..1 and x 2..3 join to x 0..3, y 0..1, z 0..1. The extent is half the size, so
    // centre and extent are both (1.5, 0.5, 0.5).
    EXPECT_EQ(Vector3f(1.5f, 0.5f, 0.5f), box.GetCenter());
    EXPECT_EQ(Vector3f(1.5f, 0.5f, 0.5f), box.GetExtent());

    renderer.SetMaterialCount(1);
    renderer.SetSubsetIndices({1});
    renderer.GetLocalAABB(box);
    // With subset 1 alone the box is x 2..3, whose centre is 2.5.
    EXPECT_EQ(Vector3f(2.5f, 0.5f, 0.5f), box.GetCenter());

    // No materials: the zero box rather than an inverted one.
    renderer.SetMaterialCount(0);
    // A subset is still named here, but there is no material to draw it with, so it adds nothing
    // to the box.
    renderer.SetSubsetIndices({1});
    renderer.GetLocalAABB(box);
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetExtent());
}
