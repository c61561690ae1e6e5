// One camera frame of 1,000 MeshRenderer cubes (24 vertices with normals and
// texture coordinates, one shared material with the built-in vertex-lit
// shader, one directional light): the render manager culls through the
// culling scene, builds the render objects, selects the light, sorts and
// executes the vertex-lit pass entries, and the mesh batcher draws the cubes
// in runs from the dynamic buffer, on a GL table whose calls do nothing.
// Against the baseline: a plain loop of SetWorldMatrix and DrawMeshSubset
// over the same cubes and meshes, with the pass set once. The counter gives
// the draw calls of a frame.

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshSubsetDrawing.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/Shader.h"

#include "Benchmarks/NoopGLDevice.h"
#include "Benchmarks/RenderManagersSupport.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace
{

const int kCubeCount = 1000;

// A unit cube of 24 vertices: four per face with the face's normal.
Mesh* MakeCube()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, nullptr, CreateNormal));
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv;
    std::vector<UInt32> indices;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float sign : {-1.0f, 1.0f})
        {
            Vector3f normal(0, 0, 0), u(0, 0, 0), v(0, 0, 0);
            normal[axis] = sign;
            u[(axis + 1) % 3] = 0.5f;
            v[(axis + 2) % 3] = 0.5f;
            const UInt32 base = UInt32(vertices.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                const float su = (corner & 1) != 0 ? 1.0f : -1.0f;
                const float sv = (corner & 2) != 0 ? 1.0f : -1.0f;
                vertices.push_back(normal * 0.5f + u * su + v * sv);
                normals.push_back(normal);
                uv.push_back(Vector2f(su * 0.5f + 0.5f, sv * 0.5f + 0.5f));
            }
            for (UInt32 index : {0u, 1u, 2u, 2u, 1u, 3u})
                indices.push_back(base + index);
        }
    }
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUVs(uv.data(), uv.size());
    mesh->SetTriangles(indices.data(), indices.size(), 0, false);
    return mesh;
}

struct CubeWorld
{
    CubeWorld()
    {
        static bool s_Started = false;
        if (!s_Started)
        {
            s_Started = true;
            RegisterCameraClasses();
            RegisterShaderClasses();
            RegisterMeshClasses();
            InitializeEngine();
            InitializeEngineGraphics();
        }
        manager = managers.Create();
        InstallMeshDynamicBatcher();
        settings =
            static_cast<RenderSettings*>(Object::Produce(ClassID(RenderSettings), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);

        std::ifstream file(KESTROM_VERTEX_LIT_SHADER);
        std::stringstream text;
        text << file.rdbuf();
        shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, nullptr, CreateNormal));
        shader->SetScriptText(text.str());
        material = Material::CreateMaterialFromShader(shader, 0);
        cube = MakeCube();

        GameObject* sun = CreateGameObject("sun", "Transform", nullptr);
        Light* light = static_cast<Light*>(AddComponent(*sun, ClassID(Light), nullptr, nullptr));
        light->SetType(kLightDirectional);
        managers.gameObjects.push_back(sun);

        // A 40 x 25 wall of cubes 30 to 36 units in front of the camera, all in view.
        for (int i = 0; i < kCubeCount; ++i)
        {
            GameObject* gameObject =
                CreateGameObject("cube", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            const Vector3f position(float(i % 40) * 0.5f - 10.0f, float(i / 40) * 0.5f - 6.0f,
                                    30.0f + float(i % 7));
            Transform* transform = gameObject->QueryComponent<Transform>();
            transform->SetPosition(position);
            gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(cube));
            MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material, 0);
            renderers.push_back(renderer);
            worldMatrices.push_back(transform->GetLocalToWorldMatrix());
            managers.gameObjects.push_back(gameObject);
        }
        camera = managers.MakeCamera();
        device.Silence();
    }

    ~CubeWorld()
    {
        managers.DestroyGameObjects();
        DestroySingleObject(cube);
        DestroySingleObject(material);
        DestroySingleObject(shader);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        DestroySingleObject(settings);
        SetDynamicBatcherFactory(nullptr);
    }

    NoopGLDevice device;
    RenderManagers managers;
    RenderManager* manager = nullptr;
    RenderSettings* settings = nullptr;
    Camera* camera = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Mesh* cube = nullptr;
    std::vector<MeshRenderer*> renderers;
    std::vector<Matrix4x4f> worldMatrices;
};

void ReportDrawCalls(benchmark::State& state)
{
    GfxDeviceStats& stats = g_GfxDevice->GetStats();
    state.counters["draw calls"] =
        double(stats.drawStats.drawCalls) / double(std::max<int64_t>(state.iterations(), 1));
    state.SetItemsProcessed(state.iterations() * kCubeCount);
}

void BM_FrameOfThousandMeshRendererCubes(benchmark::State& state)
{
    CubeWorld world;
    world.manager->RenderCameras(); // buffers and records made before timing
    g_GfxDevice->GetStats().ResetFrame();
    for (auto _ : state)
    {
        world.manager->RenderOffscreenCameras();
        world.manager->RenderCameras();
    }
    state.counters["visible"] = double(world.camera->GetVisibleNodes().size());
    ReportDrawCalls(state);
}
BENCHMARK(BM_FrameOfThousandMeshRendererCubes)->Unit(benchmark::kMicrosecond);

// The baseline: the same cubes, each its world matrix and its mesh drawn, the pass set once.
void BM_PlainSetWorldMatrixAndDrawMeshSubsetLoop(benchmark::State& state)
{
    CubeWorld world;
    world.manager->RenderCameras();
    g_GfxDevice->GetStats().ResetFrame();
    for (auto _ : state)
    {
        g_GfxDevice->SetViewMatrix(world.camera->GetWorldToCameraMatrix());
        const ChannelAssigns* channels = world.material->SetPass(0);
        for (int i = 0; i < kCubeCount; ++i)
        {
            g_GfxDevice->SetWorldMatrix(world.worldMatrices[size_t(i)]);
            DrawMeshSubset(*channels, *world.cube, 0);
        }
    }
    ReportDrawCalls(state);
}
BENCHMARK(BM_PlainSetWorldMatrixAndDrawMeshSubsetLoop)->Unit(benchmark::kMicrosecond);

} // namespace
