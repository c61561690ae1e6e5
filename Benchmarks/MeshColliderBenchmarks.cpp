// Raycasts against a cooked 10,000-triangle mesh: the kit's closest-hit
// raycast on a mesh shape (cooked through the memory stream, as a mesh
// collider's) against Bullet's own rayTest on a BVH triangle mesh of the
// same triangles, rays straight down over the mesh.

#include "Platform/PhysicsKit/MemoryStream.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// 101 x 51 vertices, 100 x 50 quads: 10,000 triangles of a rolling terrain.
const int kColumns = 100;
const int kRows = 50;

// The mesh both benchmarks use, as flat arrays: three floats per vertex and three indices per
// triangle. Vertices are stored row by row along x, and the index arithmetic depends on that
// order.
struct Terrain
{
    std::vector<float> points;
    std::vector<uint32_t> triangles;

    Terrain()
    {
        // Both loops include their upper bound because a row of 100 quads needs 101 vertices. That
        // gives 101 * 51 = 5,151 vertices.
        for (int z = 0; z <= kRows; ++z)
            for (int x = 0; x <= kColumns; ++x)
                points.insert(points.end(), {float(x), std::sin(x * 0.3f) + std::cos(z * 0.2f), float(z)});
        for (int z = 0; z < kRows; ++z)
            for (int x = 0; x < kColumns; ++x)
            {
                // Index of the quad's corner with the lowest x and z. For x = 2, z = 1 it is 103,
                // and the triangles are (103, 204, 104) and (104, 204, 205). This winding turns
                // both normals upwards, towards the rays.
                uint32_t i = uint32_t(z * (kColumns + 1) + x);
                triangles.insert(triangles.end(), {i, i + kColumns + 1, i + 1, i + 1, i + kColumns + 1, i + kColumns + 2});
            }
    }
};

const Terrain& GetTerrain()
{
    // Built on the first call and then shared, so neither benchmark times its construction.
    static const Terrain terrain;
    return terrain;
}

// Ray i starts above a point spread over the terrain.
Vector3f RayOrigin(int i)
{
    // The remainders keep x within 0 to 99.6 and z within 0 to 49.8, inside the 100 by 50 mesh.
    // Ray 30 starts at x = 11.3, z = 9.3. The terrain stays between -2 and 2, so a height of 10 is
    // above it everywhere.
    return Vector3f(float(i * 37 % 997) * 0.1f, 10.0f, float(i * 53 % 499) * 0.1f);
}

const int kRaysPerRun = 1000;

class NullErrorStream final : public physkit::ErrorStream
{
public:
    void ReportError(int, const char*, const char*, int) override {}
    int ReportAssertViolation(const char*, const char*, int) override { return 0; }
    void Print(const char*) override {}
};

void BM_KitMeshColliderRaycast(benchmark::State& state)
{
    // Declared before the SDK that receives its address, and alive until after the SDK is
    // released.
    NullErrorStream errors;
    physkit::Sdk* sdk = physkit::Sdk::Create(physkit::Sdk::kVersion, &errors);
    physkit::Scene* scene = sdk->CreateScene(physkit::SceneDesc());
    const Terrain& terrain = GetTerrain();
    physkit::MeshDesc desc;
    desc.vertexCount = uint32_t(terrain.points.size() / 3);
    desc.triangleCount = uint32_t(terrain.triangles.size() / 3);
    desc.points = terrain.points.data();
    desc.triangles = terrain.triangles.data();
    physkit::MemoryStream stream;
    physkit::CookTriangleMesh(desc, stream);
    // A second stream reads back what cooking wrote, limited to the number of bytes actually
    // written.
    physkit::MemoryStream reader(stream.GetData(), stream.GetWritePosition());
    physkit::TriangleMesh* mesh = physkit::CreateTriangleMesh(reader);
    physkit::ShapeDesc shape;
    shape.type = physkit::kShapeMesh;
    shape.triangleMesh = mesh;
    const physkit::ShapeDesc* shapes[] = {&shape};
    physkit::ActorDesc actor;
    actor.shapes = shapes;
    actor.shapeCount = 1;
    scene->CreateActor(actor);
    // A step of zero length: the scene goes through a simulation call with the actor in it before
    // the first ray, but no time passes.
    scene->Simulate(0.0f);

    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kRaysPerRun; ++i)
        {
            physkit::RaycastHit hit;
            // Rays meet the ground after 8 to 12 units, well within the limit of 100. Each hit
            // adds one to the sum, which is used after the loop so that the casts cannot be
            // optimised away.
            hits += scene->RaycastClosestShape(RayOrigin(i), Vector3f(0, -1, 0), physkit::kAllShapes, 0xFFFFFFFFu,
                                               100.0f, hit);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRaysPerRun);
    physkit::ReleaseTriangleMesh(mesh);
    sdk->Release();
}
BENCHMARK(BM_KitMeshColliderRaycast)->Unit(benchmark::kMicrosecond);

void BM_RawBulletMeshRayTest(benchmark::State& state)
{
    const Terrain& terrain = GetTerrain();
    // Bullet takes int indices and non-const pointers, so the shared terrain is copied. The vertex
    // array keeps the pointers and not the data, so both copies must outlive the shape.
    std::vector<int> indices(terrain.triangles.begin(), terrain.triangles.end());
    std::vector<float> points = terrain.points;
    // The strides are in bytes, 12 for a triangle of three ints and 12 for a vertex of three
    // floats.
    btTriangleIndexVertexArray arrays(int(indices.size() / 3), indices.data(), 3 * sizeof(int),
                                      int(points.size() / 3), points.data(), 3 * sizeof(float));
    btBvhTriangleMeshShape meshShape(&arrays, true);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btCollisionObject object;
    object.setCollisionShape(&meshShape);
    world.addCollisionObject(&object);
    world.updateAabbs();

    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kRaysPerRun; ++i)
        {
            Vector3f origin = RayOrigin(i);
            btVector3 from(origin.x, origin.y, origin.z);
            // Ends 100 units below the start, the same length as the kit's rays.
            btVector3 to = from + btVector3(0, -100, 0);
            // Made anew for each ray because it stores the closest hit so far; a reused one would
            // carry the last ray's hit into the next.
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            world.rayTest(from, to, callback);
            hits += callback.hasHit();
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRaysPerRun);
    // The object is declared after the world and so is destroyed first. It has to be taken out
    // here, as the world's destructor goes through the objects it still holds.
    world.removeCollisionObject(&object);
}
BENCHMARK(BM_RawBulletMeshRayTest)->Unit(benchmark::kMicrosecond);

} // namespace
