// The detail database: billboard and mesh prototypes turned into geometry
// whose uvs point into one atlas, prototypes that fail a check emptied, and
// an atlas packed on the loading thread used as it is.

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"

#include <thread>

namespace
{

// Builds the inputs of a detail database: quad meshes with or without optional channels, prefabs
// that show them, and the two kinds of prototype. The helpers take null textures and prefabs as
// well, because several tests need prototypes that fail a check. Meshes, shaders and materials
// come from Made().
class DetailDatabaseTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // Needed before MakePrefab, which gives a shader its text and builds materials on it.
        StartShaders();
    }

    // A quad mesh with uvs (colours and normals when asked).
    Mesh& MakeQuad(bool uvs, bool colorsAndNormals)
    {
        Mesh& mesh = *Made().Produce<Mesh>();
        // The corners run bottom left, top left, top right, bottom right, and the uvs, where
        // present, follow the same order.
        const Vector3f vertices[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
        mesh.SetVertices(vertices, 4);
        if (uvs)
        {
            const Vector2f uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            mesh.SetUVs(uv, 4);
        }
        if (colorsAndNormals)
        {
            // Four different channel values, so that swapped channels would show up in the
            // comparison.
            const ColorRGBA32 colors[4] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(1, 2, 3, 4), ColorRGBA32(1, 2, 3, 4),
                                           ColorRGBA32(1, 2, 3, 4)};
            mesh.SetColors32(colors, 4);
            const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
            mesh.SetNormals(normals, 4);
        }
        // Two triangles that share the diagonal from corner 0 to corner 2. The tests expect this
        // index order again in the prototype.
        const UInt32 triangles[6] = {0, 1, 2, 2, 3, 0};
        mesh.SetTriangles(triangles, 6, 0, false);
        return mesh;
    }

    // A prefab showing the mesh with the materials (textured with texture).
    GameObject& MakePrefab(Mesh& mesh, int materials, Texture2D* texture)
    {
        GameObject& prefab = MakeGameObject("Grass", "MeshFilter", "MeshRenderer");
        prefab.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(&mesh));
        Shader* shader = Made().Produce<Shader>();
        // The shader declares _MainTex, the property through which each material below receives
        // the texture.
        shader->SetScriptText("Shader \"D\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } } "
                              "SubShader { Pass { } } }");
        Renderer* renderer = prefab.QueryComponent<Renderer>();
        // The slots must exist before SetMaterial fills them by index.
        renderer->SetMaterialCount(materials);
        for (int i = 0; i < materials; ++i)
        {
            Material* material = Made().Produce<Material>();
            material->SetShader(shader);
            FastPropertyName mainTex;
            mainTex.Init("_MainTex");
            material->SetTexture(mainTex, texture);
            renderer->SetMaterial(PPtr<Material>(material), i);
        }
        return prefab;
    }

    // Leaves usePrototypeMesh at its default, so the texture is what describes the prototype.
    static DetailPrototype Billboard(Texture2D* texture)
    {
        DetailPrototype prototype;
        prototype.prototypeTexture = PPtr<Texture2D>(texture);
        return prototype;
    }

    // The flag selects the prefab instead of a texture. It is set even for a null prefab, which
    // gives a mesh prototype without a mesh.
    static DetailPrototype MeshPrototype(GameObject* prefab)
    {
        DetailPrototype prototype;
        prototype.usePrototypeMesh = 1;
        prototype.prototype = PPtr<GameObject>(prefab);
        return prototype;
    }
};

// Both bounds are inclusive, so a uv exactly on the edge of the atlas passes.
bool Inside(const Vector2f& uv, float low, float high)
{
    return uv.x >= low && uv.x <= high && uv.y >= low && uv.y <= high;
}

TEST_F(DetailDatabaseTest, ABillboardIsOneQuadWhoseUvsLieInItsAtlasRectangle)
{
    TerrainData& terrain = MakeTerrain();
    DetailDatabase& database = terrain.GetDetailDatabase();
    // The sizes differ by a factor of two so that the widths of the two atlas rectangles can be
    // compared without knowing the size of the atlas.
    Texture2D& big = MakeSolidTexture(16, 16, 0xFF0000FFu);
    Texture2D& small = MakeSolidTexture(8, 8, 0x00FF00FFu);
    database.GetDetailPrototypes() = {Billboard(&big), Billboard(&small), Billboard(nullptr)};
    database.BuildAtlasIfDirty();
    EXPECT_FALSE(database.IsDirty());
    Texture2D* atlas = database.GetAtlas();
    ASSERT_NE(nullptr, atlas);
    EXPECT_EQ(13, atlas->GetHideFlags());

    const DetailPrototype& first = database.GetDetailPrototypes()[0];
    ASSERT_EQ(4u, first.vertices.size());
    // Corner 1 is the top left one: half a unit left of the middle and one unit up.
    EXPECT_EQ(Vector3f(-0.5f, 1.0f, 0.0f), first.vertices[1]);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 3, 0}), first.triangles);
    // Corner 0 at the bottom is darker and has alpha 0, while corner 2 at the top is white with
    // alpha 255.
    EXPECT_EQ(ColorRGBA32(160, 160, 160, 0), first.colors[0]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), first.colors[2]);
    EXPECT_TRUE(first.normals.empty());
    // The big texture's rectangle covers the atlas's larger part, the small
    // one's lies elsewhere: each quad's uvs span its own rectangle.
    const DetailPrototype& second = database.GetDetailPrototypes()[1];
    for (const Vector2f& uv : first.uvs)
        EXPECT_TRUE(Inside(uv, 0.0f, 1.0f));
    // Corners 0 and 2 lie diagonally opposite, so their difference is the width of the rectangle
    // as a share of the atlas. For an atlas W texels wide that is 16 / W against 8 / W, a ratio of
    // 2 whatever W is.
    const float firstWidth = first.uvs[2].x - first.uvs[0].x;
    const float secondWidth = second.uvs[2].x - second.uvs[0].x;
    EXPECT_NEAR(2.0f * secondWidth, firstWidth, 1e-4f) << "16 against 8 texels";
    // Two rectangles are apart if one ends before the other begins on either axis. Touching edges
    // are allowed, hence <= and not <.
    EXPECT_TRUE(first.uvs[2].x <= second.uvs[0].x || second.uvs[2].x <= first.uvs[0].x ||
                first.uvs[2].y <= second.uvs[0].y || second.uvs[2].y <= first.uvs[0].y)
        << "the rectangles do not overlap";
    EXPECT_TRUE(database.GetDetailPrototypes()[2].vertices.empty()) << "no texture: emptied";
}

// With no prototype texture there is nothing to pack: the atlas the
// terrain uploads is transparent black, not what the heap held.
TEST_F(DetailDatabaseTest, AnAtlasWithNothingToPackIsClear)
{
    TerrainData& terrain = MakeTerrain();
    DetailDatabase& database = terrain.GetDetailDatabase();
    database.GetDetailPrototypes() = {Billboard(nullptr)};
    database.BuildAtlasIfDirty();
    Texture2D* atlas = database.GetAtlas();
    ASSERT_NE(nullptr, atlas);
    ASSERT_NE(nullptr, atlas->GetRawImageData());
    const UInt8* pixels = atlas->GetRawImageData();
    // Compares the complete image byte by byte; a single byte left unwritten by the packing could
    // make this fail.
    EXPECT_EQ(std::vector<UInt8>(pixels, pixels + atlas->GetCompleteImageSize()),
              std::vector<UInt8>(size_t(atlas->GetCompleteImageSize()), 0));
}

TEST_F(DetailDatabaseTest, MeshPrototypesTakeTheirPrefabsGeometryOrAreEmptied)
{
    Texture2D& texture = MakeSolidTexture(8, 8, 0xFFFFFFFFu);
    Mesh& plain = MakeQuad(true, false);
    Mesh& coloured = MakeQuad(true, true);
    Mesh& noUVs = MakeQuad(false, false);
    GameObject& plainPrefab = MakePrefab(plain, 1, &texture);
    GameObject& colouredPrefab = MakePrefab(coloured, 1, &texture);
    GameObject& twoMaterials = MakePrefab(plain, 2, &texture);
    GameObject& withoutUVs = MakePrefab(noUVs, 1, &texture);

    TerrainData& terrain = MakeTerrain();
    DetailDatabase& database = terrain.GetDetailDatabase();
    // The last three each fail one check: two materials instead of one, a mesh without uvs, and no
    // prefab at all.
    database.GetDetailPrototypes() = {MeshPrototype(&plainPrefab), MeshPrototype(&colouredPrefab),
                                      MeshPrototype(&twoMaterials), MeshPrototype(&withoutUVs),
                                      MeshPrototype(nullptr)};
    std::vector<Texture2D*> textures;
    // Calls the extraction step directly, without packing, so that the texture list it hands on
    // can be examined.
    database.ExtractPrototypeGeometry(textures);
    const std::vector<DetailPrototype>& prototypes = database.GetDetailPrototypes();
    // The list has one entry per prototype in the same order, with null for those that failed. A
    // texture used twice is listed twice, so an index is valid in both lists.
    EXPECT_EQ((std::vector<Texture2D*>{&texture, &texture, nullptr, nullptr, nullptr}), textures);
    ASSERT_EQ(4u, prototypes[0].colors.size());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), prototypes[0].colors[3]) << "no colours: white";
    // The quad faces along z, so the upward normal shows a default value and not one computed from
    // the triangles.
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), prototypes[0].normals[3]) << "no normals: up";
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), prototypes[1].colors[0]);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), prototypes[1].normals[0]);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 3, 0}), prototypes[1].triangles);
    // A failed prototype keeps its place in the list and loses its geometry, so the indices of the
    // others do not shift.
    for (size_t i : {size_t(2), size_t(3), size_t(4)})
    {
        EXPECT_TRUE(prototypes[i].vertices.empty()) << i;
        EXPECT_TRUE(prototypes[i].uvs.empty()) << i;
        EXPECT_TRUE(prototypes[i].triangles.empty()) << i;
    }
}

// A stored file of 48 terrains of a few hundred bytes, each with one mesh
// prototype naming one prefab: a mesh of 60,000 vertices textured 512 x 512.
// Each terrain copies the mesh's geometry (2.2 MB) and packs its own atlas
// (1.4 MB), 170 MB in all. What the load copies stays within its one
// allowance of 64 MB, and it says so once.
TEST_F(DetailDatabaseTest, TerrainsOfOneStoredFileShareOneAllowanceForWhatTheyCopy)
{
    // Below 65536, so that the prototype's 16-bit indices can address each vertex. With position,
    // normal, uv and colour a vertex takes 12 + 12 + 8 + 4 = 36 bytes, which makes 2.16 MB per
    // terrain.
    const int kVertices = 60000;
    Mesh& mesh = *Made().Produce<Mesh>();
    mesh.SetVertices(std::vector<Vector3f>(kVertices, Vector3f(0, 0, 0)).data(), kVertices);
    mesh.SetUVs(std::vector<Vector2f>(kVertices, Vector2f(0, 0)).data(), kVertices);
    const UInt32 triangle[3] = {0, 1, 2};
    mesh.SetTriangles(triangle, 3, 0, false);
    GameObject& prefab = MakePrefab(mesh, 1, &MakeSolidTexture(512, 512, 0x40C040FFu));

    TerrainData& model = MakeTerrain();
    // The model stores a mesh prototype without a prefab, so the stored file carries the entry but
    // no geometry. What the terrains hold later was copied during their load.
    model.GetDetailDatabase().GetDetailPrototypes() = {MeshPrototype(nullptr)};
    LogCapture log;
    size_t copiedBytes = 0;
    int terrainsWithGeometry = 0;
    for (TerrainData* terrain : ReadFromOneStoredFile(model, 48))
    {
        DetailDatabase& database = terrain->GetDetailDatabase();
        ASSERT_EQ(1u, database.GetDetailPrototypes().size());
        // Has to happen before the two awake calls, since they build the geometry from this
        // reference.
        database.GetDetailPrototypes()[0].prototype = PPtr<GameObject>(&prefab); // as a persistent manager would
        // The same order as a real threaded load: first the part for the loading thread, then the
        // part for the main thread. Here both run on the test's thread.
        terrain->AwakeFromLoadThreaded();
        terrain->AwakeFromLoad(kAwakeFromThreadedLoad);
        KeepAlphaTextures(*terrain);
        const DetailPrototype& built = database.GetDetailPrototypes()[0];
        // Adds up what the prototype really holds, so the check does not depend on the loader's
        // own accounting.
        copiedBytes += built.vertices.size() * sizeof(Vector3f) + built.normals.size() * sizeof(Vector3f) +
                       built.uvs.size() * sizeof(Vector2f) + built.colors.size() * sizeof(ColorRGBA32) +
                       built.triangles.size() * sizeof(uint16_t);
        // A missing atlas, or one at most 2 texels wide, is left out of the sum.
        if (database.GetAtlas() != nullptr && database.GetAtlas()->GetDataWidth() > 2)
            copiedBytes += size_t(database.GetAtlas()->GetCompleteImageSize());
        terrainsWithGeometry += built.vertices.empty() ? 0 : 1;
    }
    // An upper limit alone would also pass if nothing were copied, so the next check demands a
    // minimum. At about 3.6 MB each, some 18 terrains fit into 64 MB, which leaves room above 10.
    EXPECT_LE(copiedBytes, kLoadCopyByteAllowance) << terrainsWithGeometry << " of 48 terrains copied the mesh";
    EXPECT_GE(terrainsWithGeometry, 10) << "the allowance holds many such terrains";
    // Many terrains go without their geometry, yet the message must appear once for the whole load
    // and not once per terrain.
    EXPECT_EQ(1, log.Count("Terrains of one load may copy"));
}

TEST_F(DetailDatabaseTest, AnAtlasPackedOnTheLoadingThreadIsUsedWithoutASecondPacking)
{
    Texture2D& left = MakeSolidTexture(8, 8, 0xFF0000FFu);
    Texture2D& right = MakeSolidTexture(8, 8, 0x0000FFFFu);
    TerrainData& terrain = MakeTerrain();
    DetailDatabase& database = terrain.GetDetailDatabase();
    database.GetDetailPrototypes() = {Billboard(&left), Billboard(&right)};
    // The loading thread packs from this list, which must match the prototypes one to one.
    database.GetPreloadTextureAtlasData() = {PPtr<Texture2D>(&left), PPtr<Texture2D>(&right)};
    // A real second thread runs the loading part, but it is joined at once. Nothing runs
    // concurrently, and the results can be read without a lock.
    std::thread loader([&terrain] { terrain.AwakeFromLoadThreaded(); });
    loader.join();
    Texture2D* atlas = database.GetAtlas();
    ASSERT_NE(nullptr, atlas);
    // An instance ID of 0 marks the atlas as made but not yet registered. AwakeFromLoad gives it
    // an ID, so the change from 0 to another value shows which step has run.
    EXPECT_EQ(0, atlas->GetInstanceID());
    const int width = atlas->GetDataWidth();
    terrain.AwakeFromLoad(kAwakeFromThreadedLoad);
    KeepAlphaTextures(terrain);
    // The same pointer and the same width together show that the main thread took over the packed
    // atlas instead of building a new one.
    EXPECT_EQ(atlas, database.GetAtlas()) << "the same atlas";
    EXPECT_NE(0, atlas->GetInstanceID());
    EXPECT_EQ(width, atlas->GetDataWidth());
    EXPECT_FALSE(database.IsDirty());
    const DetailPrototype& second = database.GetDetailPrototypes()[1];
    ASSERT_EQ(4u, second.uvs.size());
    // A quad that spans the full width of the atlas would give exactly 1, and a collapsed one 0; a
    // remapped one lies strictly between them.
    EXPECT_GT(second.uvs[2].x - second.uvs[0].x, 0.0f);
    EXPECT_LT(second.uvs[2].x - second.uvs[0].x, 1.0f) << "remapped into its rectangle";

    // A list that is not one per prototype is ignored: the main thread packs.
    TerrainData& other = MakeTerrain();
    other.GetDetailDatabase().GetDetailPrototypes() = {Billboard(&left)};
    // Two textures for one prototype, so the list cannot be matched by index.
    other.GetDetailDatabase().GetPreloadTextureAtlasData() = {PPtr<Texture2D>(&left), PPtr<Texture2D>(&right)};
    other.AwakeFromLoadThreaded();
    // The loading thread leaves the atlas unset instead of packing from a list that does not
    // match.
    EXPECT_EQ(nullptr, other.GetDetailDatabase().GetAtlas());
    other.AwakeFromLoad(kAwakeFromThreadedLoad);
    ASSERT_NE(nullptr, other.GetDetailDatabase().GetAtlas());
    // The main thread packed this atlas itself, so it is already registered and has an ID.
    EXPECT_NE(0, other.GetDetailDatabase().GetAtlas()->GetInstanceID());
}

} // namespace
