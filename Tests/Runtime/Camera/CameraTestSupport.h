#pragma once
// Shared fixture of the renderer and culling tests: the engine core started
// once per process with the camera classes, a small renderer bound to the
// listed MeshRenderer ID (a box around its transform), a component that
// journals the visibility messages bound to the listed ParticleAnimator ID,
// a recording stand-in for animations, and a culling scene in the manager
// context. A camera stand-in culls with hand-made matrices.

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/CullingAnimation.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Tests/Runtime/Graphics/SceneTestSupport.h"

#include <functional>
#include <string>
#include <vector>

constexpr int ClassID_TestRenderer = ClassID(MeshRenderer);
constexpr int ClassID_VisibilityListener = ClassID(ParticleAnimator);

class TestRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TestRenderer, Renderer)

public:
    TestRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Renderer(kRendererMesh, allocator, mode) {}

    void Render(int subsetIndex, const ChannelAssigns& channels) override
    {
        if (onRender)
            onRender(*this, subsetIndex, channels);
    }
    bool ApplyCustomProperties(int materialIndex) override { return customProperties; }
    void GetLocalAABB(AABB& outBox) override { outBox = localBounds; }

    AABB localBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
    bool customProperties = false;
    std::function<void(TestRenderer&, int subsetIndex, const ChannelAssigns&)> onRender;
};

// Journals "<label>:<message>" into SceneJournal(): visibility and camera messages.
class VisibilityListener : public Component
{
    DECLARE_OBJECT_CLASS(VisibilityListener, Component)

public:
    VisibilityListener(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    static void InitializeClass();

    int GetSupportedMessages() override { return kHasOnWillRenderObject; }
    void BecameVisible();
    void BecameInvisible();
    void WillRenderObject();
    // A camera's messages to its game object.
    void PreCull();
    void PreRender();
    void PostRender();

    std::string label = "listener";
    // One-shot actions run from the handler (they may cull, flush, disable ...).
    std::function<void(VisibilityListener&)> onBecameVisible;
    std::function<void(VisibilityListener&)> onBecameInvisible;
    std::function<void(VisibilityListener&)> onPreCull;
    std::function<void(VisibilityListener&)> onPreRender;
    std::function<void(VisibilityListener&)> onPostRender;
};

// Journals "<label>:<call>" too.
class RecordingAnimation : public CullingAnimation
{
public:
    explicit RecordingAnimation(const char* name) : label(name), entry(this) {}
    ~RecordingAnimation() { entry.link.RemoveFromList(); }

    void SetVisible(bool visible) override;
    void CheckRendererVisibility() override;
    void GetCullingBounds(AABB& outBounds) override { outBounds = bounds; }
    int GetCullingLayer() override { return layer; }
    void RemoveRenderer(Renderer& renderer) override;

    std::string label;
    AABB bounds;
    int layer = 0;
    AnimationCullingEntry entry;
};

// Binds the camera classes and the doubles above (and whatever more is given).
void BindCameraTestClasses();

class CameraTest : public SceneTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // On an active game object at position, joined to the scene by the next
    // UpdateAllRenderers.
    TestRenderer& MakeRenderer(const char* name, const Vector3f& position, int layer = 0);
    VisibilityListener& AddVisibilityListener(Renderer& renderer, const char* label);

    // A camera at the origin looking down -z: 60 degrees, square, near 0.3, far 1000.
    static Matrix4x4f CameraWorldToClip();
    // Culls with every layer offset 0 unless given.
    void Cull(Culler& culler, VisibleNodes& output, SInt16 frame, UInt32 mask = ~0u,
              const float* layerOffsets = nullptr);

    Kestrom::Scene* m_Scene = nullptr;
};
