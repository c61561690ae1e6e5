/*
 * Supplies the GUI layer tests with real built-in resources and with scene objects to draw. The
 * first fixture SetUp builds shaders, a font, its material and its atlas from JSON into a
 * temporary folder, and a persistent manager then serves them for the rest of the process. Each
 * test gets its own render manager for a 480 x 320 window, and the Make methods record what they
 * create in lists that TearDown empties, game objects before the manager and textures. The shared
 * resources and the folder go in a global test environment after the last test.
 */
#include "Tests/Runtime/Camera/RenderLayers/GUILayerTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <stdlib.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"
#include "Tools/DataTool/DataBuilder.h"

namespace
{

// Returns the text as a quoted JSON string, adding the outer quotes itself. A quote, backslash,
// line break or tab turns into its two-character escape, so a tab becomes a backslash followed by
// t.
std::string JSONString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        // Carriage returns are dropped, so a shader file with CRLF line ends yields the same
        // script as one with LF.
        case '\r':
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

// Splices the shader files into the JSON. The raw text stops right after each "m_Script": because
// JSONString brings its own quotes. The material names its shader and texture, and the font names
// its texture and material, so renaming an object means changing those references too. The font's
// "build" block tells the tool how to make the glyphs.
std::string BuiltinResourcesSource()
{
    return R"({
  "output": "kestrom default resources", "path": "library/kestrom default resources",
  "objects": [
    { "name": "GUITextureClip", "class": "Shader", "id": 9000, "fields": { "m_Name": "Internal-GUITextureClip.shader", "m_Script": )" +
           JSONString(ReadDemoShader("Internal-GUITextureClip.shader")) + R"( } },
    { "name": "GUITextureClipText", "class": "Shader", "id": 9001, "fields": { "m_Name": "Internal-GUITextureClipText.shader", "m_Script": )" +
           JSONString(ReadDemoShader("Internal-GUITextureClipText.shader")) + R"( } },
    { "name": "GUITextureBlit", "class": "Shader", "id": 9003, "fields": { "m_Name": "Internal-GUITextureBlit.shader", "m_Script": )" +
           JSONString(ReadDemoShader("Internal-GUITextureBlit.shader")) + R"( } },
    { "name": "GUITexture", "class": "Shader", "id": 9002, "fields": { "m_Name": "Internal-GUITexture.shader", "m_Script": )" +
           JSONString(ReadDemoShader("Internal-GUITexture.shader")) + R"( } },
    { "name": "FontShader", "class": "Shader", "id": 10101, "fields": { "m_Name": "Font.shader", "m_Script": )" +
           JSONString(ReadDemoShader("Font.shader")) + R"( } },
    { "name": "FontMaterial", "class": "Material", "id": 10100, "fields": { "m_Name": "Arial.ttf", "m_Shader": "FontShader",
      "m_SavedProperties": {
        "m_TexEnvs": [ { "first": { "name": "_MainTex" }, "second": { "m_Texture": "FontTexture", "m_Scale": { "x": 1, "y": 1 }, "m_Offset": { "x": 0, "y": 0 } } } ],
        "m_Floats": [],
        "m_Colors": [ { "first": { "name": "_Color" }, "second": { "r": 1, "g": 1, "b": 1, "a": 1 } } ] } } },
    { "name": "FontTexture", "class": "Texture2D", "id": 10103, "fields": { "m_Name": "Arial.ttf" } },
    { "name": "Font", "class": "Font", "id": 10102, "fields": { "m_Name": "Arial.ttf", "m_Texture": "FontTexture", "m_DefaultMaterial": "FontMaterial" },
      "build": { "face": "DejaVuSans.ttf", "pixelSize": 16, "characters": "printable latin-1", "padding": 1 } }
  ] })";
}

} // namespace

// Reads the whole file through stream buffer iterators, which keep whitespace. A file that cannot
// be opened gives an empty string.
std::string ReadDemoShader(const char* fileName)
{
    std::ifstream in(std::string(KESTROM_DEMO_SHADERS_DIR) + "/" + fileName);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace
{

// Lives for the process: the built-in table keeps its instance IDs.
PathNamePersistentManager* s_Manager = nullptr;
// Filled in when the folder is created, so that the environment's TearDown knows what to delete.
std::string s_Folder;

// At the end of the program the built-in resources, the GUI texture's shared
// material and the default shader go, then the folder they were built in.
class GUIBuiltinResourcesEnvironment : public ::testing::Environment
{
public:
    // googletest calls this once after all tests. Class-wide state goes first, then the stored
    // objects, then the manager that served them, and finally the folder with their files.
    void TearDown() override
    {
        // In a run where no test opened the resources there is nothing to undo.
        if (s_Manager == nullptr)
            return;
        GUITexture::CleanupClass();
        CleanupGUIStyleClass();
        CleanupGUIClipState();
        Shader::StaticCleanup();
        DestroyStoredObjects();
        delete s_Manager;
        s_Manager = nullptr;
        // With an error code remove_all reports a failure here instead of throwing, and leftover
        // temporary files do not fail the run.
        std::error_code error;
        std::filesystem::remove_all(s_Folder, error);
    }
};
::testing::Environment* const s_BuiltinResources =
    ::testing::AddGlobalTestEnvironment(new GUIBuiltinResourcesEnvironment);

} // namespace

// Builds the resources into a fresh folder and opens them, once per process. A failure returns
// false with a reason in outError, so callers that cannot use googletest assertions can also use
// it.
bool OpenGUIBuiltinResources(std::string& outError)
{
    if (s_Manager != nullptr)
        return true;
    EnsureDataToolEngineStarted();
    // A writable array rather than a pointer to a literal, because mkdtemp replaces the X
    // characters in place with the name it chose.
    char folderTemplate[] = "/tmp/kestrom-guilayer-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr)
    {
        outError = "no temporary folder";
        return false;
    }
    const std::string folder = folderTemplate;
    s_Folder = folder;
    SetBasePath(folder);
    s_Manager = new PathNamePersistentManager(2);
    DataBuilder builder;
    builder.AddSourceText("DefaultResources.json", BuiltinResourcesSource());
    if (!builder.Build(folder))
    {
        // Only the first of the builder's errors is passed on, with a general message in case it
        // gave none.
        outError = builder.GetErrors().empty() ? "the build failed" : builder.GetErrors()[0];
        return false;
    }
    // The resources are asked for under their library path but lie in the temporary folder. The
    // remap has to be in place before InitializeResources runs on the next line.
    s_Manager->SetPathRemap("library/kestrom default resources", folder + "/kestrom default resources");
    GetBuiltinResourceManager().InitializeResources();
    return true;
}

// Returns void because ASSERT_TRUE may be used only in such functions; the error text goes into
// the failure message.
void EnsureGUIBuiltinResources()
{
    std::string error;
    ASSERT_TRUE(OpenGUIBuiltinResources(error)) << error;
}

// ---- GUILayerFixture -------------------------------------------------------------------

void GUILayerFixture::SetUp()
{
    // First, because the components made later draw with the built-in shaders and font.
    EnsureGUIBuiltinResources();
    GUIElementRegistry::Clear();
    m_Manager =
        static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager), 0, nullptr, CreateNormal));
    // The list owns the manager, and the context set below only points to it.
    m_Objects.push_back(m_Manager);
    SetManagerPtrInContext(ManagerContext::kRenderManager, m_Manager);
    // Fixes the size that normalized positions are scaled by: 0.25 across is pixel 120.
    m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
}

// Game objects are destroyed while the render manager is still in the context, so their cameras
// can still reach it. The context pointer is cleared before the loop that frees the manager, and
// textures go after the elements that show them.
void GUILayerFixture::TearDown()
{
    for (GameObject* gameObject : m_GameObjects)
        DestroyGameObjectHierarchy(*gameObject);
    m_GameObjects.clear();
    SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
    for (Object* object : m_Objects)
        DestroySingleObject(object);
    m_Objects.clear();
    GUIElementRegistry::Clear();
    // A global setting for all textures; resetting it keeps a test that changed it from affecting
    // the next one.
    Texture::SetMasterTextureLimit(0, false);
}

// The camera gets a GUILayer on the same game object, which is what makes it draw GUI elements.
// The component names end with a null pointer, which marks the end of the argument list.
Camera& GUILayerFixture::MakeCamera(const char* name, const Rectf& normalized)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", "Camera", "GUILayer", nullptr);
    m_GameObjects.push_back(gameObject);
    Camera& camera = *gameObject->QueryComponent<Camera>();
    camera.SetNormalizedViewportRect(normalized);
    return camera;
}

// Position and scale go on the transform, the former as a fraction of the screen. A pixel inset,
// colour or borders are left for the test to set on the returned element.
GUITexture& GUILayerFixture::MakeGUITexture(Texture* texture, const Vector3f& position, const Vector2f& scale,
                                            int layer)
{
    GameObject* gameObject = CreateGameObject("Texture", "Transform", "GUITexture", nullptr);
    m_GameObjects.push_back(gameObject);
    gameObject->SetLayer(layer);
    Transform& transform = *gameObject->QueryComponent<Transform>();
    transform.SetLocalPosition(position);
    transform.SetLocalScale(Vector3f(scale.x, scale.y, 1.0f));
    GUITexture& element = *gameObject->QueryComponent<GUITexture>();
    element.SetTexture(texture);
    return element;
}

GUIText& GUILayerFixture::MakeGUIText(const char* text, const Vector3f& position, int layer)
{
    GameObject* gameObject = CreateGameObject("Text", "Transform", "GUIText", nullptr);
    m_GameObjects.push_back(gameObject);
    gameObject->SetLayer(layer);
    gameObject->QueryComponent<Transform>()->SetLocalPosition(position);
    GUIText& element = *gameObject->QueryComponent<GUIText>();
    element.SetText(text);
    return element;
}

// The texels are not filled in: the caller writes them through GetRawImageData and then calls
// UpdateImageData. The fixture owns the texture and destroys it in TearDown.
Texture2D& GUILayerFixture::MakeTexture(int width, int height, int flags)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal));
    m_Objects.push_back(texture);
    texture->Reset();
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a reference.
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, flags));
    return *texture;
}

// Empty, as the GUI layer tests replace nothing in the data tool; the definition is there for the
// linker.
void BindDataToolTestDoubles()
{
}
