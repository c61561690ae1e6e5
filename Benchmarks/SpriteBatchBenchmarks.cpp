// A frame of 1,000 static sprites drawn by one sprite batch manager (its
// skinned mesh, one renderer) against the same 1,000 sprites each drawing
// through a mesh of its own, with the render loop's dynamic batching off and
// on. A frame: the scripts' changes (ten sprites moved, one recoloured, one
// re-cut), the LateUpdate pass (the manager's upload), the frame's skinning,
// the culling records refreshed and the vertex-lit render loop over the
// scene's renderers, on a headless Mesa context (a 64 x 64 pbuffer), so
// that every draw call costs what a driver charges for it. The counters give
// the draw calls per frame, the objects Mono allocates per frame (the count
// checks itself by seeing one known allocation) and the engine's own
// allocations per frame (every global operator new: the skinned-mesh path
// should make none) and the microseconds the frame spends inside the
// driver's draw calls.
//
// Adding 500 and 5,000 sprites on four draw layers to one manager against
// the same adds spread over managers of 50 sprites each: the cost per sprite
// should not grow with the count.

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/DynamicBatcher.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Common/CountingAllocator.h"
#include "Tests/Runtime/Camera/FrontTestCamera.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

int g_SpriteCount = 1000;

// Switched on before the runtime starts, as Mono requires.
const bool s_BatchBenchAllocationsProfiled = EnableManagedAllocationCount();

// The renderers of one scene with their culling records, drawn by the front camera.
struct DrawnScene
{
    std::vector<Renderer*> renderers;
    std::vector<VisibleNode> nodes;
    VisibleNodes visible;

    void Prepare()
    {
        nodes.resize(renderers.size());
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            nodes[i].sceneNode = &renderers[i]->GetSceneNode();
            renderers[i]->GetSceneNode().visibleNode = &nodes[i];
            visible.push_back(&nodes[i]);
        }
    }

    // What the culler does for each visible renderer, then the render loop.
    void Draw(RenderLoop& loop)
    {
        for (size_t i = 0; i < renderers.size(); ++i)
            renderers[i]->UpdateTransformInfo(nodes[i], kVisibleNodeTransformDirty | kVisibleNodeBoundsDirty);
        FrontTestCamera camera;
        DoRenderLoop(loop, camera, visible, kRenderingPathVertexLit);
    }
};

Renderer* RendererOf(int instanceID)
{
    GameObject* owner = dynamic_cast<GameObject*>(Object::IDToPointer(instanceID));
    return owner != nullptr ? owner->QueryComponent<Renderer>() : nullptr;
}

// Both scenes, made once for the program on the no-op device.
class SpriteScenes
{
public:
    static SpriteScenes& Get()
    {
        static SpriteScenes* s_Scenes = new SpriteScenes();
        return *s_Scenes;
    }

    bool ready = false;
    std::string error;
    DrawnScene batched;
    DrawnScene own;
    MonoMethod* batchedChanges = nullptr;
    MonoMethod* ownChanges = nullptr;

private:
    SpriteScenes()
    {
        SetConsoleMuted(true);
        RegisterRenderingClasses();
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        MonoManager& manager = runtime.LoadedManagerForFrames();
        // The skinned renderer makes its buffer with the device: it comes first.
        if (!m_Mesa.Create(64, error))
            return;
        m_Mesa.UseFrontOrthographicView();
        Material* material = MakeMaterial();
        MonoImage* firstPass = manager.GetAssemblyImage(3);
        if (material == nullptr || firstPass == nullptr)
        {
            error = "the sprite material could not be made";
            return;
        }
        for (const char* className : {"SpriteBatchManager", "StaticSprite"})
        {
            MonoClass* klass = mono_class_from_name(firstPass, "", className);
            if (klass == nullptr || CreateScriptForClass(klass) == nullptr)
            {
                error = std::string("no script for ") + className;
                return;
            }
        }
        void* arguments[] = {ObjectToMonoObject(material), &g_SpriteCount};
        if (!Succeeded(runtime.InvokeTestMethod("SpriteBatchBench", "SetUp", arguments)))
        {
            error = "the sprites could not be set up";
            return;
        }
        // Their Start writes the quads; the manager's LateUpdate uploads them.
        GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
        if (!CollectRenderers(runtime))
            return;
        batchedChanges = runtime.FindTestMethod("SpriteBatchBench", "BatchedChanges");
        ownChanges = runtime.FindTestMethod("SpriteBatchBench", "OwnChanges");
        ready = batchedChanges != nullptr && ownChanges != nullptr && SeesAnAllocation();
        if (!ready)
            error = "managed allocations are not counted";
    }

    // The fixture's sprite shader over a 64 x 64 texture.
    Material* MakeMaterial()
    {
        std::ifstream file(KESTROM_UIKIT_SPRITE_SHADER);
        std::stringstream text;
        text << file.rdbuf();
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, nullptr, CreateNormal));
        if (!shader->SetScriptText(text.str()))
            return nullptr;
        Texture2D* atlas = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal));
        atlas->Reset();
        atlas->InitTexture(64, 64, kTexFormatRGBA32, 0);
        Material* material = Material::CreateMaterialFromShader(shader, 0);
        FastPropertyName mainTexture;
        mainTexture.Init("_MainTex");
        material->SetTexture(mainTexture, atlas);
        return material;
    }

    bool CollectRenderers(ScriptingTestRuntime& runtime)
    {
        MonoObject* batchID = runtime.InvokeTestMethod("SpriteBatchBench", "BatchObject", nullptr);
        MonoArray* ownIDs = reinterpret_cast<MonoArray*>(runtime.InvokeTestMethod("SpriteBatchBench", "OwnObjects", nullptr));
        if (batchID == nullptr || ownIDs == nullptr)
        {
            error = "the scenes' objects were not listed";
            return false;
        }
        batched.renderers.push_back(RendererOf(*static_cast<int*>(mono_object_unbox(batchID))));
        for (uintptr_t i = 0; i < mono_array_length(ownIDs); ++i)
            own.renderers.push_back(RendererOf(mono_array_get(ownIDs, int, i)));
        for (DrawnScene* scene : {&batched, &own})
        {
            for (Renderer* renderer : scene->renderers)
            {
                if (renderer == nullptr)
                {
                    error = "a sprite has no renderer";
                    return false;
                }
            }
            scene->Prepare();
        }
        return true;
    }

    bool SeesAnAllocation()
    {
        StartManagedAllocationCount();
        ScriptingTestRuntime::Get().InvokeTestMethod("SpriteBatchBench", "AllocateOne", nullptr);
        return s_BatchBenchAllocationsProfiled && CountedManagedAllocations() > 0;
    }

    static bool Succeeded(MonoObject* failures)
    {
        return failures != nullptr && MonoStringToCpp(reinterpret_cast<MonoString*>(failures)).empty();
    }

    MesaDevice m_Mesa;
};

// Frames of one scene; the batch is skinned only while its scene is measured.
void RunFrames(benchmark::State& state, bool batchedScene, bool dynamicBatching)
{
    SpriteScenes& scenes = SpriteScenes::Get();
    if (!scenes.ready)
    {
        state.SkipWithError(scenes.error.c_str());
        return;
    }
    if (dynamicBatching)
        InstallMeshDynamicBatcher();
    else
        SetDynamicBatcherFactory(nullptr);
    RenderLoop loop;
    Renderer& batch = *scenes.batched.renderers[0];
    if (batchedScene)
        batch.RendererBecameVisible();
    else
        batch.RendererBecameInvisible();
    DrawnScene& scene = batchedScene ? scenes.batched : scenes.own;
    MonoMethod* changes = batchedScene ? scenes.batchedChanges : scenes.ownChanges;
    auto frame = [&] {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(changes, nullptr, nullptr, &exception);
        GetLateBehaviourManager().Update();
        SkinnedMeshRenderer::UpdateSkinAndFinish();
        scene.Draw(loop);
    };
    frame(); // buffers filled before timing
    GfxDeviceStats& stats = g_GfxDevice->GetStats();
    stats.ResetFrame();
    StartManagedAllocationCount();
    const long nativeBefore = GetCountedAllocations();
    for (auto _ : state)
        frame();
    const double frames = double(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["draw calls"] = double(stats.drawStats.drawCalls) / frames;
    state.counters["managed allocations"] = double(CountedManagedAllocations()) / frames;
    state.counters["native allocations"] = double(GetCountedAllocations() - nativeBefore) / frames;
    // The part of the frame spent inside the driver's draw calls.
    state.counters["draw call us"] = double(stats.drawStats.drawTime) / frames / 1000.0;
    state.SetItemsProcessed(state.iterations() * g_SpriteCount);
    SetDynamicBatcherFactory(nullptr);
}

void BM_BatchedSpritesFrame(benchmark::State& state)
{
    RunFrames(state, true, false);
}
BENCHMARK(BM_BatchedSpritesFrame)->Unit(benchmark::kMicrosecond);

void BM_BatchedSpritesFrameDynamicBatching(benchmark::State& state)
{
    RunFrames(state, true, true);
}
BENCHMARK(BM_BatchedSpritesFrameDynamicBatching)->Unit(benchmark::kMicrosecond);

void BM_OwnMeshSpritesFrame(benchmark::State& state)
{
    RunFrames(state, false, false);
}
BENCHMARK(BM_OwnMeshSpritesFrame)->Unit(benchmark::kMicrosecond);

void BM_OwnMeshSpritesFrameDynamicBatching(benchmark::State& state)
{
    RunFrames(state, false, true);
}
BENCHMARK(BM_OwnMeshSpritesFrameDynamicBatching)->Unit(benchmark::kMicrosecond);

void AddSprites(benchmark::State& state, int perManager)
{
    SpriteScenes& scenes = SpriteScenes::Get();
    if (!scenes.ready)
    {
        state.SkipWithError(scenes.error.c_str());
        return;
    }
    int count = static_cast<int>(state.range(0));
    if (perManager == 0)
        perManager = count;
    void* arguments[] = {&count, &perManager};
    // Warm-up: the first round makes the sprites.
    ScriptingTestRuntime::Get().InvokeTestMethod("SpriteBatchBench", "AddSprites", arguments);
    bool sorted = true;
    for (auto _ : state)
    {
        MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod("SpriteBatchBench", "AddSprites", arguments);
        sorted &= result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
    }
    if (!sorted)
        state.SkipWithError("a manager's drawing order was not in layer order");
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_BatchManagerAddsSpritesAllToOne(benchmark::State& state)
{
    AddSprites(state, 0);
}
BENCHMARK(BM_BatchManagerAddsSpritesAllToOne)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Baseline: the same adds, never more than 50 sprites to a manager.
void BM_BatchManagerAddsSpritesFiftyToEach(benchmark::State& state)
{
    AddSprites(state, 50);
}
BENCHMARK(BM_BatchManagerAddsSpritesFiftyToEach)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
