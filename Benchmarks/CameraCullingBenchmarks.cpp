// Culling 10,000 renderers on four layers, half of them in view, through the
// culling scene and a culler (records refreshed, as in a steady frame),
// against the baseline: a plain loop of the same box-against-six-planes
// tests, with the same per-layer far planes, over an array of boxes. Then
// again with precomputed visibility, the camera in a cell that sees half of
// the renderers.

#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Camera/PVSTestEncoder.h"

#include <benchmark/benchmark.h>

#include <vector>

constexpr int ClassID_BenchRenderer = ClassID(MeshRenderer);

namespace
{

const int kRendererCount = 10000;
const int kLayerCount = 4;

class BenchRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(BenchRenderer, Renderer)

public:
    BenchRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Renderer(kRendererMesh, allocator, mode) {}
    void Render(int, const ChannelAssigns&) override {}
    void GetLocalAABB(AABB& outBox) override { outBox = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)); }
};

// Renderer i sits on layer i % 4; even ones in front of the camera, odd ones behind it.
Vector3f PositionOf(int i)
{
    float x = float(i % 100) - 50.0f;
    float depth = 5.0f + float(i / 100) * 4.0f;
    return Vector3f(x, 0.0f, i % 2 == 0 ? -depth : depth);
}

struct CullingWorld
{
    CullingWorld()
    {
        static bool s_Started = false;
        if (!s_Started)
        {
            s_Started = true;
            RegisterCameraClasses();
            RegisterClassImplementation<BenchRenderer>();
            InitializeEngine();
            InitializeEngineGraphics();
        }
        scene = static_cast<Kestrom::Scene*>(Object::Produce(ClassID(Scene), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kScene, scene);
        for (int i = 0; i < kRendererCount; ++i)
        {
            GameObject* gameObject = CreateGameObject("renderer", "Transform", nullptr);
            gameObject->QueryComponent<Transform>()->SetPosition(PositionOf(i));
            gameObject->SetLayer(i % kLayerCount);
            renderers.push_back(static_cast<Renderer*>(AddComponent(*gameObject, ClassID(BenchRenderer), nullptr, nullptr)));
            gameObjects.push_back(gameObject);
        }
        Renderer::UpdateAllRenderers();
        worldToClip.SetPerspective(90.0f, 1.0f, 0.3f, 1000.0f);
        // Layer 3 is culled at 150 of the 1000.
        layerOffsets[3] = 150.0f - 1000.0f;
    }

    ~CullingWorld()
    {
        for (GameObject* gameObject : gameObjects)
            DestroyGameObjectHierarchy(*gameObject);
        SetManagerPtrInContext(ManagerContext::kScene, nullptr);
        DestroySingleObject(scene);
    }

    // Every renderer a PVS object; one cell over the whole level that sees
    // the even-numbered half of each hundred.
    void AddVisibilityData()
    {
        PVSTestSource source;
        source.countWidth = 16;
        source.listWidth = 16;
        source.columns = kRendererCount;
        source.rows = 1;
        source.cellRows = {0};
        std::vector<PPtr<Renderer>> objects;
        for (int i = 0; i < kRendererCount; ++i)
        {
            source.objectColumns.push_back(i);
            source.objectIDs.push_back(uint32_t(i));
            if (i % 100 < 50)
                source.visibleBits.insert({uint32_t(i), 0u});
            objects.push_back(renderers[i]);
        }
        source.bounds = MinMaxAABB(Vector3f(-100, -10, -500), Vector3f(100, 10, 500));
        source.cellTree = {PVSTestNode::Leaf(0)};
        scene->SetPVSData(EncodePVS(source), objects);
    }

    Kestrom::Scene* scene;
    std::vector<GameObject*> gameObjects;
    std::vector<Renderer*> renderers;
    Matrix4x4f worldToClip;
    float layerOffsets[Culler::kLayerCount] = {};
};

void CullThroughTheScene(benchmark::State& state, bool withVisibilityData)
{
    CullingWorld world;
    if (withVisibilityData)
        world.AddVisibilityData();
    Culler culler;
    VisibleNodes visible;
    visible.reserve(kRendererCount);
    SInt16 frame = 0;
    for (auto _ : state)
    {
        visible.clear();
        culler.Cull(Vector3f(0, 0, 0), world.worldToClip, ~0u, world.layerOffsets, visible, withVisibilityData, ++frame);
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = double(visible.size());
    visible.clear();
    FlushAllCullers();
}

void BM_CullScene(benchmark::State& state)
{
    CullThroughTheScene(state, false);
}
BENCHMARK(BM_CullScene);

void BM_CullSceneWithPVSCell(benchmark::State& state)
{
    CullThroughTheScene(state, true);
}
BENCHMARK(BM_CullSceneWithPVSCell);

// Baseline: the same tests over a flat array of world boxes and layers.
void BM_PlainBoxLoopBaseline(benchmark::State& state)
{
    std::vector<AABB> boxes;
    std::vector<int> layers;
    for (int i = 0; i < kRendererCount; ++i)
    {
        boxes.push_back(AABB(PositionOf(i), Vector3f(0.5f, 0.5f, 0.5f)));
        layers.push_back(i % kLayerCount);
    }
    Matrix4x4f worldToClip;
    worldToClip.SetPerspective(90.0f, 1.0f, 0.3f, 1000.0f);
    Plane planes[6];
    ExtractProjectionPlanes(worldToClip, planes);
    float farDistances[kLayerCount];
    for (int layer = 0; layer < kLayerCount; ++layer)
        farDistances[layer] = planes[5].m_Distance + (layer == 3 ? 150.0f - 1000.0f : 0.0f);
    std::vector<int> visible;
    visible.reserve(kRendererCount);
    for (auto _ : state)
    {
        visible.clear();
        for (int i = 0; i < kRendererCount; ++i)
        {
            planes[5].m_Distance = farDistances[layers[i]];
            if (IntersectAABBFrustum(boxes[i], planes))
                visible.push_back(i);
        }
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = double(visible.size());
}
BENCHMARK(BM_PlainBoxLoopBaseline);

} // namespace
