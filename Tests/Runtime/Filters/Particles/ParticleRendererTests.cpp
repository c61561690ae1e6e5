// The particle renderer: the quads of every stretch mode and their texture
// frames built into plain memory, the back-to-front sort, the bounds, and
// whole draws through a device on the GL recorder with a camera current.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DynamicVBOGLES.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The start energy is fixed at 1, so the energy argument is the fraction of life left: 0.7 means
// that 0.3 of the life has passed. The four colour bytes differ so that a swapped channel shows.
Particle MakeParticle(const Vector3f& position, float size, float energy = 1.0f)
{
    Particle particle;
    particle.position = position;
    particle.velocity = Vector3f(0, 0, 0);
    particle.size = size;
    particle.rotation = 0.0f;
    particle.angularVelocity = 0.0f;
    particle.energy = energy;
    particle.startEnergy = 1.0f;
    particle.color = ColorRGBA32(10, 20, 30, 40);
    return particle;
}

// Identity particle-to-camera matrix, no size limit.
ParticleQuadSetup PlainSetup()
{
    ParticleQuadSetup setup;
    setup.particleToCamera = Matrix4x4f::identity;
    setup.cameraVelocity = Vector3f(0, 0, 0);
    // These two axes span the x-z plane. The horizontal mode is tested with them as they are,
    // while the vertical mode's test replaces flatUp.
    setup.flatRight = Vector3f(1, 0, 0);
    setup.flatUp = Vector3f(0, 0, 1);
    return setup;
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

// Puts an emitter and a renderer on one game object. The two pointers are borrowed: the object is
// in the base fixture's list and is destroyed by its TearDown.
class ParticleRendererTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        GameObject& gameObject = MakeObject("Particles", {"EllipsoidParticleEmitter", "ParticleRenderer"});
        m_Emitter = &Get<EllipsoidParticleEmitter>(gameObject);
        m_Renderer = &Get<ParticleRenderer>(gameObject);
    }

    // BuildQuads writes four vertices per particle into plain memory, so the buffer must have its
    // full size beforehand. The vertices of particle i start at index 4 x i.
    std::vector<ParticleVertex> Build(const std::vector<Particle>& particles, const ParticleQuadSetup& setup)
    {
        std::vector<ParticleVertex> vertices(particles.size() * 4);
        m_Renderer->BuildQuads(particles.data(), particles.size(), setup, vertices.data());
        return vertices;
    }

    EllipsoidParticleEmitter* m_Emitter = nullptr;
    ParticleRenderer* m_Renderer = nullptr;
};
} // namespace

TEST_F(ParticleRendererTest, BillboardCornersTextureAndColour)
{
    // A size of 1 reaches 0.5 from the centre (1, 2, -5). The corners run top left, top right,
    // bottom right, bottom left, and v is 1 along the top edge.
    const std::vector<ParticleVertex> v = Build({MakeParticle(Vector3f(1, 2, -5), 1.0f)}, PlainSetup());
    const struct
    {
        Vector3f position;
        float u, v;
    } expected[4] = {{Vector3f(0.5f, 2.5f, -5), 0, 1},
                     {Vector3f(1.5f, 2.5f, -5), 1, 1},
                     {Vector3f(1.5f, 1.5f, -5), 1, 0},
                     {Vector3f(0.5f, 1.5f, -5), 0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        ExpectNear(expected[i].position, v[i].position, "corner");
        EXPECT_EQ(expected[i].u, v[i].u) << i;
        EXPECT_EQ(expected[i].v, v[i].v) << i;
        EXPECT_EQ(Vector3f(0, 0, 1), v[i].normal);
        EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), v[i].color);
    }

    ParticleQuadSetup bgra = PlainSetup();
    // Red and blue change places while green and alpha stay: (10, 20, 30, 40) becomes (30, 20, 10,
    // 40).
    bgra.bgraColors = true;
    EXPECT_EQ(ColorRGBA32(30, 20, 10, 40), Build({MakeParticle(Vector3f(0, 0, -1), 1.0f)}, bgra)[0].color);

    // A quarter of the width at the particle's depth: 0.1 per unit of depth.
    ParticleQuadSetup limited = PlainSetup();
    // The limit is base + scale x z, and the scale is negative because z is negative in front of
    // the camera. At z = -5 it gives 0.5, so the half size falls from 0.5 to 0.25 and the first
    // corner moves to (0.75, 2.25).
    limited.sizeLimitBase = 0.0f;
    limited.sizeLimitScale = -0.1f;
    ExpectNear(Vector3f(0.75f, 2.25f, -5), Build({MakeParticle(Vector3f(1, 2, -5), 1.0f)}, limited)[0].position,
               "a too large particle is drawn at the limit");
}

TEST_F(ParticleRendererTest, TilesPlayOverTheLifeAndCyclesRepeatThem)
{
    // The tile is the whole part of 4 x fraction((1 - energy) x cycles). One cycle at energy 0.7
    // gives 4 x 0.3 = 1.2, tile 1, at the top right. Two cycles at energy 0.4 give 1.2, whose
    // fraction 0.2 makes 0.8, so tile 0 shows again. Tiles run left to right, then down, and v0 is
    // the tile's top edge.
    const struct
    {
        float cycles;
        float energy;
        float u0, v0; // the first corner's texture coordinate
    } cases[] = {
        {1, 1.0f, 0.0f, 1.0f},  {1, 0.7f, 0.5f, 1.0f},  {1, 0.4f, 0.0f, 0.5f}, {1, 0.1f, 0.5f, 0.5f},
        {2, 0.7f, 0.0f, 0.5f},  {2, 0.4f, 0.0f, 1.0f},  {2, 0.1f, 0.5f, 0.5f},
    };
    for (const auto& c : cases)
    {
        m_Renderer->SetUVAnimation(2, 2, c.cycles);
        ASSERT_EQ(4, m_Renderer->GetUVFrameCount());
        const std::vector<ParticleVertex> v = Build({MakeParticle(Vector3f(0, 0, -1), 1.0f, c.energy)}, PlainSetup());
        EXPECT_FLOAT_EQ(c.u0, v[0].u) << "cycles " << c.cycles << " energy " << c.energy;
        EXPECT_FLOAT_EQ(c.v0, v[0].v) << "cycles " << c.cycles << " energy " << c.energy;
        // Corner 2 lies on the right edge, one tile width of 1/2 further along.
        EXPECT_FLOAT_EQ(c.u0 + 0.5f, v[2].u);
    }
    // A single tile counts as no animation, so the frame count is 0 and not 1.
    m_Renderer->SetUVAnimation(1, 1, 1.0f);
    EXPECT_EQ(0, m_Renderer->GetUVFrameCount());
}

TEST_F(ParticleRendererTest, StretchedAndFlatModes)
{
    // Mode 1 at rest: the head is the centre, the quad has no length.
    m_Renderer->SetStretchMode(kParticleStretch);
    std::vector<ParticleVertex> v = Build({MakeParticle(Vector3f(0, 0, -5), 1.0f)}, PlainSetup());
    // Q0 and Q1 fall on the same point, so the length is zero while the full height of 1 remains
    // between Q0 and Q3.
    ExpectNear(Vector3f(0, 0.5f, -5), v[0].position, "mode 1 Q0");
    ExpectNear(Vector3f(0, 0.5f, -5), v[1].position, "mode 1 Q1");
    ExpectNear(Vector3f(0, -0.5f, -5), v[3].position, "mode 1 Q3");

    // Mode 3 moving along x: the tail lies behind by length scale x size / speed x speed.
    m_Renderer->SetStretchMode(kParticleBackStretch);
    Particle moving = MakeParticle(Vector3f(0, 0, -5), 1.0f);
    // With a length scale of 2, size 1 and speed 4, the tail is 2 x 1 / 4 x 4 = 2 behind the head.
    // The speed cancels out, so in this mode it sets the direction and not the length.
    moving.velocity = Vector3f(4, 0, 0);
    v = Build({moving}, PlainSetup());
    EXPECT_NEAR(-2.0f, v[1].position.x, 1e-5f);
    // Only the distance from the axis is checked, so either side is accepted for Q0.
    EXPECT_NEAR(0.5f, std::fabs(v[0].position.y), 1e-5f);

    // Mode 4: flat in the x-z plane.
    m_Renderer->SetStretchMode(kParticleHorizontalBillboard);
    v = Build({MakeParticle(Vector3f(0, 0, -5), 1.0f)}, PlainSetup());
    // Q0 is the centre minus half of flatRight plus half of flatUp. As flatUp is the z axis here,
    // z goes from -5 to -4.5, and Q2 is the opposite corner.
    ExpectNear(Vector3f(-0.5f, 0, -4.5f), v[0].position, "mode 4 Q0");
    ExpectNear(Vector3f(0.5f, 0, -5.5f), v[2].position, "mode 4 Q2");

    // Mode 5 with an upright axis pair: standing square.
    m_Renderer->SetStretchMode(kParticleVerticalBillboard);
    ParticleQuadSetup upright = PlainSetup();
    // With flatUp along y the same corner rule moves Q0 up instead of in depth.
    upright.flatUp = Vector3f(0, 1, 0);
    v = Build({MakeParticle(Vector3f(0, 0, -5), 1.0f)}, upright);
    ExpectNear(Vector3f(-0.5f, 0.5f, -5), v[0].position, "mode 5 Q0");

    // A mode outside the table draws as 0 after the consistency check.
    m_Renderer->SetStretchMode(9);
    m_Renderer->CheckConsistency();
    EXPECT_EQ(kParticleBillboard, m_Renderer->GetStretchMode());
}

TEST_F(ParticleRendererTest, SortedInputSwapsNothingAndReversedInputComesOutSorted)
{
    ParticleArray particles;
    for (int i = 0; i < 5; ++i)
        particles.push_back(MakeParticle(Vector3f(0, 0, -10.0f + float(i)), 1.0f));
    // With the identity matrix, z is the camera-space depth and -10 is the farthest. A result of 0
    // says that the order already held and nothing was moved.
    EXPECT_EQ(0, ParticleRenderer::SortParticlesBackToFront(particles, Matrix4x4f::identity));
    std::reverse(particles.begin(), particles.end());
    // One call has to finish the whole sort, since the loop below checks the complete order
    // without calling it again.
    EXPECT_GT(ParticleRenderer::SortParticlesBackToFront(particles, Matrix4x4f::identity), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(-10.0f + float(i), particles[size_t(i)].position.z) << "farthest first";
}

TEST_F(ParticleRendererTest, BackStretchBoundsHoldTheTails)
{
    m_Renderer->SetStretchMode(kParticleBackStretch);
    // Neither the ellipsoid nor the emitter's own motion adds to the spread, so the tails run
    // straight along z.
    m_Emitter->SetEllipsoid(Vector3f(0, 0, 0));
    m_Emitter->SetWorldVelocity(Vector3f(0, 0, 10));
    m_Emitter->SetEmitterVelocityScale(0.0f);
    StepFrames(1);
    // An empty system would leave the minimum below at infinity and make the comparison
    // meaningless.
    ASSERT_FALSE(m_Emitter->GetParticles().empty());
    AABB bounds;
    m_Renderer->GetWorldAABB(bounds);
    // Each tail 2 x 0.1 / 10 x 10 = 0.2 behind, plus the half diagonal of the largest size.
    float nearest = kFloatInfinity;
    for (const Particle& particle : m_Emitter->GetParticles())
        nearest = FloatMin(nearest, particle.position.z);
    EXPECT_NEAR(nearest - 0.2f - 0.1f * 0.70710677f, bounds.GetMin().z, 1e-4f);
    Renderer::UpdateAllRenderers();
    EXPECT_TRUE(m_Renderer->GetVisible());
}

// ---- Whole draws on the GL recorder ---------------------------------------------------------------

namespace
{
// Answers as a failed realloc does, so the vertex buffer's out-of-memory path can be run without
// using up memory.
void* RefuseToGrow(void*, size_t)
{
    return nullptr;
}

// Adds a device on the recorder and a current camera, so that Render can be called directly and
// judged by the GL calls it leaves behind.
class ParticleDrawTest : public ParticleRendererTest
{
protected:
    void SetUp() override
    {
        ParticleRendererTest::SetUp();
        // The recorder must hold this answer before the device is created on it.
        m_GL.integers[GL_MAX_TEXTURE_UNITS] = 2;
        m_Device.reset(GfxDevice::Create());
        // The global only borrows the device, which the fixture owns. TearDown therefore clears
        // the global before it releases the device.
        g_GfxDevice = m_Device.get();
        m_Manager = Make<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_Manager);
        m_Manager->SetWindowRect(Rectf(0, 0, 64, 64));
        GameObject& cameraObject = MakeObject("Camera", {"Camera"}, Vector3f(0, 0, -10));
        m_Camera = &Get<Camera>(cameraObject);
        // Render is called here without RenderCameras, so the current camera has to be set by
        // hand.
        m_Manager->SetCurrentCamera(m_Camera);
        m_Channels.Bind(kVertexChannelVertex, kShaderTargetVertex);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        g_GfxDevice = nullptr;
        m_Device.reset();
        // The capabilities are global too. Resetting them keeps the recorder's answers out of the
        // next test.
        g_GraphicsCaps = GraphicsCaps();
        ParticleRendererTest::TearDown();
    }
    // Adds up the index counts, the second argument of glDrawElements, over the recorded draws. A
    // quad is two triangles, which makes six indices.
    int DrawnIndices() const
    {
        int indices = 0;
        for (const GLCall& call : m_GL.Find("DrawElements"))
            indices += int(call.args[1]);
        return indices;
    }

    GLRecorder m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    RenderManager* m_Manager = nullptr;
    Camera* m_Camera = nullptr;
    ChannelAssigns m_Channels;
};
} // namespace

TEST_F(ParticleDrawTest, OneDrawOfAllQuadsWithTheViewRestored)
{
    m_Emitter->Emit(7);
    // A view that differs from the identity shows whether Render puts back the view it found.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    g_GfxDevice->SetViewMatrix(view);
    // Calls recorded during the set-up must not count towards the draw.
    m_GL.Clear();
    m_Renderer->Render(0, m_Channels);
    EXPECT_EQ(7 * 6, DrawnIndices());
    EXPECT_EQ(view.GetPosition(), g_GfxDevice->GetViewMatrix().GetPosition());

    // The vertex buffer is large enough for the first seven quads. The 5000 added particles force
    // it to grow, the growth is refused, and even the earlier seven are then not drawn.
    static_cast<DynamicGLESVBO&>(g_GfxDevice->GetDynamicVBO()).SetReallocateFunction(&RefuseToGrow);
    m_Emitter->Emit(5000);
    m_GL.Clear();
    m_Renderer->Render(0, m_Channels);
    EXPECT_EQ(0, DrawnIndices()) << "a refused chunk draws nothing";
}

// A renderer with nothing to draw reaches no GL draw, yet a stored file may
// hold any number of them: each render is charged to the frame as a call.
TEST_F(ParticleDrawTest, RenderersWithNothingToDrawAreChargedACallEach)
{
    // No particle step has run and neither ribbon has been given points, so all three renderers
    // are empty when they are drawn.
    BaseRenderer* line = &Get<LineRenderer>(MakeObject("Line", {"LineRenderer"}));
    BaseRenderer* trail = &Get<TrailRenderer>(MakeObject("Trail", {"TrailRenderer"}));
    const struct
    {
        const char* text;
        BaseRenderer* renderer;
    } cases[] = {{"an emitter without particles", m_Renderer}, {"a line without points", line},
                 {"a trail without points", trail}};
    GraphicsDrawBudget& budget = g_GfxDevice->GetDrawBudget();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts the frame's count again for each case, so that two renders must give exactly 2
        // and nothing carries over from the case before.
        m_Device->BeginFrameStats(true);
        m_GL.Clear();
        c.renderer->Render(0, m_Channels);
        // The second render tells a charge for each call from a charge made once per frame or once
        // per renderer.
        c.renderer->Render(0, m_Channels);
        EXPECT_EQ(0, DrawnIndices());
        EXPECT_EQ(2, budget.GetFrameDrawCalls());
    }
}

