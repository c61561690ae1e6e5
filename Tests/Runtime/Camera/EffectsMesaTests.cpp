// Halos, projectors, baked procedural textures and lens flares drawing on
// Mesa. The context is opened once, before the engine starts, as the player
// does: the built-in textures (the halo falloff among them) are made when the
// classes are initialised and get their device textures only if a device
// exists by then.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{

const int kSize = 32;

MesaDevice& Mesa()
{
    static MesaDevice s_Mesa;
    return s_Mesa;
}

class MesaFirstEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(Mesa().Create(kSize, error)) << error;
        EnsureSceneEngineStarted(&BindCameraTestClasses);
    }
    void TearDown() override { Mesa().Destroy(); }
};

const ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new MesaFirstEnvironment);

std::string ReadDemoShader(const char* fileName)
{
    std::ifstream in(std::string(KESTROM_DEMO_SHADERS_DIR) + "/" + fileName);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Draws with the front orthographic view, the camera at the origin looking
// down -z.
class EffectsMesaTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        Mesa().UseFrontOrthographicView();
        GfxDevice& device = Mesa().Device();
        device.SetViewMatrix(Matrix4x4f().SetIdentity());
        device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    }
    void TearDown() override
    {
        m_Made.DestroySurvivors();
        Shader::StaticCleanup();
        CameraTest::TearDown();
    }

    Material& MakeMaterial(const std::string& shaderText)
    {
        Shader* shader = m_Made.Produce<Shader>();
        shader->SetScriptText(shaderText);
        Material* material = m_Made.Produce<Material>();
        material->SetShader(shader);
        return *material;
    }

    static std::array<int, 3> Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        Mesa().Device().ReadPixels(x, y, 1, 1, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    MadeObjects m_Made;
};

class HaloMesaTest : public EffectsMesaTest
{
protected:
    void SetUp() override
    {
        EffectsMesaTest::SetUp();
        FastPropertyName falloff;
        falloff.Init("_HaloFalloff");
        ShaderKit::g_GlobalProperties->SetTexture(falloff, GetHaloFalloffTexture());
        m_Manager = m_Made.Produce<HaloManager>();
        SetManagerPtrInContext(ManagerContext::kHaloManager, m_Manager);
        HaloManager::SetHaloMaterial(&MakeMaterial(ReadDemoShader("Internal-Halo.shader")));
    }
    void TearDown() override
    {
        HaloManager::SetHaloMaterial(nullptr);
        SetManagerPtrInContext(ManagerContext::kHaloManager, nullptr);
        EffectsMesaTest::TearDown();
    }

    HaloManager* m_Manager = nullptr;
};

TEST_F(HaloMesaTest, AHaloBrightensItsCentreAndFadesAtItsRim)
{
    const int handle = m_Manager->AddHalo();
    // Half the view wide, well beyond the fade near the camera.
    m_Manager->UpdateHalo(handle, Vector3f(0.0f, 0.0f, -5.0f), ColorRGBA32(200, 0, 0, 255), 0.5f, 1u);
    m_Manager->DrawHalos(Matrix4x4f().SetIdentity(), ~0u);

    const int centre = Pixel(kSize / 2, kSize / 2)[0];
    const int halfway = Pixel(kSize / 2 + kSize / 8, kSize / 2)[0];
    const int rim = Pixel(kSize / 2 + kSize / 4 - 1, kSize / 2)[0];
    EXPECT_GT(centre, 150);
    EXPECT_LT(halfway, centre - 20);
    EXPECT_LT(rim, halfway - 20);
    EXPECT_LT(rim, 40);
    EXPECT_EQ(0, Pixel(1, 1)[0]); // outside the halo
    EXPECT_EQ(0, Pixel(kSize / 2, kSize / 2)[1]);
}

// An 8 x 8 cookie: red inside a one-texel white border, so coordinates
// clamped outside the projector's square leave the picture as it is.
void FillCookie(uint8_t* pixel, int x, int y, int width, int height)
{
    const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
    pixel[0] = 255;
    pixel[1] = pixel[2] = border ? 255 : 0;
    pixel[3] = 255;
}

// Multiplies the screen by the cookie, placed by the projector's matrix.
const char* const kTintShader =
    "Shader \"Tint\" { Properties { _Cookie (\"\", 2D) = \"\" { TexGen ObjectLinear } } "
    "SubShader { Pass { Cull Off ZWrite Off Blend DstColor Zero "
    "SetTexture [_Cookie] { Matrix [_Projector] combine texture } } } }";

// A quad over [-1, 1]^2 in the renderer's local plane z = 0.
void DrawFlatQuad(TestRenderer&, int, const ChannelAssigns& channels)
{
    const float quad[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    void* vertices = nullptr;
    if (!vbo.GetChunk(kVertexChannelMaskVertex, 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr))
        return;
    std::memcpy(vertices, quad, sizeof(quad));
    vbo.ReleaseChunk(4, 0);
    vbo.DrawChunk(channels, 2);
}

TEST_F(EffectsMesaTest, AProjectorTintsAQuadOnlyInsideItsFrustum)
{
    // The camera looks down +z here; the quad fills the view five units away.
    Mesa().Device().SetViewMatrix(Matrix4x4f().SetScale(Vector3f(1.0f, 1.0f, -1.0f)));
    Mesa().Device().Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    TestRenderer& quad = MakeRenderer("quad", Vector3f(0.0f, 0.0f, 5.0f));
    quad.localBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 0.01f));
    quad.onRender = &DrawFlatQuad;

    Texture2D* cookie = CreateBuiltinTexture(8, 8, kTexFormatRGBA32, &FillCookie, false);
    ASSERT_NE(nullptr, cookie);
    cookie->SetWrapMode(kTexWrapClamp);
    cookie->SetFilterMode(kTexFilterNearest);
    Material& tint = MakeMaterial(kTintShader);
    FastPropertyName cookieName;
    cookieName.Init("_Cookie");
    tint.SetTexture(cookieName, cookie);

    // At the origin, looking down +z over a square half the view wide.
    Transform& transform = MakeTransform("projector");
    auto* projector = ProduceUnlisted<Projector>();
    projector->Reset();
    projector->SetMaterial(&tint);
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(0.5f);
    transform.GetGameObject()->AddComponentInternal(projector);
    Renderer::UpdateAllRenderers();

    ProjectorCameraView camera;
    camera.worldToClip.SetOrtho(-10, 10, -10, 10, -100, 100);
    camera.farClip = 100.0f;
    camera.layerCullDistances = nullptr;
    camera.cullingMask = ~0u;
    projector->RenderForCamera(camera);

    const std::array<int, 3> centre = Pixel(kSize / 2, kSize / 2);
    EXPECT_EQ(255, centre[0]);
    EXPECT_EQ(0, centre[1]);
    EXPECT_EQ(0, centre[2]);
    for (const auto& outside : {Pixel(2, 2), Pixel(kSize - 3, kSize / 2), Pixel(kSize / 2, 2)})
        EXPECT_EQ((std::array<int, 3>{255, 255, 255}), outside);
    DestroySingleObject(cookie);
}

const char* const kShowTexture =
    "Shader \"Show\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } "
    "SubShader { Pass { Cull Off SetTexture [_MainTex] { combine texture } } } }";

TEST_F(EffectsMesaTest, ABakedProceduralTextureDrawsItsPixels)
{
    // Two by two: red and green below, blue and white above.
    auto* texture = ProduceUnlisted<ProceduralTexture>();
    texture->GetBakedParameters() = TextureParameters{2, 2, 1, kTexFormatRGBA32};
    texture->GetBakedData() = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    texture->AwakeFromLoad(kAwakeFromCreate);
    ASSERT_TRUE(texture->IsUploaded());

    Material& show = MakeMaterial(kShowTexture);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    show.SetTexture(mainTex, texture);
    // A quad over the whole view five units in front of the camera.
    const struct
    {
        float x, y, z, u, v;
    } quad[4] = {{-1, -1, -5, 0, 0}, {-1, 1, -5, 0, 1}, {1, 1, -5, 1, 1}, {1, -1, -5, 1, 0}};
    const ChannelAssigns* channels = show.SetPassWithShader(0, show.GetShader(), 0);
    ASSERT_NE(nullptr, channels);
    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    void* vertices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(kVertexChannelMaskVertex | kVertexChannelMaskUV, 4, 0, DynamicVBO::kDrawQuads,
                             &vertices, nullptr));
    std::memcpy(vertices, quad, sizeof(quad));
    vbo.ReleaseChunk(4, 0);
    vbo.DrawChunk(*channels, 2);

    const int low = kSize / 4, high = kSize - kSize / 4;
    EXPECT_EQ((std::array<int, 3>{255, 0, 0}), Pixel(low, low));
    EXPECT_EQ((std::array<int, 3>{0, 255, 0}), Pixel(high, low));
    EXPECT_EQ((std::array<int, 3>{0, 0, 255}), Pixel(low, high));
    EXPECT_EQ((std::array<int, 3>{255, 255, 255}), Pixel(high, high));
    DestroySingleObject(texture);
}

} // namespace
