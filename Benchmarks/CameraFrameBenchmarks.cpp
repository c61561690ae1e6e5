// One frame of one camera over 1,000 renderer components that each draw a
// quad: the render manager culls through the culling scene and runs the
// vertex-lit render loop with the pass-through batcher, clears and sets the
// built-in values, on a GL table whose calls do nothing. Against the
// baseline: a plain loop issuing the same draws with precomputed world
// matrices and the pass applied once.

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"

#include "Benchmarks/NoopGLDevice.h"
#include "Benchmarks/RenderManagersSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

// FrameRenderer borrows MeshRenderer's class ID as its own. The constant's name follows the
// pattern that ClassID(FrameRenderer) needs when FrameWorld passes it to AddComponent.
constexpr int ClassID_FrameRenderer = ClassID(MeshRenderer);

namespace
{

const int kRendererCount = 1000;

// Both benchmarks end in this draw, so the difference between them is what happens around it. When
// the dynamic buffer gives no chunk, the quad is skipped without an error.
void DrawQuad(const ChannelAssigns& channels)
{
    // Each row is a position followed by a normal, six floats or 24 bytes. The rows are copied
    // raw, so their order has to match the vertex and normal channels asked for in GetChunk;
    // adding a channel there means widening the rows here.
    static const float kQuad[4][6] = {{-0.5f, -0.5f, 0, 0, 0, -1},
                                      {-0.5f, 0.5f, 0, 0, 0, -1},
                                      {0.5f, 0.5f, 0, 0, 0, -1},
                                      {0.5f, -0.5f, 0, 0, 0, -1}};
    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    void* vertices = nullptr;
    if (!vbo.GetChunk(kVertexChannelMaskVertex | kVertexChannelMaskNormal, 4, 0, DynamicVBO::kDrawQuads,
                      &vertices, nullptr))
        return;
    std::memcpy(vertices, kQuad, sizeof(kQuad));
    // The chunk is handed back with the counts really written, four vertices and no indices,
    // before it is drawn.
    vbo.ReleaseChunk(4, 0);
    vbo.DrawChunk(channels, 2);
}

class FrameRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(FrameRenderer, Renderer)

public:
    FrameRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
        : Renderer(kRendererMesh, allocator, mode)
    {
    }
    void Render(int, const ChannelAssigns& channels) override { DrawQuad(channels); }
    // Centre and half size: 0.5 in x and y covers the quad's corners exactly, and 0.05 in z gives
    // the flat quad a little depth.
    void GetLocalAABB(AABB& outBox) override
    {
        outBox = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.05f));
    }
};

// The benchmark library may call a benchmark function several times while it settles on an
// iteration count, so the fixtures come through here repeatedly and the flag lets the start-up run
// once per process.
void StartEngineOnce()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RegisterCameraClasses();
    RegisterShaderClasses();
    // Registered with the other classes before InitializeEngine, so that AddComponent can later
    // build a FrameRenderer from its class ID.
    RegisterClassImplementation<FrameRenderer>();
    InitializeEngine();
    InitializeEngineGraphics();
}

// The scene both frame benchmarks run on. It is built and torn down outside the timed loops, and
// the world matrices are kept beside the game objects so the baseline can draw the same wall
// without touching a transform.
struct FrameWorld
{
    FrameWorld()
    {
        StartEngineOnce();
        manager = managers.Create();
        shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, nullptr, CreateNormal));
        shader->SetScriptText("Shader \"Plain\" { SubShader { Pass { Material { Diffuse (1,1,1,1) } } } }");
        // Four materials share one shader. Renderer i takes material i % 4, so neighbours in
        // creation order differ in material while renderers 0, 4 and 8 share one.
        for (int m = 0; m < 4; ++m)
        {
            materials.push_back(
                static_cast<Material*>(Object::Produce(ClassID(Material), 0, nullptr, CreateNormal)));
            materials.back()->SetShader(shader);
        }
        // A 40 x 25 wall 30 to 36 units in front of the camera, all in view.
        for (int i = 0; i < kRendererCount; ++i)
        {
            GameObject* gameObject = CreateGameObject("quad", "Transform", nullptr);
            // Column i % 40 and row i / 40, half a unit apart: renderer 0 sits at (-10, -6, 30)
            // and renderer 999, in column 39 and row 24, at (9.5, 6, 35).
            const Vector3f position(float(i % 40) * 0.5f - 10.0f, float(i / 40) * 0.5f - 6.0f,
                                    30.0f + float(i % 7));
            gameObject->QueryComponent<Transform>()->SetPosition(position);
            Renderer* renderer =
                static_cast<Renderer*>(AddComponent(*gameObject, ClassID(FrameRenderer), nullptr, nullptr));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(materials[i % materials.size()], 0);
            // A bare translation is enough because the game objects are given a position but no
            // rotation or scale. A change to their placement has to be repeated here, or the
            // baseline draws something else.
            Matrix4x4f world;
            world.SetTranslate(position);
            worldMatrices.push_back(world);
            managers.gameObjects.push_back(gameObject);
        }
        camera = managers.MakeCamera();
        // Silenced last, after the shader, materials, renderers and camera have been set up.
        device.Silence();
    }

    // Users go before what they use: renderers before their materials, materials before the
    // shader.
    ~FrameWorld()
    {
        managers.DestroyGameObjects();
        for (Material* material : materials)
            DestroySingleObject(material);
        DestroySingleObject(shader);
    }

    // Declared first and so destroyed last, which keeps the device in place while the managers are
    // torn down.
    NoopGLDevice device;
    RenderManagers managers;
    RenderManager* manager = nullptr;
    Camera* camera = nullptr;
    Shader* shader = nullptr;
    std::vector<Material*> materials;
    std::vector<Matrix4x4f> worldMatrices;
};

void BM_CameraFrame(benchmark::State& state)
{
    FrameWorld world;
    for (auto _ : state)
    {
        world.manager->RenderOffscreenCameras();
        world.manager->RenderCameras();
    }
    // Taken from the last frame. With the whole wall in view it should read 1000; a lower number
    // means culling dropped quads and the comparison with the baseline no longer holds.
    state.counters["visible"] = double(world.camera->GetVisibleNodes().size());
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_CameraFrame)->Unit(benchmark::kMicrosecond);

// The same draws with the world matrices computed beforehand and the pass applied once.
void BM_PlainPrecomputedDraws(benchmark::State& state)
{
    FrameWorld world;
    for (auto _ : state)
    {
        g_GfxDevice->SetViewMatrix(world.camera->GetWorldToCameraMatrix());
        // The first material stands in for all four, since they share a shader; the baseline
        // therefore pays for one pass setup per 1,000 draws.
        const ChannelAssigns* channels = world.materials[0]->SetPass(0);
        for (const Matrix4x4f& matrix : world.worldMatrices)
        {
            g_GfxDevice->SetWorldMatrix(matrix);
            DrawQuad(*channels);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_PlainPrecomputedDraws)->Unit(benchmark::kMicrosecond);

// The render manager's camera lists: every camera of a level taken out and
// added again, per camera, at 1,000 and 12,000 cameras over three depths.
void BM_AddCameras(benchmark::State& state)
{
    StartEngineOnce();
    RenderManagers managers;
    RenderManager* manager = managers.Create();
    std::vector<Camera*> cameras;
    for (int i = 0; i < state.range(0); ++i)
    {
        cameras.push_back(managers.MakeCamera());
        // Depths run 0, 1, 2, 0, 1, 2, so cameras are added back with their depths interleaved,
        // not already sorted.
        cameras.back()->SetDepth(float(i % 3));
    }
    for (auto _ : state)
    {
        // Each iteration empties the lists and refills them, leaving the same cameras registered
        // for the next one. One processed item is thus a removal plus an addition.
        for (Camera* camera : cameras)
            manager->RemoveCamera(*camera);
        for (Camera* camera : cameras)
            manager->AddCamera(*camera);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddCameras)->Arg(1000)->Arg(12000)->Unit(benchmark::kMillisecond);

} // namespace
