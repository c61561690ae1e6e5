// Submitting 1,000 small mesh renderers (24 vertices, position, normal and
// UV, one pass) through the mesh batcher, which draws them in runs from the
// dynamic buffer, against the baseline: the pass-through batcher, which sets
// each world matrix and draws each mesh from its own buffer. GL is a table
// whose calls do nothing but count; the counters give GL calls per frame.

#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/DynamicBatcher.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Each benchmark builds a world with a device, one shared mesh and 1,000 renderers, then submits
// all of them once per iteration. Both go through RunSubmission, which takes the batcher by its
// base class, so only the batcher differs between them. GL calls reach a table of stubs that add
// to one global counter. The table goes in after the set-up, and the counter is cleared after a
// first untimed submission, so neither shows in the result.
const int kObjectCount = 1000;
const int kVertexCount = 24;

// Global because the stubs are plain functions in a table and have no object to count in.
long s_GLCalls = 0;

template <class F>
struct CountingNoop;
// Splits a function type into its return type and arguments, so one template makes a stub for
// every GL signature. Entries with equal signatures may share a stub, which does no harm as only
// the total is counted.
template <class R, class... A>
struct CountingNoop<R(A...)>
{
    static R GL_APIENTRY Call(A...)
    {
        ++s_GLCalls;
        // Gives zero for numbers and null for pointers, and is also valid when R is void.
        return R();
    }
};

GLESFunctions MakeCountingTable()
{
    GLESFunctions table;
// Return type and parameter list together form a function type: void and (GLenum) select
// CountingNoop<void(GLenum)>.
#define KESTROM_NOOP(returnType, name, parameters) table.name = &CountingNoop<returnType parameters>::Call;
    KESTROM_GLES_CORE_FUNCTIONS(KESTROM_NOOP)
    KESTROM_GLES_EXTENSION_FUNCTIONS(KESTROM_NOOP)
#undef KESTROM_NOOP
    return table;
}

struct BatchingWorld
{
    BatchingWorld()
    {
        // A world is made on every call of a benchmark function, and the library may call one
        // several times to settle its iteration count, but the engine is started only once per
        // process.
        static bool s_Started = false;
        if (!s_Started)
        {
            s_Started = true;
            RegisterCameraClasses();
            RegisterMeshClasses();
            InitializeEngine();
            InitializeEngineGraphics();
        }
        recorder.reset(new GLRecorder());
        // Set before the device is created, so that a query made during creation already finds two
        // texture units.
        recorder->integers[GL_MAX_TEXTURE_UNITS] = 2;
        device.reset(GfxDevice::Create());
        g_GfxDevice = device.get();

        mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, nullptr, CreateNormal));
        std::vector<Vector3f> vertices, normals;
        std::vector<Vector2f> uv;
        std::vector<UInt32> indices;
        for (int i = 0; i < kVertexCount; ++i)
        {
            // Lays the vertices out in 4 columns and 6 rows: i = 23 gives (3, 5, 0). Each index is
            // used once, so the 24 indices make 8 triangles.
            vertices.push_back(Vector3f(float(i % 4), float(i / 4), 0));
            normals.push_back(Vector3f(0, 0, 1));
            uv.push_back(Vector2f(0, 0));
            indices.push_back(UInt32(i));
        }
        mesh->SetVertices(vertices.data(), vertices.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetUVs(uv.data(), uv.size());
        mesh->SetTriangles(indices.data(), indices.size(), 0, false);

        channels.Bind(kVertexChannelVertex, kShaderTargetVertex);
        channels.Bind(kVertexChannelNormal, kShaderTargetNormal);
        channels.Bind(kVertexChannelUV, kShaderTargetTexCoord0);
        nodes.resize(kObjectCount);
        for (int i = 0; i < kObjectCount; ++i)
        {
            GameObject* gameObject = CreateGameObject("small", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
            gameObjects.push_back(gameObject);
            renderers.push_back(gameObject->QueryComponent<MeshRenderer>());
            nodes[size_t(i)] = VisibleNode();
            // Places 40 objects in a row: i = 999 gives (39, 24, -20).
            nodes[size_t(i)].worldMatrix.SetTranslate(Vector3f(float(i % 40), float(i / 40), -20.0f));
        }
        counting = MakeCountingTable();
        // Kept so that the destructor can put it back; everything up to here has run on this
        // table.
        recordingTable = g_GL;
        g_GL = &counting;
    }
    ~BatchingWorld()
    {
        // Comes first so that the tear-down runs on the original table and g_GL does not keep
        // pointing into this object. The renderers then go before the mesh they share, and the
        // device before the recorder.
        g_GL = recordingTable;
        for (GameObject* gameObject : gameObjects)
            DestroyGameObjectHierarchy(*gameObject);
        DestroySingleObject(mesh);
        g_GfxDevice = nullptr;
        device.reset();
        recorder.reset();
    }

    void Submit(DynamicBatcher& batcher)
    {
        for (int i = 0; i < kObjectCount; ++i)
            batcher.AddObject(*renderers[size_t(i)], 0, channels, nodes[size_t(i)], 0);
        // Ends the frame by drawing what the batcher may still hold, so no objects carry over into
        // the next submission.
        batcher.Flush();
    }

    std::unique_ptr<GLRecorder> recorder;
    std::unique_ptr<GfxDevice> device;
    GLESFunctions counting;
    GLESFunctions* recordingTable = nullptr;
    Mesh* mesh = nullptr;
    ChannelAssigns channels;
    std::vector<GameObject*> gameObjects;
    std::vector<MeshRenderer*> renderers;
    std::vector<VisibleNode> nodes;
};

void RunSubmission(benchmark::State& state, DynamicBatcher& batcher, BatchingWorld& world)
{
    world.Submit(batcher); // buffers filled before timing
    s_GLCalls = 0;
    for (auto _ : state)
        world.Submit(batcher);
    state.counters["gl_calls_per_frame"] = double(s_GLCalls) / double(state.iterations());
    // The statistics were reset before the untimed submission, so they cover one frame more than
    // the loop: 100 iterations mean 101 submissions. The GL counter was cleared after it and is
    // divided by the iterations alone.
    state.counters["batches_per_frame"] =
        double(world.device->GetStats().batchStats.batches) / double(state.iterations() + 1);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void BM_BatchedSubmission(benchmark::State& state)
{
    BatchingWorld world;
    world.device->GetStats().ResetFrame();
    // Declared after the world, so it is destroyed first, while the device and renderers still
    // exist.
    MeshDynamicBatcher batcher;
    RunSubmission(state, batcher, world);
}
BENCHMARK(BM_BatchedSubmission)->Unit(benchmark::kMicrosecond);

void BM_UnbatchedSubmission(benchmark::State& state)
{
    BatchingWorld world;
    world.device->GetStats().ResetFrame();
    DynamicBatcher passThrough;
    RunSubmission(state, passThrough, world);
}
BENCHMARK(BM_UnbatchedSubmission)->Unit(benchmark::kMicrosecond);
} // namespace
