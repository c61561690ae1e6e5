// Cameras on Mesa: an off-screen camera draws into a render texture that the
// on-screen camera shows on a quad, a native image filter changes the
// picture the on-screen camera leaves, and a chain whose last filter goes
// during the pass still leaves its picture on the screen.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"

#include <array>
#include <cstring>
#include <memory>

namespace
{

const int kSize = 32;

const char* const kShowTexture =
    "Shader \"Show\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } "
    "SubShader { Pass { Cull Off SetTexture [_MainTex] { combine texture } } } }";

// A quad over [-1, 1]^2 in the renderer's local space, u and v running 0 to 1.
void DrawQuad(TestRenderer&, int, const ChannelAssigns& channels)
{
    struct Vertex
    {
        float x, y, z, u, v;
    } quad[4] = {{-1, -1, 0, 0, 0}, {-1, 1, 0, 0, 1}, {1, 1, 0, 1, 1}, {1, -1, 0, 1, 0}};
    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    void* vertices = nullptr;
    if (!vbo.GetChunk(kVertexChannelMaskVertex | kVertexChannelMaskUV, 4, 0, DynamicVBO::kDrawQuads,
                      &vertices, nullptr))
        return;
    std::memcpy(vertices, quad, sizeof(quad));
    vbo.ReleaseChunk(4, 0);
    vbo.DrawChunk(channels, 2);
}

// Fills the destination (the screen here) with green.
void GreenFilter(Object&, Object*, Object* destination)
{
    RenderTexture::SetActive(static_cast<RenderTexture*>(destination));
    g_GfxDevice->Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
}

// The first of two filters destroys the second, the last, before it runs.
Object* s_LastFilter = nullptr;

void GreenFilterDestroyingTheLast(Object& filter, Object* source, Object* destination)
{
    GreenFilter(filter, source, destination);
    DestroySingleObject(s_LastFilter);
    s_LastFilter = nullptr;
}

void RedFilter(Object&, Object*, Object* destination)
{
    RenderTexture::SetActive(static_cast<RenderTexture*>(destination));
    g_GfxDevice->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
}

int FirstComponent(Object&)
{
    return 0;
}

class CameraMesaTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_Mesa.Create(kSize, error)) << error;
        m_Manager = m_Made.Produce<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_Manager);
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        CameraTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        m_Made.DestroySurvivors();
        DeleteRenderBufferManager();
        Shader::StaticCleanup();
        m_Mesa.Destroy();
    }

    Camera& MakeCamera(const char* name, const ColorRGBAf& background, UInt32 cullingMask)
    {
        Transform& transform = MakeTransform(name);
        std::string error;
        Camera* camera =
            static_cast<Camera*>(AddComponent(*transform.GetGameObject(), ClassID(Camera), nullptr, &error));
        EXPECT_NE(nullptr, camera) << error;
        camera->SetClearFlags(kCameraClearModeSolidColor);
        camera->SetBackgroundColor(background);
        camera->SetCullingMask(cullingMask);
        return *camera;
    }

    std::array<int, 3> Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        m_Mesa.Device().ReadPixels(x, y, 1, 1, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    void Frame()
    {
        m_Manager->RenderOffscreenCameras();
        m_Manager->RenderCameras();
        RenderTexture::SetActive(nullptr);
    }

    MesaDevice m_Mesa;
    MadeObjects m_Made;
    RenderManager* m_Manager = nullptr;
};

void ExpectColour(const std::array<int, 3>& rgb, int r, int g, int b)
{
    EXPECT_NEAR(r, rgb[0], 3);
    EXPECT_NEAR(g, rgb[1], 3);
    EXPECT_NEAR(b, rgb[2], 3);
}

TEST_F(CameraMesaTest, AnOffscreenCameraFeedsTheOnscreenOneAndAFilterChangesThePicture)
{
    RenderTexture* mirror = m_Made.Produce<RenderTexture>();
    mirror->SetWidth(kSize);
    mirror->SetHeight(kSize);
    mirror->AwakeFromLoad(kAwakeFromCreate);
    // Layer 1 holds nothing: the mirror camera leaves only its red clear.
    Camera& mirrorCamera = MakeCamera("mirror", ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1u << 1);
    mirrorCamera.SetTargetTexture(mirror);
    mirrorCamera.AwakeFromLoad(kAwakeFromCreate);
    ASSERT_EQ(1u, m_Manager->GetOffscreenCameras().size());
    MakeCamera("main", ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1u);

    Shader* shader = m_Made.Produce<Shader>();
    shader->SetScriptText(kShowTexture);
    Material* material = m_Made.Produce<Material>();
    material->SetShader(shader);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    material->SetTexture(mainTex, mirror);
    // Five units in front of the main camera, which looks along +z.
    TestRenderer& screen = MakeRenderer("screen", Vector3f(0.0f, 0.0f, 5.0f));
    screen.SetMaterialCount(1);
    screen.SetMaterial(material, 0);
    screen.onRender = &DrawQuad;
    Renderer::UpdateAllRenderers();

    Frame();
    ExpectColour(Pixel(kSize / 2, kSize / 2), 255, 0, 0); // the mirror's picture on the quad
    ExpectColour(Pixel(1, 1), 0, 0, 255);                 // the main camera's clear around it

    Camera& main = *m_Manager->GetOnscreenCameras().front().Resolve();
    main.GetImageFilters().AddImageFilter({&main, &GreenFilter, &FirstComponent});
    Frame();
    ExpectColour(Pixel(kSize / 2, kSize / 2), 0, 255, 0);
    ExpectColour(Pixel(1, 1), 0, 255, 0);
}

TEST_F(CameraMesaTest, AChainWhoseLastFilterWentDuringThePassStillShowsItsPicture)
{
    Camera& main = MakeCamera("main", ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1u);
    Object& first = *m_Made.Produce<Material>();
    s_LastFilter = m_Made.Produce<Material>();
    main.GetImageFilters().AddImageFilter({&first, &GreenFilterDestroyingTheLast, &FirstComponent});
    main.GetImageFilters().AddImageFilter({s_LastFilter, &RedFilter, &FirstComponent});
    // The screen held another picture before: a frame that never reached it would leave it.
    RenderTexture::SetActive(nullptr);
    g_GfxDevice->Clear(kGfxClearColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);

    Frame();
    ExpectColour(Pixel(kSize / 2, kSize / 2), 0, 255, 0);
    ExpectColour(Pixel(1, 1), 0, 255, 0);
    EXPECT_EQ(nullptr, s_LastFilter);
}

} // namespace
