// The tree database's render prototypes: billboard sizes from the mesh
// bounds, colour and cut-off per material, the four messages of a prefab
// that cannot be used, and material copies freed on every rebuild.

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"

namespace
{

const char* const kBarkShader =
    "Shader \"Bark\" { Properties { _Color (\"Main\", Color) = (1, 0.5, 0.25, 1) "
    "_Cutoff (\"Cut\", Range(0, 1)) = 0.25 } SubShader { Pass { } } "
    "Dependency \"BillboardShader\" = \"Hidden/Bark Billboard\" }";
const char* const kPlainShader = "Shader \"Plain\" { SubShader { Pass { } } }";

class TreeDatabaseTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        StartShaders();
    }

    Material& MakeMaterial(const char* shaderText)
    {
        Shader* shader = Made().Produce<Shader>();
        shader->SetScriptText(shaderText);
        Material* material = Made().Produce<Material>();
        material->SetShader(shader);
        return *material;
    }

    // A prefab showing a mesh with the bounds and materials (null: missing).
    GameObject& MakeTree(const char* name, const AABB& bounds, const std::vector<Material*>& materials)
    {
        GameObject& prefab = MakeGameObject(name, "MeshFilter", "MeshRenderer");
        Mesh* mesh = Made().Produce<Mesh>();
        const Vector3f vertices[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(vertices, 3);
        mesh->SetBounds(bounds);
        prefab.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
        Renderer* renderer = prefab.QueryComponent<Renderer>();
        renderer->SetMaterialCount(int(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(PPtr<Material>(materials[i]), int(i));
        return prefab;
    }

    static int CountMaterials()
    {
        std::vector<Object*> materials;
        Object::FindObjectsOfType(ClassID(Material), &materials);
        return int(materials.size());
    }
};

TEST_F(TreeDatabaseTest, ARenderPrototypeTakesItsSizesFromTheBoundsAndItsValuesFromTheMaterials)
{
    Material& bark = MakeMaterial(kBarkShader);
    Material& plain = MakeMaterial(kPlainShader);
    GameObject& oak = MakeTree("Oak", AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 3)), {&bark, &plain});
    TerrainData& terrain = MakeTerrain();
    TreeDatabase& trees = terrain.GetTreeDatabase();
    trees.GetTreePrototypes() = {{PPtr<GameObject>(&oak), 0.75f}};

    LogCapture log;
    const int before = CountMaterials();
    trees.RebuildRenderPrototypes();
    ASSERT_EQ(1u, trees.GetRenderPrototypes().size());
    const TreeRenderPrototype& oakPrototype = trees.GetRenderPrototypes()[0];
    EXPECT_FLOAT_EQ(4.0f, oakPrototype.boundsHeight);
    EXPECT_FLOAT_EQ(4.0f, oakPrototype.treeTop);
    EXPECT_FLOAT_EQ(5.7f, oakPrototype.billboardWidth);
    EXPECT_FLOAT_EQ(1.425f, oakPrototype.billboardAspect);
    EXPECT_FLOAT_EQ(0.75f, oakPrototype.bendFactor);
    EXPECT_EQ((std::vector<float>{2.0f, 1.0f}), oakPrototype.inverseAlphaCutoff) << "0.5 / 0.25, and none";
    EXPECT_EQ(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), oakPrototype.colors[0]);
    EXPECT_EQ(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), oakPrototype.colors[1]);
    // Two copies of each material, the plain one's billboard copy keeping its shader.
    EXPECT_EQ(before + 4, CountMaterials());
    ASSERT_EQ(2u, oakPrototype.billboardMaterials.size());
    EXPECT_EQ(13, oakPrototype.materials[0]->GetHideFlags());
    // The script mapper knows no shader of the dependency's name here: the
    // billboard copy keeps its own.
    EXPECT_EQ(bark.GetShader(), oakPrototype.billboardMaterials[0]->GetShader());
    EXPECT_EQ(bark.GetShader(), oakPrototype.materials[0]->GetShader());
    EXPECT_EQ(plain.GetShader(), oakPrototype.billboardMaterials[1]->GetShader());
    EXPECT_EQ(1, log.Count("The tree Oak must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting "
                           "will not work correctly."));
    EXPECT_EQ(1u, log.Size()) << "the second material alone has no billboard shader";

    // A rebuild frees the old copies; so does the terrain's destruction.
    trees.RebuildRenderPrototypes();
    EXPECT_EQ(before + 4, CountMaterials());
    DestroySingleObject(&terrain);
    EXPECT_EQ(before, CountMaterials());
}

TEST_F(TreeDatabaseTest, PrefabsThatCannotBeUsedSayWhyAndTheOthersAreStillBuilt)
{
    Material& plain = MakeMaterial(kPlainShader);
    GameObject& noRenderer = MakeGameObject("Stump", "MeshFilter");
    GameObject& missingMaterial = MakeTree("Birch", AABB(), {&plain, nullptr});
    GameObject& good = MakeTree("Pine", AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)), {&plain});
    GameObject* gone = CreateGameObject("Gone", "Transform", nullptr);
    const PPtr<GameObject> goneReference(gone);
    DestroyGameObjectHierarchy(*gone);

    TerrainData& terrain = MakeTerrain();
    GameObject& user = MakeGameObject("User", "TerrainListener");
    terrain.GetUsers().insert(PPtr<GameObject>(&user));
    TreeDatabase& trees = terrain.GetTreeDatabase();
    trees.GetTreePrototypes() = {{goneReference, 1.0f},
                                 {PPtr<GameObject>(&noRenderer), 1.0f},
                                 {PPtr<GameObject>(&missingMaterial), 1.0f},
                                 {PPtr<GameObject>(&good), 1.0f}};
    LogCapture log;
    trees.RebuildRenderPrototypes();
    EXPECT_EQ(1, log.Count("A tree couldn't be loaded because the prefab is missing"));
    EXPECT_EQ(1, log.Count("The tree Stump couldn't be instanced because the prefab contains no valid mesh renderer"));
    EXPECT_EQ(1, log.Count("The tree Birch couldn't be instanced because one of the materials is missing"));
    EXPECT_EQ(1, log.Count("The tree Pine must use the Nature/Soft Occlusion shader."));
    const std::vector<TreeRenderPrototype>& built = trees.GetRenderPrototypes();
    ASSERT_EQ(4u, built.size());
    EXPECT_EQ(0, built[0].mesh.GetInstanceID());
    EXPECT_TRUE(built[0].materials.empty());
    EXPECT_EQ(0, built[1].mesh.GetInstanceID());
    EXPECT_NE(0, built[2].mesh.GetInstanceID()) << "the mesh is kept, the materials not";
    EXPECT_TRUE(built[2].materials.empty());
    ASSERT_EQ(1u, built[3].materials.size());
    EXPECT_FLOAT_EQ(2.0f, built[3].boundsHeight);
    EXPECT_EQ((std::vector<int>{8}), TerrainListener::Heard());

    // With no prototypes the rebuild leaves none and still tells the users.
    trees.GetTreePrototypes().clear();
    trees.RebuildRenderPrototypes();
    EXPECT_TRUE(trees.GetRenderPrototypes().empty());
    EXPECT_EQ((std::vector<int>{8, 8}), TerrainListener::Heard());
}

TEST_F(TreeDatabaseTest, TheTreeComponentStoresOnlyTheComponentsFieldsAndAsksForWillRender)
{
    GameObject& prefab = MakeGameObject("Tree", "Tree");
    Tree* tree = prefab.QueryComponent<Tree>();
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(193, tree->GetClassIDVirtual());
    EXPECT_EQ(16, tree->GetSupportedMessages());
    TypeTree root;
    TypeTreeTransfer types(root, kNoTransferInstructionFlags, nullptr, 0);
    tree->TransferTypeTree(types);
    EXPECT_EQ("Tree", root.typeName);
    ASSERT_EQ(1u, root.children.size());
    EXPECT_EQ("m_GameObject", root.children.front().fieldName);
}

// A stored file of three terrains whose tree prototype names a prefab of
// 12,000 material slots: each terrain copies every material twice, 24,000
// objects. The copies come from the load's objects (65,536 beyond its
// bytes): the third terrain's prototype is left without materials, and the
// load says so once.
TEST_F(TreeDatabaseTest, TreePrototypesOfOneStoredFileCopyMaterialsFromItsObjects)
{
    const int kSlots = 12000;
    GameObject& tree = MakeTree("Hydra", AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)),
                                std::vector<Material*>(kSlots, &MakeMaterial(kPlainShader)));
    TerrainData& model = MakeTerrain();
    model.GetTreeDatabase().GetTreePrototypes() = {{PPtr<GameObject>(), 1.0f}};
    LogCapture log;
    const int before = CountMaterials();
    std::vector<size_t> copied;
    for (TerrainData* terrain : ReadFromOneStoredFile(model, 3))
    {
        TreeDatabase& trees = terrain->GetTreeDatabase();
        ASSERT_EQ(1u, trees.GetTreePrototypes().size());
        trees.GetTreePrototypes()[0].prefab = PPtr<GameObject>(&tree); // as a persistent manager would
        terrain->AwakeFromLoad(kAwakeFromMainThreadLoad);
        KeepAlphaTextures(*terrain);
        copied.push_back(trees.GetRenderPrototypes()[0].materials.size());
    }
    EXPECT_EQ((std::vector<size_t>{size_t(kSlots), size_t(kSlots), 0}), copied);
    EXPECT_LE(CountMaterials() - before, int(kLoadObjectAllowance));
    EXPECT_EQ(1, log.Count("Terrains of one load may copy"));
}

// A stored terrain of eight tree prototypes naming a prefab whose one
// material holds 60,000 saved floats: each prototype copies the material
// twice, about 9.6 MB. The copies are counted in the bytes they copy, not
// only as objects: the load's copy bytes (64 MiB) leave the last prototypes
// without materials, and the load says so once.
TEST_F(TreeDatabaseTest, TreePrototypesCountTheBytesTheirMaterialCopiesCopy)
{
    Material& heavy = MakeMaterial(kPlainShader);
    for (int i = 0; i < 60000; ++i)
    {
        FastPropertyName name;
        name.Init(("_Heavy" + std::to_string(i)).c_str());
        heavy.GetSavedProperties().m_Floats[SerializedPropertyName(name)] = float(i);
    }
    GameObject& tree = MakeTree("Heavy", AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)), {&heavy});
    TerrainData& model = MakeTerrain();
    model.GetTreeDatabase().GetTreePrototypes().assign(8, TreePrototype{PPtr<GameObject>(), 1.0f});
    LogCapture log;
    TerrainData* terrain = ReadFromOneStoredFile(model, 1).front();
    TreeDatabase& trees = terrain->GetTreeDatabase();
    ASSERT_EQ(8u, trees.GetTreePrototypes().size());
    for (TreePrototype& prototype : trees.GetTreePrototypes())
        prototype.prefab = PPtr<GameObject>(&tree); // as a persistent manager would
    terrain->AwakeFromLoad(kAwakeFromMainThreadLoad);
    KeepAlphaTextures(*terrain);
    size_t copiedBytes = 0;
    int withMaterials = 0;
    for (const TreeRenderPrototype& prototype : trees.GetRenderPrototypes())
    {
        if (prototype.materials.empty())
            continue;
        ++withMaterials;
        for (const Material* copy : prototype.materials)
            copiedBytes += copy->GetCopyBytes();
        for (const Material* copy : prototype.billboardMaterials)
            copiedBytes += copy->GetCopyBytes();
    }
    EXPECT_GT(withMaterials, 0);
    EXPECT_LT(withMaterials, 8);
    EXPECT_LE(copiedBytes, kLoadCopyByteAllowance);
    EXPECT_EQ(1, log.Count("Terrains of one load may copy"));
}


// The copies copy the material's name too. A material named with
// 20,000 bytes, named 250 times by the prefab's renderer, and eight
// prototypes: 4,000 copies of the name, 80 MB, from one 20 KB string.
TEST_F(TreeDatabaseTest, MaterialCopiesCountTheNameTheyCopy)
{
    Material& named = MakeMaterial(kPlainShader);
    named.SetName(std::string(20000, 'n').c_str());
    GameObject& tree = MakeTree("Named", AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)), std::vector<Material*>(250, &named));
    TerrainData& model = MakeTerrain();
    model.GetTreeDatabase().GetTreePrototypes().assign(8, TreePrototype{PPtr<GameObject>(), 1.0f});
    LogCapture log;
    TerrainData* terrain = ReadFromOneStoredFile(model, 1).front();
    TreeDatabase& trees = terrain->GetTreeDatabase();
    for (TreePrototype& prototype : trees.GetTreePrototypes())
        prototype.prefab = PPtr<GameObject>(&tree);
    terrain->AwakeFromLoad(kAwakeFromMainThreadLoad);
    KeepAlphaTextures(*terrain);
    size_t nameBytes = 0;
    size_t copies = 0;
    for (const TreeRenderPrototype& prototype : trees.GetRenderPrototypes())
    {
        for (const Material* copy : prototype.materials)
            if (copy != nullptr) { nameBytes += std::strlen(copy->GetName()); ++copies; }
        for (const Material* copy : prototype.billboardMaterials)
            if (copy != nullptr) { nameBytes += std::strlen(copy->GetName()); ++copies; }
    }
    std::printf("copies %zu, name bytes copied %zu, allowance %zu\n", copies, nameBytes, kLoadCopyByteAllowance);
    EXPECT_LE(nameBytes, kLoadCopyByteAllowance);
}

} // namespace
