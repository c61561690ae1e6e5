// The kit's memory stream and cooking: growth and bounded reads, hostile
// meshes refused before Bullet sees them, damaged streams, and cooked
// meshes that collide and outlive their handles inside the shapes using them.

#include "Platform/PhysicsKit/MemoryStream.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Tests/Platform/PhysicsKit/KitSceneTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

using namespace physkit;

// ---- Memory stream ------------------------------------------------------------------------------------

TEST(MemoryStreamTest, GrowthFollowsTheWriteSizeAndAnExactFitGrowsToo)
{
    // A write that stays below the capacity leaves it alone, as 15 bytes into 16 do. One that
    // reaches or passes it adds 4096 for a small write (16 + 4096 for the exact fit) or twice the
    // write for a larger one (5000 gives 10000).
    struct Case
    {
        uint32_t initial;
        uint32_t write;
        uint32_t capacity;
    };
    const Case cases[] = {{0, 100, 4096}, {0, 4096, 4096}, {0, 5000, 10000}, {16, 16, 16 + 4096}, {16, 15, 16}};
    for (const Case& c : cases)
    {
        MemoryStream stream(nullptr, c.initial);
        std::vector<uint8_t> bytes(c.write, 7);
        stream.StoreBuffer(bytes.data(), c.write);
        EXPECT_EQ(c.capacity, stream.GetCapacity()) << c.initial << " + " << c.write;
        EXPECT_EQ(c.write, stream.GetWritePosition());
    }
}

// A cooked mesh is written a dword at a time: a megabyte of them regrows
// the buffer a few times, not once per 4 KB (which copied the square of
// the bytes), and reads back whole.
TEST(MemoryStreamTest, ALongRunOfSmallWritesRegrowsGeometrically)
{
    MemoryStream stream;
    // A regrowth is noticed by the data pointer changing between writes, so a buffer extended at
    // the same address would not be counted.
    const uint8_t* data = stream.GetData();
    int regrowths = 0;
    // 2^18 dwords are 1,048,576 bytes. Doubling from 4096 gets there in eight or nine regrowths,
    // while adding 4096 each time would take about 256, far over the limit of 20 below.
    const uint32_t dwords = 1u << 18;
    for (uint32_t i = 0; i < dwords; ++i)
    {
        stream.StoreDword(i);
        regrowths += stream.GetData() != data;
        data = stream.GetData();
    }
    EXPECT_LE(regrowths, 20);
    // The reader borrows the first stream's buffer and does not copy it, so that stream must stay
    // alive and unwritten while the reader is in use.
    MemoryStream reader(stream.GetData(), stream.GetWritePosition());
    uint32_t wrong = 0;
    // Mismatches are summed and checked once, so a broken stream gives one failure and not a
    // quarter of a million.
    for (uint32_t i = 0; i < dwords; ++i)
        wrong += reader.ReadDword() != i;
    EXPECT_EQ(0u, wrong);
}

TEST(MemoryStreamTest, ValuesRoundTripAndReadsPastTheCapacityGiveZero)
{
    MemoryStream stream;
    // The values are packed without padding: 1 + 2 + 4 + 4 + 8 = 19 bytes, and the tail brings the
    // stream to 22.
    stream.StoreByte(0xAB).StoreWord(0xBEEF).StoreDword(0xDEADBEEFu).StoreFloat(1.5f).StoreDouble(-2.25);
    const uint8_t tail[3] = {1, 2, 3};
    stream.StoreBuffer(tail, 3);

    // The reader's capacity is the write position, not the writer's larger capacity. Otherwise the
    // reads meant to run out of bytes would find unused buffer behind the tail.
    MemoryStream reader(stream.GetData(), stream.GetWritePosition());
    EXPECT_EQ(0xAB, reader.ReadByte());
    EXPECT_EQ(0xBEEF, reader.ReadWord());
    EXPECT_EQ(0xDEADBEEFu, reader.ReadDword());
    EXPECT_EQ(1.5f, reader.ReadFloat());
    EXPECT_EQ(-2.25, reader.ReadDouble());
    // A read that does not fit returns zero and leaves the position at 19, so the three tail bytes
    // can still be read afterwards.
    uint32_t position = reader.GetReadPosition();
    EXPECT_EQ(0u, reader.ReadDword()) << "three bytes left cannot make a word";
    EXPECT_EQ(position, reader.GetReadPosition());
    uint8_t back[3] = {};
    EXPECT_TRUE(reader.ReadBuffer(back, 3));
    EXPECT_EQ(0, std::memcmp(back, tail, 3));
    // A length that would wrap the 32-bit sum of position and length.
    EXPECT_FALSE(reader.ReadBuffer(back, 0xFFFFFFFFu));
    // The reader now stands at its end, 22. The length refused above would have wrapped the sum to
    // 21, which looks as if it were within the capacity; here eight more bytes simply do not
    // exist.
    EXPECT_EQ(0.0, reader.ReadDouble());
}

// The stream never writes into or frees a buffer it was only lent.
TEST(MemoryStreamTest, WritingOverACallersBufferCopiesIntoItsOwn)
{
    uint8_t lent[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    {
        // The inner block ends the stream before the lent bytes are compared, so the comparison
        // covers its destructor as well as its write.
        MemoryStream stream(lent, sizeof(lent));
        EXPECT_FALSE(stream.OwnsData());
        stream.StoreDword(0x01020304u);
        EXPECT_TRUE(stream.OwnsData());
        EXPECT_NE(lent, stream.GetData());
        // Writing starts at offset 0 of a lent buffer, not behind its eight bytes, so one dword
        // puts the position at 4.
        EXPECT_EQ(4u, stream.GetWritePosition());
    }
    for (uint8_t byte : lent)
        EXPECT_EQ(9, byte);
}

// ---- Cooking ----------------------------------------------------------------------------------------------

// A 2 x 2 quad at y = 0 facing up, and a unit pyramid.
const float kQuadPoints[] = {-1, 0, -1, -1, 0, 1, 1, 0, 1, 1, 0, -1};
// The triangles share the edge 0-2. In this order (p1 - p0) x (p2 - p0) is (0, 4, 0) for both,
// which points up; the winding test below relies on this order.
const uint32_t kQuadTriangles[] = {0, 1, 2, 0, 2, 3};

// The descriptor only points at the arrays above, which live as long as the program, so it can be
// returned and copied freely. Tests change single fields of it.
MeshDesc QuadDesc()
{
    MeshDesc desc;
    desc.vertexCount = 4;
    desc.triangleCount = 2;
    desc.points = kQuadPoints;
    desc.triangles = kQuadTriangles;
    return desc;
}

using CookingTest = KitSceneTest;

TEST_F(CookingTest, HostileMeshesAreRefusedWithAnErrorAndWriteNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float nanPoints[] = {-1, 0, -1, -1, nan, 1, 1, 0, 1, 1, 0, -1};
    const float infPoints[] = {-1, 0, -1, -1, 0, 1, inf, 0, 1, 1, 0, -1};
    // Four vertices allow indices 0 to 3, so 4 is the first one out of range.
    const uint32_t outOfRange[] = {0, 1, 2, 0, 2, 4};
    // Adding one to this index wraps to 0, so a check that compares index + 1 with the vertex
    // count would let it through.
    const uint32_t huge[] = {0, 1, 0xFFFFFFFFu, 0, 2, 3};
    struct Case
    {
        const char* name;
        MeshDesc desc;
        const char* error;
    };
    std::vector<Case> cases;
    // Each case is a valid quad with one thing changed, so the expected error can only come from
    // that change. The cases keep pointers to the local arrays above, which must outlive the loop.
    auto add = [&](const char* name, const char* error, auto change) {
        MeshDesc desc = QuadDesc();
        change(desc);
        cases.push_back({name, desc, error});
    };
    add("index out of range", "index out of range", [&](MeshDesc& d) { d.triangles = outOfRange; });
    add("index near 2^32", "index out of range", [&](MeshDesc& d) { d.triangles = huge; });
    add("NaN vertex", "not finite", [&](MeshDesc& d) { d.points = nanPoints; });
    add("infinite vertex", "not finite", [&](MeshDesc& d) { d.points = infPoints; });
    add("no triangles", "no vertices or no triangles", [](MeshDesc& d) { d.triangleCount = 0; });
    add("no vertices", "no vertices or no triangles", [](MeshDesc& d) { d.vertexCount = 0; });
    add("null points", "no vertices or no triangles", [](MeshDesc& d) { d.points = nullptr; });
    add("null triangles", "no vertices or no triangles", [](MeshDesc& d) { d.triangles = nullptr; });
    // A point is three floats, 12 bytes, so a stride of 8 would make neighbouring points overlap.
    add("short stride", "stride", [](MeshDesc& d) { d.pointStrideBytes = 8; });
    // At 12 bytes a triangle this count needs 0x300000000 bytes, which is 0 in 32 bits. The index
    // array still holds only two triangles, so the refusal has to come before the indices are
    // read.
    add("too large", "too large", [](MeshDesc& d) { d.triangleCount = 0x40000000u; });

    for (const Case& c : cases)
    {
        for (bool convex : {false, true})
        {
            errors.errors.clear();
            MemoryStream stream;
            const bool cooked = convex ? CookConvexMesh(c.desc, stream) : CookTriangleMesh(c.desc, stream);
            EXPECT_FALSE(cooked) << c.name << (convex ? " (convex)" : "");
            EXPECT_EQ(0u, stream.GetWritePosition()) << c.name;
            // This must stop the test on failure, because the next line reads the first error.
            ASSERT_EQ(1u, errors.errors.size()) << c.name;
            EXPECT_NE(std::string::npos, errors.errors[0].find(c.error)) << errors.errors[0];
        }
    }
}

TEST_F(CookingTest, DamagedStreamsMakeNoMesh)
{
    MemoryStream good;
    ASSERT_TRUE(CookTriangleMesh(QuadDesc(), good));
    const uint32_t size = good.GetWritePosition();
    struct Case
    {
        const char* name;
        uint32_t length;
        int corruptOffset;
        uint32_t value;
    };
    // The 16-byte header has the version at offset 4, the vertex count at 8 and the triangle count
    // at 12; vertices and then indices follow. The last dword is therefore the last index, and
    // setting it to 4 passes the quad's highest vertex, 3. An offset of -1 changes nothing and
    // leaves the length to do the damage.
    const Case cases[] = {
        {"truncated payload", size - 4, -1, 0},
        {"header only", 8, -1, 0},
        {"empty", 0, -1, 0},
        {"wrong version", size, 4, 99},
        {"vertex count beyond the stream", size, 8, 0x7FFFFFFFu},
        {"triangle count beyond the stream", size, 12, 0x7FFFFFFFu},
        {"index out of range", size, int(size) - 4, 4},
    };
    for (const Case& c : cases)
    {
        // Each case damages a fresh copy, so no damage carries over to the next.
        std::vector<uint8_t> bytes(good.GetData(), good.GetData() + size);
        if (c.corruptOffset >= 0)
            std::memcpy(&bytes[size_t(c.corruptOffset)], &c.value, 4);
        MemoryStream stream(bytes.data(), c.length);
        errors.errors.clear();
        EXPECT_EQ(nullptr, CreateTriangleMesh(stream)) << c.name;
        EXPECT_EQ(1u, errors.errors.size()) << c.name;
    }
    MemoryStream triangles(good.GetData(), size);
    EXPECT_EQ(nullptr, CreateConvexMesh(triangles)) << "a triangle stream is not a convex one";
    // Both counts are of live handles, so zero shows that no refused stream left a half-made mesh
    // behind.
    EXPECT_EQ(0, GetTriangleMeshCount());
    EXPECT_EQ(0, GetConvexMeshCount());
}

TEST_F(CookingTest, ALargeHullIsReducedToTheVertexLimitAndKeepsItsExtent)
{
    // Points on a sphere: every one is on the hull.
    std::vector<float> points;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
        {
            // The half step keeps theta off the poles, where all 40 points of a ring would fall
            // together. The rings nearest the equator still reach x = 0.999.
            float theta = 3.14159265f * (i + 0.5f) / 40.0f, phi = 6.2831853f * j / 40.0f;
            points.insert(points.end(), {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)});
        }
    // Cooking refuses a descriptor without triangles even for a convex mesh, so one is given. The
    // hull is built from all 1600 points, not just these three.
    const uint32_t triangle[] = {0, 1, 2};
    MeshDesc desc;
    desc.vertexCount = uint32_t(points.size() / 3);
    desc.triangleCount = 1;
    desc.points = points.data();
    desc.triangles = triangle;
    MemoryStream stream;
    ASSERT_TRUE(CookConvexMesh(desc, stream));
    MemoryStream reader(stream.GetData(), stream.GetWritePosition());
    ConvexMesh* hull = CreateConvexMesh(reader);
    ASSERT_NE(nullptr, hull);
    EXPECT_LE(hull->GetVertexCount(), int(kMaxConvexHullVertices));
    EXPECT_GE(hull->GetVertexCount(), 12);

    ShapeDesc shape;
    shape.type = kShapeConvex;
    shape.convexMesh = hull;
    ActorDesc actorDesc;
    const ShapeDesc* shapes[] = {&shape};
    actorDesc.shapes = shapes;
    actorDesc.shapeCount = 1;
    Actor* actor = scene->CreateActor(actorDesc);
    ASSERT_NE(nullptr, actor);
    RaycastHit hit;
    ASSERT_TRUE(actor->GetShape(0)->Raycast(Vector3f(5, 0, 0), Vector3f(-1, 0, 0), 10.0f, hit));
    // The ray starts at x = 5 and the sphere's radius is 1, so a hull that kept its extent is met
    // after about 4.
    EXPECT_NEAR(4.0f, hit.distance, 0.1f);
    scene->ReleaseActor(actor);
    ReleaseConvexMesh(hull);
}

// The mesh's handle goes first; the shape made from it still collides.
TEST_F(CookingTest, AMeshShapeKeepsItsDataAfterTheHandleIsReleasedAndHoldsASphere)
{
    MeshDesc desc = QuadDesc();
    MemoryStream stream;
    ASSERT_TRUE(CookTriangleMesh(desc, stream));
    MemoryStream reader(stream.GetData(), stream.GetWritePosition());
    TriangleMesh* mesh = CreateTriangleMesh(reader);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(1, GetTriangleMeshCount());
    EXPECT_EQ(2, mesh->GetTriangleCount());

    ShapeDesc ground;
    ground.type = kShapeMesh;
    ground.triangleMesh = mesh;
    ground.meshFlags = kMeshSmoothSphereCollisions;
    const ShapeDesc* groundShapes[] = {&ground};
    ActorDesc groundDesc;
    groundDesc.shapes = groundShapes;
    groundDesc.shapeCount = 1;
    Actor* groundActor = scene->CreateActor(groundDesc);
    ASSERT_NE(nullptr, groundActor);
    EXPECT_EQ(mesh, groundActor->GetShape(0)->GetTriangleMesh());
    EXPECT_EQ(1u, groundActor->GetShape(0)->GetMeshFlags());
    ReleaseTriangleMesh(mesh);
    // The count follows handles, not the data: it drops to zero although the ground shape still
    // collides with the mesh.
    EXPECT_EQ(0, GetTriangleMeshCount());

    ShapeDesc ball;
    ball.type = kShapeSphere;
    ball.radius = 0.25f;
    const ShapeDesc* ballShapes[] = {&ball};
    BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    ActorDesc ballDesc;
    // With z above x the ball lands inside the first triangle, beside the shared diagonal x = z.
    // Its centre falls from 1.0 to the radius, 0.25, in about 0.4 s of the 3 s simulated.
    ballDesc.globalPose.position = Vector3f(0.2f, 1.0f, 0.3f);
    ballDesc.body = &body;
    ballDesc.shapes = ballShapes;
    ballDesc.shapeCount = 1;
    Actor* ballActor = scene->CreateActor(ballDesc);
    for (int i = 0; i < 150; ++i)
        scene->Simulate(0.02f);
    EXPECT_NEAR(0.25f, ballActor->GetGlobalPose().position.y, 0.05f) << "resting on the quad";
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(CookingTest, FlippedWindingAndAShapeWithoutItsMeshAreTheKitsConcern)
{
    MeshDesc desc = QuadDesc();
    desc.flags = kMeshDescFlipNormals;
    MemoryStream stream;
    ASSERT_TRUE(CookTriangleMesh(desc, stream));
    MemoryStream reader(stream.GetData(), stream.GetWritePosition());
    // A read of no bytes into a null buffer must not move the reader, or the header and all that
    // follows would be read from the wrong place.
    reader.ReadBuffer(nullptr, 0);
    uint32_t header[4];
    ASSERT_TRUE(reader.ReadBuffer(header, sizeof(header)));
    float vertices[12];
    ASSERT_TRUE(reader.ReadBuffer(vertices, sizeof(vertices)));
    uint32_t first[3];
    ASSERT_TRUE(reader.ReadBuffer(first, sizeof(first)));
    // Flipping keeps a triangle's first index and swaps the other two, so 0, 1, 2 is stored as 0,
    // 2, 1.
    EXPECT_EQ(0u, first[0]);
    EXPECT_EQ(2u, first[1]);
    EXPECT_EQ(1u, first[2]);

    ShapeDesc missing;
    missing.type = kShapeMesh;
    EXPECT_FALSE(missing.IsValid());
    missing.type = kShapeConvex;
    EXPECT_FALSE(missing.IsValid());
}

} // namespace
