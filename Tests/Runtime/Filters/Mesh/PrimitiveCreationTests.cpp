// The shapes the data tool generates for the builtin meshes, and primitive
// creation over a default-resources file the tool builds from them: names,
// component order, colliders fitted to the meshes, the default material, and
// what is made when a kind is unknown or a builtin mesh is missing.

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/PrimitiveCreation.h"
#include "Runtime/Filters/Mesh/VertexMath.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"
#include "Tools/DataTool/MeshShapes.h"

#include <gtest/gtest.h>

#include <cmath>

// This program has no doubles of its own.
void BindDataToolTestDoubles() {}

namespace
{

// Reports a failure through EXPECT because ASSERT cannot be used in a function that returns a
// value; the test then goes on with whatever shape came back.
MeshShape Make(const MeshShapeSource& source)
{
    MeshShape shape;
    std::string problem;
    EXPECT_TRUE(MakeMeshShape(source, shape, problem)) << problem;
    return shape;
}

// Sets only the kind, so the other settings keep the defaults of MeshShapeSource.
MeshShapeSource Kind(const char* kind)
{
    MeshShapeSource source;
    source.kind = kind;
    return source;
}

// The expected values are half sizes: a capsule or cylinder with a Y extent of 1.0 is 2 units
// tall, and the grid is a flat 10 by 10.
TEST(MeshShapeTest, ShapesFaceOutwardAndHaveThePrimitivesSizes)
{
    struct Row
    {
        const char* kind;
        Vector3f extent;
    };
    const Row rows[] = {{"sphere", {0.5f, 0.5f, 0.5f}},
                        {"capsule", {0.5f, 1.0f, 0.5f}},
                        {"cylinder", {0.5f, 1.0f, 0.5f}},
                        {"cube", {0.5f, 0.5f, 0.5f}},
                        {"grid", {5.0f, 0.0f, 5.0f}}};
    for (const Row& row : rows)
    {
        MeshShape shape = Make(Kind(row.kind));
        ASSERT_EQ(shape.vertices.size(), shape.normals.size()) << row.kind;
        ASSERT_EQ(shape.vertices.size(), shape.uv.size()) << row.kind;
        ASSERT_FALSE(shape.triangles.empty()) << row.kind;
        MinMaxAABB bounds;
        for (const Vector3f& vertex : shape.vertices)
            bounds.Encapsulate(vertex);
        // Half the distance between the corners, so the shape's size is checked but not where its
        // centre lies.
        const Vector3f extent = (bounds.GetMax() - bounds.GetMin()) * 0.5f;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(row.extent[axis], extent[axis], 1e-5f) << row.kind << " axis " << axis;
        for (size_t t = 0; t < shape.triangles.size(); t += 3)
        {
            const UInt32 a = shape.triangles[t], b = shape.triangles[t + 1], c = shape.triangles[t + 2];
            // Must stop the test on failure, since the indices are used to read the vertex and
            // normal arrays right below.
            ASSERT_LT(std::max(a, std::max(b, c)), shape.vertices.size()) << row.kind;
            const Vector3f face = TriangleNormal(shape.vertices[a], shape.vertices[b], shape.vertices[c]);
            ASSERT_GT(Magnitude(face), 0.0f) << row.kind << ": no degenerate triangles, at the poles neither";
            // The winding agrees with the normals the shape gives.
            const Vector3f given = shape.normals[a] + shape.normals[b] + shape.normals[c];
            // Only the sign matters, so the summed normals need no scaling. A triangle wound the
            // wrong way faces against its own normals and gives a negative value.
            EXPECT_GT(Dot(face, given), 0.0f) << row.kind << " triangle " << t / 3;
        }
    }
}

TEST(MeshShapeTest, AGridTakesItsHeightsAndBadSettingsAreRefused)
{
    MeshShapeSource terrain = Kind("grid");
    // Two cells per side need 3 by 3 heights, stored row by row. Over a size of 4 the points are 2
    // apart, so index 0 is (-2, 0, -2), index 2 is (2, 0, -2) and index 4, the only raised one, is
    // the centre.
    terrain.cells = 2;
    terrain.size = 4.0f;
    terrain.heights = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    MeshShape shape = Make(terrain);
    ASSERT_EQ(9u, shape.vertices.size());
    EXPECT_EQ(Vector3f(0, 1, 0), shape.vertices[4]) << "the middle height at the middle";
    EXPECT_EQ(Vector3f(-2, 0, -2), shape.vertices[0]);
    EXPECT_EQ(Vector3f(2, 0, -2), shape.vertices[2]) << "rows run along X";
    EXPECT_TRUE(shape.needsNormals);
    EXPECT_FALSE(Make(Kind("grid")).needsNormals) << "a flat grid has its normals";

    struct Bad
    {
        MeshShapeSource source;
        const char* problem;
    };
    // Each source differs from a valid one in a single setting, so the reported problem can only
    // come from that setting. Removing one height leaves 8 of the 9 needed.
    MeshShapeSource wrongHeights = terrain, noCells = Kind("grid"), flatRound = Kind("sphere");
    wrongHeights.heights.pop_back();
    noCells.cells = 0;
    flatRound.rings = 1;
    const Bad bad[] = {{Kind("torus"), "unknown shape \"torus\""},
                       {wrongHeights, "needs 9 heights, not 8"},
                       {noCells, "1 to 1000 cells"},
                       {flatRound, "2 to 1000 rings"}};
    for (const Bad& row : bad)
    {
        MeshShape refused;
        std::string problem;
        EXPECT_FALSE(MakeMeshShape(row.source, refused, problem));
        // Only part of the message is matched, so its other wording can change without breaking
        // the test.
        EXPECT_NE(std::string::npos, problem.find(row.problem)) << problem;
    }
}

// The default resources with every primitive mesh but the capsule's, and
// the default material (without a shader: nothing is drawn here).
const char* const kDefaultResources = R"({
  "output": "kestrom default resources", "path": "library/kestrom default resources",
  "objects": [
    { "name": "Sphere", "class": "Mesh", "id": 10207, "fields": { "m_Name": "New-Sphere.fbx" },
      "build": { "shape": { "kind": "sphere", "segments": 8, "rings": 6 } } },
    { "name": "Cylinder", "class": "Mesh", "id": 10206, "fields": { "m_Name": "New-Cylinder.fbx" },
      "build": { "shape": { "kind": "cylinder", "segments": 8 } } },
    { "name": "Cube", "class": "Mesh", "id": 10202, "fields": { "m_Name": "Cube.fbx" },
      "build": { "shape": { "kind": "cube" } } },
    { "name": "Plane", "class": "Mesh", "id": 10209, "fields": { "m_Name": "New-Plane.fbx" },
      "build": { "shape": { "kind": "grid", "cells": 10, "size": 10 } } },
    { "name": "Diffuse", "class": "Material", "id": 10302, "fields": { "m_Name": "Default-Diffuse.mat" } }
  ] })";

class PrimitiveCreationTest : public DataToolTest
{
protected:
    void SetUp() override
    {
        DataToolTest::SetUp();
        EnsureDataToolEngineStarted();
    }
    void TearDown() override
    {
        // The objects are destroyed before the base fixture takes down what it set up.
        for (GameObject* gameObject : m_Made)
            DestroyGameObjectHierarchy(*gameObject);
        DataToolTest::TearDown();
    }

    // Plain pointers that TearDown destroys. A test that destroys them earlier must also clear
    // this list, or they would be destroyed twice.
    std::vector<GameObject*> m_Made;
};

// Colliders fit themselves to an enabled renderer's box, else to the
// filter's mesh, through the hook the mesh classes install.
TEST_F(PrimitiveCreationTest, CollidersFitTheRenderersOrTheFiltersMesh)
{
    // A 4 by 4 grid whose middle point is 3 high, so the box has to come out as (4, 3, 4) with its
    // centre at half the height, 1.5. The uneven shape keeps a default-sized box from passing.
    MeshShapeSource source = Kind("grid");
    source.cells = 2;
    source.size = 4.0f;
    source.heights = {0, 0, 0, 0, 3, 0, 0, 0, 0};
    MeshShape shape = Make(source);
    MadeObjects made;
    Mesh* mesh = made.Produce<Mesh>();
    mesh->SetVertices(shape.vertices.data(), shape.vertices.size());
    mesh->SetTriangles(shape.triangles.data(), shape.triangles.size(), 0, false);

    // With the renderer enabled the collider takes the renderer's box, otherwise the filter's
    // mesh. Both ways must give the same result here.
    for (bool rendererEnabled : {true, false})
    {
        GameObject* gameObject = CreateGameObject("Fitted", "MeshFilter", "MeshRenderer", nullptr);
        m_Made.push_back(gameObject);
        // The mesh and the enabled state are set before the collider is added, because the
        // collider is fitted as it is added.
        gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
        gameObject->QueryComponent<MeshRenderer>()->SetEnabled(rendererEnabled);
        std::string error;
        BoxCollider* box = static_cast<BoxCollider*>(AddComponentByName(*gameObject, "BoxCollider", &error));
        ASSERT_NE(nullptr, box) << error;
        EXPECT_EQ(Vector3f(4, 3, 4), box->GetSize()) << rendererEnabled;
        EXPECT_EQ(Vector3f(0, 1.5f, 0), box->GetCenter()) << rendererEnabled;
    }
    // The game objects refer to the mesh, so they go first and the mesh last. Clearing the list
    // keeps TearDown from destroying them again.
    for (GameObject* gameObject : m_Made)
        DestroyGameObjectHierarchy(*gameObject);
    m_Made.clear();
    made.DestroySurvivors();
}

// The process-wide builtin table can be built once: one test covers the kinds.
TEST_F(PrimitiveCreationTest, EachKindGetsItsNameComponentsMeshColliderAndMaterial)
{
    ASSERT_TRUE(Build({{"DefaultResources.json", kDefaultResources}})) << ::testing::PrintToString(m_Errors);
    // Points the library path named in the JSON at the file just built in the test's folder. This
    // is done before the builtin resources are initialised, so that they are read from there.
    Manager().SetPathRemap("library/kestrom default resources", Folder() + "/kestrom default resources");
    GetBuiltinResourceManager().InitializeResources();
    Object* material = GetBuiltinMaterial("Default-Diffuse.mat");
    ASSERT_NE(nullptr, material);

    struct Row
    {
        int type;
        const char* name;
        int colliderClass;
        const char* mesh;
    };
    // The null mesh marks the capsule, which the resource file leaves out. The row order matters:
    // the checks after the loop pick objects from m_Made by row number.
    const Row rows[] = {{kPrimitiveSphere, "Sphere", ClassID(SphereCollider), "New-Sphere.fbx"},
                        {kPrimitiveCapsule, "Capsule", ClassID(CapsuleCollider), nullptr},
                        {kPrimitiveCylinder, "Cylinder", ClassID(CapsuleCollider), "New-Cylinder.fbx"},
                        {kPrimitiveCube, "Cube", ClassID(BoxCollider), "Cube.fbx"},
                        {kPrimitivePlane, "Plane", ClassID(MeshCollider), "New-Plane.fbx"}};
    for (const Row& row : rows)
    {
        // A new capture for each row, so the capsule's expected error is not counted against the
        // kinds after it.
        LogCapture log;
        GameObject* gameObject = CreatePrimitive(row.type);
        ASSERT_NE(nullptr, gameObject) << row.name;
        m_Made.push_back(gameObject);
        EXPECT_STREQ(row.name, gameObject->GetName());
        // The component order is part of what is checked: the collider comes after the filter,
        // whose mesh it is fitted to, and before the renderer.
        const int order[] = {ClassID(Transform), ClassID(MeshFilter), row.colliderClass, ClassID(MeshRenderer)};
        ASSERT_EQ(4, gameObject->GetComponentCount()) << row.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(order[i], gameObject->GetComponentClassIDAtIndex(i)) << row.name << " component " << i;

        // For the capsule the expected mesh is null: the object is still made with its four
        // components and material, and only the mesh is absent and logged.
        Mesh* expected = row.mesh != nullptr ? dynamic_pptr_cast<Mesh>(GetBuiltinMesh(row.mesh)) : nullptr;
        EXPECT_EQ(expected, static_cast<Mesh*>(gameObject->QueryComponent<MeshFilter>()->GetSharedMesh()));
        MeshRenderer& renderer = *gameObject->QueryComponent<MeshRenderer>();
        EXPECT_EQ(expected, static_cast<Mesh*>(renderer.GetSharedMesh())) << "the filter hands its mesh over";
        ASSERT_EQ(1, renderer.GetMaterialCount());
        EXPECT_EQ(material, static_cast<Object*>(renderer.GetMaterial(0)));
        if (row.mesh == nullptr)
            EXPECT_TRUE(log.Contains("The resource New-Capsule.fbx could not be loaded from the resource file!"));
        else
            EXPECT_EQ(0, log.CountOfType(LogType_Error)) << row.name;
    }

    // Colliders sized to their meshes.
    EXPECT_FLOAT_EQ(0.5f, m_Made[0]->QueryComponent<SphereCollider>()->GetRadius());
    // The cylinder uses a capsule collider: its mesh has half sizes of 0.5 and 1.0, which give
    // radius 0.5 and height 2. The capsule itself, m_Made[1], is left out since it had no mesh to
    // be fitted to.
    CapsuleCollider& cylinder = *m_Made[2]->QueryComponent<CapsuleCollider>();
    EXPECT_FLOAT_EQ(0.5f, cylinder.GetRadius());
    EXPECT_FLOAT_EQ(2.0f, cylinder.GetHeight());
    EXPECT_EQ(Vector3f(1, 1, 1), m_Made[3]->QueryComponent<BoxCollider>()->GetSize());
    // The plane's collider refers to the same builtin mesh object that the filter shows, not to a
    // copy.
    EXPECT_EQ(GetBuiltinMesh("New-Plane.fbx"),
              static_cast<Object*>(m_Made[4]->QueryComponent<MeshCollider>()->GetSharedMesh()));

    // Unknown kinds give null, and nothing is added to m_Made for TearDown to destroy.
    for (int type : {5, -1})
        EXPECT_EQ(nullptr, CreatePrimitive(type)) << type;
}

} // namespace
