// Terrain, each against a baseline in the same run:
// - a 512 x 512 base map blended from four splats (1024² textures read at
//   the mip level the blend picks) against a loop that reads as many
//   pixels (four per base-map pixel) and sums them;
// - the kit's closest-hit raycasts down onto a 257 x 257 height field
//   against Bullet's own rayTest on a bare Bullet height field of the same
//   samples.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/Allocator.h"
#include "Tests/Runtime/Graphics/TextureClassesSupport.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// ---- Base map -----------------------------------------------------------------------------------------

const int kBaseMapSide = 512;
// The side must be a power of two: the plain loop below wraps its coordinates with a mask of
// kSplatSide - 1.
const int kSplatSide = 1024;
const int kSplatCount = 4;

// A side x side RGBA32 texture with a pattern, mipmapped when asked.
Texture2D* MakeTexture(int side, int seed, bool mipmap)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal));
    texture->Reset();
    texture->InitTexture(side, side, kTexFormatRGBA32, mipmap ? kTextureInitMipMap : 0, 1);
    uint8_t* data = texture->GetRawImageData();
    // The shift changes the pattern every 512 bytes; without it the bytes would repeat every 256.
    // With seed 1, byte 0 is 97 and byte 512 is 97 ^ 1 = 96. The bytes are written directly, so a
    // smaller mip level is not a filtered copy of a larger one.
    for (int64_t i = 0; i < texture->GetCompleteImageSize(); ++i)
        data[i] = uint8_t((i * 31 + seed * 97) ^ (i >> 9));
    return texture;
}

// Owns the terrain and its textures for one benchmark function, so building and destroying them
// stays outside the timed loop.
struct SplatScene
{
    SplatScene()
    {
        RegisterTextureClassesOnce();
        terrain = static_cast<TerrainData*>(ProduceObject<TerrainData>(&GetKestromDefaultAllocator(), CreateNormal));
        // Two samples a side make one flat cell 1000 units wide. A base-map pixel then covers 1000
        // / 512, about 1.95 units, and a 15-unit tile of 1024 texels puts about 133 texels under
        // it, which is why the splat textures need mip levels.
        terrain->GetHeightmap().SetHeights(2, 2, {0, 0, 0, 0}, Vector3f(1000.0f, 100.0f, 1000.0f));
        SplatDatabase& splats = terrain->GetSplatDatabase();
        splats.SetBaseMapResolution(kBaseMapSide);
        splats.SetAlphamapResolution(kBaseMapSide);
        for (int s = 0; s < kSplatCount; ++s)
        {
            textures.push_back(MakeTexture(kSplatSide, s, true));
            SplatPrototype splat;
            splat.texture = PPtr<Texture2D>(textures.back());
            // Each splat gets its own tile width, 15 to 18 units, so the four are not sampled at
            // the same coordinates.
            splat.tileSize = Vector2f(15.0f + s, 15.0f);
            splats.GetSplatPrototypes().push_back(splat);
        }
        // The alpha map has the side set as the alphamap resolution above, and its four channels
        // match the four splats. It joins the same list so that the destructor frees it too.
        textures.push_back(MakeTexture(kBaseMapSide, 9, false));
        splats.GetAlphaTextures() = {PPtr<Texture2D>(textures.back())};
    }
    ~SplatScene()
    {
        // The terrain goes first, while the textures its splats refer to still exist.
        DestroySingleObject(terrain);
        for (Texture2D* texture : textures)
            DestroySingleObject(texture);
    }

    TerrainData* terrain;
    std::vector<Texture2D*> textures;
};

void BM_SplatBaseMap512FourSplats(benchmark::State& state)
{
    SplatScene scene;
    for (auto _ : state)
    {
        scene.terrain->GetSplatDatabase().RebuildBaseMap(false);
        benchmark::DoNotOptimize(scene.terrain->GetSplatDatabase().GetBaseMap()->GetRawImageData());
    }
}
BENCHMARK(BM_SplatBaseMap512FourSplats)->Unit(benchmark::kMillisecond);

// Reads 512 x 512 x 4 = 1,048,576 pixels an iteration, with no filtering, weights or mip choice.
void BM_ReadAsManyPixels(benchmark::State& state)
{
    std::vector<std::vector<uint32_t>> splats(kSplatCount, std::vector<uint32_t>(size_t(kSplatSide) * kSplatSide));
    for (int s = 0; s < kSplatCount; ++s)
        for (size_t i = 0; i < splats[s].size(); ++i)
            splats[s][i] = uint32_t(i * 2654435761u + s);
    std::vector<uint32_t> out(size_t(kBaseMapSide) * kBaseMapSide);
    for (auto _ : state)
    {
        for (int y = 0; y < kBaseMapSide; ++y)
        {
            for (int x = 0; x < kBaseMapSide; ++x)
            {
                uint32_t sum = 0;
                // Steps of three texels spread the reads over the texture, and the mask wraps
                // them: x = 400 gives 1200 & 1023 = 176.
                for (int s = 0; s < kSplatCount; ++s)
                    sum += splats[s][size_t((y * 3 + s) & (kSplatSide - 1)) * kSplatSide + ((x * 3) & (kSplatSide - 1))];
                out[size_t(y) * kBaseMapSide + x] = sum;
            }
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the writes to out as seen, so it cannot drop the loop.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadAsManyPixels)->Unit(benchmark::kMillisecond);

// ---- Height-field raycasts ------------------------------------------------------------------------------

const int kFieldSide = 257;
const float kSpacing = 2.0f;
const float kHeightScale = 0.01f;

// The result lies between 0 and 2000, so it fits 16 bits; times kHeightScale that is 0 to 20
// units, well below the rays' start at 100.
int16_t SampleHeight(int i, int j)
{
    return int16_t(1000.0f * std::sin(i * 0.07f) * std::cos(j * 0.05f) + 1000.0f);
}

// Where ray n starts: a scatter of points above the field.
Vector3f RayOrigin(int n)
{
    // For n from 0 to 999 the products fit an int, and both multipliers share no factor with 1000,
    // so u and v each take every thousandth once. Ray 1 has u = 0.919 and v = 0.729, which puts it
    // at x = 470.5, z = 373.2. Neither reaches 1, so rays stay within the field's 512 units.
    const float u = float((n * 7919) % 1000) / 1000.0f;
    const float v = float((n * 104729) % 1000) / 1000.0f;
    return Vector3f(u * (kFieldSide - 1) * kSpacing, 100.0f, v * (kFieldSide - 1) * kSpacing);
}

// Discards every report. The SDK is given its address, so it is declared before the SDK and
// outlives the release.
class NullErrorStream final : public physkit::ErrorStream
{
public:
    void ReportError(int, const char*, const char*, int) override {}
    int ReportAssertViolation(const char*, const char*, int) override { return 0; }
    void Print(const char*) override {}
};

void BM_KitHeightFieldRaycast(benchmark::State& state)
{
    NullErrorStream errors;
    physkit::Sdk* sdk = physkit::Sdk::Create(physkit::Sdk::kVersion, &errors);
    physkit::Scene* scene = sdk->CreateScene(physkit::SceneDesc());
    std::vector<physkit::HeightFieldSample> samples;
    // Here j runs fastest, so sample (i, j) sits at i * 257 + j.
    for (int i = 0; i < kFieldSide; ++i)
        for (int j = 0; j < kFieldSide; ++j)
            samples.push_back(physkit::HeightFieldSample{SampleHeight(i, j), 0x80, 0});
    physkit::HeightFieldDesc fieldDesc;
    fieldDesc.rows = fieldDesc.columns = kFieldSide;
    fieldDesc.samples = samples.data();
    physkit::HeightField* field = physkit::CreateHeightField(fieldDesc);
    physkit::ShapeDesc shape;
    shape.type = physkit::kShapeHeightField;
    shape.heightField = field;
    shape.heightScale = kHeightScale;
    shape.rowScale = shape.columnScale = kSpacing;
    const physkit::ShapeDesc* shapes[] = {&shape};
    physkit::ActorDesc actor;
    actor.shapes = shapes;
    actor.shapeCount = 1;
    scene->CreateActor(actor);
    scene->FlushCaches();
    int n = 0;
    for (auto _ : state)
    {
        physkit::RaycastHit hit;
        // The same 1,000 rays repeat in order. Each runs 200 units down from height 100, to -100,
        // and so passes the whole height range.
        benchmark::DoNotOptimize(scene->RaycastClosestShape(RayOrigin(n++ % 1000), Vector3f(0.0f, -1.0f, 0.0f),
                                                            physkit::kAllShapes, ~0u, 200.0f, hit));
    }
    physkit::ReleaseHeightField(field);
    sdk->Release();
}
BENCHMARK(BM_KitHeightFieldRaycast);

void BM_BareBulletHeightFieldRayTest(benchmark::State& state)
{
    std::vector<short> heights(size_t(kFieldSide) * kFieldSide);
    // The extremes start swapped, so the first sample replaces both.
    short lowest = 0x7FFF, highest = -0x8000;
    for (int i = 0; i < kFieldSide; ++i)
        for (int j = 0; j < kFieldSide; ++j)
        {
            const short h = SampleHeight(i, j);
            // Bullet reads its width axis, x, fastest, so i takes the inner place here, the
            // transpose of the kit's layout.
            heights[size_t(j) * kFieldSide + i] = h;
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    // The shape keeps a pointer to the heights and does not copy them, so the vector must outlive
    // it. The 1 makes y the up axis.
    btHeightfieldTerrainShape field(kFieldSide, kFieldSide, heights.data(), kHeightScale, lowest * kHeightScale,
                                    highest * kHeightScale, 1, true);
    // Height stays at 1 because kHeightScale has already been applied; only the grid spacing is
    // stretched.
    field.setLocalScaling(btVector3(kSpacing, 1.0f, kSpacing));
    btCollisionObject object;
    object.setCollisionShape(&field);
    // Bullet centres a height field on its origin, both across and between the lowest and highest
    // height. Moving it by half its side, 256 units, and by the middle height puts its corner at
    // zero, where RayOrigin's range begins.
    const float half = 0.5f * (kFieldSide - 1) * kSpacing;
    object.setWorldTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(half, 0.5f * (lowest + highest) * kHeightScale, half)));
    world.addCollisionObject(&object);
    world.updateAabbs();
    int n = 0;
    for (auto _ : state)
    {
        const Vector3f origin = RayOrigin(n++ % 1000);
        const btVector3 from(origin.x, origin.y, origin.z);
        const btVector3 to = from + btVector3(0.0f, -200.0f, 0.0f);
        // Made afresh for each ray, because it keeps the closest fraction found and an old one
        // would hide farther hits.
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        world.rayTest(from, to, callback);
        benchmark::DoNotOptimize(callback.m_closestHitFraction);
    }
    // Locals are destroyed in reverse order, so the object goes before the world, which must no
    // longer point to it.
    world.removeCollisionObject(&object);
}
BENCHMARK(BM_BareBulletHeightFieldRayTest);

} // namespace

