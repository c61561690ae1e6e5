// The kit's walks of a mesh's tree against Bullet's own: under any box and
// along any ray they hand the same triangles in the same order (so queries
// within their allowance and steps find what Bullet finds), and they stop
// at the first triangle their receiver refuses. A height field's walks
// likewise: the cells under a box as Bullet's, and along a ray the hits
// Bullet's own walk finds.

#include "Platform/PhysicsKit/PhysicsKitMeshWalk.h"

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using physkit::StoppableTriangles;

struct Handed
{
    int part, index;
    float corners[9];
    bool operator==(const Handed& other) const
    {
        if (part != other.part || index != other.index)
            return false;
        for (int i = 0; i < 9; ++i)
            if (corners[i] != other.corners[i])
                return false;
        return true;
    }
};

// Records what a walk hands; stops once it holds `stopAfter`, or once told
// of more than `nodeLimit` nodes.
struct Recorder final : StoppableTriangles
{
    explicit Recorder(size_t stopAfter = SIZE_MAX, int nodeLimit = INT32_MAX)
        : stopAfter(stopAfter), nodeLimit(nodeLimit)
    {
    }
    bool Stopped() override
    {
        ++asked;
        return handed.size() >= stopAfter;
    }
    bool Walked(int walked) override
    {
        nodes += walked;
        return nodes <= nodeLimit;
    }
    void processTriangle(btVector3* triangle, int part, int index) override
    {
        Handed one{part, index, {}};
        for (int corner = 0; corner < 3; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                one.corners[3 * corner + axis] = triangle[corner][axis];
        handed.push_back(one);
    }
    size_t stopAfter;
    int nodeLimit;
    int nodes = 0;
    size_t asked = 0;
    std::vector<Handed> handed;
};

// A mesh as the kit cooks one: 32-bit indices, float points, a quantized tree.
struct Mesh
{
    Mesh(std::vector<float> points, std::vector<int> indices) : points(std::move(points)), indices(std::move(indices))
    {
        arrays = std::make_unique<btTriangleIndexVertexArray>(int(this->indices.size() / 3), this->indices.data(),
                                                              3 * int(sizeof(int)), int(this->points.size() / 3),
                                                              this->points.data(), 3 * int(sizeof(float)));
        shape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true);
    }
    std::vector<float> points;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

// A rolling 40 x 40 grid over [0, 40] x [0, 40] and a cloud of 600 small
// triangles scattered above it: a tree of uneven depth.
Mesh RollingMeshAndCloud()
{
    std::vector<float> points;
    std::vector<int> indices;
    const int cells = 40;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            points.insert(points.end(), {float(x), std::sin(x * 0.4f) + std::cos(z * 0.3f), float(z)});
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
        {
            const int i = z * (cells + 1) + x;
            indices.insert(indices.end(), {i, i + cells + 1, i + 1, i + 1, i + cells + 1, i + cells + 2});
        }
    uint32_t seed = 12345u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int t = 0; t < 600; ++t)
    {
        const float x = 40.0f * next(), y = 2.0f + 8.0f * next(), z = 40.0f * next();
        const int first = int(points.size() / 3);
        points.insert(points.end(), {x, y, z, x + next(), y + next(), z, x, y - next(), z + next()});
        indices.insert(indices.end(), {first, first + 1, first + 2});
    }
    return Mesh(std::move(points), std::move(indices));
}

TEST(PhysicsKitMeshWalkTest, UnderABoxTheWalkHandsBulletsTrianglesInBulletsOrder)
{
    const Mesh mesh = RollingMeshAndCloud();
    const struct
    {
        const char* name;
        btVector3 low, high;
        bool meets;
    } boxes[] = {
        {"the whole mesh", btVector3(-1, -5, -1), btVector3(41, 20, 41), true},
        {"a capsule's bounds", btVector3(10.2f, -2.5f, 10.7f), btVector3(12.3f, 1.0f, 12.9f), true},
        {"a thin slab through the cloud", btVector3(-10, 5.0f, -10), btVector3(50, 5.01f, 50), true},
        {"an upright line", btVector3(20.5f, -3.0f, 20.5f), btVector3(20.5f, 3.0f, 20.5f), true},
        {"beyond the mesh", btVector3(100, 100, 100), btVector3(101, 101, 101), false},
        {"around the mesh's far corner", btVector3(39.5f, -5, 39.5f), btVector3(80, 80, 80), true},
    };
    for (const auto& box : boxes)
    {
        Recorder bullet, kit;
        mesh.shape->processAllTriangles(&bullet, box.low, box.high);
        physkit::WalkMeshInBox(*mesh.shape, box.low, box.high, kit);
        EXPECT_EQ(box.meets, !kit.handed.empty()) << box.name;
        EXPECT_TRUE(bullet.handed == kit.handed) << box.name << ": Bullet " << bullet.handed.size() << ", kit "
                                                 << kit.handed.size();
    }
}

TEST(PhysicsKitMeshWalkTest, AlongARayTheWalkHandsBulletsTrianglesInBulletsOrder)
{
    const Mesh mesh = RollingMeshAndCloud();
    const struct
    {
        const char* name;
        btVector3 from, to;
        bool meets;
    } rays[] = {
        {"straight down", btVector3(13.3f, 20, 17.6f), btVector3(13.3f, -20, 17.6f), true},
        {"diagonal across", btVector3(-5, 15, -5), btVector3(45, -3, 45), true},
        {"level through the cloud, along x", btVector3(-5, 6, 20.5f), btVector3(45, 6, 20.5f), true},
        {"level, backwards along z", btVector3(7.25f, 1.0f, 45), btVector3(7.25f, 1.0f, -5), true},
        {"ending short of the ground", btVector3(30.1f, 1.5f, 3.3f), btVector3(30.1f, 0.6f, 3.3f), false},
        {"of no length, on the ground", btVector3(20.5f, 1.95f, 20.5f), btVector3(20.5f, 1.95f, 20.5f), true},
        {"missing the mesh", btVector3(-10, 50, -10), btVector3(60, 50, -10), false},
    };
    for (const auto& ray : rays)
    {
        Recorder bullet, kit;
        mesh.shape->performRaycast(&bullet, ray.from, ray.to);
        physkit::WalkMeshAlongRay(*mesh.shape, ray.from, ray.to, kit);
        EXPECT_EQ(ray.meets, !kit.handed.empty()) << ray.name;
        EXPECT_TRUE(bullet.handed == kit.handed) << ray.name << ": Bullet " << bullet.handed.size() << ", kit "
                                                 << kit.handed.size();
    }
}

// 20,000 triangles stacked on one spot: Bullet's walks read them all
// whatever their callback does; the kit's read what the receiver takes and
// ask once more.
TEST(PhysicsKitMeshWalkTest, AWalkStopsAtTheFirstTriangleItsReceiverRefuses)
{
    std::vector<int> indices;
    for (int i = 0; i < 20000; ++i)
        indices.insert(indices.end(), {0, 1, 2});
    const Mesh stacked({-4, 0, -4, 4, 0, -4, 0, 0, 4}, std::move(indices));
    for (size_t taken : {size_t(0), size_t(1), size_t(4096)})
    {
        SCOPED_TRACE(std::to_string(taken) + " taken");
        Recorder inBox(taken), alongRay(taken), bullet;
        physkit::WalkMeshInBox(*stacked.shape, btVector3(-1, -1, -1), btVector3(1, 1, 1), inBox);
        physkit::WalkMeshAlongRay(*stacked.shape, btVector3(0, 2, 0.5f), btVector3(0, -2, 0.5f), alongRay);
        stacked.shape->performRaycast(&bullet, btVector3(0, 2, 0.5f), btVector3(0, -2, 0.5f));
        for (const Recorder* walk : {&inBox, &alongRay})
        {
            EXPECT_EQ(taken, walk->handed.size());
            EXPECT_EQ(taken + 1, walk->asked);
            EXPECT_TRUE(std::equal(walk->handed.begin(), walk->handed.end(), bullet.handed.begin()));
        }
    }
}

// Pairs of small triangles either side of a ray's line down a ladder: the
// ray holds in the pairs' nodes and in no triangle's, so its walk goes
// down the whole tree handing nothing. The walk tells its receiver of the
// nodes, and stops within a batch of the receiver's refusal.
TEST(PhysicsKitMeshWalkTest, AWalkTellsTheNodesItWalksAndStopsWhenTheyAreRefused)
{
    std::vector<float> points;
    std::vector<int> indices;
    const int triangles = 4000;
    for (int i = 0; i < triangles; ++i)
    {
        const float y = 0.1f * float(i / 2), side = i % 2 == 0 ? -1.0f : 1.0f;
        points.insert(points.end(), {side * 0.01f, y, -0.01f, side * 0.03f, y, -0.01f, side * 0.02f, y, 0.01f});
        indices.insert(indices.end(), {3 * i, 3 * i + 1, 3 * i + 2});
    }
    const Mesh ladder(std::move(points), std::move(indices));
    const btVector3 top(0, 250, 0), bottom(0, -1, 0);
    Recorder whole, refusing(SIZE_MAX, 1000);
    physkit::WalkMeshAlongRay(*ladder.shape, top, bottom, whole);
    physkit::WalkMeshAlongRay(*ladder.shape, top, bottom, refusing);
    EXPECT_TRUE(whole.handed.empty());
    EXPECT_GT(whole.nodes, triangles) << "the ray holds in most of the tree's nodes";
    EXPECT_GT(refusing.nodes, 1000);
    EXPECT_LE(refusing.nodes, 1000 + StoppableTriangles::kNodesPerReport);
}

// A rolling 23 x 31 field of stored heights, scaled as the kit places
// one: the kit's walkable field and Bullet's plain one over the same
// samples.
struct Field
{
    explicit Field(bool flipQuadEdges)
    {
        uint32_t seed = 777u;
        for (int column = 0; column < kColumns; ++column)
            for (int row = 0; row < kRows; ++row)
            {
                seed = seed * 1664525u + 1013904223u;
                heights.push_back(short(300.0f * std::sin(row * 0.5f) + 200.0f * std::cos(column * 0.4f)) +
                                  short((seed >> 20) % 64));
            }
        const short lowest = *std::min_element(heights.begin(), heights.end());
        const short highest = *std::max_element(heights.begin(), heights.end());
        kit = std::make_unique<physkit::WalkableHeightField>(kRows, kColumns, heights.data(), kHeightScale,
                                                             lowest * kHeightScale, highest * kHeightScale,
                                                             flipQuadEdges);
        bullet = std::make_unique<btHeightfieldTerrainShape>(kRows, kColumns, heights.data(), kHeightScale,
                                                             lowest * kHeightScale, highest * kHeightScale, 1,
                                                             flipQuadEdges);
        for (btHeightfieldTerrainShape* shape : {static_cast<btHeightfieldTerrainShape*>(kit.get()), bullet.get()})
            shape->setLocalScaling(btVector3(1.5f, 1.0f, 0.75f));
    }
    static constexpr int kRows = 23, kColumns = 31;
    static constexpr float kHeightScale = 0.01f;
    std::vector<short> heights;
    std::unique_ptr<physkit::WalkableHeightField> kit;
    std::unique_ptr<btHeightfieldTerrainShape> bullet;
};

TEST(PhysicsKitMeshWalkTest, UnderABoxTheFieldWalkHandsBulletsTrianglesInBulletsOrder)
{
    const struct
    {
        const char* name;
        btVector3 low, high;
    } boxes[] = {
        {"the whole field", btVector3(-30, -10, -30), btVector3(30, 10, 30)},
        {"a capsule's bounds", btVector3(2.2f, -1.5f, -3.3f), btVector3(3.1f, 1.0f, -1.9f)},
        {"between samples", btVector3(0.2f, -9, 0.1f), btVector3(0.3f, 9, 0.2f)},
        {"over a corner", btVector3(14, -9, 9), btVector3(40, 9, 40)},
        {"beyond the field", btVector3(40, -9, 40), btVector3(41, 9, 41)},
    };
    for (bool flipped : {false, true})
        for (const auto& box : boxes)
        {
            SCOPED_TRACE(std::string(box.name) + (flipped ? ", flipped" : ""));
            const Field field(flipped);
            Recorder bullet, kit;
            field.bullet->processAllTriangles(&bullet, box.low, box.high);
            field.kit->WalkInBox(box.low, box.high, kit);
            EXPECT_TRUE(bullet.handed == kit.handed) << "Bullet " << bullet.handed.size() << ", kit "
                                                     << kit.handed.size();
            Recorder stopping(kit.handed.size() / 2);
            field.kit->WalkInBox(box.low, box.high, stopping);
            EXPECT_TRUE(std::equal(stopping.handed.begin(), stopping.handed.end(), kit.handed.begin()));
            EXPECT_EQ(kit.handed.size() / 2, stopping.handed.size());
        }
}

// A ray's hits on the triangles handed, kept all or the closest only.
struct RayHits final : btTriangleRaycastCallback
{
    RayHits(const btVector3& from, const btVector3& to, bool closest)
        : btTriangleRaycastCallback(from, to), closest(closest)
    {
    }
    btScalar reportHit(const btVector3& normal, btScalar fraction, int part, int index) override
    {
        if (closest)
            hits.clear();
        hits.push_back({fraction, part, index, normal});
        return closest ? fraction : m_hitFraction;
    }
    struct Hit
    {
        btScalar fraction;
        int part, index;
        btVector3 normal;
        bool operator<(const Hit& other) const
        {
            return std::tie(fraction, part, index) < std::tie(other.fraction, other.part, other.index);
        }
        bool operator==(const Hit& other) const
        {
            return fraction == other.fraction && part == other.part && index == other.index && normal == other.normal;
        }
    };
    bool closest;
    std::vector<Hit> hits;
};

std::string Describe(const std::vector<RayHits::Hit>& hits)
{
    std::string out;
    for (const auto& h : hits)
        out += " [" + std::to_string(h.fraction) + " " + std::to_string(h.part) + " " + std::to_string(h.index) + " " +
               std::to_string(h.normal.x()) + "," + std::to_string(h.normal.y()) + "," + std::to_string(h.normal.z()) + "]";
    return out;
}

// Hands a walk's triangles to a ray's hits.
struct ToHits final : StoppableTriangles
{
    explicit ToHits(RayHits& hits) : hits(hits) {}
    bool Stopped() override { return false; }
    void processTriangle(btVector3* triangle, int part, int index) override
    {
        ++handed;
        hits.processTriangle(triangle, part, index);
    }
    RayHits& hits;
    int handed = 0;
};

// Rays every way across the field, from inside and outside it, closest hit
// and every hit: the kit's walk finds Bullet's hits, the same triangles at
// the same fractions, and hands fewer triangles (only cells at the ray's
// heights, and none past its closest hit).
TEST(PhysicsKitMeshWalkTest, AlongARayTheFieldWalkFindsBulletsHits)
{
    uint32_t seed = 4242u;
    auto next = [&seed](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * float(seed >> 8) / float(1u << 24);
    };
    std::vector<std::pair<btVector3, btVector3>> rays = {
        {btVector3(1.1f, 9, 2.3f), btVector3(1.1f, -9, 2.3f)},    // straight down
        {btVector3(-30, 0.5f, 1.3f), btVector3(30, 0.5f, 1.3f)},  // level along the rows
        {btVector3(2.1f, -0.2f, 30), btVector3(2.1f, -0.2f, -30)}, // level back along the columns
        {btVector3(-20, 8, -15), btVector3(20, -8, 15)},           // from outside to outside
        {btVector3(5, 9, 5), btVector3(5.5f, 8, 5.5f)},            // short, above it all
    };
    for (int i = 0; i < 150; ++i)
        rays.push_back({btVector3(next(-25, 25), next(-6, 6), next(-15, 15)),
                        btVector3(next(-25, 25), next(-6, 6), next(-15, 15))});
    for (bool flipped : {false, true})
    {
        const Field field(flipped);
        int bulletHanded = 0, kitHanded = 0;
        for (bool closest : {true, false})
            for (const auto& ray : rays)
            {
                RayHits bullet(ray.first, ray.second, closest), kit(ray.first, ray.second, closest);
                ToHits bulletWalk(bullet), kitWalk(kit);
                field.bullet->performRaycast(&bulletWalk, ray.first, ray.second);
                field.kit->WalkAlongRay(ray.first, ray.second, kitWalk, kit.m_hitFraction);
                // Bullet's ray walk names both triangles of a cell by its
                // row; the kit's as its box walk does (2 row + which).
                for (RayHits::Hit& hit : kit.hits)
                    hit.part /= 2;
                std::sort(bullet.hits.begin(), bullet.hits.end());
                std::sort(kit.hits.begin(), kit.hits.end());
                EXPECT_TRUE(bullet.hits == kit.hits)
                    << (closest ? "closest" : "all") << (flipped ? ", flipped" : "") << ": Bullet "
                    << bullet.hits.size() << ", kit " << kit.hits.size() << " hits from (" << ray.first.x() << ", "
                    << ray.first.y() << ", " << ray.first.z() << ")" << Describe(bullet.hits) << " / " << Describe(kit.hits);
                bulletHanded += bulletWalk.handed;
                kitHanded += kitWalk.handed;
            }
        EXPECT_LT(kitHanded, bulletHanded / 2);
    }
}

} // namespace
