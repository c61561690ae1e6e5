// The builtin resource table against a default-resources file that the data
// tool makes from Fixtures/DefaultResources.json (every row of the table,
// each object named after its row), and the resource manager's stored form.

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

namespace
{

// The assets of the table belong to subsystems above this one; these stand
// in for them: a named asset that answers with the row's class ID.
template<int kClassID>
class BuiltinAssetDouble : public NamedObject
{
public:
    // Super is the base class's name inside each instantiation; because the class ID is a template
    // argument, every row class gets a C++ type of its own.
    typedef NamedObject Super;
    static int GetClassIDStatic() { return kClassID; }
    static const char* GetClassStringStatic() { return "BuiltinAssetDouble"; }
    int GetClassIDVirtual() const override { return kClassID; }
    BuiltinAssetDouble(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
};

// Lower case, while GetResourcePath answers with a capital L. SetPathRemap and InstanceIDOfRow
// share this constant, so the mapping and the expected IDs speak of one path.
const char* const kDefaultResourcesPath = "library/kestrom default resources";

// Binary mode keeps the fixture's bytes as they are. A file that cannot be opened gives an empty
// string here, so the failure shows up later, in the build.
std::string ReadDefaultResourcesSource()
{
    std::ifstream stream(std::string(KESTROM_MISC_TEST_FIXTURE_DIR) + "/DefaultResources.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Leaves m_Resources unbuilt, so that a test chooses whether there is a file at all and when
// InitializeResources runs.
class BuiltinResourcesTest : public DataToolTest
{
protected:
    // Builds the default resources from the source and maps the builtin
    // path to the file, as player start-up maps it to the data folder's.
    void BuildDefaultResources(const std::string& source)
    {
        // A failed assertion leaves this function alone: the path then stays unmapped and the
        // caller runs on.
        ASSERT_TRUE(Build({{"DefaultResources.json", source}})) << ::testing::PrintToString(m_Errors);
        Manager().SetPathRemap(kDefaultResourcesPath, Folder() + "/kestrom default resources");
    }

    // Works the ID out from the path and the row's number, not through m_Resources, so it is an
    // independent answer to compare lookups with.
    int InstanceIDOfRow(SInt32 localIdentifier)
    {
        return Manager().GetInstanceIDFromPathAndFileID(kDefaultResourcesPath, localIdentifier);
    }

    // The fixture's own table, apart from the one GetBuiltinResourceManager returns, so a row
    // registered by one test is gone in the next.
    BuiltinResourceManager m_Resources;
};

class BuiltinResourcesWithFileTest : public BuiltinResourcesTest
{
protected:
    void SetUp() override
    {
        BuiltinResourcesTest::SetUp();
        m_Source = ReadDefaultResourcesSource();
        BuildDefaultResources(m_Source);
        // Filling the table needs no file, since another test calls this without one; the file
        // matters once GetResource asks for a row's object.
        m_Resources.InitializeResources();
    }

    // Kept so that a test can parse the very text the file was built from.
    std::string m_Source;
};

} // namespace

// Stands outside the anonymous namespace and so can be called from other files, while the double's
// type stays private to this one.
void BindDataToolTestDoubles()
{
    RegisterClassImplementation<BuiltinAssetDouble<ClassID(Shader)>>();
    RegisterClassImplementation<BuiltinAssetDouble<ClassID(Texture2D)>>();
    RegisterClassImplementation<BuiltinAssetDouble<ClassID(Material)>>();
    RegisterClassImplementation<BuiltinAssetDouble<ClassID(Font)>>();
    RegisterClassImplementation<BuiltinAssetDouble<ClassID(Mesh)>>();
    RegisterClassImplementation<BuiltinAssetDouble<ClassID(MonoBehaviour)>>();
    RegisterClassImplementation<BuiltinAssetDouble<ClassID(MonoScript)>>();
}

TEST_F(BuiltinResourcesWithFileTest, EveryRowIsFoundByItsNameAndClass)
{
    nlohmann::json source = nlohmann::json::parse(m_Source);
    // On a json that is not const, a missing key yields null, whose size is 0; the count check
    // then fails instead of the loop passing over nothing.
    const nlohmann::json& rows = source["objects"];
    // The loop shows that the source's rows are in the table; equal counts add that the table
    // holds no further ones.
    ASSERT_EQ(m_Resources.GetResources().size(), rows.size());
    EXPECT_EQ(m_Resources.GetResourcePath(), "Library/kestrom default resources");
    for (const nlohmann::json& row : rows)
    {
        std::string name = row["fields"]["m_Name"];
        int classID = Object::StringToClassID(row["class"].get<std::string>());
        Object* resource = m_Resources.GetResource(classID, name);
        // Must stop the test on null, because the checks below dereference the resource.
        ASSERT_NE(resource, nullptr) << name;
        EXPECT_STREQ(resource->GetName(), name.c_str());
        // The name cannot tell rows apart that share it, as the Arial.ttf ones do; the instance ID
        // can.
        EXPECT_EQ(resource->GetInstanceID(), InstanceIDOfRow(row["id"].get<SInt32>())) << name;
        // Everything read from the default resources is hidden as the engine's own.
        EXPECT_EQ(resource->GetHideFlags(), 15) << name;
    }
}

TEST_F(BuiltinResourcesWithFileTest, OneNameServesSeveralClassesButOnlyExactly)
{
    LogCapture log;
    Object* font = m_Resources.GetResource(ClassID(Font), "Arial.ttf");
    Object* material = m_Resources.GetResource(ClassID(Material), "Arial.ttf");
    Object* texture = m_Resources.GetResource(ClassID(Texture2D), "Arial.ttf");
    // Three different IDs under one name show that the class is part of the key.
    EXPECT_EQ(font->GetInstanceID(), InstanceIDOfRow(10102));
    EXPECT_EQ(material->GetInstanceID(), InstanceIDOfRow(10100));
    EXPECT_EQ(texture->GetInstanceID(), InstanceIDOfRow(10103));

    EXPECT_EQ(m_Resources.GetResource(ClassID(Mesh), "Arial.ttf"), nullptr);
    // A base class of the row's class finds nothing.
    EXPECT_EQ(m_Resources.GetResource(ClassID(Texture), "Soft.psd"), nullptr);
    // Proves that the name exists, so the null above comes from the class asked for.
    EXPECT_NE(m_Resources.GetResource(ClassID(Texture2D), "Soft.psd"), nullptr);
    // No case folding.
    EXPECT_NE(m_Resources.GetResource(ClassID(Mesh), "Cube.fbx"), nullptr);
    // Cube.fbx was just found for the same class, so the small c alone causes this miss.
    EXPECT_EQ(m_Resources.GetResource(ClassID(Mesh), "cube.fbx"), nullptr);
    EXPECT_EQ(m_Resources.GetResource(ClassID(Shader), "Missing.shader"), nullptr);
    // A pair that is not in the table is a quiet miss, unlike a row whose object cannot be loaded,
    // which logs an error.
    EXPECT_EQ(log.Size(), 0u);
}

TEST_F(BuiltinResourcesWithFileTest, RowsAreSortedByteByByteThenByClass)
{
    const std::vector<BuiltinResourceEntry>& rows = m_Resources.GetResources();
    // Lower-case names come after every capital.
    EXPECT_STREQ(rows[rows.size() - 2].name, "skybox cubed.shader");
    // Both names agree through "skybox"; then a space, 32, is less than a full stop, 46, so the
    // longer name comes first.
    EXPECT_STREQ(rows[rows.size() - 1].name, "skybox.shader");
    for (size_t i = 1; i < rows.size(); ++i)
    {
        int comparison = std::strcmp(rows[i - 1].name, rows[i].name);
        // Strict on both keys, so two rows with the same name and class would fail too. For
        // neighbours named Arial.ttf the comparison is 0 and the class IDs must rise.
        EXPECT_TRUE(comparison < 0 || (comparison == 0 && rows[i - 1].classID < rows[i].classID)) << rows[i].name;
    }
}

TEST_F(BuiltinResourcesTest, NothingIsFoundBeforeTheTableIsBuilt)
{
    LogCapture log;
    EXPECT_FALSE(m_Resources.IsBuilt());
    // Cube.fbx is a row of the built table, so the null here is due to the table being empty, and
    // asking early logs nothing.
    EXPECT_EQ(m_Resources.GetResource(ClassID(Mesh), "Cube.fbx"), nullptr);
    EXPECT_EQ(log.Size(), 0u);
}

TEST_F(BuiltinResourcesTest, ARowWhoseObjectIsMissingOrOfAnotherClassIsAnError)
{
    // A file with only one object, of the wrong class for its row.
    BuildDefaultResources(R"({ "output": "kestrom default resources", "path": "library/kestrom default resources",
        "objects": [ { "name": "Cube", "class": "Texture2D", "id": 10202, "fields": { "m_Name": "Cube.fbx" } } ] })");
    m_Resources.InitializeResources();

    // Starts after the table is built, so the two errors counted below come from the two lookups.
    LogCapture log;
    // Row 10202 exists in the file but as a Texture2D; Sphere.fbx has no object there. Both end in
    // null and the same message.
    EXPECT_EQ(m_Resources.GetResource(ClassID(Mesh), "Cube.fbx"), nullptr);
    EXPECT_EQ(m_Resources.GetResource(ClassID(Mesh), "Sphere.fbx"), nullptr);
    EXPECT_EQ(log.CountOfType(LogType_Error), 2);
    EXPECT_TRUE(log.Contains("The resource Cube.fbx could not be loaded from the resource file!"));
    EXPECT_TRUE(log.Contains("The resource Sphere.fbx could not be loaded from the resource file!"));
}

TEST_F(BuiltinResourcesTest, AnUnknownClassNameRegistersARowThatIsNeverFound)
{
    m_Resources.InitializeResources();
    m_Resources.RegisterResource(20000, "Gadget.asset", "Gadget");
    // The unknown name becomes -1, which no lookup for a real class matches. The new row stands
    // last although "Gadget.asset" sorts before "skybox.shader".
    EXPECT_EQ(m_Resources.GetResources().back().classID, -1);
    EXPECT_EQ(m_Resources.GetResource(ClassID(Texture2D), "Gadget.asset"), nullptr);
}

// The process-wide table and its typed lookups; the only test that builds it.
TEST_F(BuiltinResourcesTest, TypedLookupsAskForTheirClass)
{
    BuildDefaultResources(ReadDefaultResourcesSource());
    // This table outlives the test, unlike m_Resources, which stays unused here.
    GetBuiltinResourceManager().InitializeResources();

    EXPECT_EQ(GetBuiltinMesh("Cube.fbx")->GetInstanceID(), InstanceIDOfRow(10202));
    EXPECT_EQ(GetBuiltinMaterial("Default-Diffuse.mat")->GetInstanceID(), InstanceIDOfRow(10302));
    EXPECT_EQ(GetBuiltinShader("Internal-GUITexture.shader")->GetInstanceID(), InstanceIDOfRow(9002));
    // The name is in the table as a mesh, so the null shows that the typed lookup passes on its
    // own class.
    EXPECT_EQ(GetBuiltinShader("Cube.fbx"), nullptr);
    // The type argument decides the class asked for; the double carries the MonoScript ID and so
    // reaches row 12001.
    BuiltinAssetDouble<ClassID(MonoScript)>* script = GetBuiltinResource<BuiltinAssetDouble<ClassID(MonoScript)>>("GUISkin");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetInstanceID(), InstanceIDOfRow(12001));
}

// ---- ResourceManager ----------------------------------------------------------------------

class ResourceManagerTest : public DataToolTest
{
};

TEST_F(ResourceManagerTest, StoredFormIsAMapOfNamesToReferences)
{
    Object* manager = Object::Produce(ClassID(ResourceManager), 0, nullptr, CreateNormal);
    TypeTree tree;
    GenerateTypeTree(*manager, tree);
    EXPECT_EQ(tree.typeName, "ResourceManager");
    // Guards the front() below, which has no defined result on an empty list.
    ASSERT_EQ(tree.children.size(), 1u);
    const TypeTree& container = tree.children.front();
    EXPECT_EQ(container.fieldName, "m_Container");
    EXPECT_EQ(container.typeName, "map");
    // The map's first child holds the element's node as its last child; within the pair, the key
    // comes first and the reference last.
    const TypeTree& pair = container.children.front().children.back();
    EXPECT_EQ(pair.fieldName, "data");
    EXPECT_EQ(pair.typeName, "pair");
    EXPECT_EQ(pair.children.front().typeName, "string");
    EXPECT_EQ(pair.children.back().typeName, "PPtr<Object>");
    EXPECT_TRUE(manager->ShouldSkipReferenceTracking());
    // Produced by hand in this test, so it is destroyed by hand as well.
    DestroySingleObject(manager);
}

TEST_F(ResourceManagerTest, DuplicateNamesKeepTheirOrderAndRemappingLeavesEntriesAlone)
{
    ASSERT_TRUE(Build({{"resources.json", R"({ "objects": [
        { "name": "A", "class": "TextAsset", "id": 1 },
        { "name": "B", "class": "TextAsset", "id": 2 },
        { "name": "Resources", "class": "ResourceManager", "id": 3, "fields": { "m_Container": [
            { "first": "same", "second": "B" }, { "first": "same", "second": "A" }, { "first": "other", "second": "A" } ] } } ] })"}}));
    ResourceManager* resources = LoadAs<ResourceManager>("resources", 3);
    ASSERT_NE(resources, nullptr);
    int a = Manager().GetInstanceIDFromPathAndFileID("resources", 1);
    int b = Manager().GetInstanceIDFromPathAndFileID("resources", 2);
    // The source lists same:B, same:A, other:A. Keys are sorted, so "other" moves to the front,
    // while the two "same" entries keep B before A, the order they were stored in.
    std::vector<std::pair<std::string, int>> expected = {{"other", a}, {"same", b}, {"same", a}};

    std::vector<std::pair<std::string, int>> entries;
    for (const auto& entry : resources->GetContainer())
        entries.emplace_back(entry.first, entry.second.GetInstanceID());
    EXPECT_EQ(entries, expected);

    // Both IDs in use get a new value, so an entry that followed the remapping would differ from
    // the expected list. The min and max give the pairs in rising order whichever ID is smaller.
    RemapPPtrs(*resources, {{std::min(a, b), 1000}, {std::max(a, b), 1002}}, 0);
    // Without this the second pass would append to the first: six entries against three expected.
    entries.clear();
    for (const auto& entry : resources->GetContainer())
        entries.emplace_back(entry.first, entry.second.GetInstanceID());
    EXPECT_EQ(entries, expected);
}
