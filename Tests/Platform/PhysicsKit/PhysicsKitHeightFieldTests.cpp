// The kit's height fields: samples placed from the shape's pose at rows
// along X and columns along Z, the tessellation flag's diagonal, contacts
// with the samples' material, refused descriptors, and refreshed samples.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Tests/Platform/PhysicsKit/KitSceneTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using namespace physkit;

struct HeightFieldTest : KitSceneTest
{
    void TearDown() override
    {
        KitSceneTest::TearDown();
        EXPECT_EQ(0, GetHeightFieldCount());
    }

    // A static actor at the position carrying the field with the scales.
    Actor* MakeGround(HeightField* field, const Vector3f& position, float heightScale, float rowScale,
                      float columnScale, int highBits = 0)
    {
        ShapeDesc shape;
        shape.type = kShapeHeightField;
        shape.heightField = field;
        shape.heightScale = heightScale;
        shape.rowScale = rowScale;
        shape.columnScale = columnScale;
        shape.materialIndexHighBits = highBits;
        const ShapeDesc* shapes[] = {&shape};
        ActorDesc desc;
        desc.globalPose.position = position;
        desc.shapes = shapes;
        desc.shapeCount = 1;
        return scene->CreateActor(desc);
    }

    // Where a ray straight down from high above (x, z) meets the scene.
    bool HeightAt(float x, float z, float& outHeight)
    {
        RaycastHit hit;
        if (!scene->RaycastClosestShape(Vector3f(x, 100.0f, z), Vector3f(0.0f, -1.0f, 0.0f), kAllShapes, ~0u,
                                        1000.0f, hit))
            return false;
        outHeight = hit.point.y;
        return true;
    }

};

// Samples row by row, each with the flag byte given.
std::vector<HeightFieldSample> Samples(const std::vector<int16_t>& heights, uint8_t material0 = 0x80,
                                       uint8_t material1 = 0)
{
    std::vector<HeightFieldSample> samples;
    for (int16_t height : heights)
        samples.push_back(HeightFieldSample{height, material0, material1});
    return samples;
}

HeightFieldDesc Desc(uint32_t rows, uint32_t columns, const std::vector<HeightFieldSample>& samples)
{
    HeightFieldDesc desc;
    desc.rows = rows;
    desc.columns = columns;
    desc.samples = samples.data();
    return desc;
}

TEST_F(HeightFieldTest, ARayDownAtEverySampleOfASlopedFieldHitsItsHeight)
{
    // 5 rows (X) by 4 columns (Z), sloped along both, and a dip.
    const uint32_t rows = 5, columns = 4;
    std::vector<int16_t> heights;
    for (uint32_t i = 0; i < rows; ++i)
        for (uint32_t j = 0; j < columns; ++j)
            heights.push_back(int16_t(100 * i + 30 * j - (i == 2 && j == 1 ? 250 : 0)));
    const std::vector<HeightFieldSample> samples = Samples(heights);
    HeightField* field = CreateHeightField(Desc(rows, columns, samples));
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(5u, field->GetRows());
    EXPECT_EQ(130, field->GetSample(1, 1).height);
    const Vector3f origin(-3.0f, 2.0f, 7.0f);
    const float heightScale = 0.01f, rowScale = 2.0f, columnScale = 3.0f;
    ASSERT_NE(nullptr, MakeGround(field, origin, heightScale, rowScale, columnScale));
    scene->FlushCaches();
    for (uint32_t i = 0; i < rows; ++i)
    {
        for (uint32_t j = 0; j < columns; ++j)
        {
            // A ray exactly on the field's outer edge may slip past it: nudged inwards.
            const float inX = i == 0 ? 1e-4f : (i == rows - 1 ? -1e-4f : 0.0f);
            const float inZ = j == 0 ? 1e-4f : (j == columns - 1 ? -1e-4f : 0.0f);
            float height = 0.0f;
            ASSERT_TRUE(HeightAt(origin.x + i * rowScale + inX, origin.z + j * columnScale + inZ, height))
                << i << ", " << j;
            EXPECT_NEAR(origin.y + heights[i * columns + j] * heightScale, height, 1e-3f) << i << ", " << j;
        }
    }
    float outside = 0.0f;
    EXPECT_FALSE(HeightAt(origin.x - 0.5f, origin.z, outside)) << "nothing before row 0";
    ReleaseHeightField(field);
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(HeightFieldTest, TheTessellationFlagPicksTheDiagonalOfAQuad)
{
    // One quad whose far corner (1, 1) is raised: the diagonal through it
    // lifts the quad's centre to half its height, the other leaves it flat.
    struct Case
    {
        uint8_t flags;
        float centre;
    };
    const Case cases[] = {{0x80, 5.0f}, {0x00, 0.0f}};
    for (const Case& c : cases)
    {
        const std::vector<HeightFieldSample> samples = Samples({0, 0, 0, 1000}, c.flags);
        HeightField* field = CreateHeightField(Desc(2, 2, samples));
        Actor* ground = MakeGround(field, Vector3f(0.0f, 0.0f, 0.0f), 0.01f, 4.0f, 4.0f);
        scene->FlushCaches();
        float height = -1.0f;
        ASSERT_TRUE(HeightAt(2.0f, 2.0f, height));
        EXPECT_NEAR(c.centre, height, 1e-3f) << "flags " << int(c.flags);
        scene->ReleaseActor(ground);
        ReleaseHeightField(field);
    }
}

// A ray along a long field (3 rows by 300,000 columns, along Z; flat from
// row 0 to row 1, rising from 0 to 1 by row 2) walks the cells under it and
// tests the triangles of those at its height, charged to the query: one
// alongside the slope and within its heights (0.4 above it) tests them to
// the query's allowance, one above the flat cells walks cells to their
// allowance, one sloping onto the far end tests the few cells where it
// comes down; each with its one error where the allowance is spent.
TEST_F(HeightFieldTest, ARayAlongALongFieldIsChargedToItsQuery)
{
    const uint32_t columns = 300000;
    std::vector<int16_t> heights(3 * columns, 0);
    std::fill(heights.begin() + 2 * columns, heights.end(), int16_t(100));
    const std::vector<HeightFieldSample> samples = Samples(heights);
    HeightField* field = CreateHeightField(Desc(3, columns, samples));
    ASSERT_NE(nullptr, field);
    const struct
    {
        const char* name;
        float x, fromY, toY, length;
        bool hits;
        int64_t testedAtLeast, testedAtMost;
        size_t errors;
    } rays[] = {
        {"alongside the slope", 1.1f, 0.5f, 0.5f, 299000.0f, false, 4096, 4096, 1},
        {"above the flat, some way", 0.5f, 0.5f, 0.5f, 20000.0f, false, 0, 0, 0},
        {"above the flat, all along", 0.5f, 0.5f, 0.5f, 299000.0f, false, 0, 0, 1},
        {"sloping onto the flat", 0.5f, 1.0f, 0.0f, 15000.0f, true, 1, 64, 0},
    };
    for (const auto& ray : rays)
    {
        ReplaceScene();
        ASSERT_NE(nullptr, MakeGround(field, Vector3f(0.0f, 0.0f, 0.0f), 0.01f, 1.0f, 1.0f));
        scene->FlushCaches();
        const Vector3f from(ray.x, ray.fromY, 0.5f);
        Vector3f direction(0.0f, ray.toY - ray.fromY, ray.length);
        const float length = Magnitude(direction);
        direction /= length;
        RaycastHit hit;
        EXPECT_EQ(ray.hits, scene->RaycastClosestShape(from, direction, kAllShapes, ~0u, length * 1.01f, hit))
            << ray.name;
        if (ray.hits)
        {
            EXPECT_NEAR(0.5f + ray.length, hit.point.z, 0.1f) << ray.name;
        }
        EXPECT_GE(scene->GetTrianglesTestedLastQuery(), ray.testedAtLeast) << ray.name;
        EXPECT_LE(scene->GetTrianglesTestedLastQuery(), ray.testedAtMost) << ray.name;
        EXPECT_EQ(ray.errors, errors.Count("Physics query budget exceeded")) << ray.name;
    }
    ReplaceScene();
    ReleaseHeightField(field);
}

TEST_F(HeightFieldTest, ABallRestsOnTheFieldAndBouncesWithTheSamplesMaterial)
{
    // The shape's own material (index 0) does not bounce; the samples name
    // material 2 (with high bits 0) or 130 (high bits 128), which does.
    MaterialDesc bouncy;
    bouncy.restitution = 1.0f;
    bouncy.restitutionCombineMode = 3;
    std::vector<Material*> made;
    for (int i = 1; i <= 130; ++i)
        made.push_back(scene->CreateMaterial(i == 2 || i == 130 ? bouncy : MaterialDesc()));
    ASSERT_EQ(130, made.back()->GetMaterialIndex());

    struct Case
    {
        uint8_t material;
        int highBits;
        bool bounces;
    };
    const Case cases[] = {{0, 0, false}, {2, 0, true}, {2, 128, true}, {1, 0, false}};
    for (const Case& c : cases)
    {
        const std::vector<HeightFieldSample> samples =
            Samples({100, 100, 100, 100, 100, 100, 100, 100, 100}, uint8_t(0x80 | c.material), c.material);
        HeightField* field = CreateHeightField(Desc(3, 3, samples));
        Actor* ground = MakeGround(field, Vector3f(0.0f, 0.0f, 0.0f), 0.01f, 5.0f, 5.0f, c.highBits);
        ShapeDesc ball;
        ball.type = kShapeSphere;
        ball.radius = 0.5f;
        const ShapeDesc* ballShapes[] = {&ball};
        BodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1, 1, 1);
        ActorDesc ballDesc;
        ballDesc.globalPose.position = Vector3f(4.0f, 3.0f, 6.0f);
        ballDesc.body = &body;
        ballDesc.shapes = ballShapes;
        ballDesc.shapeCount = 1;
        Actor* ballActor = scene->CreateActor(ballDesc);
        float highestAfterTouch = 0.0f;
        bool touched = false;
        for (int i = 0; i < 150; ++i)
        {
            scene->Simulate(0.02f);
            const float y = ballActor->GetGlobalPose().position.y;
            touched = touched || y < 1.6f;
            if (touched)
                highestAfterTouch = std::max(highestAfterTouch, y);
        }
        ASSERT_TRUE(touched);
        if (c.bounces)
            EXPECT_GT(highestAfterTouch, 2.5f) << "material " << int(c.material) << " high bits " << c.highBits;
        else
            EXPECT_NEAR(1.5f, ballActor->GetGlobalPose().position.y, 0.05f)
                << "resting on the field at height 1, material " << int(c.material);
        scene->ReleaseActor(ballActor);
        scene->ReleaseActor(ground);
        ReleaseHeightField(field);
    }
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(HeightFieldTest, HostileDescriptorsAreRefusedAndRefreshedSamplesReachNewShapesOnly)
{
    const std::vector<HeightFieldSample> samples = Samples({0, 0, 0, 0, 0, 0});
    HeightFieldDesc oneRow = Desc(1, 6, samples);
    HeightFieldDesc noSamples = Desc(2, 3, samples);
    noSamples.samples = nullptr;
    HeightFieldDesc shortStride = Desc(2, 3, samples);
    shortStride.sampleStride = 2;
    HeightFieldDesc otherFormat = Desc(2, 3, samples);
    otherFormat.format = 2;
    HeightFieldDesc huge = Desc(0x10000, 0x10000, samples);
    for (const HeightFieldDesc* desc : {&oneRow, &noSamples, &shortStride, &otherFormat, &huge})
        EXPECT_EQ(nullptr, CreateHeightField(*desc));
    EXPECT_EQ(5u, errors.errors.size());
    EXPECT_EQ(0, GetHeightFieldCount());

    HeightField* field = CreateHeightField(Desc(2, 3, samples));
    Actor* before = MakeGround(field, Vector3f(0.0f, 0.0f, 0.0f), 0.01f, 1.0f, 1.0f);
    EXPECT_FALSE(field->LoadFromDesc(oneRow));
    const std::vector<HeightFieldSample> raised = Samples({500, 500, 500, 500, 500, 500});
    ASSERT_TRUE(field->LoadFromDesc(Desc(2, 3, raised)));
    EXPECT_EQ(500, field->GetSample(1, 2).height);
    Actor* after = MakeGround(field, Vector3f(10.0f, 0.0f, 0.0f), 0.01f, 1.0f, 1.0f);
    ReleaseHeightField(field);
    scene->FlushCaches();
    float height = -1.0f;
    ASSERT_TRUE(HeightAt(0.5f, 0.5f, height));
    EXPECT_NEAR(0.0f, height, 1e-3f) << "the older shape keeps its samples";
    ASSERT_TRUE(HeightAt(10.5f, 0.5f, height));
    EXPECT_NEAR(5.0f, height, 1e-3f);
    scene->ReleaseActor(before);
    scene->ReleaseActor(after);
}

} // namespace
