// Shader assets and materials drawing on Mesa: the built-in shader texts
// parse cleanly and find each other, the vertex-lit shader shades a lit
// surface with its material colour, a material without a usable shader
// draws magenta, and the GUI texture shader blends the texture times the
// vertex colour over what is there.

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

#include <cmath>
#include <vector>
#include <memory>
#include <string>

namespace
{
std::string ReadBuiltinShaderText(const std::string& fileName)
{
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, std::string(KESTROM_DEMO_SHADER_DIR) + "/" + fileName)) << fileName;
    return text;
}

const ColorRGBAf kBlue(0, 0, 1, 1);
// Quad corners in the winding the device takes for front faces.
const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
} // namespace

class MesaShaderTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        m_World.Start(true);
        // The built-in textures are made once per program: each test's new
        // context gets their pixels again.
        InitializeBuiltinTextures();
        std::vector<Object*> textures;
        Object::FindObjectsOfType(ClassID(Texture2D), &textures);
        for (Object* texture : textures)
            static_cast<Texture*>(texture)->ReloadToGfxDevice();
        SetUpFlatView();
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, kBlue, 1.0f, 0);
    }
    void TearDown() override
    {
        m_World.Stop();
        MesaDeviceTest::TearDown();
    }

    // The built-in shaders, listed under the names they declare.
    void LoadBuiltinShaders()
    {
        m_VertexLit = m_World.MakeShader(ReadBuiltinShaderText("Normal-VertexLit.shader"));
        m_World.Publish({{m_VertexLit, "VertexLit"}});
        m_Diffuse = m_World.MakeShader(ReadBuiltinShaderText("Normal-Diffuse.shader"));
        m_World.Publish({{m_VertexLit, "VertexLit"}, {m_Diffuse, "Diffuse"}});
    }

    // A quad over the view with u and v running 0 to 1, in colour (immediate
    // geometry has no normals).
    void DrawColoredQuad(const ColorRGBAf& color)
    {
        m_Device->ImmediateBegin(kPrimitiveQuads);
        for (const auto& corner : kCorners)
        {
            m_Device->ImmediateColor(color.r, color.g, color.b, color.a);
            m_Device->ImmediateTexCoordAll(corner[0], corner[1]);
            m_Device->ImmediateVertex(corner[0] * kSize, corner[1] * kSize, 0);
        }
        m_Device->ImmediateEnd();
    }

    // The same quad from the dynamic buffer with normals facing the viewer
    // (+z), drawn with a pass's bindings.
    void DrawLitQuad(const ChannelAssigns& channels)
    {
        struct Vertex
        {
            float position[3];
            float normal[3];
            float uv[2];
        };
        DynamicVBO& dynamic = m_Device->GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(kVertexChannelMaskVertex | kVertexChannelMaskNormal | kVertexChannelMaskUV, 4, 0,
                                     DynamicVBO::kDrawQuads, &vertices, &indices));
        Vertex* quad = static_cast<Vertex*>(vertices);
        for (int i = 0; i < 4; ++i)
            quad[i] = {{kCorners[i][0] * kSize, kCorners[i][1] * kSize, 0}, {0, 0, 1}, {kCorners[i][0], kCorners[i][1]}};
        dynamic.ReleaseChunk(4, 0);
        dynamic.DrawChunk(channels, 2);
    }

    ShaderAssetWorld m_World;
    Shader* m_VertexLit = nullptr;
    Shader* m_Diffuse = nullptr;
};

TEST_F(MesaShaderTest, EveryBuiltinTextParsesWithoutMessages)
{
    LoadBuiltinShaders();
    const std::string builtin = std::string(KESTROM_DEMO_SHADER_DIR) + "/";
    const std::string demo = std::string(KESTROM_ENGINE_DEMO_SHADER_DIR) + "/";
    for (const std::string& path : {builtin + "Normal-VertexLit.shader", builtin + "Normal-Diffuse.shader",
                                    builtin + "Internal-GUITexture.shader", demo + "Unlit-Texture.shader"})
    {
        SCOPED_TRACE(path);
        std::string text;
        EXPECT_TRUE(ReadStringFromFile(&text, path));
        std::unique_ptr<ShaderKit::ParserShader> tree;
        ShaderErrors errors;
        std::unique_ptr<ShaderKit::IntShader> shader(ShaderKit::ParseShader(text.data(), text.size(), tree, errors));
        EXPECT_TRUE(errors.IsEmpty()) << errors.begin()->message;
        EXPECT_NE(nullptr, shader);
    }
    // Diffuse draws with the vertex-lit passes.
    ASSERT_TRUE(m_Diffuse->IsSupported());
    const ShaderKit::SubShader& diffuse = m_Diffuse->GetShaderKitShader()->GetSubShader(0);
    ASSERT_EQ(2, diffuse.passCount);
    EXPECT_EQ(m_VertexLit->GetShaderKitShader()->GetSubShader(0).passes[0], diffuse.passes[0]);
    EXPECT_EQ("VERTEX", diffuse.passes[0]->GetName());
    EXPECT_EQ("VERTEXLM", diffuse.passes[1]->GetName());
}

TEST_F(MesaShaderTest, AVertexLitMaterialShadesWithItsColourUnderADirectionalLight)
{
    LoadBuiltinShaders();
    Material* material = m_World.MakeMaterial(m_VertexLit);
    material->SetColor(Name("_Color"), ColorRGBAf(1, 0, 0, 1));
    material->SetColor(Name("_SpecColor"), ColorRGBAf(0, 0, 0, 1));
    m_Device->SetAmbient(ColorRGBAf(0, 0, 0, 1));

    // A white light shining straight at the quad, then tilted by 60 degrees.
    GfxLight light = {};
    light.position[2] = -1.0f;
    light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1.0f;
    light.spotAngle = -1.0f;
    m_Device->SetLight(0, light);
    const ChannelAssigns* channels = material->SetPass(0);
    ASSERT_NE(nullptr, channels);
    DrawLitQuad(*channels);
    EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {255, 0, 0, 255}));

    light.position[1] = -std::sqrt(0.75f);
    light.position[2] = -0.5f;
    m_Device->SetLight(0, light);
    DrawLitQuad(*material->SetPass(0));
    EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {128, 0, 0, 255}));
}

TEST_F(MesaShaderTest, AMaterialWithoutAUsableShaderDrawsMagenta)
{
    LogCapture log;
    Material* noShader = Material::CreateMaterial();
    m_World.made.Keep(noShader->GetInstanceID());
    Material* broken = m_World.MakeMaterial(m_World.MakeShader("Shader \"Broken\" { SubShader { Pass { Blend } } }"));
    for (Material* material : {noShader, broken})
    {
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, kBlue, 1.0f, 0);
        ASSERT_NE(nullptr, material->SetPass(0));
        DrawColoredQuad(ColorRGBAf(0, 1, 0, 1));
        EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {255, 0, 255, 255}));
    }
}

TEST_F(MesaShaderTest, TheGUITextureShaderBlendsTextureTimesVertexColour)
{
    Shader* gui = m_World.MakeShader(ReadBuiltinShaderText("Internal-GUITexture.shader"));
    ASSERT_TRUE(gui->IsSupported());
    Material* material = m_World.MakeMaterial(gui);
    ASSERT_NE(nullptr, material->SetPass(0));
    // White texture times (1, 0.5, 0, 0.5), half over blue.
    DrawColoredQuad(ColorRGBAf(1, 0.5f, 0, 0.5f));
    EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {128, 64, 128, 191}));
}
