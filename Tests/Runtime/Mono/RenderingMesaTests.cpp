// A mesh built by a script (vertices, uv, colours, triangles) on a mesh
// renderer, drawn through the render loop on Mesa (a 64x64 pbuffer): its
// two quads light their vertex colours and nothing else.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Camera/FrontTestCamera.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{
// Two tests have a managed script method do the work, then check the resulting pixels on the CPU.
// The fixture creates the Mesa device and puts a RenderSettings object in the manager context
// before each test. One test lets the script build a mesh and draws its renderer through a helper;
// the other clears the target, lets the script draw directly, and reads the pixels back. Both
// index a tightly packed buffer of four bytes per pixel, row by row.
const int kSize = 64;

class RenderingMesaTest : public ObjectMakingTest
{
protected:
    void SetUp() override
    {
        // A failed assertion here leaves SetUp at once; the test body is then skipped, but
        // TearDown still runs.
        ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr);
        std::string error;
        ASSERT_TRUE(m_Mesa.Create(kSize, error)) << error;
        m_Mesa.UseFrontOrthographicView();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, Make<RenderSettings>());
    }
    void TearDown() override
    {
        // Null when SetUp stopped early or the test made no game object, as in the texture test.
        if (m_GameObject != nullptr)
            DestroyGameObjectHierarchy(*m_GameObject);
        ObjectMakingTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        Shader::StaticCleanup();
        // The device goes last, after the objects and shader state that were used with it.
        m_Mesa.Destroy();
    }

    MesaDevice m_Mesa;
    GameObject* m_GameObject = nullptr;
};

TEST_F(RenderingMesaTest, AMeshBuiltByAScriptDrawsItsVertexColours)
{
    // The null pointer ends the variable list of component names.
    m_GameObject = CreateGameObject("Scripted", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    MeshRenderer& renderer = *m_GameObject->QueryComponent<MeshRenderer>();
    Shader* shader = Make<Shader>();
    shader->SetScriptText("Shader \"Vertex Colours\" { SubShader { Pass { Cull Off "
                          "BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }");
    Material* material = Make<Material>();
    material->SetShader(shader);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(material), 0);

    void* arguments[] = {ObjectToMonoObject(m_GameObject->QueryComponent<MeshFilter>())};
    // Stays null unless the script throws, so a managed failure is reported before any pixel is
    // examined.
    MonoObject* exception = nullptr;
    ScriptingTestRuntime::Get().InvokeTestMethod("RenderingCalls", "BuildTwoQuads", arguments, &exception);
    ASSERT_EQ(nullptr, exception);
    Mesh* mesh = renderer.GetSharedMesh();
    ASSERT_NE(nullptr, mesh);

    const std::vector<UInt8> pixels = DrawOneRendererFromFront(m_Mesa.Device(), renderer, kSize);
    // The script made this mesh, not Make, so it is destroyed by hand; the pixels are already
    // copied out.
    DestroySingleObject(mesh);

    auto pixel = [&](float x, float y)
    {
        // Maps view coordinates from -1..1 to 0..64: x -0.5 gives column 16, y 0 gives row 32, so
        // the red sample starts at byte (32 * 64 + 16) * 4 = 8256. An input of exactly 1 would
        // give 64, one past the last column or row.
        const int px = int((x + 1.0f) * 0.5f * kSize), py = int((y + 1.0f) * 0.5f * kSize);
        const UInt8* p = &pixels[size_t((py * kSize + px) * 4)];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ((std::vector<int>{255, 0, 0}), pixel(-0.5f, 0.0f)); // the red quad
    EXPECT_EQ((std::vector<int>{0, 0, 255}), pixel(0.5f, 0.0f));  // the blue quad
    EXPECT_EQ((std::vector<int>{0, 0, 0}), pixel(0.0f, 0.0f));    // the gap between them
    EXPECT_EQ((std::vector<int>{0, 0, 0}), pixel(-0.5f, 0.8f));   // above them
}

// Graphics.DrawTexture from a script: the texture's quad in the screen
// rectangle, tinted by the record's colour, through the record's material.
TEST_F(RenderingMesaTest, AScriptDrawsATextureIntoItsScreenRectangle)
{
    Shader* shader = Make<Shader>();
    // The pass binds only position and colour, so the green checked below comes from the vertex
    // colour and not from the texture's contents.
    shader->SetScriptText("Shader \"Vertex Colours\" { SubShader { Pass { Cull Off ZTest Always "
                          "BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }");
    Material* material = Make<Material>();
    material->SetShader(shader);
    Texture2D* texture = Texture2D::CreateForScript(2, 2, 4, false);

    // Black everywhere first, so a green of 0 beside the rectangle shows that nothing was drawn
    // there.
    m_Mesa.Device().Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    void* arguments[] = {ObjectToMonoObject(texture), ObjectToMonoObject(material)};
    MonoObject* exception = nullptr;
    ScriptingTestRuntime::Get().InvokeTestMethod("RenderingCalls", "DrawLeftHalf", arguments, &exception);
    ASSERT_EQ(nullptr, exception);
    std::vector<UInt8> pixels(size_t(kSize * kSize * 4));
    m_Mesa.Device().ReadPixels(0, 0, kSize, kSize, pixels.data());
    DestroySingleObject(texture);

    // The extra 1 selects the second byte of the pixel: column 16, row 32 reads byte 8257.
    auto green = [&](int px, int py) { return int(pixels[size_t((py * kSize + px) * 4) + 1]); };
    EXPECT_EQ(255, green(kSize / 4, kSize / 2));     // inside the rectangle
    EXPECT_EQ(0, green(3 * kSize / 4, kSize / 2));   // beside it
}

} // namespace
