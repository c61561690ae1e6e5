// A particle system and a trail drawn by a real camera on Mesa (a 32 x 32
// pbuffer): their colours land where the quads and the ribbon are, the
// background stays elsewhere.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// The pbuffer is square and the window rectangle matches it, so pixel positions can be worked out
// from this one number: the centre is pixel 16 both ways.
const int kSize = 32;
// With lighting off and only position and colour bound, a covered pixel shows the vertex colour
// itself, which is what the tests compare. Culling is off so that neither the quad nor the ribbon
// depends on which way it is wound.
const char kVertexColourShader[] =
    "Shader \"Vertex colour\" { SubShader { Pass { Cull Off ZWrite Off Lighting Off "
    "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } } } }";

class ParticleMesaTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it starts the engine, which the objects made below need.
        ParticleTest::SetUp();
        std::string error;
        // A failed device ends the set-up here and skips the test body, but TearDown still runs,
        // with the pointers below it still null.
        ASSERT_TRUE(m_Mesa.Create(kSize, error)) << error;
        m_Scene = Make<Kestrom::Scene>();
        SetManagerPtrInContext(ManagerContext::kScene, m_Scene);
        m_Settings = Make<RenderSettings>();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
        m_Manager = Make<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_Manager);
        m_Manager->SetWindowRect(Rectf(0, 0, float(kSize), float(kSize)));
        // The camera stays at the origin, MakeObject's default position. The tests put what they
        // draw at z = 5, in front of it.
        GameObject& cameraObject = MakeObject("Camera", {"Camera"});
        Camera& camera = Get<Camera>(cameraObject);
        camera.SetClearFlags(kCameraClearModeSolidColor);
        // Half blue is 127.5 of 255 and may read back as 127 or 128, so the tests expect 128
        // within the tolerance of ExpectColour.
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0.5f, 1));
        Shader* shader = Make<Shader>();
        shader->SetScriptText(kVertexColourShader);
        m_Material = Make<Material>();
        m_Material->SetShader(shader);
    }
    void TearDown() override
    {
        // The objects go while the managers and the device still exist. The list holds instance
        // IDs, so an object that is already gone gives null and is skipped, and clearing the list
        // leaves nothing for the base TearDown to repeat.
        for (int instanceID : m_Objects)
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID)))
                DestroyGameObjectHierarchy(*gameObject);
        m_Objects.clear();
        Renderer::UpdateAllRenderers();
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kScene, nullptr);
        ParticleTest::TearDown();
        Shader::StaticCleanup();
        // The device goes last, after the shader clean-up and the base clean-up.
        m_Mesa.Destroy();
    }
    void UseMaterial(Renderer& renderer)
    {
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(m_Material), 0);
    }
    // The player loop's rendering steps for one frame.
    void RenderFrame()
    {
        // This update also makes a trail record its newest position, so it has to run before the
        // cameras draw.
        Renderer::UpdateAllRenderers();
        m_Manager->RenderCameras();
    }
    // Reads back a single pixel and drops its alpha. Rows count upwards from the bottom, which is
    // why the trail test subtracts to get below the centre.
    std::array<int, 3> Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        m_Mesa.Device().ReadPixels(x, y, 1, 1, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    MesaDevice m_Mesa;
    Kestrom::Scene* m_Scene = nullptr;
    RenderSettings* m_Settings = nullptr;
    RenderManager* m_Manager = nullptr;
    Material* m_Material = nullptr;
};

void ExpectColour(const std::array<int, 3>& rgb, int r, int g, int b)
{
    EXPECT_NEAR(r, rgb[0], 4);
    EXPECT_NEAR(g, rgb[1], 4);
    EXPECT_NEAR(b, rgb[2], 4);
}
} // namespace

TEST_F(ParticleMesaTest, AParticleQuadShowsItsColourAtTheCentre)
{
    // At depth 5 the half height of the view is 5 tan 30 = 2.89. A quad of size 2 reaches 1 unit
    // from the centre, about 5.5 pixels, so it covers pixel (16, 16) and stays well away from (1,
    // 1).
    GameObject& system = MakeObject("Particles", {"EllipsoidParticleEmitter", "ParticleRenderer"}, Vector3f(0, 0, 5));
    EllipsoidParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(system);
    ParticleRenderer& renderer = Get<ParticleRenderer>(system);
    UseMaterial(renderer);
    renderer.SetMaxParticleSize(1.0f);
    // Without automatic emission the step below adds nothing, and the one particle from Emit(1) is
    // the only one drawn.
    emitter.SetEmit(false);
    emitter.SetEllipsoid(Vector3f(0, 0, 0));
    emitter.SetMinSize(2.0f);
    emitter.SetMaxSize(2.0f);
    emitter.Emit(1);
    emitter.GetParticles()[0].color = ColorRGBA32(255, 0, 0, 255);
    StepFrames(1);
    RenderFrame();
    ExpectColour(Pixel(kSize / 2, kSize / 2), 255, 0, 0);
    ExpectColour(Pixel(1, 1), 0, 0, 128);
}

TEST_F(ParticleMesaTest, ATrailDrawsItsGradientBehindTheObject)
{
    GameObject& mover = MakeObject("Mover", {"TrailRenderer"}, Vector3f(-3, -1, 5));
    TrailRenderer& trail = Get<TrailRenderer>(mover);
    UseMaterial(trail);
    // With the same colour in every key, the expected pixel does not depend on where along the
    // ribbon it falls.
    for (int i = 0; i < Gradient::kKeyCount; ++i)
        trail.GetColors().keys[i] = ColorRGBA32(0, 255, 0, 255);
    trail.SetWidths(0.5f, 0.5f);
    // Thirteen frames carry the object from x = -3 to x = 3 in steps of 0.5. The clock is moved by
    // hand because no particle step is needed, and each RenderFrame lets the trail see one
    // position.
    for (int frame = 0; frame <= 12; ++frame)
    {
        m_Clock.now += m_Clock.deltaTime;
        Get<Transform>(mover).SetPosition(Vector3f(-3.0f + 0.5f * float(frame), -1, 5));
        RenderFrame();
    }
    // y = -1 at depth 5 lies 1 / (5 tan 30) of the half height below the centre.
    const int row = kSize / 2 - int(1.0f / (5.0f * 0.57735f) * float(kSize / 2) + 0.5f);
    // The offset is 0.346 x 16 = 5.54, rounded to 6, so the row is 10. The ribbon's half width of
    // 0.25 is about 1.4 pixels there, enough to cover that pixel's centre.
    ExpectColour(Pixel(kSize / 2, row), 0, 255, 0);
    ExpectColour(Pixel(kSize / 2, kSize - 2), 0, 0, 128);
}
