// Cameras and the render manager on a GL recorder: list order and pending
// changes, pixel rectangles, clip planes, clears, messages, built-in shader
// values and coordinate conversions.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Runs real cameras, render textures and a RenderManager on a GL recorder and judges them by three
// traces: the recorded GL calls, the strings in the scene journal and the captured log. The base
// fixture fills in the recorder's answers, creates the device, puts device and manager into their
// globals and adds a renderable that journals the camera being drawn. Later fixtures build on it
// to meter graphics memory, to run image filters and to destroy textures while the filter chain
// holds them. Journal, filter records, active texture and device limits outlive a single object,
// so fixtures and tests reset them by hand.
const char* const kFramebufferExtensions = "GL_OES_texture_npot GL_OES_depth24 GL_OES_framebuffer_object";

// Runs inside every camera's opaque run: records the camera being rendered.
class CurrentCameraJournal : public Renderable
{
public:
    // The journal gets one entry for a camera that reached this renderable, so a skipped or
    // invalid camera shows as a missing entry. The callback runs after the entry is written and
    // while the camera is still current, which lets a test change cameras in the middle of a pass.
    void RenderRenderable() override
    {
        Camera* camera = GetRenderManager().GetCurrentCamera();
        SceneJournal().push_back(std::string("render:") + (camera != nullptr ? camera->GetName() : "none"));
        if (onRender)
            onRender();
    }
    // Left empty unless a test needs it, and tested before the call because calling an empty
    // std::function throws. A test whose callback captures locals by reference must clear it
    // before they go out of scope if more rendering follows.
    std::function<void()> onRender;
};

// Owns the device and the recorder under it and gives tests helpers for making cameras and reading
// the journal. The globals it fills point to things it owns, so SetUp and TearDown have to mirror
// each other.
class CameraComponentTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        ShaderKit::InitShaderKit();
        // The recorder's limits and extensions are filled in before the device is created, so they
        // are in place for whatever it asks during creation.
        m_GL.integers[GL_MAX_LIGHTS] = 8;
        m_GL.integers[GL_MAX_TEXTURE_UNITS] = 2;
        m_GL.integers[GL_FRAMEBUFFER_BINDING_OES] = 3;
        m_GL.extensions = kFramebufferExtensions;
        m_Device.reset(GfxDevice::Create());
        g_GfxDevice = m_Device.get();
        m_Manager = m_Made.Produce<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_Manager);
        // The window is 320 x 480, the source of numbers in later tests: the centre is (160, 240),
        // and a full-window filter target measures 320 x 480.
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f));
        AddRenderable(1000, m_Journal);
        // The journal is shared between tests; clearing it last also drops whatever the set-up
        // itself wrote.
        SceneJournal().clear();
    }
    void TearDown() override
    {
        // The renderable list refers to m_Journal, a member of this fixture, so it is emptied
        // before anything else is torn down.
        GetRenderables().clear();
        CameraTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        m_Made.DestroySurvivors();
        // The temporary pool, the survivors and the shaders go while the device still exists, as
        // they may hold GL storage. The global is cleared before the owning pointer frees the
        // device, so it never points to a freed one.
        DeleteRenderBufferManager();
        Shader::StaticCleanup();
        g_GfxDevice = nullptr;
        m_Device.reset();
        // Tests write their own limits into this global, for instance a largest render texture of
        // 1024, which would otherwise carry over to the next test.
        g_GraphicsCaps = GraphicsCaps();
        SetCameraClock(CameraClock());
    }

    // At position looking along +z (camera space looks down -z), added to the manager at that depth.
    Camera& MakeCamera(const char* name, float depth = 0.0f,
                       const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        Transform& transform = MakeTransform(name);
        transform.SetPosition(position);
        std::string error;
        Component* added = AddComponent(*transform.GetGameObject(), ClassID(Camera), nullptr, &error);
        EXPECT_NE(nullptr, added) << error;
        Camera& camera = *static_cast<Camera*>(added);
        // The depth is set before the camera is added, so that it goes into the list at its final
        // depth.
        camera.SetDepth(depth);
        m_Manager->AddCamera(camera);
        return camera;
    }

    // Puts a listener on the camera's own game object. The label starts its journal entries, as in
    // "eye:OnPreCull", which tells them apart from the "render:" entries.
    VisibilityListener& Listen(Camera& camera, const char* label)
    {
        std::string error;
        Component* added = AddComponent(*camera.GetGameObject(), ClassID_VisibilityListener, nullptr, &error);
        EXPECT_NE(nullptr, added) << error;
        VisibilityListener& listener = *static_cast<VisibilityListener*>(added);
        listener.label = label;
        return listener;
    }

    // Keeps the entries starting with the seven characters "render:" in the order written, so
    // tests about draw order are not disturbed by listener messages. An entry shorter than seven
    // characters compares as different and is left out.
    std::vector<std::string> Renders() const
    {
        std::vector<std::string> renders;
        for (const std::string& entry : SceneJournal())
            if (entry.compare(0, 7, "render:") == 0)
                renders.push_back(entry);
        return renders;
    }

    // Declared before m_Device and so destroyed after it: the device never outlives the recorder
    // it calls.
    GLRecorder m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    RenderManager* m_Manager = nullptr;
    CurrentCameraJournal m_Journal;
    MadeObjects m_Made;
};

// ---- Render manager ---------------------------------------------------------------------------------

TEST_F(CameraComponentTest, CamerasDrawByDepthEqualDepthsInTheOrderAdded)
{
    MakeCamera("first", 0.0f);
    MakeCamera("back", -1.0f);
    MakeCamera("second", 0.0f);
    m_Manager->RenderCameras();
    EXPECT_EQ((std::vector<std::string>{"render:back", "render:first", "render:second"}), Renders());

    // Adding a camera twice leaves it in the list once.
    m_Manager->AddCamera(*m_Manager->GetOnscreenCameras().front().Resolve());
    EXPECT_EQ(3u, m_Manager->GetOnscreenCameras().size());
}

// The lists keep depth, then the order added, whatever their length, a
// camera added again going after the others of its depth; a depth that is
// no number sorts after every number.
TEST_F(CameraComponentTest, ManyCamerasKeepDepthThenTheOrderAdded)
{
    struct Listed
    {
        float depth;
        std::string name;
    };
    std::vector<Listed> expected;
    std::vector<Camera*> cameras;
    for (int i = 0; i < 300; ++i)
    {
        const std::string name = "eye" + std::to_string(i);
        // Depths repeat on purpose, since (i * 5) % 11 gives only 0 to 10 for 300 cameras, so the
        // order within a depth is really tested. Indices 3, 10, 17 and so on have no number for a
        // depth; 10 is also among those added again below, which covers that case too.
        const float depth = i % 7 == 3 ? std::numeric_limits<float>::quiet_NaN() : float((i * 5) % 11);
        cameras.push_back(&MakeCamera(name.c_str(), depth));
        expected.push_back({depth, name});
    }
    // Added again (every tenth): after the others of its depth.
    for (int i = 0; i < 300; i += 10)
    {
        m_Manager->AddCamera(*cameras[i]);
        // The old entry is blanked instead of erased, so that expected[i] still belongs to
        // cameras[i] for the later indices. Pushing an element of the vector onto itself is
        // allowed by the standard even if the storage moves.
        expected.push_back(expected[i]);
        expected[i].name.clear();
    }
    // Numbers first, in a stable sort of the order added; then the others.
    std::vector<Listed> numbered;
    std::vector<std::string> order;
    for (const Listed& camera : expected)
        if (!camera.name.empty() && !std::isnan(camera.depth))
            numbered.push_back(camera);
    // Depths that are no number are kept out of this sort: comparing them with less-than breaks
    // the strict weak ordering it requires. The stable sort keeps the order added within one
    // depth, which a plain sort would not promise.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const Listed& a, const Listed& b) { return a.depth < b.depth; });
    for (const Listed& camera : numbered)
        order.push_back(camera.name);
    for (const Listed& camera : expected)
        if (!camera.name.empty() && std::isnan(camera.depth))
            order.push_back(camera.name);

    std::vector<std::string> listed;
    for (const PPtr<Camera>& camera : m_Manager->GetOnscreenCameras())
        listed.push_back(camera.Resolve()->GetName());
    EXPECT_EQ(order, listed);
}

// A camera's pass, its clear and each render-object call are charged to the
// frame's draw budget as a call each, though none of them draws a mesh:
// cameras that see nothing (a culling mask of 0) stop at the budget. Here
// five calls a frame for eight such cameras.
TEST_F(CameraComponentTest, EachCamerasPassClearAndRenderObjectCallAreChargedToTheFrame)
{
    struct Case
    {
        const char* text;
        int clearFlags;
        bool renderObject;
        size_t renders;
        int clears;
        int objectCalls;
    };
    // With five calls a frame, passes alone serve five cameras. With a clear each, two cameras
    // take four calls and the third camera's pass the fifth, giving 3 renders and 2 clears. With a
    // render-object call each the sum is the same, 3 renders and 2 object calls.
    const Case cases[] = {
        {"the passes alone", kCameraClearModeDontClear, false, 5, 0, 0},
        // The third camera's pass takes the last call: its clear is refused.
        {"a clear each", kCameraClearModeSolidColor, false, 3, 2, 0},
        {"a render-object call each", kCameraClearModeDontClear, true, 3, 0, 2},
    };
    std::vector<Camera*> cameras;
    for (int i = 0; i < 8; ++i)
    {
        cameras.push_back(&MakeCamera(("eye" + std::to_string(i)).c_str(), float(i)));
        cameras.back()->SetCullingMask(0);
    }
    // The list needs one entry for the callback to be called; the first camera merely serves as an
    // object to put there.
    ListNode<Object> renderObjectNode(cameras[0]);
    // Static, so the lambda below can count without a capture.
    static int s_ObjectCalls;
    RenderManager::SetRenderObjectCall([](Object&) { ++s_ObjectCalls; });
    GraphicsDrawBudget& budget = m_Device->GetDrawBudget();
    budget.SetLimits(5, 1000);
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        for (Camera* camera : cameras)
            camera->SetClearFlags(c.clearFlags);
        if (c.renderObject)
            m_Manager->GetRenderObjectBehaviours().push_back(renderObjectNode);
        SceneJournal().clear();
        m_GL.Clear();
        s_ObjectCalls = 0;
        // Starts a new metered frame, so each case has its five calls again and does not inherit
        // the previous case's spent budget.
        m_Device->BeginFrameStats(true);
        m_Manager->RenderCameras();
        EXPECT_EQ(c.renders, Renders().size());
        EXPECT_EQ(c.clears, m_GL.Count("Clear"));
        EXPECT_EQ(c.objectCalls, s_ObjectCalls);
        EXPECT_EQ(5, budget.GetFrameDrawCalls());
        EXPECT_TRUE(budget.IsFrameSpent());
        // Takes the node out again so the next case starts with an empty list; for a case that
        // never added it, this changes nothing the test relies on.
        renderObjectNode.RemoveFromList();
    }
    // The capture spans the three cases, and each of them spends its budget, so the error is
    // logged once for all these frames and not once a frame.
    EXPECT_EQ(1, log.Count("Draw budget of a frame exceeded"));
    // The callback is static to RenderManager and would otherwise still be called in later tests.
    RenderManager::SetRenderObjectCall(nullptr);
}

// Between cameras the manager waits for the device every so many draw calls
// of a frame, so a rasterizer never holds more than that many queued; never
// outside a metered frame.
TEST_F(CameraComponentTest, TheManagerWaitsForTheDeviceBetweenCamerasEverySoManyCalls)
{
    for (int i = 0; i < 6; ++i)
    {
        Camera& camera = MakeCamera(("eye" + std::to_string(i)).c_str(), float(i));
        camera.SetCullingMask(0);
        camera.SetClearFlags(kCameraClearModeDontClear);
    }
    // A camera here costs one call, its pass, as it sees nothing and does not clear. With a wait
    // due after two calls, six cameras give a wait after the second and after the fourth; after
    // the sixth no camera follows, so there is no third wait.
    m_Device->GetDrawBudget().SetDrainCalls(2);
    m_GL.Clear();
    m_Manager->RenderCameras();
    EXPECT_EQ(0, m_GL.Count("Finish")) << "outside a frame";
    // A call a camera: waits before the third and the fifth.
    for (int frame = 0; frame < 2; ++frame)
    {
        m_GL.Clear();
        m_Device->BeginFrameStats(true);
        m_Manager->RenderCameras();
        // The journal is not cleared in this test: the unmetered run left 6 entries, so there are
        // 12 after the first metered frame and 18 after the second.
        EXPECT_EQ(6u * (frame + 2), Renders().size());
        EXPECT_EQ(2, m_GL.Count("Finish")) << "frame " << frame;
    }
}

// Culls share the frame's draw budget by the entries they walk: cameras
// that see nothing draw nothing, yet each walks the scene. Past the frame's
// allowance (its floor and passes times its longest walk) a cull finds
// nothing, the camera after it is skipped, with one error for the play;
// outside a metered frame every camera culls.
TEST_F(CameraComponentTest, CullsPastTheFramesAllowanceFindNothingAndStopTheCameras)
{
    // The cameras look along +z, so these five renderers are behind them and never drawn, yet a
    // cull has to walk past them. With the one in front that makes six entries a walk.
    for (int i = 0; i < 5; ++i)
        MakeRenderer("behind", Vector3f(float(i), 0.0f, -5.0f));
    MakeRenderer("seen", Vector3f(0.0f, 0.0f, 5.0f));
    Renderer::UpdateAllRenderers();
    std::vector<Camera*> cameras;
    for (int i = 0; i < 6; ++i)
        cameras.push_back(&MakeCamera(("eye" + std::to_string(i)).c_str(), float(i)));
    GraphicsDrawBudget& budget = m_Device->GetDrawBudget();
    // Six entries a walk: room for 10 + 2 x 6, so the fifth cull is refused.
    budget.SetCullLimits(10, 2);
    LogCapture log;

    m_Manager->RenderCameras();
    // This run also fills the visible nodes of the cameras, so the empty list checked below for
    // the refused cull means that an earlier result was dropped, not that none was ever there.
    EXPECT_EQ(6u, Renders().size()) << "outside a frame nothing is metered";
    for (int frame = 1; frame <= 2; ++frame)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        SceneJournal().clear();
        m_Device->BeginFrameStats(true);
        m_Manager->RenderCameras();
        // Five, not four: the camera whose cull is refused still runs its pass with nothing to
        // draw, and only the one after it is skipped.
        EXPECT_EQ(5u, Renders().size());
        EXPECT_EQ(1u, cameras[3]->GetVisibleNodes().size());
        EXPECT_TRUE(cameras[4]->GetVisibleNodes().empty()) << "the refused cull finds nothing";
        // Four walks of six entries. The allowance is 10 + 2 x 6 = 22, and the fourth cull starts
        // at 18, still below it, so it is let through whole and the total may end above the
        // allowance; the fifth starts at 24 and is refused.
        EXPECT_EQ(24, budget.GetFrameCulled());
        EXPECT_TRUE(budget.IsFrameSpent());
        // This count runs on over frames, one refusal in each. The sixth camera adds nothing to
        // it, as it is skipped before it asks for a cull.
        EXPECT_EQ(frame, budget.GetSkippedCulls());
    }
    // The capture covers both metered frames, so the second frame's refusal must stay silent.
    EXPECT_EQ(1, log.Count("Draw budget of a frame exceeded: a cull"));
    EXPECT_EQ(0, budget.GetSkippedDraws());
    // The seen renderer has no material: the loop drew it with the default one.
    DestroySingleObject(Kestrom::Material::GetDefaultMaterial());
}

TEST_F(CameraComponentTest, ChangesDuringAPassWaitForItsEnd)
{
    Camera& a = MakeCamera("a", 0.0f);
    Camera& b = MakeCamera("b", 1.0f);
    Camera& late = MakeCamera("late", 2.0f);
    late.SetEnabled(false);
    m_Journal.onRender = [&]()
    {
        // Acts in the first camera's pass alone, when the loop still has a disabled and an enabled
        // camera ahead of it.
        if (m_Manager->GetCurrentCamera() != &a)
            return;
        b.SetEnabled(false);
        late.SetEnabled(true);
        // Still listed until the pass ends.
        EXPECT_EQ(2u, m_Manager->GetOnscreenCameras().size());
    };
    m_Manager->RenderCameras();
    // Camera b is skipped although the list still holds it, and late has to wait although it is
    // enabled: the pass looks at the enabled state of what it lists but does not take in new
    // cameras.
    EXPECT_EQ((std::vector<std::string>{"render:a"}), Renders());
    ASSERT_EQ(2u, m_Manager->GetOnscreenCameras().size());
    EXPECT_EQ(&late, m_Manager->GetOnscreenCameras().back().Resolve());

    SceneJournal().clear();
    // The callback captures locals of this test by reference and would switch cameras again in the
    // next pass.
    m_Journal.onRender = nullptr;
    m_Manager->RenderCameras();
    EXPECT_EQ((std::vector<std::string>{"render:a", "render:late"}), Renders());
}

TEST_F(CameraComponentTest, ATargetTextureAndAReloadMoveACameraOffscreen)
{
    Camera& camera = MakeCamera("mirror");
    RenderTexture* target = m_Made.Produce<RenderTexture>();
    camera.SetTargetTexture(target);
    // Setting the target alone does not move the camera; it changes lists when AwakeFromLoad puts
    // it in anew. Other tests rely on this to draw a camera with a target texture through
    // RenderCameras.
    EXPECT_EQ(1u, m_Manager->GetOnscreenCameras().size());
    camera.AwakeFromLoad(kAwakeFromCreate);
    EXPECT_TRUE(m_Manager->GetOnscreenCameras().empty());
    ASSERT_EQ(1u, m_Manager->GetOffscreenCameras().size());

    // Its pixel rectangle follows the texture.
    const Rectf pixels = camera.GetScreenViewportRect();
    // A produced render texture measures 256 x 256, so the full viewport is 256 pixels wide and no
    // longer the window's 320.
    EXPECT_EQ(256.0f, pixels.width);
    m_Manager->RenderOffscreenCameras();
    EXPECT_EQ((std::vector<std::string>{"render:mirror"}), Renders());
    EXPECT_EQ(target, camera.GetCurrentTargetTexture());
    EXPECT_EQ(target, RenderTexture::GetActive());
    // Drawing offscreen leaves the target active, and the active texture is a static that would
    // reach into the next test.
    RenderTexture::SetActive(nullptr);
}

TEST_F(CameraComponentTest, TheWindowRectangleSetsImplicitAspectsAndNoCamerasDrawNothing)
{
    Camera& fixed = MakeCamera("fixed");
    Camera& implicit = MakeCamera("implicit");
    fixed.SetAspect(2.0f);
    m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    // 480 / 320 = 1.5 for the camera whose aspect was never set; the one set by hand keeps its 2
    // through the window change.
    EXPECT_FLOAT_EQ(1.5f, implicit.GetAspect());
    EXPECT_FLOAT_EQ(2.0f, fixed.GetAspect());

    m_Manager->RenderCameras();
    Camera* current = m_Manager->GetCurrentCamera();
    fixed.SetEnabled(false);
    implicit.SetEnabled(false);
    SceneJournal().clear();
    m_Manager->SetCurrentCamera(current);
    m_Manager->RenderOffscreenCameras();
    m_Manager->RenderCameras();
    EXPECT_TRUE(Renders().empty());
}

// ---- Camera -----------------------------------------------------------------------------------------------

TEST_F(CameraComponentTest, PixelRectanglesClipPlanesAndOrthographicSpans)
{
    Camera& camera = MakeCamera("camera");
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 1.0f, 1.0f));
    const Rectf pixels = camera.GetScreenViewportRect();
    // The viewport starts at half of 320 pixels and asks for a full width more, up to 480; it is
    // cut at the window's edge, leaving 160.
    EXPECT_EQ(Rectf(160.0f, 0.0f, 160.0f, 480.0f), pixels);

    camera.SetNear(0.001f);
    camera.SetFar(0.005f);
    // Near is raised from 0.001 to 0.01. Far, at 0.005, would then lie in front of it and is moved
    // to 0.02, so that 0.01 remains between the two.
    camera.CheckConsistency();
    EXPECT_FLOAT_EQ(0.01f, camera.GetNear());
    EXPECT_FLOAT_EQ(0.02f, camera.GetFar());

    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0f);
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    // The orthographic size is half the height: 5 units up reach the top edge, and 5 x 1.5 = 7.5
    // units sideways reach the right one. The depth of 10 only has to lie between the planes.
    camera.SetAspect(1.5f);
    // x = 7.5 lands on the right edge, -7.5 on the left, y = 5 on the top.
    EXPECT_NEAR(320.0f, camera.WorldToScreenPoint(Vector3f(7.5f, 0.0f, 10.0f)).x, 1e-3f);
    EXPECT_NEAR(0.0f, camera.WorldToScreenPoint(Vector3f(-7.5f, 0.0f, 10.0f)).x, 1e-3f);
    EXPECT_NEAR(480.0f, camera.WorldToScreenPoint(Vector3f(0.0f, 5.0f, 10.0f)).y, 1e-3f);
}

TEST_F(CameraComponentTest, LegacyClearFlagsBecomeModes)
{
    Camera& camera = MakeCamera("camera");
    struct Case
    {
        // Stored values and the modes they turn into. The value 0x7777 contains the bits of 0x4000
        // and of 0x100 but becomes 1, so whole values are matched and not single bits; 3 is a mode
        // already and stays.
        UInt32 stored;
        int mode;
    } cases[] = {{0x4100, 2}, {0x4000, 2}, {0x100, 3}, {0, 4}, {0x7777, 1}, {3, 3}};
    for (const Case& c : cases)
    {
        camera.SetClearFlags(static_cast<int>(c.stored));
        // The conversion happens on loading, not in the setter, so the stored value is set first
        // and then awakened.
        camera.AwakeFromLoad(kAwakeFromCreate);
        EXPECT_EQ(c.mode, camera.GetClearFlags()) << c.stored;
    }
}

TEST_F(CameraComponentTest, ClearsFollowTheModeAndASkyboxlessSkyboxClearsColour)
{
    Camera& camera = MakeCamera("camera");
    camera.SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    struct Case
    {
        // Modes 1 and 2 expect the same mask, since no skybox is set here and mode 1 falls back to
        // the background colour. Stencil goes along with depth in the three modes that clear.
        int mode;
        int glMask; // -1: no clear at all
    } cases[] = {
        {1, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT},
        {2, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT},
        {3, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT},
        {4, -1},
    };
    for (const Case& c : cases)
    {
        camera.SetClearFlags(c.mode);
        // Empties the recorder and clears nothing on screen, so the calls found below belong to
        // this mode alone.
        m_GL.Clear();
        camera.Render(kRenderFlagSetRenderTarget);
        const std::vector<GLCall> clears = m_GL.Find("Clear");
        if (c.glMask < 0)
        {
            EXPECT_TRUE(clears.empty()) << c.mode;
            continue;
        }
        ASSERT_EQ(1u, clears.size()) << c.mode;
        EXPECT_EQ(double(c.glMask), clears[0].args[0]) << c.mode;
        if ((c.glMask & GL_COLOR_BUFFER_BIT) != 0)
        {
            // The four colour values are exact in binary, so they can be compared without a
            // tolerance after passing through float and double.
            EXPECT_TRUE(m_GL.Has("ClearColor", {0.25, 0.5, 0.75, 1.0})) << c.mode;
        }
    }
}

TEST_F(CameraComponentTest, MessagesComeInFrameOrderAndAReplacementRenderSendsNone)
{
    Camera& camera = MakeCamera("camera");
    Listen(camera, "eye");
    m_Manager->RenderCameras();
    EXPECT_EQ(
        (std::vector<std::string>{"eye:OnPreCull", "eye:OnPreRender", "render:camera", "eye:OnPostRender"}),
        SceneJournal());

    SceneJournal().clear();
    Shader* replacement = m_Made.Produce<Shader>();
    replacement->SetScriptText("Shader \"R\" { SubShader { Pass { } } }");
    // The journal stays empty altogether: besides the listener's messages, the "render:" entry is
    // absent too, so the journalling renderable is not run in a replacement render.
    camera.Render(kRenderFlagSetRenderTarget, replacement, "");
    EXPECT_TRUE(SceneJournal().empty());
}

TEST_F(CameraComponentTest, InvalidCamerasNeitherCullNorRender)
{
    struct Case
    {
        // One way each to make a valid camera invalid: no pixels, a viewport starting beyond the
        // right edge, planes in the wrong order, no orthographic height, no angle, and a near
        // plane at the eye.
        const char* what;
        std::function<void(Camera&)> spoil;
    } cases[] = {
        {"zero width", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 1.0f)); }},
        {"off screen", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(1.5f, 0.0f, 1.0f, 1.0f)); }},
        {"far before near", [](Camera& c) { c.SetFar(0.1f); }},
        {"zero size",
         [](Camera& c)
         {
             c.SetOrthographic(true);
             c.SetOrthographicSize(0.0f);
         }},
        {"zero field of view", [](Camera& c) { c.SetFov(0.0f); }},
        {"near at zero", [](Camera& c) { c.SetNear(0.0f); }},
    };
    MakeRenderer("box", Vector3f(0.0f, 0.0f, 5.0f));
    Renderer::UpdateAllRenderers();
    for (const Case& c : cases)
    {
        Camera& camera = MakeCamera(c.what);
        camera.StandaloneCull();
        // The camera must see the box before it is spoiled. Without this check the empty result
        // below could come from a camera that never saw anything.
        ASSERT_EQ(1u, camera.GetVisibleNodes().size()) << c.what;
        c.spoil(camera);
        EXPECT_FALSE(camera.IsValid()) << c.what;
        camera.StandaloneCull();
        // The invalid cull has to empty the list left by the valid one, not merely return early,
        // or the camera would go on holding old nodes.
        EXPECT_TRUE(camera.GetVisibleNodes().empty()) << c.what;
        SceneJournal().clear();
        camera.Render(kRenderFlagSetRenderTarget);
        EXPECT_TRUE(Renders().empty()) << c.what;
        camera.SetEnabled(false);
    }
}

TEST_F(CameraComponentTest, BuiltinValuesAtAKnownTime)
{
    // Fixes both clock values: 2.0 seconds of time and 10 frames a second. The first sets _Time,
    // the second turns the movement since the last position into a velocity.
    SetCameraClock({[]() { return 2.0; }, []() { return 10.0f; }});
    Camera& camera = MakeCamera("camera", 0.0f, Vector3f(1.0f, 0.0f, 0.0f));
    camera.SetNear(0.5f);
    camera.SetFar(100.0f);
    camera.GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(1.5f, 0.0f, 0.0f));
    camera.Render(kRenderFlagSetRenderTarget);
    // Finds the row of a built-in vector by its name and returns its four floats as a vector, so a
    // failed comparison prints all four.
    auto vector = [](const char* name)
    {
        int row = -1;
        EXPECT_TRUE(FindBuiltinVectorName(name, &row)) << name;
        const float* v = GetShaderKitBuiltinParams().vectors[row];
        return std::vector<float>(v, v + 4);
    };
    // At time t = 2 the four values are t / 20, t, 2t and 3t.
    EXPECT_EQ((std::vector<float>{0.1f, 2.0f, 4.0f, 6.0f}), vector("_Time"));
    EXPECT_EQ((std::vector<float>{320.0f, 480.0f, 1.0f + 1.0f / 320.0f, 1.0f + 1.0f / 480.0f}),
              vector("_ScreenParams"));
    // With near 0.5 and far 100 the ratio far / near is 200: the first two values are 1 - 200 and
    // 200, the last two are the same divided by far.
    EXPECT_EQ((std::vector<float>{-199.0f, 200.0f, -1.99f, 2.0f}), vector("_ZBufferParams"));
    EXPECT_EQ((std::vector<float>{1.5f, 0.0f, 0.0f, 0.0f}), vector("_WorldSpaceCameraPos"));
    // Moved 0.5 since it was added, at 10 frames a second.
    EXPECT_NEAR(5.0f, camera.GetVelocity().x, 1e-4f);
}

// ---- Coordinate conversions -----------------------------------------------------------------------------

TEST_F(CameraComponentTest, ScreenAndWorldPointsConvertBothWays)
{
    for (bool orthographic : {false, true})
    {
        Camera& camera = MakeCamera(orthographic ? "ortho" : "perspective", 0.0f, Vector3f(2.0f, 1.0f, 3.0f));
        camera.SetOrthographic(orthographic);
        camera.SetOrthographicSize(5.0f);
        const Vector3f centre(160.0f, 240.0f, 10.0f);
        // The centre of the window at depth 10 lies straight ahead of the camera, so the camera's
        // position (2, 1, 3) plus 10 along z gives (2, 1, 13) in both projections.
        const Vector3f world = camera.ScreenToWorldPoint(centre);
        EXPECT_NEAR(2.0f, world.x, 1e-3f);
        EXPECT_NEAR(1.0f, world.y, 1e-3f);
        EXPECT_NEAR(13.0f, world.z, 1e-3f) << "10 units along the transform's z";
        const Vector3f back = camera.WorldToScreenPoint(world);
        EXPECT_NEAR(160.0f, back.x, 1e-2f);
        EXPECT_NEAR(240.0f, back.y, 1e-2f);
        EXPECT_NEAR(10.0f, back.z, 1e-3f);
        const Vector3f corner = camera.ScreenToWorldPoint(Vector3f(0.0f, 0.0f, 10.0f));
        if (orthographic)
        {
            // Compares one corner at two depths. This holds for parallel rays alone, so the
            // perspective camera is left out.
            EXPECT_NEAR(corner.x, camera.ScreenToWorldPoint(Vector3f(0.0f, 0.0f, 40.0f)).x, 1e-3f)
                << "x does not depend on the depth";
        }
        // The point is at z = -2 and the camera at z = 3, so it lies 5 units behind and must come
        // back with a negative depth for callers to tell.
        EXPECT_LT(camera.WorldToScreenPoint(Vector3f(2.0f, 1.0f, -2.0f)).z, 0.0f) << "behind";
        camera.SetEnabled(false);
    }
}

TEST_F(CameraComponentTest, ASingularMatrixGivesTheFallbackRay)
{
    Camera& camera = MakeCamera("camera", 0.0f, Vector3f(4.0f, 5.0f, 6.0f));
    const Ray ray = camera.ScreenPointToRay(160.0f, 240.0f);
    EXPECT_NEAR(1.0f, ray.GetDirection().z, 1e-4f);
    // The ray starts on the near plane, not at the camera: 6 plus the near distance of 0.3.
    EXPECT_NEAR(6.3f, ray.GetOrigin().z, 1e-4f) << "on the near plane";
    // An infinite aspect leaves a matrix that cannot be inverted. The ray then starts at the
    // camera's position itself and points along its z axis, instead of carrying values that are no
    // numbers.
    camera.SetAspect(std::numeric_limits<float>::infinity());
    const Ray fallback = camera.ScreenPointToRay(160.0f, 240.0f);
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), fallback.GetOrigin());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), fallback.GetDirection());
}

// ---- Render textures and the temporary pool -------------------------------------------------------------

TEST_F(CameraComponentTest, RenderTexturesLoadToPowersOfTwoAndCreateWithinTheDeviceLimits)
{
    RenderTexture* texture = m_Made.Produce<RenderTexture>();
    EXPECT_EQ(256, texture->GetDataWidth());
    EXPECT_EQ(256, texture->GetDataHeight());
    EXPECT_EQ(kRTFormatARGB32, texture->GetColorFormat());
    EXPECT_EQ(kDepthFormat24, texture->GetDepthFormat());
    EXPECT_EQ(1, texture->GetSettings().m_WrapMode);

    struct Case
    {
        // Sides asked for. With powerOfTwo each goes to the nearest power of two: 100 gives 128,
        // 40 gives 32, and 48, just halfway between 32 and 64, gives 64.
        int width, height;
        bool powerOfTwo;
        int createdWidth, createdHeight; // 0: creation fails
        const char* error;
    } cases[] = {
        {100, 48, true, 128, 64, nullptr},
        {40, 40, true, 32, 32, nullptr},
        {4096, 2048, true, 1024, 512, nullptr},
        {4096, 2048, false, 0, 0, "RenderTexture.Create failed: requested size is too large."},
    };
    // With this limit 4096 x 2048 ends at 1024 x 512: both sides shrink by the same factor, so the
    // shape is kept. The case without powerOfTwo is not fitted and fails at creation instead.
    g_GraphicsCaps.maxRenderTextureSize = 1024;
    for (const Case& c : cases)
    {
        RenderTexture* t = m_Made.Produce<RenderTexture>();
        t->SetIsPowerOfTwo(c.powerOfTwo);
        t->SetWidth(c.width);
        t->SetHeight(c.height);
        t->AwakeFromLoad(kAwakeFromCreate);
        LogCapture log;
        EXPECT_EQ(c.createdWidth != 0, t->Create()) << c.width;
        if (c.error != nullptr)
            EXPECT_TRUE(log.Contains(c.error)) << c.width;
        else
        {
            EXPECT_EQ(c.createdWidth, t->GetDataWidth());
            EXPECT_EQ(c.createdHeight, t->GetDataHeight());
        }
        // Frees the storage before the next case; for the case whose creation failed there is none
        // to free.
        t->Release();
    }

    // A cube that reaches creation unsquared fails with the cube message.
    RenderTexture* cube = m_Made.Produce<RenderTexture>();
    cube->SetIsPowerOfTwo(true);
    cube->SetIsCubemap(true);
    // AwakeFromLoad is left out for the cube on purpose, so the unequal sides of 256 and 128 are
    // still there when Create checks them.
    cube->SetWidth(256);
    cube->SetHeight(128);
    LogCapture log;
    EXPECT_FALSE(cube->Create());
    EXPECT_TRUE(log.Contains(
        "RenderTexture.Create failed: cube maps must be power of two and width must match height"));
}

TEST_F(CameraComponentTest, ACreatedRenderTextureRefusesChangesAndReleasingTheActiveOneLogs)
{
    RenderTexture* texture = m_Made.Produce<RenderTexture>();
    texture->AwakeFromLoad(kAwakeFromCreate);
    // Making the texture active also creates its storage, as the next line requires; the setters
    // below refuse to change a texture once it is in that state.
    RenderTexture::SetActive(texture);
    ASSERT_TRUE(texture->IsCreated());
    EXPECT_EQ(texture, RenderTexture::GetActive());
    struct Case
    {
        std::function<void()> change;
        const char* message;
    } cases[] = {
        {[&] { texture->SetWidth(64); }, "Resizing of render texture that is loaded not supported!"},
        {[&] { texture->SetHeight(64); }, "Resizing of render texture that is loaded not supported!"},
        {[&] { texture->SetColorFormat(4); },
         "Changing format of render texture that is loaded not supported!"},
        {[&] { texture->SetDepthFormat(0); },
         "Setting depth of render texture that is loaded not supported!"},
        {[&] { texture->SetIsCubemap(true); },
         "Setting cubemap mode of render texture that is loaded not supported!"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        c.change();
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
    // The refusals must leave the old values in place, so the log message is not the whole check.
    EXPECT_EQ(256, texture->GetDataWidth());
    EXPECT_EQ(kRTFormatARGB32, texture->GetColorFormat());
    EXPECT_FALSE(texture->GetIsCubemap());

    LogCapture log;
    texture->Release();
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    // Releasing falls back to the screen after logging, so drawing that follows does not go to
    // storage that is gone.
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_FALSE(texture->IsCreated());
    RenderTexture::SetActive(nullptr);
}

TEST_F(CameraComponentTest, ThePoolReusesWithinAFrameAndDestroysAfterSixteen)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* first = pool.GetTempBuffer(64, 32, 0, 0, false, false);
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("TempBuffer 1", first->GetName());
    // The instance ID is kept because the pointer may not be followed once the pool has destroyed
    // the texture; IsAlive answers from the number.
    const int firstID = first->GetInstanceID();
    pool.ReleaseTempBuffer(first);
    EXPECT_EQ(first, pool.GetTempBuffer(64, 32, 0, 0, false, false)) << "released in between: the same one";
    RenderTexture* second = pool.GetTempBuffer(64, 32, 0, 0, false, false);
    ASSERT_NE(nullptr, second);
    // The first texture is lent out again at this point, so a request of the same size must get a
    // new one: two borrowers never share a temporary.
    EXPECT_NE(first, second);
    EXPECT_STREQ("TempBuffer 2", second->GetName());
    EXPECT_EQ(nullptr, pool.GetTempBuffer(256, 128, 0, 0, true, true)) << "a cube that is not square";

    LogCapture log;
    // This texture was made outside the pool. Handing it in is logged, and it must not end up in
    // the free list, as the final count of 0 confirms.
    pool.ReleaseTempBuffer(m_Made.Produce<RenderTexture>());
    EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));

    pool.ReleaseTempBuffer(first);
    pool.ReleaseTempBuffer(second);
    // Each call ages the released textures by one frame: after 15 they are still there, and the
    // 16th call destroys them.
    for (int frame = 1; frame <= 15; ++frame)
        pool.GarbageCollect();
    EXPECT_TRUE(IsAlive(firstID));
    pool.GarbageCollect();
    EXPECT_FALSE(IsAlive(firstID));
    EXPECT_EQ(0u, pool.GetFreeCount());
}

TEST_F(CameraComponentTest, NamedGrabsCopyOncePerCameraUnnamedOnesEveryTime)
{
    struct Case
    {
        const char* shader;
        // Both shaders grab twice. Two grabs under one name share the first copy, while two
        // without a name copy the screen again each time.
        int copies;
    } cases[] = {
        {"Shader \"G\" { SubShader { GrabPass { \"_Behind\" } Pass { } GrabPass { \"_Behind\" } Pass { } } }",
         1},
        {"Shader \"U\" { SubShader { GrabPass { } Pass { } GrabPass { } Pass { } } }", 2},
    };
    Camera& camera = MakeCamera("camera", 0.0f);
    for (const Case& c : cases)
    {
        Shader* shader = m_Made.Produce<Shader>();
        shader->SetScriptText(c.shader);
        Material* material = m_Made.Produce<Material>();
        material->SetShader(shader);
        TestRenderer& renderer = MakeRenderer("glass", Vector3f(0.0f, 0.0f, 5.0f));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        int lentDuringDraw = -1;
        // Runs inside the draw, when the grab texture must still be lent. Later passes overwrite
        // the value, so it holds the count at the last pass: 1 even for the shader with two
        // unnamed grabs.
        renderer.onRender = [&lentDuringDraw](TestRenderer&, int, const ChannelAssigns&)
        { lentDuringDraw = int(GetRenderBufferManager().GetTakenCount()); };
        Renderer::UpdateAllRenderers();
        m_GL.Clear();
        camera.StandaloneCull();
        camera.Render(kRenderFlagSetRenderTarget);
        EXPECT_EQ(c.copies, m_GL.Count("CopyTexSubImage2D")) << c.shader;
        EXPECT_EQ(1, lentDuringDraw) << c.shader;
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "returned after the camera";
        // Takes this renderer out of the scene, so that the next shader's copies are counted
        // alone.
        renderer.SetEnabled(false);
    }
}

// ---- Graphics memory ------------------------------------------------------------------------------

// What the GL is asked to hold while it lives: texture levels and render
// buffers, by the sizes and formats named in each call.
class GLStorageMeter
{
public:
    // Takes the recorder's single onCall slot for its lifetime, and the destructor empties that
    // slot. Two meters therefore must not overlap, which is why the tests close the first one's
    // block before making the second.
    explicit GLStorageMeter(GLRecorder& gl) : m_GL(gl)
    {
        m_GL.onCall = [this](const GLCall& call) { m_Bytes += StorageBytes(call); };
    }
    ~GLStorageMeter() { m_GL.onCall = nullptr; }
    // The sum of what was asked for; nothing is subtracted when storage is deleted. It is thus at
    // least as high as the peak, and a texture stored anew counts again.
    int64_t Bytes() const { return m_Bytes; }

private:
    static int64_t BytesPerPixel(double format, double type)
    {
        // The packed 16-bit types are tested before the format, because they decide the size:
        // GL_RGB with GL_UNSIGNED_SHORT_5_6_5 is 2 bytes, not 3. What none of the tests names
        // counts as 4.
        if (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_SHORT_4_4_4_4 ||
            type == GL_UNSIGNED_SHORT_5_5_5_1 || format == GL_DEPTH_COMPONENT16_OES)
            return 2;
        if (format == GL_ALPHA || format == GL_LUMINANCE)
            return 1;
        if (format == GL_RGB)
            return 3;
        return 4;
    }
    static int64_t StorageBytes(const GLCall& call)
    {
        // The indices follow the GL signatures: for glTexImage2D width and height are arguments 3
        // and 4, format and type 6 and 7; for the renderbuffer call the format is 1 and the sides
        // are 2 and 3. Other calls store nothing and count 0.
        if (call.name == "TexImage2D")
            return int64_t(call.args[3]) * int64_t(call.args[4]) * BytesPerPixel(call.args[6], call.args[7]);
        if (call.name == "RenderbufferStorageOES")
            return int64_t(call.args[2]) * int64_t(call.args[3]) * (call.args[1] == GL_DEPTH_COMPONENT16_OES ? 2 : 4);
        return 0;
    }

    GLRecorder& m_GL;
    int64_t m_Bytes = 0;
};

// 64 MB, or 67,108,864 bytes, in 64 bits like the sums it is added to: two textures of 16384 x
// 16384 at four bytes a pixel already make 2^31 bytes, more than a signed 32-bit number holds.
const int64_t kSceneMemoryMargin = int64_t(64) << 20;

class GraphicsMemoryTest : public CameraComponentTest
{
protected:
    void SetUp() override
    {
        CameraComponentTest::SetUp();
        // A GL that takes the largest targets a stored file may ask for.
        g_GraphicsCaps.maxRenderTextureSize = 16384;
        g_GraphicsCaps.maxTextureSize = 16384;
    }

    // Five frames of every camera, as the player draws them.
    void PlayFrames()
    {
        for (int frame = 0; frame < 5; ++frame)
        {
            m_Manager->RenderOffscreenCameras();
            m_Manager->RenderCameras();
            // An offscreen camera leaves its target active, so the screen is selected again before
            // the pool ages its textures, as at the end of a frame.
            RenderTexture::SetActive(nullptr);
            GetRenderBufferManager().GarbageCollect();
        }
    }

    TestRenderer& MakeShadedRenderer(const char* shaderText)
    {
        Shader* shader = m_Made.Produce<Shader>();
        shader->SetScriptText(shaderText);
        Material* material = m_Made.Produce<Material>();
        material->SetShader(shader);
        TestRenderer& renderer = MakeRenderer("cube", Vector3f(0.0f, 0.0f, 5.0f));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        // Brings the new renderer into the scene before the next cull; it stands at z = 5, in
        // front of a camera at the origin.
        Renderer::UpdateAllRenderers();
        return renderer;
    }
};

// Two cameras, each drawing into its own stored 16384 x 16384 texture.
TEST_F(GraphicsMemoryTest, StoredTargetsPastTheBudgetAreRefusedOnceAndTheScenePeaksAsWithoutThem)
{
    Camera& left = MakeCamera("left", 0.0f);
    Camera& right = MakeCamera("right", 1.0f);
    int64_t without;
    {
        // Measures the scene without the large targets first, in its own block so the meter gives
        // the recorder back before the second one takes it.
        GLStorageMeter meter(m_GL);
        PlayFrames();
        without = meter.Bytes();
    }

    for (Camera* camera : {&left, &right})
    {
        RenderTexture* target = m_Made.Produce<RenderTexture>();
        target->SetWidth(16384);
        target->SetHeight(16384);
        target->AwakeFromLoad(kAwakeFromMainThreadLoad);
        camera->SetTargetTexture(target);
        // Moves the camera to the offscreen list, which the target set above does not do by
        // itself.
        camera->AwakeFromLoad(kAwakeFromCreate);
    }
    SceneJournal().clear();
    GLStorageMeter meter(m_GL);
    LogCapture log;
    PlayFrames();
    // One such target at four bytes a pixel is 1 GB, sixteen times the margin, so a single one let
    // through would fail here.
    EXPECT_LE(meter.Bytes(), without + kSceneMemoryMargin);
    EXPECT_EQ(1, log.CountOfType(LogType_Error)) << "one error for the scene, not one a frame";
    // Two cameras over five frames. Refusing the target must not cost the camera its pass.
    EXPECT_EQ(10u, Renders().size()) << "both cameras still draw, to the screen";
}

// A cube shader of 200 named grab passes.
TEST_F(GraphicsMemoryTest, NamedGrabsPastTheBudgetAreSkippedOnceAndTheScenePeaksAsWithoutThem)
{
    MakeCamera("camera");
    // The reference scene draws a cube as well, so the difference between the two sums is down to
    // the grabs.
    TestRenderer& plain = MakeShadedRenderer("Shader \"Plain\" { SubShader { Pass { } } }");
    int64_t without;
    {
        GLStorageMeter meter(m_GL);
        PlayFrames();
        without = meter.Bytes();
    }
    plain.SetEnabled(false);
    // A device with 64 MB to spare beyond the scene: the grabs fill it and no more.
    m_Device->GetMemoryBudget().SetLimit(m_Device->GetMemoryBudget().GetUsed() + kSceneMemoryMargin);

    std::string grabs = "Shader \"Grabs\" { SubShader { ";
    // 200 different names, since grabs of one name would share a copy and ask for a single
    // texture.
    for (int i = 0; i < 200; ++i)
        grabs += "GrabPass { \"_Behind" + std::to_string(i) + "\" } Pass { } ";
    MakeShadedRenderer((grabs + "} }").c_str());
    m_GL.Clear();
    GLStorageMeter meter(m_GL);
    LogCapture log;
    PlayFrames();
    EXPECT_LE(meter.Bytes(), without + kSceneMemoryMargin);
    EXPECT_EQ(1, log.CountOfType(LogType_Error)) << "one error for the scene, not one a grab";
    EXPECT_EQ(0, m_GL.Count("RenderbufferStorageOES")) << "a grab has no depth surface";
    // Grabs that were refused must not leave an entry in the lent set any more than those that
    // were granted.
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

// A budget with room for only what each case fits; every kind of texture
// past it is refused with one error, once, and its caller falls back.
TEST_F(GraphicsMemoryTest, EachKindOfTexturePastTheBudgetGetsOneErrorAndItsFallback)
{
    GraphicsMemoryBudget& budget = m_Device->GetMemoryBudget();
    const int64_t before = budget.GetUsed();
    // Counts the room from what is used at the moment of the call, so a case gets what it states
    // no matter what earlier cases left behind.
    const auto allowMore = [&](int64_t bytes) { budget.SetLimit(budget.GetUsed() + bytes); };
    struct Case
    {
        const char* kind;
        int64_t room;                 // what the budget has left for the case
        std::function<void()> ask;    // asked twice: the second time logs nothing
        std::function<void()> check;  // the caller's fallback
    };
    Texture2D* picture = m_Made.Produce<Texture2D>();
    RenderTexture* target = m_Made.Produce<RenderTexture>();
    RenderTexture* deep = m_Made.Produce<RenderTexture>();
    // Procedural textures are not among the classes this world registers.
    ProceduralTexture* baked = ProduceUnlisted<ProceduralTexture>();
    // 1024 x 1024 at four bytes is 4 MB, against the 1 MB of room its case allows.
    baked->GetBakedParameters() = TextureParameters{1024, 1024, 1, kTexFormatRGBA32};
    baked->GetBakedData().assign(1024 * 1024 * 4, 0x7F);
    Camera& camera = MakeCamera("camera");
    const Case cases[] = {
        {"texture", 1 << 20,
         [&] {
             ASSERT_TRUE(picture->InitTexture(1024, 1024, kTexFormatRGBA32, 0, 1));
             picture->UpdateImageData();
         },
         [&] {
             const std::vector<GLCall> uploads = m_GL.Find("TexImage2D");
             ASSERT_FALSE(uploads.empty());
             // Argument 3 is the width: the last upload is the 8-pixel replacement and not the
             // 1024-pixel picture.
             EXPECT_EQ(8, uploads.back().args[3]) << "the question mark";
         }},
        {"render texture", 1 << 20,
         [&] {
             target->SetWidth(1024);
             target->SetHeight(1024);
             // Making the texture active is what creates it; when creation is refused, the screen
             // stays active.
             RenderTexture::SetActive(target);
         },
         [&] {
             EXPECT_FALSE(target->IsCreated());
             EXPECT_EQ(nullptr, RenderTexture::GetActive()) << "the screen";
         }},
        {"depth surface", 256 * 256 * 4 + 1000,
         [&] {
             // The room is 256 x 256 x 4 + 1000 bytes: the colour surface takes 262,144 and leaves
             // 1000, too little for the depth surface. The colour part must then be given back,
             // which the check on IsCreated and the final sum look for.
             deep->SetWidth(256);
             deep->SetHeight(256);
             RenderTexture::SetActive(deep);
         },
         [&] {
             EXPECT_FALSE(deep->IsCreated()) << "half a target is none";
             EXPECT_EQ(nullptr, RenderTexture::GetActive());
         }},
        {"procedural texture", 1 << 20, [&] { baked->UploadBakedTexture(); },
         [&] {
             const std::vector<GLCall> uploads = m_GL.Find("TexImage2D");
             ASSERT_EQ(1u, uploads.size());
             EXPECT_EQ(8, uploads.back().args[3]) << "the question mark";
         }},
        {"grab texture", 0,
         [&] {
             // With no room at all even this grab is refused. The camera is culled and rendered by
             // hand, without the manager.
             MakeShadedRenderer("Shader \"G\" { SubShader { GrabPass { \"_Behind\" } Pass { } } }");
             camera.StandaloneCull();
             camera.Render(kRenderFlagSetRenderTarget);
         },
         [&] {
             EXPECT_EQ(0, m_GL.Count("CopyTexSubImage2D")) << "the grab is skipped";
             EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
         }},
    };
    for (const Case& c : cases)
    {
        allowMore(c.room);
        m_GL.Clear();
        // A capture for each case, shared by both requests, so the second count of 1 shows that
        // asking again stayed silent.
        LogCapture log;
        c.ask();
        c.check();
        EXPECT_EQ(1, log.Count("Graphics memory budget exceeded")) << c.kind;
        // The message names the resource and not its user: a grab is reported as a render texture
        // and a procedural texture as a texture.
        EXPECT_TRUE(log.Contains(std::string("Graphics memory budget exceeded: a ") +
                                 (std::string(c.kind) == "grab texture"         ? "render texture"
                                  : std::string(c.kind) == "procedural texture" ? "texture"
                                                                                 : c.kind)))
            << c.kind;
        c.ask();
        EXPECT_EQ(1, log.Count("Graphics memory budget exceeded")) << c.kind << ": asked again, told once";
        RenderTexture::SetActive(nullptr);
    }
    EXPECT_LT(budget.GetUsed() - before, 1024) << "what was refused holds nothing; the question mark a few bytes";
    // Made outside m_Made, so the fixture's teardown does not destroy it.
    DestroySingleObject(baked);
}

// ---- Image filters
// -------------------------------------------------------------------------------------------

struct FilterCall
{
    // Plain pointers that own nothing. A recorded texture may be gone by the time a test looks, so
    // an entry is good for comparing addresses unless the test knows the texture is still there.
    Object* filter;
    Object* source;
    Object* destination;
};

// Filters are given as functions, with no place for a test's own state, so the records live in
// statics that ImageFilterTest::SetUp has to clear.
std::vector<FilterCall>& FilterCalls()
{
    static std::vector<FilterCall> s_Calls;
    return s_Calls;
}

std::map<Object*, int>& FilterKeys()
{
    static std::map<Object*, int> s_Keys;
    return s_Keys;
}

void RecordFilter(Object& filter, Object* source, Object* destination)
{
    FilterCalls().push_back({&filter, source, destination});
}

int FilterKey(Object& filter)
{
    // Reading with [] adds a missing filter with the key 0, so a filter without a key counts as
    // the first component.
    return FilterKeys()[&filter];
}

class ImageFilterTest : public CameraComponentTest
{
protected:
    void SetUp() override
    {
        CameraComponentTest::SetUp();
        FilterCalls().clear();
        FilterKeys().clear();
        m_Camera = &MakeCamera("camera");
        m_Camera->SetClearFlags(kCameraClearModeSolidColor);
    }
    Object& AddFilter(int key)
    {
        // A filter is just an object to the chain, so a render texture serves as its identity. The
        // key is stored before the filter is added, as adding may already ask for it.
        Object* filter = m_Made.Produce<RenderTexture>();
        FilterKeys()[filter] = key;
        m_Camera->GetImageFilters().AddImageFilter({filter, &RecordFilter, &FilterKey});
        return *filter;
    }
    Camera* m_Camera = nullptr;
};

TEST_F(ImageFilterTest, FiltersRunInComponentOrder)
{
    Object& three = AddFilter(3);
    Object& one = AddFilter(1);
    Object& alsoThree = AddFilter(3);
    m_Camera->Render(kRenderFlagSetRenderTarget);
    ASSERT_EQ(3u, FilterCalls().size());
    // Keys 3, 1, 3: the lowest runs first, and the two equal keys keep the order in which they
    // were added.
    EXPECT_EQ(&one, FilterCalls()[0].filter);
    EXPECT_EQ(&three, FilterCalls()[1].filter);
    EXPECT_EQ(&alsoThree, FilterCalls()[2].filter);

    // The filter is found by the same three values it was added with; the other two, sharing its
    // functions, must stay.
    m_Camera->GetImageFilters().RemoveImageFilter({&three, &RecordFilter, &FilterKey});
    EXPECT_EQ(2u, m_Camera->GetImageFilters().GetFilters().size());
}

TEST_F(ImageFilterTest, OneFilterReadsTheFirstTargetAndWritesTheScreen)
{
    AddFilter(0);
    m_Camera->Render(kRenderFlagSetRenderTarget);
    ASSERT_EQ(1u, FilterCalls().size());
    ASSERT_NE(nullptr, FilterCalls()[0].source);
    // A null destination means the screen, which the last filter gets when the camera has no
    // target texture.
    EXPECT_EQ(nullptr, FilterCalls()[0].destination);
    RenderTexture* first = static_cast<RenderTexture*>(FilterCalls()[0].source);
    EXPECT_EQ(320, first->GetDataWidth());
    EXPECT_EQ(480, first->GetDataHeight());
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    // The temporary is back in the pool and free for the next frame, not destroyed.
    EXPECT_EQ(1u, GetRenderBufferManager().GetFreeCount());
    EXPECT_EQ(nullptr, m_Camera->GetImageFilters().GetFirstTarget());
}

TEST_F(ImageFilterTest, ThreeFiltersPingPongThroughTwoTemporariesBothReturned)
{
    AddFilter(0);
    AddFilter(1);
    AddFilter(2);
    RenderTexture* target = m_Made.Produce<RenderTexture>();
    target->AwakeFromLoad(kAwakeFromCreate);
    m_Camera->SetTargetTexture(target);
    m_Camera->Render(kRenderFlagSetRenderTarget);
    ASSERT_EQ(3u, FilterCalls().size());
    Object* first = FilterCalls()[0].source;
    Object* spare = FilterCalls()[0].destination;
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, spare);
    EXPECT_NE(first, spare);
    // The two temporaries swap roles: the first filter reads first and writes spare, the second
    // reads spare and writes first, the third reads first and writes the camera's target. More
    // filters would need no third temporary.
    EXPECT_EQ(spare, FilterCalls()[1].source);
    EXPECT_EQ(first, FilterCalls()[1].destination);
    EXPECT_EQ(first, FilterCalls()[2].source);
    EXPECT_EQ(target, FilterCalls()[2].destination);
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    EXPECT_EQ(2u, GetRenderBufferManager().GetFreeCount());
    RenderTexture::SetActive(nullptr);
}

TEST_F(ImageFilterTest, ACameraWithoutFiltersBorrowsNothingAndAFilterMayRemoveItself)
{
    m_Camera->Render(kRenderFlagSetRenderTarget);
    // Asks through the pointer, which may be null: a camera without filters must not even cause
    // the pool to be made.
    EXPECT_EQ(nullptr, GetRenderBufferManagerPtr());

    // A filter that removes itself and the next one: the chain walks a copy.
    AddFilter(1);
    Object* remover = m_Made.Produce<RenderTexture>();
    // The key 0 puts the remover ahead of the filter with key 1, so the other one has not run yet
    // when the list is emptied.
    FilterKeys()[remover] = 0;
    m_Camera->GetImageFilters().AddImageFilter(
        {remover,
         [](Object& filter, Object*, Object*)
         {
             FilterCalls().push_back({&filter, nullptr, nullptr});
             ImageFilters& filters = GetRenderManager().GetCurrentCamera()->GetImageFilters();
             while (filters.HasFilters())
                 filters.RemoveImageFilter(filters.GetFilters().front());
         },
         &FilterKey});
    m_Camera->Render(kRenderFlagSetRenderTarget);
    // Both ran: the second was still in the copy being walked, and the removal takes effect from
    // the next render on.
    EXPECT_EQ(2u, FilterCalls().size());
    EXPECT_FALSE(m_Camera->GetImageFilters().HasFilters());
}

// ---- What the camera lends to scripts -------------------------------------------------------------

// "live" or "none" for a texture a filter is handed; "freed" for one a
// script destroyed before the call (the chain must never hand that on).
std::string Handed(Object* texture)
{
    if (texture == nullptr)
        return "none";
    return IsStillAlive(texture->GetInstanceID(), texture) ? "live" : "freed";
}

// The filter call (0-based, within one frame) that destroys what it is
// handed ("source" or "destination"); -1: none.
struct FilterStrike
{
    // Call numbers start at 0, so -1 never matches.
    int call = -1;
    std::string what;
};
FilterStrike& Strike()
{
    static FilterStrike s_Strike;
    return s_Strike;
}

// The texture a filter kept from an earlier frame, by instance ID.
int& KeptSourceID()
{
    static int s_ID = 0;
    return s_ID;
}

// One "source>destination " pair for each filter call, with a space after the last pair too, which
// the expected strings must include.
std::string& HandedLog()
{
    static std::string s_Log;
    return s_Log;
}

void HandedFilter(Object& filter, Object* source, Object* destination)
{
    FilterCalls().push_back({&filter, source, destination});
    // Logged before the strike below, so a filter that destroys its own texture still shows it as
    // live; the effect is seen in the calls after it.
    HandedLog() += Handed(source) + ">" + Handed(destination) + " ";
    // Keeps the number and not the pointer, so a later lookup finds nothing once the texture is
    // destroyed. A call without a source leaves the earlier number as it was.
    if (source != nullptr)
        KeptSourceID() = source->GetInstanceID();
    const int call = int(FilterCalls().size()) - 1;
    if (call == Strike().call)
        DestroyObjectHighLevel(Strike().what == "source" ? source : destination);
}

void DestroyKeptSource()
{
    if (Object* kept = Object::IDToPointer(KeptSourceID()))
        DestroyObjectHighLevel(kept);
}

class LentTextureTest : public ImageFilterTest
{
protected:
    void SetUp() override
    {
        ImageFilterTest::SetUp();
        // The statics outlive a test; a strike left over would destroy a texture in the next one.
        Strike() = FilterStrike();
        KeptSourceID() = 0;
        HandedLog().clear();
    }
    void AddHandedFilters(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Object* filter = m_Made.Produce<RenderTexture>();
            // Keys rise with the order of adding, so the call number is also the index of the
            // filter.
            FilterKeys()[filter] = i;
            m_Camera->GetImageFilters().AddImageFilter({filter, &HandedFilter, &FilterKey});
        }
    }
    std::string RenderAndTakeLog()
    {
        // The strike compares its number with the count of recorded calls, so the records must
        // start empty in each frame. The collection afterwards ages the pool as the end of a frame
        // does.
        FilterCalls().clear();
        HandedLog().clear();
        m_Manager->RenderCameras();
        GetRenderBufferManager().GarbageCollect();
        return HandedLog();
    }
};

// A filter that destroys the texture it reads or writes: the filters after
// it are handed none for it, the chain borrows another spare when the spare
// went, and every temporary leaves the pool's lent set. The next frame runs
// the whole chain on live textures.
TEST_F(LentTextureTest, AFilterDestroyingWhatItIsHandedLeavesNoFreedTextureInTheChain)
{
    struct Case
    {
        const char* name;
        int filters;
        bool targetTexture;
        int strikeCall;
        const char* what;
        // The expected log. For three filters that lose the first's destination: the second is
        // handed none as its source but writes the first target, so the third reads a live texture
        // again and writes the screen.
        const char* handed;
    };
    const Case cases[] = {
        {"one filter, its source", 1, false, 0, "source", "live>none "},
        {"two filters, the first's destination", 2, false, 0, "destination", "live>live none>none "},
        {"three filters, the first's destination", 3, false, 0, "destination", "live>live none>live live>none "},
        {"three filters, the second's source", 3, false, 1, "source", "live>live live>live live>none "},
        {"three filters, the second's destination", 3, false, 1, "destination", "live>live live>live none>none "},
        {"one filter, the camera's target texture", 1, true, 0, "destination", "live>live "},
        {"two filters, the camera's target texture", 2, true, 1, "destination", "live>live live>live "},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        ImageFilters& filters = m_Camera->GetImageFilters();
        while (filters.HasFilters())
            filters.RemoveImageFilter(filters.GetFilters().front());
        AddHandedFilters(testCase.filters);
        RenderTexture* target = nullptr;
        if (testCase.targetTexture)
        {
            target = m_Made.Produce<RenderTexture>();
            target->AwakeFromLoad(kAwakeFromCreate);
        }
        // The camera is not awakened again, so it stays in the onscreen list and RenderCameras
        // draws it even with a target texture.
        m_Camera->SetTargetTexture(target);
        Strike() = {testCase.strikeCall, testCase.what};
        LogCapture log;
        EXPECT_EQ(testCase.handed, RenderAndTakeLog());
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
        EXPECT_EQ(nullptr, m_Camera->GetImageFilters().GetFirstTarget());
        if (testCase.targetTexture)
        {
            // The target was destroyed by the last filter, and the camera must not go on naming it
            // as current.
            EXPECT_EQ(nullptr, m_Camera->GetCurrentTargetTexture());
        }

        Strike() = FilterStrike();
        std::string whole;
        // For three filters this builds "live>live live>live live>none ". The last one writes the
        // screen in the target cases too, as that texture went in the frame before.
        for (int i = 0; i < testCase.filters; ++i)
            whole += i + 1 < testCase.filters ? "live>live " : "live>none ";
        EXPECT_EQ(whole, RenderAndTakeLog());
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
        RenderTexture::SetActive(nullptr);
    }
}

// A filter keeps its source; in the next frame a camera message destroys it
// while the pool has lent the same texture again as that frame's first
// target: the camera draws on into the screen, the filter is handed none,
// and nothing stays lent.
TEST_F(LentTextureTest, AKeptSourceDestroyedInALaterFramesMessageIsNeverHandedOn)
{
    VisibilityListener& listener = Listen(*m_Camera, "camera");
    // The camera itself is the object in the render-object list, which gives the callback one call
    // to act in.
    ListNode<Object> renderObjectNode(m_Camera);
    RenderManager::SetRenderObjectCall([](Object&) { DestroyKeptSource(); });
    struct Case
    {
        const char* message;
        std::function<void()> arm;
    };
    const Case cases[] = {
        {"OnPreRender", [&] { listener.onPreRender = [](VisibilityListener&) { DestroyKeptSource(); }; }},
        {"OnPostRender", [&] { listener.onPostRender = [](VisibilityListener&) { DestroyKeptSource(); }; }},
        {"OnRenderObject", [&] { m_Manager->GetRenderObjectBehaviours().push_back(renderObjectNode); }},
    };
    AddHandedFilters(1);
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.message);
        // An undisturbed frame first: it records the source's ID and returns the texture to the
        // pool, from which the next frame borrows it again.
        EXPECT_EQ("live>none ", RenderAndTakeLog());
        const int kept = KeptSourceID();
        testCase.arm();
        LogCapture log;
        // The source is none because it was destroyed under the chain, the destination because
        // this camera draws to the screen; the filter is still called.
        EXPECT_EQ("none>none ", RenderAndTakeLog());
        renderObjectNode.RemoveFromList();
        // Confirms that the kept texture is the one that went, so the frame above really tested a
        // lent texture.
        EXPECT_EQ(nullptr, Object::IDToPointer(kept));
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
        EXPECT_EQ(1, log.Count("Releasing render texture that is set to be RenderTexture.active!"));
        EXPECT_EQ("live>none ", RenderAndTakeLog());
    }
    RenderManager::SetRenderObjectCall(nullptr);
}

// A camera that a script switches off in "OnPreRender" (and on again before
// the next frame) skips its filters but returns the texture it borrowed for
// them: its render-texture memory stays where it was after 30 frames.
TEST_F(LentTextureTest, ACameraSwitchedOffInOnPreRenderEveryFrameBorrowsNothingPastTheFrame)
{
    AddHandedFilters(1);
    VisibilityListener& listener = Listen(*m_Camera, "camera");
    int memoryAt30 = 0;
    for (int frame = 1; frame <= 300; ++frame)
    {
        // The listener switches the camera off during the frame, so it must be on again before the
        // next or nothing would be borrowed at all.
        m_Camera->SetEnabled(true);
        listener.onPreRender = [this](VisibilityListener&) { m_Camera->SetEnabled(false); };
        LogCapture log;
        RenderAndTakeLog();
        SceneJournal().clear();
        ASSERT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "frame " << frame;
        // By frame 30 the pool has passed the 16 frames after which it drops unused textures, so
        // the figure taken here is that of a settled pool. A loss of one texture a frame would far
        // exceed the tenth allowed at frame 300.
        if (frame == 30)
            memoryAt30 = m_Device->GetStats().renderTextureBytes;
    }
    EXPECT_GT(memoryAt30, 0);
    EXPECT_LE(m_Device->GetStats().renderTextureBytes, memoryAt30 + memoryAt30 / 10);
    // The records are cleared at the start of each frame, so this speaks for the last one: the
    // filter was skipped there.
    EXPECT_EQ(0u, FilterCalls().size());
    RenderTexture::SetActive(nullptr);
}

// A camera destroyed by its own "OnPreCull" leaves the camera list when the
// pass ends, 1,000 times over.
TEST_F(CameraComponentTest, CamerasDestroyedDuringAPassLeaveTheCameraList)
{
    MakeCamera("steady");
    const size_t firstSize = m_Manager->GetOnscreenCameras().size();
    for (int i = 0; i < 1000; ++i)
    {
        Camera& doomed = MakeCamera("doomed", 1.0f);
        VisibilityListener& listener = Listen(doomed, "doomed");
        // Destroys the game object that holds both the camera and the listener whose callback is
        // running, so the manager has to get on without the camera from inside its own pass.
        listener.onPreCull = [](VisibilityListener& self) { DestroyObjectHighLevel(self.GetGameObject()); };
        m_Manager->RenderCameras();
        SceneJournal().clear();
        // Checked in every round, so the first camera left behind is reported with its number and
        // not as a sum at the end.
        ASSERT_EQ(firstSize, m_Manager->GetOnscreenCameras().size()) << "after " << i + 1;
    }
}

} // namespace

// An effect whose temporary's size changes every frame (an
// animated viewport): each frame releases the last one, which the pool keeps
// for 15 frames, charged. A new temporary should not be refused while the
// budget is held by temporaries nobody uses.
TEST_F(GraphicsMemoryTest, FreePooledTemporariesDoNotCrowdOutANewOne)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    int refused = 0;
    for (int frame = 0; frame < 30; ++frame)
    {
        // The height drops by 8 each frame, from 1536 to 1304, so a released texture never fits
        // the next request and the pool cannot reuse it. The colour surface of the first alone
        // takes 2048 x 1536 x 4 bytes, or 12 MB.
        RenderTexture* temporary = pool.GetTempBuffer(2048, 1536 - 8 * frame, kDepthFormat24, kRTFormatARGB32, false, false);
        ASSERT_NE(temporary, nullptr);
        if (!temporary->Create())
        {
            ++refused;
            std::printf("frame %d refused: used %lld of %lld\n", frame,
                        (long long)m_Device->GetMemoryBudget().GetUsed(), (long long)m_Device->GetMemoryBudget().GetLimit());
        }
        // Released and aged in the same frame it was made, so the temporaries of earlier frames
        // pile up unused while still charged to the budget; they are what a new one has to compete
        // with.
        pool.ReleaseTempBuffer(temporary);
        pool.GarbageCollect();
    }
    EXPECT_EQ(0, refused);
    pool.DestroyAll();
    std::printf("used after the pool emptied: %lld\n", (long long)m_Device->GetMemoryBudget().GetUsed());
}
