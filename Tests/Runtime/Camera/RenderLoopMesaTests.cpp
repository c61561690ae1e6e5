// The render loop drawing on Mesa: a quad under a directional light through
// DoRenderLoop and the pass-through batcher, and linear scene fog.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"

#include <cmath>
#include <memory>

namespace
{

// Passed to the Mesa device as its size. Centre samples pixel kSize / 2 = 16 on both axes, so the
// quad has to cover that pixel.
const int kSize = 32;

// A renderer outside the object model: a quad over [-1, 1]^2 at z = 0 whose
// normals face +z, wound clockwise as seen from +z (the device's front faces).
class QuadRenderer : public BaseRenderer
{
public:
    QuadRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns& channels) override
    {
        // Counted before the chunk is requested, so renderCount proves that the loop called
        // Render, not that geometry was drawn. The pixel checks cover the drawing.
        ++renderCount;
        struct Vertex
        {
            float x, y, z, nx, ny, nz;
        } quad[4] = {{-1, -1, 0, 0, 0, 1}, {-1, 1, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 1}, {1, -1, 0, 0, 0, 1}};
        DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
        void* vertices = nullptr;
        if (!vbo.GetChunk(kVertexChannelMaskVertex | kVertexChannelMaskNormal, 4, 0, DynamicVBO::kDrawQuads,
                          &vertices, nullptr))
            return;
        // Six packed floats per vertex, position then normal, have to match the channel mask given
        // to GetChunk. Four vertices of 24 bytes make 96 bytes. Adding a field to Vertex without
        // changing the mask would shift every later vertex.
        std::memcpy(vertices, quad, sizeof(quad));
        vbo.ReleaseChunk(4, 0);
        vbo.DrawChunk(channels, 2);
    }
    // Leaves both outputs untouched, as does the next method, so a caller would read back whatever
    // it passed in. The placement used here comes from GetWorldMatrix and from m_Visible, which
    // are both identity.
    void GetWorldPositionAndRotation(Vector3f&, Quaternionf&) override {}
    void GetWorldAndInverseTRMatrix(Matrix4x4f&, Matrix4x4f&) override {}
    void GetWorldMatrix(Matrix4x4f& m) override { m.SetIdentity(); }
    // Centre and half extents: (0,0,0) with (1,1,0) spans -1 to 1 in x and y and is flat in z,
    // exactly the quad that Render emits.
    void GetWorldAABB(AABB& box) override { box = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 0)); }
    void GetLocalAABB(AABB& box) override { GetWorldAABB(box); }
    void UpdateTransformInfo(VisibleNode&, int) override {}
    int GetLayer() override { return 0; }
    int GetMaterialCount() override { return 1; }
    PPtr<Material> GetMaterial(int) override { return material; }

    // Borrowed. m_Made produces the material and destroys it in TearDown.
    Material* material = nullptr;
    int renderCount = 0;
};

class Camera : public RenderLoopCamera
{
public:
    Camera()
    {
        worldToCamera.SetIdentity();
        worldToCamera[14] = -5.0f; // five units back along +z, looking down -z
    }
    const Matrix4x4f& GetWorldToCameraMatrix() const override { return worldToCamera; }
    // Has to agree with worldToCamera: moving (0,0,5) by -5 in z gives the camera-space origin.
    // Change both together.
    Vector3f GetPosition() const override { return Vector3f(0.0f, 0.0f, 5.0f); }
    bool GetOrthographic() const override { return true; }
    int GetClearFlags() const override { return 0; }
    Material* GetSkyboxMaterial() const override { return nullptr; }
    void RenderSkybox(Material&) override {}

    Matrix4x4f worldToCamera;
};

// Diffuse and ambient are both white, so the light colour and the scene ambient reach the pixel
// unscaled and the expected values can be read straight from them.
const char* const kLitShader =
    "Shader \"Lit\" { SubShader { Pass { Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) } Lighting On } } }";

class RenderLoopMesaTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        std::string error;
        // A fatal failure here skips the test body, yet TearDown still runs, so its steps have to
        // cope with settings and materials that were never made.
        ASSERT_TRUE(m_Mesa.Create(kSize, error)) << error;

        m_Mesa.UseFrontOrthographicView();
        // Blue is neither of the greys nor the fog red that the tests expect, so a quad that fails
        // to appear leaves (0, 0, 255) and fails all three tests.
        m_Mesa.Device().Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);

        m_Settings = m_Made.Produce<RenderSettings>();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
        Shader* shader = m_Made.Produce<Shader>();
        shader->SetScriptText(kLitShader);
        m_Material = m_Made.Produce<Material>();
        m_Material->SetShader(shader);
        m_Quad.material = m_Material;
        m_Quad.GetSceneNode().worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 0));
        m_Visible.worldMatrix.SetIdentity();
        m_Visible.invScale = 1.0f;
        m_Visible.bounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 0));
        m_Visible.sceneNode = &m_Quad.GetSceneNode();
        // The link runs both ways between scene node and visible node. TearDown cuts this half
        // first.
        m_Quad.GetSceneNode().visibleNode = &m_Visible;
    }
    void TearDown() override
    {
        m_Quad.GetSceneNode().visibleNode = nullptr;
        // Withdrawn before DestroySurvivors, or the context would keep pointing at destroyed
        // settings.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        // The fog mode is global and outlives the fixture. Left set, the fog test would tint
        // whichever test draws next.
        ShaderKit::SetGlobalFogMode(0);
        m_Made.DestroySurvivors();
        Shader::StaticCleanup();
        // The device goes after the objects and the shader statics, so it still exists while they
        // are torn down.
        m_Mesa.Destroy();
        CameraTest::TearDown();
    }

    // A white-and-grey directional light shining along direction.
    void AddSun(float yawDegrees)
    {
        Transform& transform = MakeTransform("sun");
        // A light shines along its local +z, so yaw 0 points it down +z and yaw 180, converted to
        // pi radians, turns it to -z.
        transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), yawDegrees * float(M_PI) / 180.0f));
        std::string error;
        Light* light = static_cast<Light*>(AddComponent(*transform.GetGameObject(), ClassID(Light), nullptr, &error));
        // A failure returns from AddSun only. The calling test carries on and draws without a
        // configured light.
        ASSERT_NE(nullptr, light) << error;
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    }

    // Red, green and blue of the centre pixel, 0-255.
    std::array<int, 3> Centre()
    {
        RenderLoop loop;
        Camera camera;
        VisibleNodes visible = {&m_Visible};
        DoRenderLoop(loop, camera, visible, kRenderingPathVertexLit);
        // renderCount is not reset between calls, so a test can call Centre once. A second call
        // would see 2 and fail here.
        EXPECT_EQ(1, m_Quad.renderCount);
        uint8_t rgba[4] = {};
        m_Mesa.Device().ReadPixels(kSize / 2, kSize / 2, 1, 1, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    MesaDevice m_Mesa;
    MadeObjects m_Made;
    RenderSettings* m_Settings = nullptr;
    Material* m_Material = nullptr;
    QuadRenderer m_Quad;
    VisibleNode m_Visible = {};
};

void ExpectGrey(const std::array<int, 3>& rgb, int expected)
{
    // The tolerance of 3 absorbs rounding in the rasteriser: an expected 153 accepts 150 to 156.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(expected, rgb[channel], 3) << "channel " << channel;
}

TEST_F(RenderLoopMesaTest, ALitQuadFacingTheLightGetsDiffusePlusAmbient)
{
    // Shining along -z onto the +z face: 0.1 ambient (0.2 halved) + 0.5 diffuse.
    AddSun(180.0f);
    // 0.6 * 255 + 0.5 = 153.5, truncated to 153.
    ExpectGrey(Centre(), int(0.6f * 255.0f + 0.5f));
}

TEST_F(RenderLoopMesaTest, AQuadFacingAwayFromTheLightGetsOnlyAmbient)
{
    // The light travels along +z, the same way the normals point, so the diffuse term clamps to
    // zero. What remains is 0.1 * 255 + 0.5 = 26.
    AddSun(0.0f);
    ExpectGrey(Centre(), int(0.1f * 255.0f + 0.5f));
}

TEST_F(RenderLoopMesaTest, LinearSceneFogReachesTheFogColour)
{
    AddSun(180.0f);
    m_Settings->SetFog(true);
    m_Settings->SetFogMode(kFogLinear);
    m_Settings->SetLinearFogStart(0.0f);
    // The linear factor is (end - distance) / (end - start) = (1 - 5) / (1 - 0) = -4, which clamps
    // to 0. The fog colour therefore replaces the lit grey completely.
    m_Settings->SetLinearFogEnd(1.0f); // the quad is 5 units away
    m_Settings->SetFogColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // Called after the setters and before Centre draws, so it sees the finished fog values.
    m_Settings->AwakeFromLoad(kAwakeFromCreate);
    const std::array<int, 3> rgb = Centre();
    EXPECT_NEAR(255, rgb[0], 3);
    EXPECT_NEAR(0, rgb[1], 3);
    EXPECT_NEAR(0, rgb[2], 3);
}

} // namespace
