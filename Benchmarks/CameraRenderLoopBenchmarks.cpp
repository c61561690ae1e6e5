// One vertex-lit run of the render loop over 1,000 objects under 8 point
// lights (render objects built, lights selected, entries sorted and
// executed through the pass-through batcher) on a GL table whose calls do
// nothing, against the baseline: a plain loop that issues the same world
// matrices and draws through the device, with the pass applied once.

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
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

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

const int kObjectCount = 1000;
const int kLightCount = 8;

// A renderer with no game object or transform behind it. Its answers are constants or come from
// the scene node, which RenderLoopWorld fills in, so the run measures the loop and not component
// lookups.
class QuadRenderer : public BaseRenderer
{
public:
    QuadRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns& channels) override
    {
        // Position then normal, as the channel mask below requires. The normals point along +z,
        // back towards the camera at the origin, because the objects lie at negative z.
        static const float kQuad[4][6] = {
            {-1, -1, 0, 0, 0, 1}, {-1, 1, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 1}, {1, -1, 0, 0, 0, 1}};
        DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
        void* vertices = nullptr;
        if (!vbo.GetChunk(kVertexChannelMaskVertex | kVertexChannelMaskNormal, 4, 0, DynamicVBO::kDrawQuads,
                          &vertices, nullptr))
            return;
        std::memcpy(vertices, kQuad, sizeof(kQuad));
        vbo.ReleaseChunk(4, 0);
        vbo.DrawChunk(channels, 2);
    }
    // The outputs are left untouched; an object's placement is held in its VisibleNode.
    void GetWorldPositionAndRotation(Vector3f&, Quaternionf&) override {}
    void GetWorldAndInverseTRMatrix(Matrix4x4f&, Matrix4x4f&) override {}
    void GetWorldMatrix(Matrix4x4f& m) override { m.SetIdentity(); }
    void GetWorldAABB(AABB& box) override { box = m_SceneNode.worldAABB; }
    void GetLocalAABB(AABB& box) override { box = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 0.1f)); }
    void UpdateTransformInfo(VisibleNode&, int) override {}
    int GetLayer() override { return 0; }
    int GetMaterialCount() override { return 1; }
    // The same material answers for any index, in line with the count of one. It starts out null
    // and has to be set before the renderer is drawn.
    PPtr<Material> GetMaterial(int) override { return material; }

    Material* material = nullptr;
};

// A fixed camera at the origin with an identity view matrix, so world and view coordinates
// coincide. Zero clear flags and a null skybox leave the loop with objects to draw and nothing
// else.
class BenchCamera : public RenderLoopCamera
{
public:
    BenchCamera() { worldToCamera.SetIdentity(); }
    const Matrix4x4f& GetWorldToCameraMatrix() const override { return worldToCamera; }
    Vector3f GetPosition() const override { return Vector3f(0, 0, 0); }
    bool GetOrthographic() const override { return false; }
    int GetClearFlags() const override { return 0; }
    Material* GetSkyboxMaterial() const override { return nullptr; }
    void RenderSkybox(Material&) override {}
    Matrix4x4f worldToCamera;
};

// Builds by hand the visible list that culling would otherwise deliver, so both benchmarks start
// from the same 1,000 nodes and no culling is timed.
struct RenderLoopWorld
{
    RenderLoopWorld()
    {
        // The constructor runs again for each call of a benchmark function, while the engine may
        // be started just once per process; class registration comes before initialization.
        static bool s_Started = false;
        if (!s_Started)
        {
            s_Started = true;
            RegisterCameraClasses();
            RegisterShaderClasses();
            InitializeEngine();
            InitializeEngineGraphics();
        }
        settings = static_cast<RenderSettings*>(Object::Produce(ClassID(RenderSettings), 0, nullptr, CreateNormal));
        // The settings are reached through the manager context, so they are installed before
        // anything is rendered and taken out again in the destructor.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, nullptr, CreateNormal));
        // The pass carries the vertex lighting tag to go with kRenderingPathVertexLit, and turns
        // lighting on so that the chosen lights matter to it.
        shader->SetScriptText("Shader \"Lit\" { SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } "
                              "Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) } Lighting On } } }");
        for (int m = 0; m < 4; ++m)
        {
            materials.push_back(static_cast<Material*>(Object::Produce(ClassID(Material), 0, nullptr, CreateNormal)));
            materials.back()->SetShader(shader);
        }
        // Eight point lights spread over the field, each reaching about a quarter of it.
        for (int i = 0; i < kLightCount; ++i)
        {
            GameObject* gameObject = CreateGameObject("light", "Transform", nullptr);
            // Two rows of four, ten units apart: light 0 is at (-15, -5, -20) and light 7 at (15,
            // 5, -20).
            gameObject->QueryComponent<Transform>()->SetPosition(
                Vector3f(float(i % 4) * 10.0f - 15.0f, float(i / 4) * 10.0f - 5.0f, -20.0f));
            Light* light = static_cast<Light*>(AddComponent(*gameObject, ClassID(Light), nullptr, nullptr));
            light->SetRange(25.0f);
            lights.push_back(gameObject);
        }
        renderers.reset(new QuadRenderer[kObjectCount]);
        // Sized in full before the loop, because the scene nodes and the visible list keep
        // pointers into this vector; growing it later would leave them dangling.
        nodes.resize(kObjectCount);
        for (int i = 0; i < kObjectCount; ++i)
        {
            QuadRenderer& renderer = renderers[i];
            renderer.material = materials[i % materials.size()];
            // Column i % 40 and row i / 40, one unit apart: object 0 is at (-20, -12, -20) and
            // object 999 at (19, 12, -25). The quads are two units wide, so neighbours overlap.
            const Vector3f position(float(i % 40) - 20.0f, float(i / 40) - 12.0f, -20.0f - float(i % 7));
            renderer.GetSceneNode().worldAABB = AABB(position, Vector3f(1, 1, 0.1f));
            VisibleNode& node = nodes[i];
            node = VisibleNode();
            node.worldMatrix.SetIdentity();
            // Elements 12 to 14 hold the translation of the column-major matrix. The node's bounds
            // stay local, centred on zero, while the scene node's box above is already in world
            // space.
            node.worldMatrix[12] = position.x;
            node.worldMatrix[13] = position.y;
            node.worldMatrix[14] = position.z;
            node.invScale = 1.0f;
            node.bounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 0.1f));
            node.sceneNode = &renderer.GetSceneNode();
            // Node and scene node point at each other. The destructor undoes this side of the
            // link.
            renderer.GetSceneNode().visibleNode = &node;
            visible.push_back(&node);
        }
        device.Silence();
    }

    ~RenderLoopWorld()
    {
        // Members are destroyed in reverse order, nodes before renderers, so the back pointers are
        // cleared first and no renderer is left holding a pointer to a dead node.
        for (int i = 0; i < kObjectCount; ++i)
            renderers[i].GetSceneNode().visibleNode = nullptr;
        for (GameObject* gameObject : lights)
            DestroyGameObjectHierarchy(*gameObject);
        for (Material* material : materials)
            DestroySingleObject(material);
        DestroySingleObject(shader);
        // The context slot is emptied before the settings are destroyed, so a lookup cannot find a
        // dead object.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        DestroySingleObject(settings);
    }

    // First member, so it outlives the other members during destruction.
    NoopGLDevice device;
    RenderSettings* settings = nullptr;
    Shader* shader = nullptr;
    std::vector<Material*> materials;
    std::vector<GameObject*> lights;
    std::unique_ptr<QuadRenderer[]> renderers;
    std::vector<VisibleNode> nodes;
    VisibleNodes visible;
};

void BM_VertexLitRenderLoop(benchmark::State& state)
{
    // World, loop and camera are made once outside the timed loop; an iteration is a single
    // DoRenderLoop call over the full visible list.
    RenderLoopWorld world;
    RenderLoop loop;
    BenchCamera camera;
    for (auto _ : state)
        DoRenderLoop(loop, camera, world.visible, kRenderingPathVertexLit);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_VertexLitRenderLoop)->Unit(benchmark::kMicrosecond);

// The same matrices and draws, the pass applied once and no lights chosen.
void BM_PlainDrawLoop(benchmark::State& state)
{
    RenderLoopWorld world;
    BenchCamera camera;
    for (auto _ : state)
    {
        g_GfxDevice->SetViewMatrix(camera.worldToCamera);
        // One pass setup serves the 1,000 draws, which works because the four materials share a
        // shader.
        const ChannelAssigns* channels = world.materials[0]->SetPass(0);
        for (int i = 0; i < kObjectCount; ++i)
        {
            // Node i and renderer i describe the same object, so the matrices and draws match
            // those of the full loop, though in index order and without sorting.
            g_GfxDevice->SetWorldMatrix(world.nodes[i].worldMatrix);
            world.renderers[i].Render(0, *channels);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_PlainDrawLoop)->Unit(benchmark::kMicrosecond);

} // namespace
