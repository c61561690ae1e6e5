/*
 * Connects the test doubles to the engine's class and message system, journals what they receive,
 * and gives each test a fresh culling scene. SetUp starts the engine before the base fixture, then
 * puts a new scene in the manager context, where it stays until TearDown takes it out and destroys
 * it. Renderers from MakeRenderer wait for Renderer::UpdateAllRenderers to join that scene, so a
 * test calls it before Cull. Cull then leads to the listener's handlers, which record their
 * message and may run an action set by the test.
 */
#include "Tests/Runtime/Camera/CameraTestSupport.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Common/RunOnce.h"

void VisibilityListener::InitializeClass()
{
    REGISTER_MESSAGE_VOID(VisibilityListener, kOnBecameVisible, BecameVisible);
    REGISTER_MESSAGE_VOID(VisibilityListener, kOnBecameInvisible, BecameInvisible);
    REGISTER_MESSAGE_VOID(VisibilityListener, kOnWillRenderObject, WillRenderObject);
    REGISTER_MESSAGE_VOID(VisibilityListener, kOnPreCull, PreCull);
    REGISTER_MESSAGE_VOID(VisibilityListener, kOnPreRender, PreRender);
    REGISTER_MESSAGE_VOID(VisibilityListener, kOnPostRender, PostRender);
}

void VisibilityListener::PreCull()
{
    RecordSceneEvent(label, "OnPreCull");
    RunOnce(onPreCull, *this);
}

void VisibilityListener::PreRender()
{
    RecordSceneEvent(label, "OnPreRender");
    RunOnce(onPreRender, *this);
}

void VisibilityListener::PostRender()
{
    RecordSceneEvent(label, "OnPostRender");
    RunOnce(onPostRender, *this);
}

void VisibilityListener::BecameVisible()
{
    // Recorded before the action runs, so entries caused by the action, such as those of a nested
    // flush, follow this one in the journal.
    RecordSceneEvent(label, "OnBecameVisible");
    RunOnce(onBecameVisible, *this);
}

void VisibilityListener::BecameInvisible()
{
    RecordSceneEvent(label, "OnBecameInvisible");
    RunOnce(onBecameInvisible, *this);
}

void VisibilityListener::WillRenderObject()
{
    // Has no one-shot action, unlike the other handlers: a test can observe this message but not
    // act from inside it.
    RecordSceneEvent(label, "OnWillRenderObject");
}

void RecordingAnimation::SetVisible(bool visible)
{
    RecordSceneEvent(label, visible ? "visible" : "invisible");
}

void RecordingAnimation::CheckRendererVisibility()
{
    RecordSceneEvent(label, "check renderers");
}

void RecordingAnimation::RemoveRenderer(Renderer& renderer)
{
    RecordSceneEvent(label, "renderer removed");
}

void BindCameraTestClasses()
{
    RegisterCameraClasses();
    // The render loop's tests draw with parsed shaders and materials.
    RegisterShaderClasses();
    // Lightmaps and render textures are textures.
    RegisterGfxClasses();
    RegisterClassImplementation<TestRenderer>();
    // Passing InitializeClass along is what gets the message handlers registered; without it the
    // listener would exist but journal nothing.
    RegisterClassImplementation<VisibilityListener>(&VisibilityListener::InitializeClass);
    // The player-loop case counts frames with the real time manager.
    RegisterClassImplementation<TimeManager>();
}

// ---- Fixture ----------------------------------------------------------------------------

void CameraTest::SetUp()
{
    EnsureSceneEngineStarted(&BindCameraTestClasses);
    SceneTest::SetUp();
    m_Scene = static_cast<Kestrom::Scene*>(Object::Produce(ClassID(Scene), 0, nullptr, CreateNormal));
    ASSERT_NE(nullptr, m_Scene);
    SetManagerPtrInContext(ManagerContext::kScene, m_Scene);
}

void CameraTest::TearDown()
{
    // The base fixture and the renderer update run while the scene is still in the context, so
    // pending renderer changes are handled before the scene goes.
    SceneTest::TearDown();
    Renderer::UpdateAllRenderers();
    SetManagerPtrInContext(ManagerContext::kScene, nullptr);
    // Null if SetUp failed to make the scene or the test destroyed it itself and cleared the
    // pointer.
    if (m_Scene != nullptr)
        DestroySingleObject(m_Scene);
    m_Scene = nullptr;
    // Both counts outlive a single test, so checking them here pins a leaked record or an
    // unfinished cull on the test that caused it.
    EXPECT_EQ(0u, GetLiveVisibleNodeCount());
    EXPECT_EQ(0, GetCullingDepth());
}

TestRenderer& CameraTest::MakeRenderer(const char* name, const Vector3f& position, int layer)
{
    Transform& transform = MakeTransform(name);
    transform.SetPosition(position);
    transform.GetGameObject()->SetLayer(layer);
    std::string error;
    Component* added = AddComponent(*transform.GetGameObject(), ClassID(TestRenderer), nullptr, &error);
    EXPECT_NE(nullptr, added) << error;
    return *static_cast<TestRenderer*>(added);
}

VisibilityListener& CameraTest::AddVisibilityListener(Renderer& renderer, const char* label)
{
    std::string error;
    Component* added = AddComponent(*renderer.GetGameObject(), ClassID(VisibilityListener), nullptr, &error);
    EXPECT_NE(nullptr, added) << error;
    VisibilityListener& listener = *static_cast<VisibilityListener*>(added);
    listener.label = label;
    return listener;
}

Matrix4x4f CameraTest::CameraWorldToClip()
{
    // There is no view matrix to multiply in: with the camera at the origin, world space is
    // already view space.
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    return projection;
}

void CameraTest::Cull(Culler& culler, VisibleNodes& output, SInt16 frame, UInt32 mask, const float* layerOffsets)
{
    const float noOffsets[Culler::kLayerCount] = {};
    output.clear();
    culler.Cull(Vector3f(0.0f, 0.0f, 0.0f), CameraWorldToClip(), mask, layerOffsets != nullptr ? layerOffsets : noOffsets,
                output, false, frame);
}
