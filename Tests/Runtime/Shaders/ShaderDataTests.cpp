// The demo bundle's default resources as the data tool builds them from
// Demo/DefaultResources.json and its .shader files, loaded back on a GL
// recorder: the built-in shaders parse on load and find each other through
// the script mapper, and the default diffuse material reads back its
// stored form (version 3, sheet version 2) and its shader.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <memory>

#include <nlohmann/json.hpp>

namespace
{
// Loads ask for this path, but SetUp remaps it to the file the build has just written, so no file
// has to exist at the path itself.
const char* const kDefaultResourcesPath = "library/kestrom default resources";

FastPropertyName Property(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

// The resources without the game skin and its script: reading those takes
// the managed runtime, which this program does not start.
std::string WithoutScriptAssets(const std::string& text)
{
    // Malformed text makes parse throw, which ends the test before anything is built.
    nlohmann::json document = nlohmann::json::parse(text);
    nlohmann::json& objects = document["objects"];
    // Erasing returns the iterator to the next object, so the loop steps forward only when an
    // object stays. Two script objects in a row are thus both removed.
    for (auto object = objects.begin(); object != objects.end();)
    {
        const std::string className = object->value("class", "");
        if (className == "MonoBehaviour" || className == "MonoScript")
            object = objects.erase(object);
        else
            ++object;
    }
    return document.dump();
}

// Fixture that runs the data tool's build and then loads its output through the real managers.
// SetUp puts a device and a script mapper in place before building, and TearDown takes them away
// in an order that keeps the device alive while loaded objects are destroyed.
class DemoResourcesTest : public DataToolTest
{
protected:
    void SetUp() override
    {
        DataToolTest::SetUp();
        m_Device.reset(GfxDevice::Create());
        g_GfxDevice = m_Device.get();
        ShaderKit::InitShaderKit();
        ShaderKit::InstallTextureStageServices();
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);

        // The filtered text goes to the build under the path of the file it was read from, so the
        // original on disk stays as it is.
        const std::string source = std::string(KESTROM_DEMO_DIR) + "/DefaultResources.json";
        std::string text;
        // A fatal failure here skips the test body but still runs TearDown. The device and the
        // mapper are therefore set up before the first assertion, and TearDown can rely on them.
        ASSERT_TRUE(ReadStringFromFile(&text, source));
        ASSERT_TRUE(Build({{source, WithoutScriptAssets(text)}})) << ::testing::PrintToString(m_Errors);
        Manager().SetPathRemap(kDefaultResourcesPath, Folder() + "/kestrom default resources");
    }
    void TearDown() override
    {
        // The context gives up its pointer before the mapper is destroyed, so no lookup can reach
        // a dead object.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        DestroyStoredObjects();
        Shader::StaticCleanup();
        SetTextureStageServices(TextureStageServices());
        // The global is cleared before the device it points to goes away. Stored objects and
        // shaders were cleaned up above, while it was still valid.
        g_GfxDevice = nullptr;
        m_Device.reset();
        g_GraphicsCaps = GraphicsCaps();
        DataToolTest::TearDown();
    }

    int InstanceIDOfRow(SInt32 localIdentifier)
    {
        return Manager().GetInstanceIDFromPathAndFileID(kDefaultResourcesPath, localIdentifier);
    }

    // Lists the built-in shaders under their names, as the main data's
    // script mapper does.
    void ListShaders()
    {
        // The list is written to bytes and read back into the mapper, so it arrives by the
        // mapper's own reading code. The element type must therefore match the layout the mapper
        // stores.
        std::vector<std::pair<ShaderReference, std::string>> stored = {
            {ShaderReference(InstanceIDOfRow(6)), "VertexLit"}, {ShaderReference(InstanceIDOfRow(7)), "Diffuse"}};
        std::vector<UInt8> bytes = WriteToBytes(stored);
        ReadObjectFromVector(*m_Mapper, bytes);
    }

    // Declared before the device, so it is constructed first and destroyed after it.
    GLRecorder m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    // Owned by the fixture: SetUp produces it and TearDown destroys it.
    ScriptMapper* m_Mapper = nullptr;
    BuiltinResourceManager m_Resources;
};
} // namespace

void BindDataToolTestDoubles()
{
}

TEST_F(DemoResourcesTest, BuiltinShadersAndTheDefaultMaterialLoadAndAreFoundByName)
{
    // Diffuse looks up the vertex-lit passes by shader name, so the names must be in the mapper
    // before the shaders load.
    ListShaders();
    m_Resources.InitializeResources();
    // The cast gives null for a missing resource as well as for one of another type, so the
    // assertions below cover both.
    Shader* vertexLit = dynamic_cast<Shader*>(m_Resources.GetResource(ClassID(Shader), "Normal-VertexLit.shader"));
    Shader* diffuse = dynamic_cast<Shader*>(m_Resources.GetResource(ClassID(Shader), "Normal-Diffuse.shader"));
    Shader* gui = dynamic_cast<Shader*>(m_Resources.GetResource(ClassID(Shader), "Internal-GUITexture.shader"));
    Material* material = dynamic_cast<Material*>(m_Resources.GetResource(ClassID(Material), "Default-Diffuse.mat"));
    ASSERT_NE(nullptr, vertexLit);
    ASSERT_NE(nullptr, diffuse);
    ASSERT_NE(nullptr, gui);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(InstanceIDOfRow(10302), material->GetInstanceID());

    for (Shader* shader : {vertexLit, diffuse, gui})
        EXPECT_TRUE(shader->IsSupported()) << shader->GetName();
    EXPECT_STREQ("VertexLit", vertexLit->GetName());
    EXPECT_STREQ("Diffuse", diffuse->GetName());
    // Diffuse takes the vertex-lit passes by name and refers to their shader.
    const ShaderKit::SubShader& passes = diffuse->GetShaderKitShader()->GetSubShader(0);
    ASSERT_EQ(2, passes.passCount);
    EXPECT_EQ(vertexLit->GetShaderKitShader()->GetSubShader(0).passes[0], passes.passes[0]);
    EXPECT_EQ(4000, gui->GetRenderQueue());

    EXPECT_EQ(diffuse, material->GetShader());
    EXPECT_EQ(2, material->GetPassCount());
    const ColorRGBAf color = material->GetColor(Property("_Color"));
    // Comparing whole vectors makes a failure print all four components at once.
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), (std::vector<float>{color.r, color.g, color.b, color.a}));
    // Having the property and having a texture are separate: the sheet knows _MainTex, but no
    // texture is assigned to it.
    EXPECT_TRUE(material->HasProperty(Property("_MainTex")));
    EXPECT_EQ(nullptr, material->GetTexture(Property("_MainTex")));
}

TEST_F(DemoResourcesTest, TheMaterialsStoredFormIsVersionThreeWithASheetOfVersionTwo)
{
    ListShaders();
    Material* material = LoadAs<Material>(kDefaultResourcesPath, 10302);
    ASSERT_NE(nullptr, material);
    TypeTree tree;
    GenerateTypeTree(*material, tree);
    EXPECT_EQ(3, tree.version);
    // Without this flag the test would pass unnoticed if the field were renamed and the loop found
    // nothing to check.
    bool sawSheet = false;
    for (const TypeTree& child : tree.children)
        if (child.fieldName == "m_SavedProperties")
        {
            sawSheet = true;
            EXPECT_EQ(2, child.version);
            EXPECT_EQ("KestromPropertySheet", child.typeName);
        }
    EXPECT_TRUE(sawSheet);
    // The size is asserted before begin() is dereferenced, since an empty map has no first entry.
    ASSERT_EQ(1u, material->GetSavedProperties().m_TexEnvs.size());
    EXPECT_EQ(Property("_MainTex"), material->GetSavedProperties().m_TexEnvs.begin()->first.id);
    ASSERT_EQ(1u, material->GetSavedProperties().m_Colors.size());
}
