// The terrain asset: its stored form in field order, the two load paths
// (a loading-thread step then the main thread's, or the main thread's
// alone) giving the same base map, and the users it tells of changes.

#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Only direct children are listed, in stored order, so comparing the result checks the order of
// one level of the tree at a time.
std::vector<std::string> FieldNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.children)
        names.push_back(child.fieldName);
    return names;
}

// A missing field records a failure and returns the node itself, so nested calls still have a
// valid reference and the test runs on. The result points into the tree and must not outlive it.
const TypeTree& Child(const TypeTree& node, const std::string& name)
{
    for (const TypeTree& child : node.children)
        if (child.fieldName == name)
            return child;
    ADD_FAILURE() << "no field " << name;
    return node;
}

// Fill gives the stored parts values that differ from one another, so a field that is dropped or
// swapped on the way through the bytes can be noticed.
class TerrainDataTest : public TerrainTest
{
protected:
    // 2 x 3 heights, six splats over two alpha textures, a detail and two trees.
    void Fill(TerrainData& terrain)
    {
        terrain.SetName("Hills");
        terrain.GetHeightmap().SetHeights(2, 3, {1, -2, 3, 4, 5, 32766}, Vector3f(2.0f, 600.0f, 3.0f));
        SplatDatabase& splats = terrain.GetSplatDatabase();
        for (int s = 0; s < 6; ++s)
        {
            SplatPrototype splat;
            // Both the tile size and the offset depend on s, so no two splats are alike. Splat 5
            // gets tile size (6, 2), which the round trip checks by index.
            splat.tileSize = Vector2f(float(s + 1), 2.0f);
            splat.tileOffset = Vector2f(0.5f, float(s));
            splats.GetSplatPrototypes().push_back(splat);
        }
        splats.GetAlphaTextures() = {PPtr<Texture2D>(), PPtr<Texture2D>()};
        splats.SetAlphamapResolution(16);
        splats.SetBaseMapResolution(8);
        DetailPrototype detail;
        detail.noiseSpread = 3.0f;
        detail.usePrototypeMesh = 1;
        terrain.GetDetailDatabase().GetDetailPrototypes().push_back(detail);
        TreeInstance first;
        first.position = Vector3f(0.25f, 0.0f, 0.75f);
        first.index = 1;
        TreeInstance second;
        second.widthScale = 3.0f;
        terrain.GetTreeDatabase().GetInstances() = {first, second};
        terrain.GetTreeDatabase().GetTreePrototypes() = {{PPtr<GameObject>(), 0.5f}, {PPtr<GameObject>(), 2.0f}};
    }
};

// The field names are checked first, then the bytes. Order matters because values are written in
// field order, so moving a field changes the stored form.
TEST_F(TerrainDataTest, ItsStoredFormRoundTripsInFieldOrder)
{
    TerrainData& terrain = MakeTerrain();
    Fill(terrain);
    EXPECT_EQ(156, terrain.GetClassIDVirtual());
    EXPECT_EQ(32766, terrain.GetHeightmap().GetSample(1, 2)) << "sample (1, 2) is entry 5";

    TypeTree root;
    TypeTreeTransfer types(root, kNoTransferInstructionFlags, nullptr, 0);
    terrain.TransferTypeTree(types);
    EXPECT_EQ("TerrainData", root.typeName);
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_SplatDatabase", "m_DetailDatabase", "m_Heightmap"}),
              FieldNames(root));
    EXPECT_EQ((std::vector<std::string>{"m_Splats", "m_AlphaTextures", "m_AlphamapResolution", "m_BaseMapResolution"}),
              FieldNames(Child(root, "m_SplatDatabase")));
    // The trees are stored inside the detail database's node although the code reaches them
    // through GetTreeDatabase. WavingGrassTint has no prefix, and that spelling is part of the
    // stored form.
    EXPECT_EQ((std::vector<std::string>{"m_Patches", "m_DetailPrototypes", "m_PatchCount", "m_PatchSamples",
                                        "m_RandomRotations", "WavingGrassTint", "m_WavingGrassStrength",
                                        "m_WavingGrassAmount", "m_WavingGrassSpeed", "m_TreeInstances",
                                        "m_TreePrototypes", "m_PreloadTextureAtlasData"}),
              FieldNames(Child(root, "m_DetailDatabase")));
    EXPECT_EQ((std::vector<std::string>{"m_Heights", "m_PrecomputedError", "m_MinMaxPatchHeights",
                                        "m_DefaultPhysicMaterial", "m_Width", "m_Height", "m_Levels", "m_Scale"}),
              FieldNames(Child(root, "m_Heightmap")));
    EXPECT_EQ("PPtr<PhysicMaterial>", Child(Child(root, "m_Heightmap"), "m_DefaultPhysicMaterial").typeName);

    std::vector<UInt8> bytes = WriteObjectToBytes(terrain);
    TerrainData& read = MakeTerrain();
    ReadObjectFromBytes(bytes, read);
    // Comparing the bytes of a second write covers fields that have no check of their own below.
    // It cannot notice a field left out of both writes, which is what the value checks are for.
    EXPECT_EQ(bytes, WriteObjectToBytes(read));
    EXPECT_STREQ("Hills", read.GetName());
    EXPECT_EQ(terrain.GetHeightmap().GetHeights(), read.GetHeightmap().GetHeights());
    EXPECT_EQ(Vector3f(2.0f, 600.0f, 3.0f), read.GetHeightmap().GetScale());
    ASSERT_EQ(6u, read.GetSplatDatabase().GetSplatPrototypes().size());
    EXPECT_EQ(Vector2f(6.0f, 2.0f), read.GetSplatDatabase().GetSplatPrototypes()[5].tileSize);
    EXPECT_EQ(16, read.GetSplatDatabase().GetAlphamapResolution());
    ASSERT_EQ(1u, read.GetDetailDatabase().GetDetailPrototypes().size());
    EXPECT_EQ(3.0f, read.GetDetailDatabase().GetDetailPrototypes()[0].noiseSpread);
    ASSERT_EQ(2u, read.GetTreeDatabase().GetInstances().size());
    EXPECT_EQ(Vector3f(0.25f, 0.0f, 0.75f), read.GetTreeDatabase().GetInstances()[0].position);
    EXPECT_EQ(3.0f, read.GetTreeDatabase().GetInstances()[1].widthScale);
    EXPECT_EQ(2.0f, read.GetTreeDatabase().GetTreePrototypes()[1].bendFactor);
}

// Both terrains get the same content and differ only in how they are awakened, so any difference
// in pixels comes from the load path.
TEST_F(TerrainDataTest, ALoadingThreadStepThenTheMainThreadsGiveTheBaseMapOfAMainThreadLoad)
{
    // Splat textures of two colours, weights from alpha textures given.
    Texture2D& red = MakeSolidTexture(8, 8, 0xC8000000u | 0xFF, true);
    Texture2D& blue = MakeSolidTexture(4, 4, 0x0010F0FFu, true);
    // The weights are 0x60 = 96 for splat 0 and 0xA0 = 160 for splat 1, so both colours show in
    // the blend; red, for one, becomes 200 x 96 >> 8 = 75.
    Texture2D& alpha = MakeSolidTexture(16, 16, 0x60A00000u, false);
    // Fill leaves six splats and two empty alpha references. Cutting them to two splats and one
    // given texture means neither path has to create an alpha texture.
    auto fill = [&](TerrainData& terrain) {
        Fill(terrain);
        SplatDatabase& splats = terrain.GetSplatDatabase();
        splats.GetSplatPrototypes().resize(2);
        splats.GetSplatPrototypes()[0].texture = PPtr<Texture2D>(&red);
        splats.GetSplatPrototypes()[1].texture = PPtr<Texture2D>(&blue);
        splats.GetAlphaTextures() = {PPtr<Texture2D>(&alpha)};
    };
    TerrainData& mainThread = MakeTerrain();
    fill(mainThread);
    mainThread.AwakeFromLoad(kAwakeFromCreate);
    ASSERT_NE(nullptr, mainThread.GetSplatDatabase().GetBaseMap());

    TerrainData& threaded = MakeTerrain();
    fill(threaded);
    // The thread is joined at once, so the two steps run strictly one after the other; what
    // matters is that the first one runs off the main thread.
    std::thread loader([&threaded] { threaded.AwakeFromLoadThreaded(); });
    loader.join();
    Texture2D* baseMap = threaded.GetSplatDatabase().GetBaseMap();
    ASSERT_NE(nullptr, baseMap);
    EXPECT_EQ(0, baseMap->GetInstanceID()) << "registered on the main thread only";
    // The pointer taken before this call is used after it on purpose: the main thread's step must
    // register the map already built, not make another.
    threaded.AwakeFromLoad(kAwakeFromThreadedLoad);
    EXPECT_NE(0, baseMap->GetInstanceID());
    EXPECT_EQ(13, baseMap->GetHideFlags());
    EXPECT_EQ(PixelsOf(*mainThread.GetSplatDatabase().GetBaseMap()), PixelsOf(*baseMap));
    EXPECT_FALSE(threaded.GetSplatDatabase().IsBaseMapDirty());
}

// A stored file of sixteen terrains of a few hundred bytes each, whose default
// resolutions ask for a 512 x 512 base map and two 512 x 512 alpha maps with
// nothing stored behind them (4.2 MB a terrain, 67 MB in all): what the load
// makes stays within its one allowance, and it says so once.
TEST_F(TerrainDataTest, TerrainsOfOneStoredFileShareOneAllowanceForMapsTheyDoNotStore)
{
    TerrainData& model = MakeTerrain();
    model.GetSplatDatabase().GetSplatPrototypes().resize(5); // two alpha maps, neither stored
    // The sizes in the comment above rest on this default: 512 x 512 x 4 bytes is about 1 MB, 1.4
    // MB with its mip levels, and three such maps make 4.2 MB.
    ASSERT_EQ(512, model.GetSplatDatabase().GetBaseMapResolution());
    const int kTerrains = 16;
    LogCapture log;
    size_t madeBytes = 0;
    int terrainsWithMaps = 0;
    // A set of pointers, so an alpha map that several entries or terrains share adds its bytes to
    // the total once.
    std::set<Texture2D*> alphaMaps;
    // All the terrains must come from the same stored file, since the allowance under test is
    // shared by one load and not granted to each terrain.
    const std::vector<TerrainData*> terrains = ReadFromOneStoredFile(model, kTerrains);
    ASSERT_EQ(size_t(kTerrains), terrains.size());
    for (TerrainData* read : terrains)
    {
        TerrainData& terrain = *read;
        terrain.AwakeFromLoad(kAwakeFromMainThreadLoad);
        KeepAlphaTextures(terrain);
        // A terrain that found the allowance used up has no base map, which is expected here and
        // not a failure.
        if (Texture2D* baseMap = terrain.GetSplatDatabase().GetBaseMap())
        {
            madeBytes += size_t(baseMap->GetCompleteImageSize());
            ++terrainsWithMaps;
        }
        for (const PPtr<Texture2D>& alpha : terrain.GetSplatDatabase().GetAlphaTextures())
            if (Texture2D* texture = alpha.Resolve())
                alphaMaps.insert(texture);
    }
    for (Texture2D* texture : alphaMaps)
        madeBytes += size_t(texture->GetCompleteImageSize());
    EXPECT_LE(madeBytes, kLoadByteAllowance) << terrainsWithMaps << " of " << kTerrains << " terrains made maps";
    // Without this check the upper limit would also hold if no terrain had made any map.
    EXPECT_GE(terrainsWithMaps, 1) << "the allowance holds a default terrain";
    // Several terrains go without maps, yet the message must appear exactly once for the whole
    // load.
    EXPECT_EQ(1, log.Count("Terrain maps of one load may take"));
}

// The three users are a live object, one destroyed after it was added, and an empty reference.
// Only the live one may add to the record.
TEST_F(TerrainDataTest, UsersHearEightTwiceOnLoadAndTwoHundredFiftySixAtDestruction)
{
    TerrainData& terrain = MakeTerrain();
    GameObject& user = MakeGameObject("User", "TerrainListener");
    // Made directly and not through MakeGameObject, because the test destroys it itself and the
    // fixture would otherwise destroy it a second time.
    GameObject* gone = CreateGameObject("Gone", "Transform", "TerrainListener", nullptr);
    terrain.GetUsers().insert(PPtr<GameObject>(&user));
    terrain.GetUsers().insert(PPtr<GameObject>(gone));
    terrain.GetUsers().insert(PPtr<GameObject>());
    // Destroying it after the insert leaves a reference in the set that no longer resolves, and
    // sending must pass over it.
    DestroyGameObjectHierarchy(*gone);
    terrain.AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_EQ((std::vector<int>{8, 8}), TerrainListener::Heard()) << "the tree rebuild's, then the load's own";
    // The record is one list shared by all listeners, so it is emptied to let the next check see
    // only what destruction sends.
    TerrainListener::Heard().clear();
    DestroySingleObject(&terrain);
    EXPECT_EQ((std::vector<int>{256}), TerrainListener::Heard());

    TerrainListener::Heard().clear();
    DestroySingleObject(&MakeTerrain());
    EXPECT_TRUE(TerrainListener::Heard().empty()) << "no users, nothing sent";
}

} // namespace
