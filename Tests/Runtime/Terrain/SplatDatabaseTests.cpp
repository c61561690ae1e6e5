// The splat database: alpha textures per four splats, created ones, the
// blended base map (splat 0 alone, white for a missing texture, all 255
// without splats, no overflow at full weights), sizes that would have
// overrun a buffer or an integer refused, and stored resolutions no stored
// data backs making nothing.

#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"

#include <algorithm>
#include <limits>

namespace
{

class SplatDatabaseTest : public TerrainTest
{
protected:
    // A terrain of the extent given, with small maps.
    TerrainData& MakeSplatTerrain(int splats, int alphaResolution = 8, int baseResolution = 8)
    {
        // The prototypes come out of resize default-built and the alpha texture list is left
        // untouched, so each test assigns just the textures its case is about.
        TerrainData& terrain = MakeTerrain();
        terrain.GetHeightmap().SetHeights(2, 2, {0, 0, 0, 0}, Vector3f(30.0f, 10.0f, 30.0f));
        SplatDatabase& database = terrain.GetSplatDatabase();
        database.GetSplatPrototypes().resize(splats);
        database.SetAlphamapResolution(alphaResolution);
        database.SetBaseMapResolution(baseResolution);
        return terrain;
    }

    static std::vector<uint32_t> BaseMap(TerrainData& terrain)
    {
        // The base map is dereferenced at once, so a test must assert that GetBaseMap is not null
        // before it calls this.
        return PixelsOf(*terrain.GetSplatDatabase().GetBaseMap());
    }
};

TEST_F(SplatDatabaseTest, SixSplatsUseTwoAlphaTexturesAndTheMissingOnesAreCreated)
{
    // Four weights fit in one RGBA texture, so six splats need (6 + 3) / 4 = 2 of them.
    TerrainData& terrain = MakeSplatTerrain(6);
    SplatDatabase& database = terrain.GetSplatDatabase();
    EXPECT_EQ(2, database.GetAlphaTextureCount());
    // A short list grows; the first created texture gives splat 0 full weight.
    database.EnsureAlphaTextures(kAwakeFromMainThreadLoad);
    // The fixture must learn of the created textures here: the list is overwritten and cleared
    // further down, and their IDs could not be found again at tear-down.
    KeepAlphaTextures(terrain);
    ASSERT_EQ(2u, database.GetAlphaTextures().size());
    Texture2D* first = database.GetAlphaTextures()[0].Resolve();
    Texture2D* second = database.GetAlphaTextures()[1].Resolve();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("SplatAlpha 2", first->GetName()) << "named by the list's length then";
    EXPECT_EQ(kTexFormatARGB32, first->GetTextureFormat());
    EXPECT_EQ(8, first->GetDataWidth());
    EXPECT_TRUE(first->HasMipMap());
    // No rebuild has run yet, so the flag is still set; the next test sees it cleared after a full
    // load.
    EXPECT_TRUE(database.IsBaseMapDirty());

    // Splats 4 and 5 are the red and green channels of the second texture.
    Texture2D& weights = MakeSolidTexture(8, 8, 0x11223344u);
    database.GetAlphaTextures()[1] = PPtr<Texture2D>(&weights);
    std::vector<uint8_t> read;
    database.ReadAlphaWeights(read);
    // Weights are interleaved by texel: splat s of texel t sits at t * 6 + s, which makes 6 x 64 =
    // 384 bytes for the 8 x 8 map.
    ASSERT_EQ(6u * 64u, read.size());
    // The first and last texels are compared; the last one covers bytes 378 to 383, so a wrong
    // stride or a short read would show there.
    for (size_t texel : {size_t(0), size_t(63)})
        EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 0, 0x11, 0x22}),
                  std::vector<uint8_t>(read.begin() + texel * 6, read.begin() + texel * 6 + 6));

    // Threaded loads leave the list alone.
    database.GetAlphaTextures().clear();
    database.EnsureAlphaTextures(kAwakeFromThreadedLoad);
    EXPECT_TRUE(database.GetAlphaTextures().empty());
}

TEST_F(SplatDatabaseTest, AnEmptyAlphaReferenceGetsARedTextureSoTheBaseMapShowsSplatZero)
{
    TerrainData& terrain = MakeSplatTerrain(3);
    SplatDatabase& database = terrain.GetSplatDatabase();
    // The colour is 200, 100, 50 with alpha 128. Splats 1 and 2 are pure green and pure blue, so a
    // stray weight on either would shift the expected pixel.
    database.GetSplatPrototypes()[0].texture = PPtr<Texture2D>(&MakeSolidTexture(4, 4, 0xC8643280u, true));
    database.GetSplatPrototypes()[1].texture = PPtr<Texture2D>(&MakeSolidTexture(4, 4, 0x00FF00FFu, true));
    database.GetSplatPrototypes()[2].texture = PPtr<Texture2D>(&MakeSolidTexture(4, 4, 0x0000FFFFu, true));
    // One entry is already the right length for three splats, so this covers filling an empty
    // reference in place, where the test above covers growing the list.
    database.GetAlphaTextures() = {PPtr<Texture2D>()};
    terrain.AwakeFromLoad(kAwakeFromMainThreadLoad);
    KeepAlphaTextures(terrain);
    ASSERT_NE(nullptr, database.GetBaseMap());
    // 200 x 255 >> 8 = 199: the weights scale by 255 / 256; alpha is always 0.
    const uint32_t expected = Pixel(199, 99, 49, 0);
    for (uint32_t pixel : BaseMap(terrain))
        ASSERT_EQ(expected, pixel);
    EXPECT_FALSE(database.IsBaseMapDirty());
    EXPECT_NE(0, database.GetBaseMap()->GetInstanceID());
}

// Each row sets up its own terrain and calls RebuildBaseMap directly, without a load, so the blend
// is checked apart from the creation of alpha textures.
TEST_F(SplatDatabaseTest, BlendsMissingTexturesAndFullWeightsWithoutOverflow)
{
    struct Case
    {
        const char* name;
        int splats;
        uint32_t alpha; // RGBA weights of splats 0-3
        // When set, splat 0 turns black and splat 1 loses its texture, so all the brightness in
        // the result must come from the white that stands in for splat 1.
        bool missingSecond;
        uint32_t expected;
        const char* message;
    };
    // Each splat adds colour x weight >> 8, cut to a whole number before summing. Weight 0x80 over
    // white gives 255 x 128 >> 8 = 127. Three weights of 0x55 give 255 x 85 >> 8 = 84 each, so the
    // sum is 252 and not 254. The 0xFF in the second row's blue channel belongs to splat 2, which
    // that row does not have.
    const Case cases[] = {
        {"no splats: all 255", 0, 0, false, Pixel(255, 255, 255, 255), nullptr},
        {"a missing texture samples white", 2, 0x0080FF00u, true, Pixel(127, 127, 127, 0), "Terrain splat 1 is null."},
        {"weights summing to 255 over white", 3, 0x55555500u, false, Pixel(252, 252, 252, 0), nullptr},
        {"full weight on every splat wraps, defined", 4, 0xFFFFFFFFu, false, Pixel(252, 252, 252, 0) , nullptr},
    };
    for (const Case& c : cases)
    {
        TerrainData& terrain = MakeSplatTerrain(c.splats, 4, 4);
        SplatDatabase& database = terrain.GetSplatDatabase();
        Texture2D& white = MakeSolidTexture(2, 2, 0xFFFFFFFFu, true);
        for (int s = 0; s < c.splats; ++s)
            database.GetSplatPrototypes()[s].texture = PPtr<Texture2D>(&white);
        if (c.missingSecond)
        {
            database.GetSplatPrototypes()[0].texture = PPtr<Texture2D>(&MakeSolidTexture(2, 2, 0x000000FFu, true));
            database.GetSplatPrototypes()[1].texture = PPtr<Texture2D>();
        }
        // Without splats no alpha texture is needed, so the list stays empty for that row.
        if (c.splats > 0)
            database.GetAlphaTextures() = {PPtr<Texture2D>(&MakeSolidTexture(4, 4, c.alpha))};
        // The capture opens after the set-up, so the counts below cover the rebuild and the reads
        // after it.
        LogCapture log;
        database.RebuildBaseMap(true);
        if (c.message != nullptr)
            EXPECT_EQ(1, log.Count(c.message)) << c.name;
        else
            EXPECT_EQ(0u, log.Size()) << c.name;
        ASSERT_NE(nullptr, database.GetBaseMap());
        const std::vector<uint32_t> pixels = BaseMap(terrain);
        // This stops the test before pixels[5], column 1 of row 1 in the 4 x 4 map, could be read
        // from a shorter vector.
        ASSERT_EQ(16u, pixels.size());
        // One white splat at full weight adds 255 x 255 >> 8 = 254 to a channel, so four add 1016,
        // which does not fit in eight bits.
        if (c.splats == 4)
            // Four full weights: each channel adds 4 x 254 and carries into
            // the next; plain unsigned addition, so the result is defined.
            EXPECT_EQ(uint32_t(4u * Pixel(254, 254, 254, 0)), pixels[5]) << c.name;
        else
            EXPECT_EQ(c.expected, pixels[5]) << c.name;
    }
}

TEST_F(SplatDatabaseTest, HostileSizesAreRefusedOrGuarded)
{
    // An alpha texture sized unlike the resolution: zero weights and an error.
    {
        TerrainData& terrain = MakeSplatTerrain(1, 8, 4);
        SplatDatabase& database = terrain.GetSplatDatabase();
        database.GetSplatPrototypes()[0].texture = PPtr<Texture2D>(&MakeSolidTexture(2, 2, 0xFFFFFFFFu, true));
        database.GetAlphaTextures() = {PPtr<Texture2D>(&MakeSolidTexture(2, 2, 0xFF000000u))};
        LogCapture log;
        std::vector<uint8_t> weights;
        database.ReadAlphaWeights(weights);
        // The result keeps its full 8 x 8 x 1 = 64 bytes although the texture holds only 4 texels.
        // Callers can still index every texel, and the mismatched texture counts as no weight.
        EXPECT_EQ(std::vector<uint8_t>(64, 0), weights);
        EXPECT_EQ(1, log.Count("splatdatabase alphamap 0 is not 8 x 8 texels"));
        // The same vector and log are used again: an empty reference must be reported with its own
        // message, distinct from the one for a wrong size.
        database.GetAlphaTextures() = {PPtr<Texture2D>()};
        database.ReadAlphaWeights(weights);
        EXPECT_EQ(1, log.Count("splatdatabase alphamap 0 is null"));
    }
    // Resolutions outside 1-10000 refuse the rebuild.
    for (int resolution : {0, -3, 10001, std::numeric_limits<int>::max()})
    {
        // The alpha resolution is the bad one here and the base resolution is valid. The values
        // lie on both sides of the range, and the largest int would overflow if squared as an int.
        TerrainData& terrain = MakeSplatTerrain(1, resolution, 4);
        LogCapture log;
        terrain.GetSplatDatabase().RebuildBaseMap(true);
        EXPECT_EQ(nullptr, terrain.GetSplatDatabase().GetBaseMap()) << resolution;
        EXPECT_EQ(1, log.Count("between 1 and 10000")) << resolution;
        // The vector starts with three bytes, so finding it empty proves that the refusal cleared
        // it and did not merely leave it alone.
        std::vector<uint8_t> weights(3);
        terrain.GetSplatDatabase().ReadAlphaWeights(weights);
        EXPECT_TRUE(weights.empty()) << "no buffer of resolution² bytes";
        // Now the roles swap: the alpha resolution is valid, so the refusal must come from the
        // base resolution alone.
        TerrainData& base = MakeSplatTerrain(1, 4, resolution);
        base.GetSplatDatabase().RebuildBaseMap(true);
        EXPECT_EQ(nullptr, base.GetSplatDatabase().GetBaseMap()) << resolution;
    }
    // Tile size 0, a terrain of no extent, huge tiling: every float-to-int step saturates.
    const float inf = std::numeric_limits<float>::infinity();
    // A quotient such as 30 / 1e-30 = 3e31 lies far outside an int, and 0 / 0 is not a number. C++
    // leaves the conversion of either to int undefined, so it has to be guarded before the cast.
    for (const Vector2f& tile : {Vector2f(0.0f, 0.0f), Vector2f(1e-30f, 1e30f), Vector2f(inf, -inf)})
    {
        for (const Vector3f& scale : {Vector3f(30.0f, 1.0f, 30.0f), Vector3f(0.0f, 0.0f, 0.0f)})
        {
            TerrainData& terrain = MakeSplatTerrain(1, 4, 4);
            // This replaces the scale that MakeSplatTerrain set; the zero scale leaves the terrain
            // without any extent to divide into tiles.
            terrain.GetHeightmap().SetHeights(2, 2, {0, 0, 0, 0}, scale);
            SplatDatabase& database = terrain.GetSplatDatabase();
            database.GetSplatPrototypes()[0].texture = PPtr<Texture2D>(&MakeSolidTexture(4, 4, 0xFFFFFFFFu, true));
            database.GetSplatPrototypes()[0].tileSize = tile;
            database.GetSplatPrototypes()[0].tileOffset = Vector2f(1.0f, 1.0f);
            database.GetAlphaTextures() = {PPtr<Texture2D>(&MakeSolidTexture(4, 4, 0xFF000000u))};
            database.RebuildBaseMap(true);
            ASSERT_NE(nullptr, database.GetBaseMap());
            // A solid white texture gives the same colour wherever it is sampled, so the pixel
            // stays 254 however the tile coordinates were clamped.
            EXPECT_EQ(Pixel(254, 254, 254, 0), BaseMap(terrain)[0]) << tile.x << " " << scale.x;
        }
    }
}

// Every row is written to bytes, read into a fresh terrain and only then awakened, because the
// limits apply to what a load would create from stored numbers.
TEST_F(SplatDatabaseTest, StoredResolutionsAreAcceptedOnlyAsFarAsTheStoredDataBacksThem)
{
    struct Case
    {
        const char* name;
        int alphaResolution, baseResolution;
        int backingAlphaSide;       // an alpha texture of this side, or 0 for an empty reference
        int heightmapWidth, heightmapSamples;
        const char* refusal;        // nullptr when accepted
    };
    // The accepted rows sit just past the default of 512, so something stored has to justify them:
    // a 520 x 520 alpha texture, or 530 x 2 = 1060 height samples. The row claiming width 9000
    // would need 18000 samples and holds 4, so its width counts for nothing.
    const Case cases[] = {
        // The two stored ints alone once made a 533 MB alpha texture and a base map as large.
        {"alpha map backed by nothing", 10000, 4, 0, 2, 4, "alpha map resolution 10000 is above 512"},
        {"base map backed by nothing", 4, 10000, 0, 2, 4, "base map resolution 10000 is finer"},
        {"a heightmap claiming more than it holds", 4, 9000, 0, 9000, 4, "at most 512"},
        {"the default sizes need no backing", 512, 512, 0, 2, 4, nullptr},
        {"an alpha texture holds the alpha map and the base map", 520, 520, 520, 2, 4, nullptr},
        {"the heightmap's samples hold the base map", 4, 530, 0, 530, 1060, nullptr},
    };
    for (const Case& c : cases)
    {
        // This terrain is never awakened, so its resolutions stay plain numbers and no maps of
        // those sizes are made while the case is prepared.
        TerrainData& written = MakeSplatTerrain(1, c.alphaResolution, c.baseResolution);
        written.GetHeightmap().SetHeights(c.heightmapWidth, 2, std::vector<int16_t>(c.heightmapSamples, 0),
                                          Vector3f(30.0f, 10.0f, 30.0f));
        SplatDatabase& stored = written.GetSplatDatabase();
        stored.GetSplatPrototypes()[0].texture = PPtr<Texture2D>(&MakeSolidTexture(2, 2, 0xFFFFFFFFu, true));
        stored.GetAlphaTextures() = {c.backingAlphaSide > 0 ? PPtr<Texture2D>(&MakeSolidTexture(
                                                                  c.backingAlphaSide, c.backingAlphaSide, 0xFF000000u))
                                                            : PPtr<Texture2D>()};
        TerrainData& terrain = MakeTerrain();
        std::vector<UInt8> bytes = WriteObjectToBytes(written);
        ReadObjectFromBytes(bytes, terrain);
        // The log is captured from here on, so an accepted row must awaken without a single
        // message.
        LogCapture log;
        terrain.AwakeFromLoad(kAwakeFromMainThreadLoad);
        KeepAlphaTextures(terrain);
        SplatDatabase& database = terrain.GetSplatDatabase();
        if (c.refusal != nullptr)
        {
            // At least one message is required, not exactly one, so a refusal may be reported more
            // than once.
            EXPECT_LE(1, log.Count(c.refusal)) << c.name;
            EXPECT_EQ(nullptr, database.GetBaseMap()) << c.name;
            // The refused load keeps the list entry, which is why index 0 can be read, but the
            // entry must still resolve to nothing.
            EXPECT_EQ(nullptr, database.GetAlphaTextures()[0].Resolve()) << c.name << ": no alpha texture made";
            continue;
        }
        EXPECT_EQ(0u, log.Size()) << c.name;
        ASSERT_NE(nullptr, database.GetBaseMap()) << c.name;
        // The width must equal the stored resolution, which rules out a load that quietly shrinks
        // the map to the default.
        EXPECT_EQ(c.baseResolution, database.GetBaseMap()->GetDataWidth()) << c.name;
        EXPECT_EQ(Pixel(254, 254, 254, 0), BaseMap(terrain)[0]) << c.name;
    }
}

// Forty splats need 40 / 4 = 10 entries. The first must give splat 0 full weight, while the other
// nine are all zero and can therefore be one texture.
TEST_F(SplatDatabaseTest, MissingAlphaTexturesPastTheFirstShareOneClearTexture)
{
    // Forty splats listed with no alpha texture make two, not ten.
    TerrainData& terrain = MakeSplatTerrain(40);
    SplatDatabase& database = terrain.GetSplatDatabase();
    database.EnsureAlphaTextures(kAwakeFromMainThreadLoad);
    KeepAlphaTextures(terrain);
    ASSERT_EQ(10u, database.GetAlphaTextures().size());
    Texture2D* clear = database.GetAlphaTextures()[1].Resolve();
    ASSERT_NE(nullptr, clear);
    // If the first entry were the shared one too, splat 0 would have no weight and the terrain no
    // visible splat.
    EXPECT_NE(database.GetAlphaTextures()[0].Resolve(), clear);
    for (size_t i = 1; i < database.GetAlphaTextures().size(); ++i)
        EXPECT_EQ(clear, database.GetAlphaTextures()[i].Resolve()) << i;
    std::vector<uint8_t> weights;
    database.ReadAlphaWeights(weights);
    ASSERT_EQ(40u * 64u, weights.size());
    EXPECT_EQ(255, weights[0]);
    // The first texel takes 40 bytes, one for each splat. After splat 0's 255, none of the other
    // 39 may hold full weight.
    EXPECT_EQ(0, std::count(weights.begin() + 1, weights.begin() + 40, 255));
}

} // namespace
