// The terrain collider over the real kit: the heightmap's field with the
// scales a heightmap gives, sample heights where rays land, placement that
// follows the Transform's position only, rebuilds of every collider on a
// change of heights, the default material's bits, tree capsules while the
// game plays, and heightmaps that cannot be indexed refused.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/TerrainCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The fixture owns the terrain data its tests make. Colliders only refer to them, so the data must
// outlive the colliders and are destroyed in TearDown rather than at the end of each test.
class TerrainColliderTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        // The playing state is global and one test turns it off, so it is put back even when that
        // test stops early. The terrain data go after the base teardown, and the fields are
        // counted last, since a heightmap holds its field for as long as it lives.
        SetWorldPlaying(true);
        PhysicsTest::TearDown();
        for (TerrainData* terrain : m_Terrains)
            DestroySingleObject(terrain);
        EXPECT_EQ(0, physkit::GetHeightFieldCount()) << "each heightmap releases its field";
    }

    // Terrain data with the samples, i along x and j along z.
    TerrainData& MakeTerrain(int width, int height, const std::vector<int16_t>& heights, const Vector3f& scale)
    {
        TerrainData* terrain = static_cast<TerrainData*>(Object::Produce(ClassID(TerrainData), 0, nullptr, CreateNormal));
        // The samples are laid out with j running fastest: sample (i, j) is entry i * height + j.
        // The scale's x and z are the distances between samples, its y the height of a full
        // sample.
        terrain->GetHeightmap().SetHeights(width, height, heights, scale);
        m_Terrains.push_back(terrain);
        return *terrain;
    }

    TerrainCollider& MakeCollider(TerrainData& terrain, const Vector3f& position)
    {
        TerrainCollider& collider = Add<TerrainCollider>(MakeAt("Terrain", position));
        // The component is added without terrain data, and assigning them makes the shape. Tests
        // can therefore ask for the shape right after this call, without a step.
        collider.SetTerrainData(PPtr<TerrainData>(&terrain));
        return collider;
    }

    // Where a ray straight down from high above (x, z) meets the scene.
    float HeightAt(float x, float z)
    {
        physkit::RaycastHit hit;
        // The ray starts at y = 500 and is 1000 long, so it covers heights down to -500. A miss
        // gives minus infinity, which no real height can equal, so a hole is not mistaken for
        // ground at 0.
        if (!GetPhysicsScene()->RaycastClosestShape(Vector3f(x, 500.0f, z), Vector3f(0.0f, -1.0f, 0.0f),
                                                    physkit::kAllShapes, ~0u, 1000.0f, hit))
            return -std::numeric_limits<float>::infinity();
        return hit.point.y;
    }

    std::vector<TerrainData*> m_Terrains;
};

TEST_F(TerrainColliderTest, AThreeByThreeHeightmapGivesTheScalesOfItsSamples)
{
    TerrainData& terrain = MakeTerrain(3, 3, std::vector<int16_t>(9, 0), Vector3f(10.0f, 50.0f, 10.0f));
    TerrainCollider& collider = MakeCollider(terrain, Vector3f(0.0f, 0.0f, 0.0f));
    physkit::Shape* shape = collider.GetShapeIfExists();
    ASSERT_NE(nullptr, shape);
    EXPECT_EQ(physkit::kShapeHeightField, shape->GetType());
    EXPECT_FLOAT_EQ(10.0f, shape->GetRowScale());
    EXPECT_FLOAT_EQ(10.0f, shape->GetColumnScale());
    // The height scale turns a stored integer into a height: 50 is what a full sample of 32766
    // stands for, so one unit is 50 / 32766.
    EXPECT_FLOAT_EQ(50.0f / 32766.0f, shape->GetHeightScale());
    EXPECT_EQ(physkit::kMeshSmoothSphereCollisions, shape->GetMeshFlags());
    const Vector3f size = terrain.GetHeightmap().GetSize();
    // Three samples span two gaps, so the size along x and z is (3 - 1) * 10 = 20. The y of 50 is
    // already the full height and is not multiplied.
    EXPECT_EQ(Vector3f(20.0f, 50.0f, 20.0f), size);
    // A sample of 16383 at a height scale of 600 stands about 300 high.
    EXPECT_NEAR(300.0f, 16383 * 600.0f / kHeightmapFullHeight, 0.01f);

    // Stored after the Collider's fields: the terrain data, then the tree flag.
    TypeTree root;
    TypeTreeTransfer types(root, kNoTransferInstructionFlags, nullptr, 0);
    collider.TransferTypeTree(types);
    std::vector<std::pair<std::string, std::string>> fields;
    for (const TypeTree& child : root.children)
        fields.emplace_back(child.fieldName, child.typeName);
    // Entries 0 to 3 are the Collider's own fields, which puts the terrain's two at 4 and 5. The
    // count is asserted first so that those indices exist.
    ASSERT_EQ(6u, fields.size());
    EXPECT_EQ(std::make_pair(std::string("m_TerrainData"), std::string("PPtr<TerrainData>")), fields[4]);
    EXPECT_EQ(std::make_pair(std::string("m_CreateTreeColliders"), std::string("bool")), fields[5]);
    EXPECT_TRUE(collider.GetCreateTreeColliders());
}

TEST_F(TerrainColliderTest, ARayDownAtEverySampleOfASlopedFieldHitsItsHeight)
{
    const int width = 5, height = 4;
    std::vector<int16_t> heights;
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j)
            heights.push_back(int16_t(2000 * i + 700 * j));
    const Vector3f scale(2.0f, 32.766f, 3.0f); // a sample of 1000 stands 1 high
    TerrainData& terrain = MakeTerrain(width, height, heights, scale);
    EXPECT_EQ(heights[1 * height + 2], terrain.GetHeightmap().GetSample(1, 2)) << "sample (1, 2) is entry 6";
    const Vector3f origin(4.0f, -1.0f, -6.0f);
    MakeCollider(terrain, origin);
    Step();
    // Rays exactly on the field's outer edge may slip past it: nudged inwards.
    auto inwards = [](int index, int count) { return index == 0 ? 1e-4f : (index == count - 1 ? -1e-4f : 0.0f); };
    // For sample (1, 2) the value is 2000 + 1400 = 3400, so it stands 3.4 above the origin's y of
    // -1. The ray goes down at x = 4 + 2 = 6, z = -6 + 6 = 0 and must hit at 2.4. The nudge of
    // 1e-4 at the edges changes the height by little more than 1e-4 on these slopes, which the
    // tolerance of 1e-3 takes in.
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j)
            EXPECT_NEAR(origin.y + heights[i * height + j] / 1000.0f,
                        HeightAt(origin.x + 2.0f * i + inwards(i, width), origin.z + 3.0f * j + inwards(j, height)),
                        1e-3f)
                << i << ", " << j;
}

TEST_F(TerrainColliderTest, TheFieldFollowsTheTransformsPositionButNotItsRotationOrScale)
{
    // Only sample (1, 1) is raised, to the full 8, on a quad of 4 x 4. The corners therefore
    // differ, and a field that turned with the Transform would no longer lie under the rays below.
    TerrainData& terrain = MakeTerrain(2, 2, {0, 0, 0, 32766}, Vector3f(4.0f, 8.0f, 4.0f));
    TerrainCollider& collider = MakeCollider(terrain, Vector3f(0.0f, 0.0f, 0.0f));
    Transform& transform = *collider.GetGameObject()->QueryComponent<Transform>();
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.0f));
    transform.SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
    Step();
    EXPECT_NEAR(4.0f, HeightAt(2.0f, 2.0f), 1e-3f) << "the quad's centre, half way up its raised corner";
    EXPECT_NEAR(8.0f, HeightAt(3.999f, 3.999f), 1e-2f);
    transform.SetPosition(Vector3f(10.0f, 1.0f, 0.0f));
    Step();
    // The move by (10, 1, 0) takes the quad's centre from (2, 2) to (12, 2) and lifts its height
    // from 4 to 5. The ray at the old place must then find nothing, which shows that the shape was
    // moved and not made a second time.
    EXPECT_NEAR(5.0f, HeightAt(12.0f, 2.0f), 1e-3f);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), HeightAt(2.0f, 2.0f));
}

TEST_F(TerrainColliderTest, ChangedHeightsRebuildEveryColliderOnTheHeightmap)
{
    TerrainData& terrain = MakeTerrain(2, 2, {0, 0, 0, 0}, Vector3f(1.0f, 32.766f, 1.0f));
    TerrainCollider& first = MakeCollider(terrain, Vector3f(0.0f, 0.0f, 0.0f));
    TerrainCollider& second = MakeCollider(terrain, Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(1, physkit::GetHeightFieldCount()) << "one field for the heightmap";
    // SetHeights changes the samples only; UpdateHeightField is the call that renews the field and
    // has the colliders on this heightmap build their shapes again. Both are needed, in this
    // order.
    terrain.GetHeightmap().SetHeights(2, 2, {3000, 3000, 3000, 3000}, Vector3f(1.0f, 32.766f, 1.0f));
    terrain.GetHeightmap().UpdateHeightField();
    // A shape keeps the samples it was made with: the new heights show only
    // where a collider was built again.
    ASSERT_NE(nullptr, first.GetShapeIfExists());
    ASSERT_NE(nullptr, second.GetShapeIfExists());
    Step();
    // With a height scale of 32.766 / 32766 = 0.001, samples of 3000 stand 3 high. The rays at x =
    // 0.5 and 5.5 land in the middle of the first and the second collider's quad.
    EXPECT_NEAR(3.0f, HeightAt(0.5f, 0.5f), 1e-3f);
    EXPECT_NEAR(3.0f, HeightAt(5.5f, 0.5f), 1e-3f);
    EXPECT_EQ(1, physkit::GetHeightFieldCount());
    // Both are still on the list: a second change reaches them again.
    terrain.GetHeightmap().SetHeights(2, 2, {1000, 1000, 1000, 1000}, Vector3f(1.0f, 32.766f, 1.0f));
    terrain.GetHeightmap().UpdateHeightField();
    Step();
    EXPECT_NEAR(1.0f, HeightAt(0.5f, 0.5f), 1e-3f);
    EXPECT_NEAR(1.0f, HeightAt(5.5f, 0.5f), 1e-3f);
}

TEST_F(TerrainColliderTest, TheDefaultMaterialsLowBitsGoToTheSamplesAndItsHighBitsToTheShape)
{
    // Fill the kit's indices so that the physic material gets index 130.
    physkit::Scene* scene = GetPhysicsScene();
    std::vector<physkit::Material*> fillers;
    // Materials are made until one has index 129, so the next one made is expected to get 130. How
    // many that takes depends on how many the scene already holds, so the loop goes by the index
    // and not by a count.
    while (fillers.empty() || fillers.back()->GetMaterialIndex() < 129)
        fillers.push_back(scene->CreateMaterial(physkit::MaterialDesc()));
    PhysicMaterial* material =
        static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial), 0, nullptr, CreateNormal));
    material->Reset();
    material->AwakeFromLoad(kAwakeFromCreate);
    ASSERT_EQ(130, material->GetMaterialIndex());

    TerrainData& terrain = MakeTerrain(2, 2, {0, 0, 0, 0}, Vector3f(1.0f, 1.0f, 1.0f));
    terrain.GetHeightmap().SetDefaultPhysicMaterial(PPtr<PhysicMaterial>(material));
    TerrainCollider& collider = MakeCollider(terrain, Vector3f(0.0f, 0.0f, 0.0f));
    physkit::Shape* shape = collider.GetShapeIfExists();
    ASSERT_NE(nullptr, shape);
    // The index 130 is split as 128 + 2. A sample keeps the low seven bits, here 2, in both of its
    // material fields, and the shape holds the remaining 128. The 0x80 in the first field is not
    // part of the index.
    EXPECT_EQ(128, shape->GetMaterialIndexHighBits());
    const physkit::HeightFieldSample sample = shape->GetHeightField()->GetSample(1, 1);
    EXPECT_EQ(0x80 | 2, sample.materialIndex0AndTessellation);
    EXPECT_EQ(2, sample.materialIndex1);
    EXPECT_EQ(0, shape->GetMaterial()) << "the shape's own material is the collider's";

    // The order matters: the collider drops its shape before the material its samples refer to is
    // destroyed, and the fillers, made straight in the scene, are released by hand because nothing
    // else owns them.
    collider.Cleanup();
    DestroySingleObject(material);
    for (physkit::Material* filler : fillers)
        scene->ReleaseMaterial(filler);
}

TEST_F(TerrainColliderTest, TreesWithACapsulePrefabGetUprightCapsulesWhileTheGamePlays)
{
    GameObject& pine = MakeAt("Pine", Vector3f(100.0f, 0.0f, 100.0f));
    pine.SetLayer(5);
    CapsuleCollider& capsule = Add<CapsuleCollider>(pine);
    capsule.SetRadius(0.5f);
    capsule.SetHeight(4.0f);
    capsule.SetDirection(0);
    capsule.SetCenter(Vector3f(0.1f, 2.0f, 0.2f));
    GameObject& bush = MakeAt("Bush", Vector3f(200.0f, 0.0f, 200.0f));

    TerrainData& terrain = MakeTerrain(3, 3, std::vector<int16_t>(9, 0), Vector3f(10.0f, 50.0f, 10.0f));
    TreeDatabase& trees = terrain.GetTreeDatabase();
    // An instance picks its prototype by index. The tall tree leaves its index unset and gets the
    // pine, 1 is the bush, which has no capsule, and 2 lies past the end of this list of two.
    trees.GetTreePrototypes() = {{PPtr<GameObject>(&pine), 1.0f}, {PPtr<GameObject>(&bush), 1.0f}};
    TreeInstance tall;
    tall.position = Vector3f(0.5f, 0.1f, 0.25f);
    tall.widthScale = 2.0f;
    tall.heightScale = 1.5f;
    TreeInstance noCapsule;
    noCapsule.index = 1;
    TreeInstance missing;
    missing.index = 2;
    trees.GetInstances() = {tall, noCapsule, missing};

    SetWorldPlaying(false);
    TerrainCollider& editing = MakeCollider(terrain, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(editing.GetTreeShapes().empty()) << "no trees in edit mode";
    // The collider made in edit mode is removed before the next one is built on the same terrain,
    // so that only one field stands in the scene when actors are counted.
    editing.Cleanup();

    SetWorldPlaying(true);
    LogCapture log;
    TerrainCollider& collider = MakeCollider(terrain, Vector3f(1.0f, 2.0f, 3.0f));
    // Only the index past the list is reported. The bush without a capsule is passed over without
    // this message, and neither of the two gets a shape, which leaves one tree out of three
    // instances.
    EXPECT_EQ(1, log.Count("Prototype for tree missing."));
    ASSERT_EQ(1u, collider.GetTreeShapes().size());
    physkit::Shape* tree = collider.GetTreeShapes()[0];
    EXPECT_EQ(physkit::kShapeCapsule, tree->GetType());
    EXPECT_FLOAT_EQ(1.0f, tree->GetRadius()) << "|w| x radius";
    // The prefab's height of 4 times the height scale of 1.5 is 6 from end to end. The kit's
    // capsule counts only the part between its round ends, so twice the radius of 1 is taken off,
    // leaving 4.
    EXPECT_FLOAT_EQ(4.0f, tree->GetHeight()) << "|4 x 1.5| - 2 r";
    EXPECT_EQ(5, tree->GetGroup());
    const physkit::Pose pose = tree->GetGlobalPose();
    // A tree's position is a fraction of the terrain's size of (20, 50, 20), added to the
    // collider's place. The capsule's centre is scaled on top, x and z by the width scale and y by
    // the height scale. That gives x = 1 + 10 + 0.2 = 11.2, y = 2 + 5 + 3 = 10 and z = 3 + 5 + 0.4
    // = 8.4.
    EXPECT_NEAR(1.0f + 20.0f * 0.5f + 2.0f * 0.1f, pose.position.x, 1e-4f);
    EXPECT_NEAR(2.0f + 50.0f * 0.1f + 1.5f * 2.0f, pose.position.y, 1e-4f);
    EXPECT_NEAR(3.0f + 20.0f * 0.25f + 2.0f * 0.2f, pose.position.z, 1e-4f);
    // A w of 1 or -1 both mean no rotation, hence the absolute value.
    EXPECT_NEAR(1.0f, std::fabs(pose.rotation.w), 1e-5f) << "upright, whatever the prefab's direction";
    const int actorsWithTree = GetPhysicsScene()->GetActorCount();
    collider.Cleanup();
    EXPECT_EQ(actorsWithTree - 2, GetPhysicsScene()->GetActorCount()) << "the field's actor and the tree's go";
}

TEST_F(TerrainColliderTest, HeightmapsThatCannotBeIndexedMakeNoFieldAndSayWhy)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        int width;
        int height;
        size_t samples;
        Vector3f scale;
        const char* message;
    };
    // Two cases are chosen to get past a careless product check. 0x10000 * 0x10000 is 2^32, which
    // wraps to 0 in 32 bits and would match the 0 samples given. -2 * -3 is 6 and matches its 6
    // samples, so only the check on each side's size can refuse it.
    const Case cases[] = {
        {"one row", 1, 4, 4, Vector3f(1, 1, 1), "at least 2 x 2"},
        {"too few samples", 3, 3, 8, Vector3f(1, 1, 1), "width x height"},
        {"too many samples", 2, 2, 5, Vector3f(1, 1, 1), "width x height"},
        {"a count that overflows int", 0x10000, 0x10000, 0, Vector3f(1, 1, 1), "width x height"},
        {"negative", -2, -3, 6, Vector3f(1, 1, 1), "at least 2 x 2"},
        {"no finite scale", 2, 2, 4, Vector3f(1, nan, 1), "not finite"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        TerrainData& terrain = MakeTerrain(c.width, c.height, std::vector<int16_t>(c.samples, 7), c.scale);
        TerrainCollider& collider = MakeCollider(terrain, Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(nullptr, collider.GetShapeIfExists()) << c.name;
        // The capture covers both setting the heights and making the collider, and the reason must
        // be logged once over the two.
        EXPECT_EQ(1, log.Count(c.message)) << c.name;
        // An explicit update must not make the field after all. The refused terrain data of
        // earlier rounds still exist at this point, so the count of 0 covers them too.
        terrain.GetHeightmap().UpdateHeightField();
        EXPECT_EQ(0, physkit::GetHeightFieldCount()) << c.name;
    }
}

} // namespace
