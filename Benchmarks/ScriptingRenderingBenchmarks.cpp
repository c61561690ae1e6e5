// Scripts building meshes and setting material colours, against the native
// calls on the same data: Mesh.vertices, uv and colors set with 4,000
// vertices from one managed loop against Mesh::SetVertices, SetUVs and
// SetColors, and Material.SetColor by name against Material::SetColor with
// a cached property ID. The managed loops report the managed bytes their
// calls allocated ("managed_bytes", expected 0).

#include <benchmark/benchmark.h>
#include <mono/metadata/object.h>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

#include <vector>

namespace
{

// Compares script and native calls that fill a mesh or set a material colour, kLoops repetitions
// per benchmark iteration, with one item counted per repetition. Each benchmark goes through
// Runtime() before it makes an engine object, since that call registers the classes and loads the
// manager. The script side runs through RunManagedLoop, which passes the object's managed wrapper
// to a RenderingLoops method; the native side calls the setters in a C++ loop.
const int32_t kVertexCount = 4000;
const int32_t kLoops = 100;

// The rendering classes must join the registry before the runtime starts the engine.
ScriptingTestRuntime& Runtime()
{
    // The flag lets each benchmark call this freely: registration happens on the first call only.
    static bool s_Registered = false;
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterRenderingClasses();
    }
    ScriptingTestRuntime::Get().LoadedManager();
    return ScriptingTestRuntime::Get();
}

// The same grid the script's MakeChannels fills.
struct Channels
{
    std::vector<Vector3f> vertices;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBAf> colors;
    Channels()
    {
        // Rows are 64 vertices wide, and integer division gives the row. Vertex 130 is column 2 of
        // row 2: position (2, 2, 0), uv (0.03125, 0.03125), colour (4/7, 0, 1/3, 1). The last
        // vertex, 3999, falls at column 31 of row 62, so that row is only half full.
        for (int i = 0; i < kVertexCount; ++i)
        {
            vertices.emplace_back(float(i % 64), float(i / 64), 0.0f);
            uv.emplace_back((i % 64) / 64.0f, (i / 64) / 64.0f);
            colors.emplace_back((i % 7) / 7.0f, (i % 5) / 5.0f, (i % 3) / 3.0f, 1.0f);
        }
    }
};

Mesh* MakeMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, nullptr, CreateNormal));
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeFromCopy);
    return mesh;
}

// Runs RenderingLoops.<method>(target, kLoops) per iteration; kLoops items each.
void RunManagedLoop(benchmark::State& state, const char* method, MonoObject* target)
{
    MonoMethod* loop = Runtime().FindTestMethod("RenderingLoops", method);
    if (loop == nullptr || target == nullptr)
    {
        state.SkipWithError("The test scripts did not load");
        return;
    }
    int32_t loops = kLoops;
    // The runtime takes an object argument as the reference itself but a value type by address,
    // hence target beside &loops.
    void* arguments[] = {target, &loops};
    int64_t allocated = 0;
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* bytes = mono_runtime_invoke(loop, nullptr, arguments, &exception);
        // The byte count comes back as a boxed 64-bit integer, so the type read here must match
        // the script method's return type.
        if (bytes != nullptr)
            allocated += *static_cast<int64_t*>(mono_object_unbox(bytes));
    }
    state.SetItemsProcessed(state.iterations() * kLoops);
    // A total over all iterations, not an average, so even one reported allocation shows.
    state.counters["managed_bytes"] = double(allocated);
}

void BM_ScriptMeshChannels(benchmark::State& state)
{
    int32_t count = kVertexCount;
    void* arguments[] = {&count};
    // Fills the script's channels before timing starts, with the same vertex count as the native
    // ones.
    Runtime().InvokeTestMethod("RenderingLoops", "MakeChannels", arguments);
    Mesh* mesh = MakeMesh();
    RunManagedLoop(state, "SetChannels", ObjectToMonoObject(mesh));
    DestroySingleObject(mesh);
}
BENCHMARK(BM_ScriptMeshChannels);

void BM_NativeMeshChannels(benchmark::State& state)
{
    Runtime();
    Channels channels;
    Mesh* mesh = MakeMesh();
    for (auto _ : state)
    {
        for (int i = 0; i < kLoops; ++i)
        {
            mesh->SetVertices(channels.vertices.data(), channels.vertices.size());
            mesh->SetUVs(channels.uv.data(), channels.uv.size());
            mesh->SetColors(channels.colors.data(), channels.colors.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * kLoops);
    DestroySingleObject(mesh);
}
BENCHMARK(BM_NativeMeshChannels);

// The shader declares _Color so that the material has the property the native benchmark sets.
Material* MakeMaterial()
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, nullptr, CreateNormal));
    shader->SetScriptText("Shader \"Bench\" { Properties { _Color (\"Main\", Color) = (1,1,1,1) } "
                          "SubShader { Pass { } } }");
    Material* material = static_cast<Material*>(Object::Produce(ClassID(Material), 0, nullptr, CreateNormal));
    material->Reset();
    material->SetShader(shader);
    return material;
}

void BM_ScriptMaterialSetColorByName(benchmark::State& state)
{
    Runtime();
    Material* material = MakeMaterial();
    RunManagedLoop(state, "SetColorByName", ObjectToMonoObject(material));
}
BENCHMARK(BM_ScriptMaterialSetColorByName);

void BM_NativeMaterialSetColorCachedID(benchmark::State& state)
{
    Runtime();
    Material* material = MakeMaterial();
    FastPropertyName color;
    // The name is resolved once here, so the timed loop pays for the set alone.
    color.Init("_Color");
    const ColorRGBAf value(0.25f, 0.5f, 0.75f, 1.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kLoops; ++i)
            material->SetColor(color, value);
        // Makes the compiler assume memory is read, so the repeated identical stores are not
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLoops);
}
BENCHMARK(BM_NativeMaterialSetColorCachedID);

} // namespace
