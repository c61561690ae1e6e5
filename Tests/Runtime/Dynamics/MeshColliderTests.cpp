// Mesh colliders over the real kit: spheres resting on a mesh and on its
// hull, the shared cooked mesh and the scaled own copies (counted), edits
// and destruction of the mesh, and hostile meshes refused before cooking.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tools/DataTool/MeshShapes.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// Runs mesh colliders against the real physics kit and checks what they collide with, which cooked
// meshes exist and when these are released. A test builds a Mesh from plain vertices and indices,
// puts a collider on it, and then probes the result with a ray, a dropped ball or the kit's mesh
// counts. Those counts are global and compared exactly, so a cooked mesh left over from one test
// would upset the next; the teardown therefore checks that both counts are back at zero.
class MeshColliderTest : public PhysicsTest
{
protected:
    // The order matters: surviving meshes go first, then the base fixture takes down its part, and
    // the counts are read last, when neither a Mesh nor a collider should hold cooked data any
    // more.
    void TearDown() override
    {
        m_Made.DestroySurvivors();
        PhysicsTest::TearDown();
        EXPECT_EQ(0, physkit::GetTriangleMeshCount()) << "no kit mesh outlives its users";
        EXPECT_EQ(0, physkit::GetConvexMeshCount());
    }

    // The indices in triangles refer to positions in vertices, three to a triangle. The mesh is
    // made through m_Made, so a test need not destroy it, but may do so earlier.
    Mesh& MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<UInt32>& triangles)
    {
        Mesh& mesh = *m_Made.Produce<Mesh>();
        mesh.SetVertices(vertices.data(), vertices.size());
        mesh.SetTriangles(triangles.data(), triangles.size(), 0, false);
        return mesh;
    }
    // A terrain-like bowl as the data tool generates it: an 8 x 8 grid from
    // -4 to 4 with height 0.1 (x^2 + z^2).
    Mesh& MakeBowl()
    {
        MeshShapeSource terrain;
        terrain.kind = "grid";
        terrain.cells = 8;
        terrain.size = 8.0f;
        // Heights go row by row, z outside and x inside: 9 x 9 = 81 values for 8 cells a side. The
        // centre gets 0 and a corner 0.1 * (16 + 16) = 3.2, the rim height the hull test relies
        // on.
        for (int z = -4; z <= 4; ++z)
            for (int x = -4; x <= 4; ++x)
                terrain.heights.push_back(0.1f * float(x * x + z * z));
        MeshShape shape;
        std::string problem;
        EXPECT_TRUE(MakeMeshShape(terrain, shape, problem)) << problem;
        return MakeMesh(shape.vertices, shape.triangles);
    }
    // A 2 x 2 quad at y = 0, facing up.
    Mesh& MakeQuad()
    {
        return MakeMesh({{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}}, {0, 1, 2, 0, 2, 3});
    }
    MeshCollider& AddMeshCollider(const char* name, Mesh& mesh, const Vector3f& position = Vector3f(0, 0, 0),
                                  bool convex = false)
    {
        GameObject& gameObject = MakeAt(name, position);
        MeshCollider& collider = Add<MeshCollider>(gameObject);
        // Convex is set while the collider has no mesh from this helper yet, so that assigning the
        // mesh afterwards builds the requested form directly instead of building triangles first
        // and then a hull.
        collider.SetConvex(convex);
        collider.SetSharedMesh(mesh.GetInstanceID());
        return collider;
    }
    // The height a ball of radius 0.5 dropped at x = z = 0 comes to rest at.
    float RestingHeightOfBall(float dropHeight)
    {
        GameObject& ball = MakeAt("Ball", Vector3f(0.0f, dropHeight, 0.0f));
        Add<SphereCollider>(ball);
        Rigidbody& body = Add<Rigidbody>(ball);
        // Stops when the body sleeps, but not within the first 20 steps, so an early sleeping
        // state is not taken for rest. The cap of 600 steps keeps a ball that never settles from
        // hanging the test; its height at that moment is then returned.
        for (int steps = 0; steps < 600 && !(steps > 20 && body.IsSleeping()); ++steps)
            Step();
        // This is the height of the ball's centre, so a ball lying on a surface at y = 0 gives
        // about 0.5.
        return ball.QueryComponent<Transform>()->GetPosition().y;
    }
    // Where a ray straight down at (x, z) first hits the collider, or NaN.
    static float HitHeight(MeshCollider& collider, float x, float z)
    {
        RaycastHit hit;
        // The ray covers y = 50 down to y = -50. It is cast against this one collider, so other
        // objects in the scene cannot get in its way.
        if (!collider.Raycast(Ray(Vector3f(x, 50.0f, z), Vector3f(0, -1, 0)), 100.0f, hit))
            return std::numeric_limits<float>::quiet_NaN();
        return hit.point.y;
    }

    MadeObjects m_Made;
};

TEST_F(MeshColliderTest, ABallRestsInTheBowlOnItsTrianglesAndOnTopOfItsHull)
{
    Mesh& bowl = MakeBowl();
    MeshCollider& triangles = AddMeshCollider("Bowl", bowl);
    ASSERT_NE(nullptr, triangles.GetShapeIfExists());
    EXPECT_EQ(physkit::kShapeMesh, triangles.GetShapeIfExists()->GetType());
    EXPECT_NEAR(0.5f, RestingHeightOfBall(2.0f), 0.05f) << "at the bottom of the bowl";

    triangles.SetConvex(true);
    ASSERT_NE(nullptr, triangles.GetShapeIfExists());
    EXPECT_EQ(physkit::kShapeConvex, triangles.GetShapeIfExists()->GetType()) << "a live toggle rebuilds";
    EXPECT_EQ(0, physkit::GetTriangleMeshCount() - 1) << "the shared triangle mesh stays with the Mesh";
    EXPECT_EQ(1, physkit::GetConvexMeshCount());
    // The hull's top is the plane through the rim corners (height 3.2);
    // Bullet keeps a margin of 0.04 around a hull.
    EXPECT_NEAR(3.74f, RestingHeightOfBall(6.0f), 0.06f) << "on the lid the hull puts over the bowl";
}

TEST_F(MeshColliderTest, UnscaledCollidersShareOneCookedMeshAndAScaledOneCooksItsOwn)
{
    Mesh& quad = MakeQuad();
    MeshCollider& first = AddMeshCollider("First", quad, Vector3f(0, 0, 0));
    MeshCollider& second = AddMeshCollider("Second", quad, Vector3f(0, 0, 10));
    ASSERT_NE(nullptr, second.GetShapeIfExists());
    EXPECT_TRUE(first.UsesSharedMesh());
    // Comparing the kit pointers proves the sharing itself; two equal but separate meshes would
    // pass a ray test just as well.
    EXPECT_EQ(first.GetShapeIfExists()->GetTriangleMesh(), second.GetShapeIfExists()->GetTriangleMesh());
    EXPECT_EQ(1, physkit::GetTriangleMeshCount());

    MeshCollider& scaled = AddMeshCollider("Scaled", quad, Vector3f(0, 0, 20));
    Transform& scaledTransform = *scaled.GetGameObject()->QueryComponent<Transform>();
    scaledTransform.SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_FALSE(scaled.UsesSharedMesh());
    // One mesh for the two unscaled colliders and one for the scaled copy.
    EXPECT_EQ(2, physkit::GetTriangleMeshCount());
    // The quad reaches 1 from its centre, and 3 when scaled. An x of 2.5 lies between the two, so
    // it hits here and misses the unscaled collider below.
    EXPECT_NEAR(0.0f, HitHeight(scaled, 2.5f, 20.0f), 1e-3f) << "collides at three times the size";
    EXPECT_TRUE(std::isnan(HitHeight(second, 2.5f, 10.0f)));

    // Destroying a sharing collider keeps the shared mesh for the other.
    DestroyObjectHighLevel(first.GetGameObject());
    EXPECT_EQ(2, physkit::GetTriangleMeshCount());
    EXPECT_NEAR(0.0f, HitHeight(second, 0.5f, 10.5f), 1e-3f);

    // Back at scale 1 the own copy goes and the shared mesh serves.
    scaledTransform.SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_TRUE(scaled.UsesSharedMesh());
    EXPECT_EQ(1, physkit::GetTriangleMeshCount());
    EXPECT_EQ(second.GetShapeIfExists()->GetTriangleMesh(), scaled.GetShapeIfExists()->GetTriangleMesh());
}

// Colliders under one scale share one cooked copy, kept while any uses it;
// another scale cooks another.
TEST_F(MeshColliderTest, CollidersUnderOneScaleShareOneCopy)
{
    Mesh& quad = MakeQuad();
    std::vector<MeshCollider*> colliders;
    for (int index = 0; index < 3; ++index)
    {
        MeshCollider& collider = AddMeshCollider("Scaled", quad, Vector3f(0, 0, 10.0f * index));
        collider.GetGameObject()->QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));
        colliders.push_back(&collider);
    }
    ASSERT_NE(nullptr, colliders[2]->GetShapeIfExists());
    EXPECT_FALSE(colliders[2]->UsesSharedMesh());
    EXPECT_EQ(colliders[0]->GetShapeIfExists()->GetTriangleMesh(), colliders[2]->GetShapeIfExists()->GetTriangleMesh());
    // The Mesh keeps its unscaled one, cooked when the colliders were made.
    EXPECT_EQ(2, physkit::GetTriangleMeshCount());
    EXPECT_NEAR(0.0f, HitHeight(*colliders[1], 1.5f, 10.0f), 1e-3f) << "collides at twice the size";

    // Moving one collider to scale 3 adds a copy while the other two keep the one for scale 2: 1 +
    // 1 + 1 = 3. From here the count falls only when the last user of a copy goes.
    colliders[2]->GetGameObject()->QueryComponent<Transform>()->SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_EQ(3, physkit::GetTriangleMeshCount());
    DestroyObjectHighLevel(colliders[0]->GetGameObject());
    EXPECT_EQ(3, physkit::GetTriangleMeshCount()) << "the second collider still uses the copy";
    DestroyObjectHighLevel(colliders[1]->GetGameObject());
    EXPECT_EQ(2, physkit::GetTriangleMeshCount());
    DestroyObjectHighLevel(colliders[2]->GetGameObject());
    // What remains is the unscaled mesh, which the Mesh itself holds without any collider.
    EXPECT_EQ(1, physkit::GetTriangleMeshCount());
}

// A load pays each new copy from its allowance; a copy it already made is
// shared for nothing, and the first refusal is said once.
TEST_F(MeshColliderTest, ALoadPaysForEachNewCopyAndSaysOnceWhenItHasNoMore)
{
    Mesh& quad = MakeQuad();
    LogCapture log;
    // Room for one copy of the quad (2 triangles, 4 vertices).
    LoadAllowance load(kLoadObjectAllowance, kLoadByteAllowance, 2 * 64 + 4 * 16);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    const int scaled = 2;
    std::shared_ptr<ScaledCollisionMesh> first = quad.GetScaledCollisionMesh(false, scale, scaled, &load, &quad);
    ASSERT_NE(nullptr, first);
    // The same scale and form return the same object, and this succeeds although the budget is
    // already spent. It works because first still holds the copy.
    EXPECT_EQ(first, quad.GetScaledCollisionMesh(false, scale, scaled, &load, &quad));
    Matrix4x4f other;
    other.SetScale(Vector3f(3, 3, 3));
    EXPECT_EQ(nullptr, quad.GetScaledCollisionMesh(false, other, scaled, &load, &quad));
    // The scale is the one already cooked, but a hull is a different copy from a triangle mesh and
    // has to be paid for as well. Together with the refusal above this makes two refusals for one
    // log line.
    EXPECT_EQ(nullptr, quad.GetScaledCollisionMesh(true, scale, scaled, &load, &quad));
    EXPECT_EQ(1, log.Count("cook more scaled copies"));
    std::shared_ptr<ScaledCollisionMesh> scripts = quad.GetScaledCollisionMesh(false, other, scaled, nullptr, &quad);
    EXPECT_NE(nullptr, scripts) << "a script's is free";
    // The copies held by first and scripts. No collider was made here, so the unscaled mesh has
    // not been cooked and does not count.
    EXPECT_EQ(2, physkit::GetTriangleMeshCount());
    scripts.reset();
    EXPECT_EQ(1, physkit::GetTriangleMeshCount()) << "released with its last holder";
}

TEST_F(MeshColliderTest, AnEditedMeshIsCookedAgainAndADestroyedOneLeavesNoShape)
{
    Mesh& quad = MakeQuad();
    MeshCollider& collider = AddMeshCollider("Quad", quad);
    EXPECT_NEAR(0.0f, HitHeight(collider, 0.5f, 0.5f), 1e-3f);

    const Vector3f raised[] = {{-1, 2, -1}, {-1, 2, 1}, {1, 2, 1}, {1, 2, -1}};
    quad.SetVertices(raised, 4);
    // The value is false already; the call matters for the rebuild it causes even so. The ray
    // below then finds the surface at 2, where the old cooked data would give 0.
    collider.SetConvex(false); // a rebuild: the next use of the mesh
    EXPECT_FALSE(collider.UsesSharedMesh()) << "the shared cooked data are stale";
    EXPECT_NEAR(2.0f, HitHeight(collider, 0.5f, 0.5f), 1e-3f);

    // The mesh goes while its collider lives on. The collider has to give up its shape, and with
    // it the copy it cooked after the edit, for the count to reach zero.
    DestroyObjectHighLevel(&quad);
    EXPECT_EQ(nullptr, collider.GetShapeIfExists());
    EXPECT_EQ(0, physkit::GetTriangleMeshCount());
}

TEST_F(MeshColliderTest, ASingleTriangleCollidesAndANeverBuiltColliderIgnoresANullMesh)
{
    Mesh& triangle = MakeMesh({{-1, 0, -1}, {0, 0, 1}, {1, 0, -1}}, {0, 1, 2});
    MeshCollider& collider = AddMeshCollider("Triangle", triangle);
    EXPECT_NEAR(0.0f, HitHeight(collider, 0.0f, 0.0f), 1e-3f);

    GameObject& empty = MakeAt("Empty", Vector3f(0, 0, 0));
    MeshCollider& unbuilt = Add<MeshCollider>(empty);
    // Instance ID 0 stands for no mesh.
    unbuilt.SetSharedMesh(0);
    EXPECT_EQ(nullptr, unbuilt.GetShapeIfExists());
    EXPECT_EQ(0, unbuilt.GetSharedMesh().GetInstanceID());
}

TEST_F(MeshColliderTest, ANewColliderTakesTheMeshFiltersMeshButKeepsOneItHas)
{
    Mesh& quad = MakeQuad();
    Mesh& triangle = MakeMesh({{-1, 0, -1}, {0, 0, 1}, {1, 0, -1}}, {0, 1, 2});
    GameObject& gameObject = MakeAt("Shown", Vector3f(0, 0, 0));
    // The filter must have its mesh before the collider is added, because the collider picks it up
    // while being added.
    Add<MeshFilter>(gameObject).SetSharedMesh(&quad);
    MeshCollider& collider = Add<MeshCollider>(gameObject);
    EXPECT_EQ(quad.GetInstanceID(), collider.GetSharedMesh().GetInstanceID());
    EXPECT_NEAR(0.0f, HitHeight(collider, 0.9f, -0.9f), 1e-3f) << "built at once";

    collider.SetSharedMesh(triangle.GetInstanceID());
    collider.SetConvex(true);
    // Reset puts convex back to false but leaves the triangle in place, even though the filter
    // still shows the quad: the filter's mesh is taken only by a collider that has none.
    collider.Reset();
    EXPECT_EQ(triangle.GetInstanceID(), collider.GetSharedMesh().GetInstanceID());
    EXPECT_FALSE(collider.GetConvex());

    GameObject& bare = MakeAt("Bare", Vector3f(0, 0, 0));
    EXPECT_EQ(0, Add<MeshCollider>(bare).GetSharedMesh().GetInstanceID()) << "no filter, no mesh";
}

TEST_F(MeshColliderTest, HostileMeshesGiveAnErrorAndNoShape)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A single NaN among nine coordinates, with valid indices, so the refusal can come from
    // nothing but the vertex check.
    Mesh& poisoned = MakeMesh({{-1, 0, -1}, {-1, nan, 1}, {1, 0, 1}}, {0, 1, 2});
    Mesh& empty = MakeMesh({}, {});
    for (bool convex : {false, true})
    {
        // A fresh capture for each pass, so the message must appear for the triangle form and
        // again for the hull.
        LogCapture log;
        MeshCollider& withNaN = AddMeshCollider("NaN", poisoned, Vector3f(0, 0, 0), convex);
        EXPECT_EQ(nullptr, withNaN.GetShapeIfExists());
        EXPECT_TRUE(log.Contains("not finite")) << convex;
        MeshCollider& withNothing = AddMeshCollider("Nothing", empty, Vector3f(0, 0, 0), convex);
        EXPECT_EQ(nullptr, withNothing.GetShapeIfExists()) << "an empty mesh is silently nothing";
    }
    // Counted while the colliders and meshes still exist, so zero means nothing was cooked and
    // kept, rather than cooked and released later.
    EXPECT_EQ(0, physkit::GetTriangleMeshCount());
}

} // namespace
