// Collision data against a fake physics kit that records what it is asked
// to cook: the description's fields, the one-triangle rule, mirrored flags,
// shared and stale cooked meshes, loading-thread cooking, and cooks from
// several threads at once.

#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

// Drives a mesh's collision cooking through fake kit hooks, so a test can read back the stream a
// cook filled or the kit mesh made from it. CookCollisionMesh writes into a stream the test owns,
// while the cooked-mesh getters and the wake calls leave kit objects in the mesh's hands. TearDown
// runs the base teardown first, since meshes still alive then hold kit objects that would be
// counted as leaks. The live counts are globals shared by the tests, and empty hooks go back last,
// after the final releases.
class MeshCollisionTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        SetMeshCollisionKitHooks(FakeMeshCollisionKit());
    }
    void TearDown() override
    {
        MeshTest::TearDown();
        EXPECT_EQ(g_LiveFakeKitMeshes, 0);
        EXPECT_EQ(g_LiveFakeKitStreams, 0);
        SetMeshCollisionKitHooks(MeshCollisionKitHooks());
    }

    const std::vector<Vector3f> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
};

TEST_F(MeshCollisionTest, OneTriangleCooksTwiceInBothForms)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    for (bool convex : {false, true})
    {
        PhysicsKitStream stream;
        ASSERT_TRUE(mesh->CookCollisionMesh(convex, Matrix4x4f::identity, 1, stream));
        EXPECT_EQ(stream.triangles, (std::vector<uint32_t>{0, 1, 2, 0, 1, 2}));
        EXPECT_EQ(stream.description.triangleCount, 2u);
        // The convex form is marked by 4, and with an unmirrored transform nothing is added to it.
        EXPECT_EQ(stream.description.flags, convex ? 4u : 0u);
    }
}

TEST_F(MeshCollisionTest, NothingToCookGivesNoStreamContents)
{
    Mesh* mesh = MakeMesh(kTriangle, {});
    PhysicsKitStream stream;
    EXPECT_FALSE(mesh->CookCollisionMesh(false, Matrix4x4f::identity, 1, stream));
    EXPECT_FALSE(stream.cooked);
    EXPECT_EQ(mesh->GetCookedTriangleMesh(), nullptr);

    SetMeshCollisionKitHooks(MeshCollisionKitHooks());
    // This mesh has a triangle, so the refusal below comes from the empty hooks and not from an
    // empty index list.
    Mesh* full = MakeMesh(kTriangle, {0, 1, 2});
    EXPECT_FALSE(full->CookCollisionMesh(false, Matrix4x4f::identity, 1, stream));
    SetMeshCollisionKitHooks(FakeMeshCollisionKit());
}

TEST_F(MeshCollisionTest, MirroredTransformsFlipTheCookedForm)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    PhysicsKitStream triangles, convex;
    ASSERT_TRUE(mesh->CookCollisionMesh(false, Matrix4x4f::identity, 8, triangles));
    ASSERT_TRUE(mesh->CookCollisionMesh(true, Matrix4x4f::identity, 8, convex));
    // Both calls pass the identity matrix, so the mirroring comes from the third argument alone.
    // It adds 1 to each form's usual flags: 0 becomes 1 and 4 becomes 5.
    EXPECT_EQ(triangles.description.flags, 1u);
    EXPECT_EQ(convex.description.flags, 5u);
}

TEST_F(MeshCollisionTest, OnlyTheUsedVerticesAreHandedOverAndScaled)
{
    std::vector<Vector3f> vertices(100, Vector3f(1, 1, 1));
    Mesh* mesh = MakeMesh(vertices, {0, 9, 5});
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 3, 4));
    scale.Get(0, 3) = 50.0f;  // a translation, which cooking leaves out
    PhysicsKitStream stream;
    ASSERT_TRUE(mesh->CookCollisionMesh(false, scale, 4, stream));
    // The highest index used is 9, so vertices 0 to 9 go over, including those no triangle names.
    // Ten points of three floats make the 30 below.
    EXPECT_EQ(stream.description.vertexCount, 10u);
    ASSERT_EQ(stream.points.size(), 30u);
    // The point (1, 1, 1) scaled by (2, 3, 4) has x 2; with the translation applied it would be
    // 52.
    EXPECT_EQ(stream.points[0], 2.0f);
    EXPECT_EQ(stream.points[2], 4.0f);
}

TEST_F(MeshCollisionTest, EditsMarkTheSharedMeshStaleAndKeepIt)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    PhysicsKitMesh* shared = mesh->GetCookedTriangleMesh();
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(mesh->GetCollisionMeshDirty());

    // Indices set without the rebuild flag leave the collision list alone.
    const UInt32 reversed[3] = {2, 1, 0};
    ASSERT_TRUE(mesh->SetIndicesComplex(reversed, 3, 0, 0));
    // A list rebuilt from the reversed indices would start with 2.
    EXPECT_EQ(mesh->GetCollisionTriangles()[0], 0u);

    // The positions are the same three as before, so the call itself marks the mesh stale, not a
    // changed value.
    ASSERT_TRUE(mesh->SetVertices(kTriangle.data(), 3));
    EXPECT_TRUE(mesh->GetCollisionMeshDirty());
    EXPECT_EQ(mesh->GetCookedTriangleMesh(), shared);
}

TEST_F(MeshCollisionTest, WakingAfterALoadingThreadCookMakesKitMeshes)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    mesh->SetMeshUsageFlags(kMeshUsageCookConvex | kMeshUsageCookTriangles);
    mesh->AwakeFromLoadThreaded();
    // One stream for each of the two usage flags.
    EXPECT_EQ(g_LiveFakeKitStreams, 2);
    EXPECT_EQ(mesh->GetCookedTriangleMesh(), nullptr);  // still a stream

    mesh->AwakeFromLoad(kAwakeFromThreadedLoad);
    EXPECT_EQ(g_LiveFakeKitStreams, 0);
    PhysicsKitMesh* triangles = mesh->GetCookedTriangleMesh();
    PhysicsKitMesh* convex = mesh->GetCookedConvexMesh();
    ASSERT_NE(triangles, nullptr);
    ASSERT_NE(convex, nullptr);
    EXPECT_TRUE(convex->contents.convex);
    EXPECT_EQ(g_LiveFakeKitMeshes, 2);
    EXPECT_FALSE(mesh->GetCollisionMeshDirty());

    // A copy's wake marks held meshes stale; a load's does not.
    mesh->AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_FALSE(mesh->GetCollisionMeshDirty());
    mesh->AwakeFromLoad(kAwakeFromCopy);
    EXPECT_TRUE(mesh->GetCollisionMeshDirty());
}

// The first mesh dies holding a stream, the second holding a finished kit mesh. The releases are
// checked by the counts in TearDown.
TEST_F(MeshCollisionTest, ADestroyedMeshReleasesWhatItHolds)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    mesh->SetMeshUsageFlags(kMeshUsageCookTriangles);
    mesh->AwakeFromLoadThreaded();
    DestroySingleObject(mesh);  // still holding a stream
    Mesh* cooked = MakeMesh(kTriangle, {0, 1, 2});
    ASSERT_NE(cooked->GetCookedConvexMesh(), nullptr);
    DestroySingleObject(cooked);
}

// The description and the doubled triangle are each call's own.
TEST_F(MeshCollisionTest, ThreadsCookAtTheSameTime)
{
    Mesh* single = MakeMesh(kTriangle, {0, 1, 2});
    // Two triangles are cooked as they are, giving 6 indices, while the single triangle is doubled
    // to the same 6. A missed doubling would give 3, a wrong one 12.
    Mesh* pair = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
    std::atomic<int> failures{0};
    auto cook = [&](Mesh* mesh, size_t expected) {
        for (int i = 0; i < 200; ++i)
        {
            PhysicsKitStream stream;
            // The low bit of i alternates the triangle and convex forms.
            if (!mesh->CookCollisionMesh(i & 1, Matrix4x4f::identity, 2, stream) || stream.triangles.size() != expected)
                ++failures;
        }
    };
    std::thread loading(cook, single, 6);
    std::thread other(cook, single, 6);
    cook(pair, 6);
    // Both threads use this function's locals by reference, so they must end before failures is
    // read and the locals go away.
    loading.join();
    other.join();
    EXPECT_EQ(failures, 0);
}
